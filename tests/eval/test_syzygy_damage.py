"""Damaged Syzygy table files are refused by name, the rest of the folder
is used, and the engine goes on answering: each case of DAMAGES copies one
file of the 3- and 4-man tables damaged into a folder of the others, sets
SyzygyPath to it and expects the line that names the file and why, the
count without it, and a search of a position of its material that answers;
the folder of links the engine reads the accepted files through is gone
once the session has ended.
The tables come from scripts/syzygy_tables.py; without them the test is
skipped (exit status 77), saying so. The argument is the build folder."""

import os
import shutil
import sys
import tempfile

PROJECT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(PROJECT, "scripts"))
sys.path.insert(0, os.path.join(PROJECT, "tests"))
from engine_process import EngineProcess  # noqa: E402
from syzygy_tables import run_test  # noqa: E402

FILES = 35  # of each kind in the set
LENGTH = "has a length no table file has"
MAGIC = "does not begin as a table file of its kind"
NOT_A_FILE = "is not a file"
PROBED = "gives wrong verdicts or crashes when probed"


def flip_bytes(data):
    """Eight bytes inverted, spread over the file."""
    for offset in range(100, len(data) - 16, max(1, (len(data) - 116) // 8)):
        data[offset] ^= 0xFF
    return data


def zero_block(data):
    """4 KB in the middle of the file zeroed."""
    middle = len(data) // 2
    data[middle:middle + 4096] = bytes(len(data[middle:middle + 4096]))
    return data


def half(data):
    """The first half kept, at a length a table file may have."""
    return data[:len(data) // 2 // 64 * 64 + 16]


FOLDER = "a folder in its place"
OTHER_KIND = "the DTZ file of its material in its place"

# (what, file, the damage to its bytes (or FOLDER, OTHER_KIND), the refusal's words, a position of its material)
DAMAGES = [
    ("wrong first bytes", "KQvKR.rtbw", lambda d: bytearray(b"\0\0\0\0") + d[4:], MAGIC, "k7/4Q3/8/8/8/8/r7/5K2 w - - 0 1"),
    ("a DTZ file's bytes in a WDL file", "KRvK.rtbw", OTHER_KIND, MAGIC, "8/8/8/8/8/2k5/8/KR6 w - - 0 1"),
    ("cut at a length no table has", "KRvK.rtbw", lambda d: d[:-10], LENGTH, "8/8/8/8/8/2k5/8/KR6 w - - 0 1"),
    ("empty", "KQvK.rtbw", lambda d: bytearray(), LENGTH, "8/8/8/8/8/2k5/8/KQ6 w - - 0 1"),
    ("cut to half", "KQvKR.rtbw", half, PROBED, "k7/4Q3/8/8/8/8/r7/5K2 w - - 0 1"),
    ("4 KB zeroed", "KPvKP.rtbw", zero_block, PROBED, "8/3P3p/7K/1k6/8/8/8/8 w - - 0 1"),
    ("bytes flipped", "KQvKR.rtbz", flip_bytes, PROBED, "k7/4Q3/8/8/8/8/r7/5K2 w - - 0 1"),
    ("DTZ 4 KB zeroed", "KBNvK.rtbz", zero_block, PROBED, "8/3N4/8/B7/8/k3K3/8/8 w - - 0 1"),
    ("DTZ cut to half", "KPvK.rtbz", half, PROBED, "8/8/8/4k3/8/8/3P4/4K3 w - - 0 1"),
    ("a folder named like a table", "KNvK.rtbw", FOLDER, NOT_A_FILE, "8/8/8/8/8/2k5/8/KN6 w - - 0 1"),
]


def damaged_folder(tables, folder, name, damage):
    """The set in `folder`: links to the sound files, the damaged one a file (or a folder) of its own."""
    for entry in os.listdir(tables):
        if entry != name:
            os.symlink(os.path.join(tables, entry), os.path.join(folder, entry))
    target = os.path.join(folder, name)
    if damage == FOLDER:
        os.mkdir(target)
        return
    if damage == OTHER_KIND:
        shutil.copyfile(os.path.join(tables, name.replace(".rtbw", ".rtbz")), target)
        return
    with open(os.path.join(tables, name), "rb") as handle:
        data = damage(bytearray(handle.read()))
    with open(target, "wb") as handle:
        handle.write(data)


def load(engine, path):
    """The Syzygy lines the engine writes for the path, up to readyok."""
    engine.send(f"setoption name SyzygyPath value {path}", "isready")
    return [line for line in engine.read_until(r"readyok") if "Syzygy tables:" in line]


def answers(engine, fen):
    engine.send(f"position fen {fen}", "go depth 6")
    return engine.read_until(r"bestmove .*")[-1] != "bestmove 0000"


def check(build, tables):
    failures = []
    temporary = tempfile.mkdtemp()
    os.environ["TMPDIR"] = temporary  # where the engine makes its folder of links
    engine = EngineProcess(os.path.join(build, "quillon"), "-b0")
    try:
        engine.send("uci")
        missing = load(engine, f"/nonexistent/syzygy:{tables}")
        if not any("cannot read the folder /nonexistent/syzygy" in line for line in missing) or \
                not any(f"{FILES} WDL and {FILES} DTZ files" in line for line in missing):
            failures.append(f"a missing folder beside the set: {missing}")
        for what, name, damage, words, fen in DAMAGES:
            with tempfile.TemporaryDirectory() as folder:
                damaged_folder(tables, folder, name, damage)
                lines = load(engine, folder)
                refused = any(f"{folder}/{name} {words}: refused" in line for line in lines)
                wdl, dtz = (FILES - 1, FILES) if name.endswith(".rtbw") else (FILES, FILES - 1)
                counted = any(f"{wdl} WDL and {dtz} DTZ files in {folder}" in line for line in lines)
                answered = answers(engine, fen)
                if refused and counted and answered:
                    print(f"ok: {what} ({name}) refused")
                else:
                    failures.append(f"{what} ({name}): refused {refused}, counted {counted}, answered {answered}: {lines}")
                load(engine, "")  # the folder goes; no table of it stays in use
        with tempfile.TemporaryDirectory() as folder:  # the session ends with a file refused
            what, name, damage, _, _ = DAMAGES[0]
            damaged_folder(tables, folder, name, damage)
            load(engine, folder)
            engine.quit()
    finally:
        if engine.process.poll() is None:
            engine.quit()
    left = os.listdir(temporary)
    if left:
        failures.append(f"left in the temporary folder after the session: {left}")
    shutil.rmtree(temporary, ignore_errors=True)
    return failures


if __name__ == "__main__":
    sys.exit(run_test(check))
