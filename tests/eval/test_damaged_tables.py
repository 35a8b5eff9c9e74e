"""Damaged copies of the Debian Gaviota 3-man tables (package gaviotatb),
made in a temporary folder: compressed blocks randomised behind an intact
block index, 2 % of the blocks' bits flipped (the table a KQK search
probes; the cp1 decoder used to crash on either), an uncompressed table damaged,
two tables swapped by name, the last block of a table zeroed in every
scheme, a zeroed block whose answers depend on the library's cache, and
in the cp3 folder one distance moved by a move in a block written anew
(the file otherwise sound). The engine refuses each folder with a debug
line naming the file, keeps running without tables, and answers a search
in a table position with a legal move; an intact copy loads afterwards,
and so does every Debian folder as it is.
Cases run through the transcript runner's engine driver; the argument is
the build folder."""

import glob
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import warnings

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import table_damage  # noqa: E402
import transcript  # noqa: E402
from transcript import expect, expect_match, send  # noqa: E402

BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
ENGINE = os.path.join(BUILD, "quillon")
TABLEDIFF = os.path.join(BUILD, "quillon-tablediff")
DEBIAN = "/usr/share/gaviotatb"
KQK = "k7/8/2K5/8/8/8/8/2Q5 w - - 0 1"
# The legal moves in KQK (stockfish's perft 1).
KQK_MOVES = set("c1a1 c1b1 c1d1 c1e1 c1f1 c1g1 c1h1 c1b2 c1c2 c1d2 c1a3 c1c3 c1e3 c1c4 c1f4 c1c5 c1g5 c1h6 "
                "c6b5 c6c5 c6d5 c6b6 c6d6 c6d7 c6c7".split())
FLIPPED_SHARE = 0.02


def first_block(data):
    return table_damage.block_offsets(data)[0]


def randomise_blocks(path, rng):
    with open(path, "r+b") as handle:
        data = bytearray(handle.read())
        start = first_block(data)
        data[start:] = bytes(rng.getrandbits(8) for _ in range(len(data) - start))
        handle.seek(0)
        handle.write(data)


def flip_bits(path, rng, start=None):
    with open(path, "r+b") as handle:
        data = bytearray(handle.read())
        start = first_block(data) if start is None else start
        bits = (len(data) - start) * 8
        for bit in rng.sample(range(bits), int(bits * FLIPPED_SHARE)):
            data[start + bit // 8] ^= 1 << (bit % 8)
        handle.seek(0)
        handle.write(data)


class DamagedTables(unittest.TestCase):
    def setUp(self):
        warnings.simplefilter("ignore", ResourceWarning)  # the driver leaves the engine's output pipe to the collector
        if not os.path.isdir(DEBIAN):
            self.skipTest("Gaviota tables not installed (Debian package gaviotatb)")
        self.folder = tempfile.mkdtemp(prefix="quillon-tables-")
        self.rng = random.Random(17)
        self.intact = self.copy(1, "intact")

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def copy(self, scheme, name="tables"):
        folder = os.path.join(self.folder, name)
        shutil.copytree(f"{DEBIAN}/gtb{scheme}", folder)
        return folder

    def refused(self, folder, culprit):
        """The folder is refused naming the file (a regex); the search goes on without tables, and an
        intact copy loads next."""
        intact = self.intact
        steps = [send("uci"), expect("uciok"), send("debug on"), send("setoption name Use Scorpio bitbases value true"),
                 send(f"setoption name egbb_dir value {folder}"), send(f"position fen {KQK}"), send("go depth 6"),
                 expect(f"info string before load_egbb_5men ({folder}/)"),
                 expect_match(rf"info string no endgame tables: {re.escape(folder)}/{culprit}"
                              r" is damaged or unreadable"),
                 expect("info string after load_egbb_5men"),
                 expect_match(r"info time \d+ nodes \d+ nps \d+ hashfull \d+ tbhits 0"),
                 expect_match(r"bestmove (?P<move>\S+).*")]
        steps += [send(f"setoption name egbb_dir value {intact}"), send(f"position fen {KQK}"), send("go depth 6"),
                  expect(f"info string 5 endgame tables (Gaviota cp1) in {intact}/, cache 4194304 bytes"),
                  expect_match(r"info time \d+ nodes \d+ nps \d+ hashfull \d+ tbhits [1-9]\d*"),
                  expect_match(r"bestmove (?P<second>\S+).*")]
        case = transcript.Case(self.id(), 0)
        case.steps = steps
        case.timeout = 30
        case.args = ["-b0"]
        failures, lines = transcript.run_case(ENGINE, case)
        if failures:
            shown = "\n".join(f"{d} {t[:200]}" for d, t in lines[-60:])
            self.fail("\n".join(failures) + "\nlast lines of the transcript:\n" + shown)
        moves = [re.match(r"bestmove (\S+)", t).group(1) for d, t in lines if t.startswith("bestmove")]
        self.assertEqual(len(moves), 2)
        self.assertLessEqual(set(moves), KQK_MOVES)

    def loads(self, folder, scheme):
        """The folder loads as it is, and its tables answer the search."""
        steps = [send("uci"), expect("uciok"), send("setoption name Use Scorpio bitbases value true"),
                 send(f"setoption name egbb_dir value {folder}"), send(f"position fen {KQK}"), send("go depth 6"),
                 expect(f"info string 5 endgame tables (Gaviota cp{scheme}) in {folder}/, cache 4194304 bytes"),
                 expect_match(r"info time \d+ nodes \d+ nps \d+ hashfull \d+ tbhits [1-9]\d*"),
                 expect_match(r"bestmove (?P<move>\S+).*")]
        case = transcript.Case(self.id(), 0)
        case.steps = steps
        case.timeout = 30
        case.args = ["-b0"]
        failures, lines = transcript.run_case(ENGINE, case)
        self.assertEqual(failures, [], "\n".join(t for d, t in lines[-30:]))

    def kqk_damaged_in_every_scheme(self, damage, label):
        for scheme in range(1, 5):
            with self.subTest(scheme=scheme):
                folder = self.copy(scheme, f"{label}{scheme}")
                damage(os.path.join(folder, f"kqk.gtb.cp{scheme}"), self.rng)
                self.refused(folder, rf"kqk\.gtb\.cp{scheme}")

    def test_randomised_blocks_behind_an_intact_index(self):
        self.kqk_damaged_in_every_scheme(randomise_blocks, "random")

    def test_two_percent_of_the_blocks_bits_flipped(self):
        self.kqk_damaged_in_every_scheme(flip_bits, "flipped")

    def test_the_last_block_zeroed(self):
        # Behind an intact index the zeros decode: in kqk.gtb.cp4 87,536 wins then read as draws.
        self.kqk_damaged_in_every_scheme(lambda path, rng: table_damage.zero_block(path, -1), "zeroed")

    def test_a_zeroed_block_whose_answers_depend_on_the_cache(self):
        # It decodes short: its positions read as draws in a fresh cache, as
        # impossible after other tables' blocks.
        folder = self.copy(2, "short")
        table_damage.zero_block(os.path.join(folder, "kbk.gtb.cp2"), 0)
        self.refused(folder, r"kbk\.gtb\.cp2")

    def test_a_distance_moved_by_one_move(self):
        # Wins and losses stay as they were; only the distance of one position
        # (and its mirror images) is two plies off, in the first or the last block.
        for name in ("kqk", "krk", "kpk"):
            for block in (0, -1):
                with self.subTest(table=name, block=block):
                    folder = self.copy(3, f"distance-{name}{block}")
                    table_damage.change_distance(os.path.join(folder, f"{name}.gtb.cp3"), block)
                    self.refused(folder, rf"{name}\.gtb\.cp3")

    def test_the_debian_folders_load_as_they_are(self):
        for scheme in range(1, 5):
            with self.subTest(scheme=scheme):
                self.loads(f"{DEBIAN}/gtb{scheme}", scheme)

    def test_tablediff_counts_the_wrong_answers(self):
        # The benchmark's judge: with the last block of kqk.gtb.cp4 zeroed, 87,536 wins read as draws.
        folder = self.copy(4, "judged")
        table_damage.zero_block(os.path.join(folder, "kqk.gtb.cp4"), -1)
        for other, expected in ((f"{DEBIAN}/gtb4", 0), (folder, 87536)):
            with self.subTest(other=other):
                run = subprocess.run([TABLEDIFF, f"{DEBIAN}/gtb4", other], capture_output=True, text=True,
                                     timeout=60)
                self.assertEqual(run.returncode, 0, run.stderr)
                counts = dict(line.split() for line in run.stdout.splitlines())
                self.assertEqual(int(counts["total"]), expected)
                self.assertEqual(int(counts["kqk.gtb.cp4"]), expected)
        self.assertEqual(subprocess.run([TABLEDIFF], capture_output=True).returncode, 2)

    def test_a_damaged_uncompressed_table(self):
        tables = sorted(glob.glob(f"{DEBIAN}/*/*.gtb"))
        if not tables:
            self.skipTest("no uncompressed Gaviota tables installed, and the library cannot write them")
        folder = os.path.join(self.folder, "uncompressed")
        os.mkdir(folder)
        for table in tables:
            shutil.copy(table, folder)
        damaged = os.path.join(folder, os.path.basename(tables[0]))
        flip_bits(damaged, self.rng, start=0)
        self.refused(folder, re.escape(os.path.basename(damaged)))

    def test_two_tables_swapped_by_name(self):
        for pair in (("kqk", "krk"), ("kpk", "kbk")):
            with self.subTest(pair=pair):
                folder = self.copy(4, "swapped-" + "-".join(pair))
                first, second = (os.path.join(folder, f"{name}.gtb.cp4") for name in pair)
                os.rename(first, first + ".old")
                os.rename(second, first)
                os.rename(first + ".old", second)
                self.refused(folder, rf"({pair[0]}|{pair[1]})\.gtb\.cp4")


if __name__ == "__main__":
    unittest.main()
