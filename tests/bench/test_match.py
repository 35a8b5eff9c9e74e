"""bench/match and its parts in bench/matchlib, without playing a game: the
table and the chart rebuilt (--summarise) from saved results, real ones (the
xboard games of the recorded match in bench/results/, and in
tests/bench/data/match a fastchess gauntlet with xboard games lost on time);
the Elo arithmetic; the time controls; and the command line's refusals. The
argument is the build folder, whose engine the command line is given where
a refusal is about something else than the engine."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = os.path.abspath(sys.argv.pop(1))
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
MATCH = os.path.join(ROOT, "bench", "match")
FIXTURE = os.path.join(ROOT, "tests", "bench", "data", "match")
RECORDED = os.path.join(ROOT, "bench", "results")
sys.path.insert(0, os.path.join(ROOT, "bench"))

from matchlib.common import parse_tc  # noqa: E402
from matchlib.elo import elo_bound, elo_interval, elo_of  # noqa: E402
from matchlib.fastchess_runner import fastchess_elo  # noqa: E402
from matchlib.xboard_runner import xboard_tc_args  # noqa: E402

MIXED_TABLE = """\
Quillon (build/quillon) at 2+0.01, 2 games at once, no books
opponent         games  won drew lost  score      Elo (95%)  time illegal crash other
stockfish:1400       4    4    0    0 100.0%          > -19     0       0     0     0
glaurung             4    1    2    1  50.0%       +0 +/- 0     0       0     0     0
phalanx              2    0    0    2   0.0%         < +216     2       0     0     0
gnuchess             2    0    0    2   0.0%         < +216     2       0     0     0
time, illegal, crash: Quillon's games lost on time, by an illegal move, by a crash or hang; other: abnormal ends laid on the opponent or on no one.
rebuilt from the saved results
"""

MIXED_CHART = """\
# index opponent elo low high label
0 "stockfish:1400" -18.9 -18.9 -18.9 "> -19"
1 "glaurung" 0.0 0.0 0.0 "+0"
2 "phalanx" 216.2 216.2 216.2 "< +216"
3 "gnuchess" 216.2 216.2 216.2 "< +216"
"""


def match(*words):
    """bench/match with WORDS, given the build's engine unless WORDS name one: its
    default, build/quillon of the project folder, need not be there."""
    engine = [] if "--engine" in words else ["--engine", os.path.join(BUILD, "quillon")]
    return subprocess.run([sys.executable, MATCH, *engine, *words], capture_output=True, text=True, timeout=60)


def read(path):
    with open(path, encoding="utf-8") as handle:
        return handle.read()


class Summarise(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="quillon-match-")

    def tearDown(self):
        shutil.rmtree(self.folder)

    def summarise(self, *files):
        for path in files:
            shutil.copy(path, self.folder)
        done = match("--summarise", self.folder)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout

    def test_a_gauntlet_and_xboard_games_make_one_table_and_chart(self):
        output = self.summarise(*(os.path.join(FIXTURE, name)
                                  for name in ("fastchess.pgn", "fastchess.log", "results.txt")))
        self.assertTrue(output.startswith(MIXED_TABLE), output)
        self.assertEqual(read(os.path.join(self.folder, "summary.txt")), MIXED_TABLE)
        self.assertEqual(read(os.path.join(self.folder, "elo.dat")), MIXED_CHART)

    def test_the_recorded_match_gives_its_recorded_rows(self):
        self.summarise(os.path.join(RECORDED, "results.txt"))
        rows = read(os.path.join(self.folder, "summary.txt")).splitlines()[1:7]
        self.assertEqual(rows, read(os.path.join(RECORDED, "summary.txt")).splitlines()[1:7])

    def test_a_folder_without_results_is_refused(self):
        done = match("--summarise", self.folder)
        self.assertEqual(done.returncode, 2)
        self.assertIn("no match results (results.txt or fastchess.pgn) in " + self.folder, done.stderr)
        self.assertEqual(os.listdir(self.folder), [])


class Arithmetic(unittest.TestCase):
    def test_elo_of_a_score(self):
        for score, elo in ((0.5, 0.0), (0.75, 190.85), (0.25, -190.85), (0.9, 381.7)):
            with self.subTest(score=score):
                self.assertAlmostEqual(elo_of(score), elo, places=1)

    def test_the_bound_of_a_clean_sweep(self):
        for games, bound in ((2, -216.2), (4, -18.9), (200, 728.5)):
            with self.subTest(games=games):
                self.assertAlmostEqual(elo_bound(games), bound, places=1)

    def test_the_interval_of_a_score(self):
        elo, low, high = elo_interval(59, 17, 30)
        self.assertAlmostEqual(elo, 97.5, places=1)
        self.assertAlmostEqual(low, 37.4, places=1)
        self.assertAlmostEqual(high, 164.1, places=1)
        for clean in ((5, 0, 0), (0, 0, 5), (0, 0, 0)):
            self.assertEqual(elo_interval(*clean), (None, None, None), clean)

    def test_fastchess_elo_from_its_ranking(self):
        elo = fastchess_elo(read(os.path.join(FIXTURE, "fastchess.log")))
        self.assertEqual(elo, {"glaurung": (0.0, 0.0), "stockfish:1400": (None, None)})


class TimeControl(unittest.TestCase):
    def test_time_controls_and_xboards_words_for_them(self):
        for text, tc, words in (("40/60", (40, 60, 0.0), ["-tc", "1:00", "-mps", "40"]),
                                ("10+0.1", (0, 10, 0.1), ["-tc", "0:10", "-mps", "0", "-inc", "0.1"]),
                                ("90", (0, 90, 0.0), ["-tc", "1:30", "-mps", "0", "-inc", "0"])):
            with self.subTest(text=text):
                self.assertEqual(parse_tc(text), tc)
                self.assertEqual(xboard_tc_args(tc), words)

    def test_the_command_line_refuses_what_it_cannot_play(self):
        for words, message in (
                (["--tc", "10+0.1+1"], "time control '10+0.1+1' is not MOVES/SECONDS or SECONDS[+INCREMENT]"),
                (["--tc", "0"], "time control '0' is not MOVES/SECONDS"),
                (["--tc", "40/60+1"], "time control '40/60+1': give moves or an increment, not both"),
                (["--tc", "10", "--opponents", "nobody"], "unknown opponent 'nobody'"),
                (["--tc", "10", "--opponents", "glaurung:1800"], "unknown opponent 'glaurung:1800'"),
                ([], "--tc is required"),
                (["--tc", "10", "--sprt", "x", "--elo1", "-1"], "--elo1 must be larger than --elo0"),
                (["--tc", "10", "--concurrency", "0"], "--concurrency must be at least 1"),
                (["--tc", "10", "--threads", "0"], "--threads must be at least 1"),
                (["--tc", "10", "--engine", "/nonexistent/quillon"], "no engine at /nonexistent/quillon")):
            with self.subTest(words=words):
                done = match(*words)
                self.assertEqual(done.returncode, 2, done.stdout)
                self.assertIn(message, done.stderr)
                self.assertEqual(done.stdout, "")


if __name__ == "__main__":
    unittest.main()
