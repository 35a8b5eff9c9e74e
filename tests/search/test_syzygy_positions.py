"""With the 3- and 4-man Syzygy tables, the engine's first search of each
position of tests/data/syzygy_positions.txt shows the verdict Fathom's probe
tool gives (a win as a table win or a mate, a cursed win and a blessed loss
as the draws the 50-move rule makes them) and plays one of the moves it
lists among the best. A 5-man position that a capture turns into a 4-man
win is scored a win through the probes in the search, which the info
lines count as tbhits. With Debian's Gaviota 3-man tables set too, a KRvK
position is scored by Syzygy where it has the table and by Gaviota (a
distance to mate below the table wins) where it lacks it. The tables come from scripts/syzygy_tables.py; without
them or without the tool (package fathom) the test is skipped (exit status
77), saying so. The argument is the build folder."""

import os
import re
import subprocess
import sys
import tempfile

PROJECT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(PROJECT, "scripts"))
sys.path.insert(0, os.path.join(PROJECT, "tests"))
from engine_process import EngineProcess  # noqa: E402
from syzygy_tables import run_test  # noqa: E402

POSITIONS = os.path.join(PROJECT, "tests", "data", "syzygy_positions.txt")
FATHOM = "/usr/games/fathom"
DEPTH = 8
# 5-man positions won by the capture that leaves four men: FEN, the capture.
THROUGH_CAPTURE = [("1K1r4/3Q4/8/8/8/4k3/P7/8 w - - 0 1", "d7d8"), ("8/8/K2b4/3R4/8/7k/P7/8 w - - 0 1", "d5d6")]
GAVIOTA = "/usr/share/gaviotatb/gtb1"  # Debian's 3-man Gaviota tables (package gaviotatb)
GAVIOTA_WIN = 20000 - 1000  # the least score of a Gaviota win (its kEgbbWinScore less its longest distance)
KRVK = "8/8/8/4k3/8/8/8/KR6 w - - 0 1"
TABLE_WIN = 25000 - 128  # the least score of a table win (kTableWinScore less the deepest ply)
# The verdict each of Fathom's words means with the 50-move rule, and the list of its best moves.
VERDICT = {"Win": ("win", "WinningMoves"), "CursedWin": ("draw", "DrawingMoves"), "Draw": ("draw", "DrawingMoves"),
           "BlessedLoss": ("draw", "DrawingMoves"), "Loss": ("loss", "LosingMoves")}


def read_positions():
    """(description, FEN) of each line: the FEN is its last six fields."""
    cases = []
    for line in open(POSITIONS):
        if line.startswith("#") or not line.strip():
            continue
        fields = line.split()
        cases.append((" ".join(fields[:-6]), " ".join(fields[-6:])))
    return cases


def fathom(tables, fen):
    """Fathom's verdict word and its best moves (SAN) for the position."""
    output = subprocess.run([FATHOM, f"--path={tables}", fen], capture_output=True, text=True, timeout=60).stdout
    fields = dict(re.findall(r'^\[(\w+) "([^"]*)"\]$', output, re.M))
    verdict, best_list = VERDICT[fields["WDL"]]
    return verdict, [move for move in fields[best_list].split(", ") if move]


def board_of(fen):
    """Square name -> FEN letter of the man on it."""
    board = {}
    for rank, row in zip("87654321", fen.split()[0].split("/")):
        file = 0
        for c in row:
            if c.isdigit():
                file += int(c)
            else:
                board["abcdefgh"[file] + rank] = c
                file += 1
    return board


def san(fen, move):
    """SAN of a coordinate move as Fathom writes it (no check marks), for
    positions where no second man of a kind reaches the same square."""
    board = board_of(fen)
    origin, target, promotion = move[:2], move[2:4], move[4:].upper()
    man = board[origin].upper()
    if man == "P":
        capture = origin[0] != target[0]
        text = (origin[0] + "x" if capture else "") + target
        return text + ("=" + promotion if promotion else "")
    return man + ("x" if target in board else "") + target


def verdict_of(score):
    """The verdict a UCI score shows: "cp N" or "mate N"."""
    kind, value = score.split()
    value = int(value)
    if kind == "mate":
        return "win" if value > 0 else "loss"
    if value >= TABLE_WIN:
        return "win"
    if value <= -TABLE_WIN:
        return "loss"
    return "draw" if value == 0 else f"no verdict ({score})"


def search(engine, fen):
    """The last score, the move and the last tbhits count of a search to DEPTH."""
    engine.send("ucinewgame", f"position fen {fen}", f"go depth {DEPTH}")
    lines = engine.read_until(r"bestmove .*")
    scores = [m.group(1) for line in lines if (m := re.search(r" score (cp -?\d+|mate -?\d+)", line))]
    hits = [int(m.group(1)) for line in lines if (m := re.search(r" tbhits (\d+)", line))]
    return scores[-1], lines[-1].split()[1], hits[-1] if hits else 0


def both_kinds(engine, tables):
    """Failures of KRvK with Gaviota and Syzygy set: Syzygy's verdict with its
    table, Gaviota's score without it (a folder of links to the other files)."""
    failures = []
    engine.send(f"setoption name egbb_dir value {GAVIOTA}", "setoption name Use Scorpio bitbases value true")
    with tempfile.TemporaryDirectory() as folder:
        for entry in os.listdir(tables):
            if not entry.startswith("KRvK."):
                os.symlink(os.path.join(tables, entry), os.path.join(folder, entry))
        for path, low, high in [(tables, TABLE_WIN, TABLE_WIN + 128), (folder, GAVIOTA_WIN, GAVIOTA_WIN + 1000)]:
            engine.send(f"setoption name SyzygyPath value {path}", "isready")
            engine.read_until(r"readyok")
            score, move, _ = search(engine, KRVK)
            value = int(score.split()[1])
            if not score.startswith("cp ") or not low <= value < high:
                failures.append(f"KRvK with Gaviota and Syzygy ({path}): {score}, wanted cp {low} to {high - 1}")
            else:
                print(f"ok: KRvK with Gaviota and Syzygy from {path}: {score}")
        engine.send(f"setoption name SyzygyPath value {tables}", "isready")
        engine.read_until(r"readyok")
    return failures


def check(build, tables):
    engine = EngineProcess(os.path.join(build, "quillon"), "-b0")
    failures = []
    try:
        engine.send("uci", f"setoption name SyzygyPath value {tables}", "isready")
        loaded = engine.read_until(r"readyok")
        if not any("35 WDL and 35 DTZ files" in line for line in loaded):
            failures.append(f"the tables were not loaded: {loaded[-3:]}")
        for what, fen in read_positions():
            verdict, best = fathom(tables, fen)
            score, move, _ = search(engine, fen)
            shown, played = verdict_of(score), san(fen, move)
            if shown != verdict or played not in best:
                failures.append(f"{what} ({fen}): shows {shown}, plays {played}; Fathom: {verdict}, best {best}")
            else:
                print(f"ok: {what}: {score}, {played}")
        for fen, capture in THROUGH_CAPTURE:
            score, move, hits = search(engine, fen)
            if verdict_of(score) != "win" or move != capture or hits == 0:
                failures.append(f"{fen}: {score}, {move}, tbhits {hits}; wanted a win by {capture}, tbhits above 0")
            else:
                print(f"ok: {fen}: {score}, {move}, tbhits {hits}")
        if os.path.isdir(GAVIOTA):
            failures += both_kinds(engine, tables)
        else:
            print(f"no {GAVIOTA} (package gaviotatb): Gaviota and Syzygy together not tried")
    finally:
        engine.quit()
    return failures


if __name__ == "__main__":
    sys.exit(run_test(check, FATHOM, "fathom"))
