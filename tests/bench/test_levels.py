"""bench/levels without playing a game: the row of a match read back from what
fastchess saved (a real match in tests/bench/data/levels, its log without the
engines' info lines and fastchess's warnings), the games lost by a fault laid
on Quillon's sides only, the Elo fastchess gives no number for, and the data
of the chart. The argument (the build folder) is not needed."""

import os
import runpy
import shutil
import sys
import tempfile
import types
import unittest

del sys.argv[1:2]  # the build folder, not needed here
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SAVED = os.path.join(ROOT, "tests", "bench", "data", "levels", "Quillon-2000-vs-Stockfish-2000")
STRONGEST = 2150  # UCI_Elo's maximum when the match was played

levels = types.SimpleNamespace(**runpy.run_path(os.path.join(ROOT, "bench", "levels"), run_name="levels"))

LEVEL = ("level", 2000, 2000, "stockfish")
STEP = ("step", 2000, 1700, "step")
REFERENCE = ("reference", 2000, 1700, "reference")


def game(white, black, result, termination):
    return ('[Event "Fastchess Tournament"]\n[White "%s"]\n[Black "%s"]\n[Result "%s"]\n'
            '[Termination "%s"]\n\n1. e4 e5 %s\n' % (white, black, result, termination, result))


def results(white, black, elo):
    return ("Results of %s vs %s (1+0.01, 1t, 32MB, openings.fen):\n"
            "Elo: %s, nElo: 0.00 +/- 0.00\n" % (white, black, elo))


class Rows(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="quillon-levels-")

    def tearDown(self):
        shutil.rmtree(self.folder)

    def row(self, match, first, second, games, log=""):
        with open(os.path.join(self.folder, "games.pgn"), "w", encoding="utf-8") as handle:
            handle.write("\n".join(games))
        with open(os.path.join(self.folder, "fastchess.log"), "w", encoding="utf-8") as handle:
            handle.write(log)
        return levels.match_row(self.folder, match, first, second, STRONGEST)

    def test_the_saved_match_gives_its_row_and_chart(self):
        row = levels.match_row(SAVED, LEVEL, "Quillon-2000", "Stockfish-2000", STRONGEST)
        self.assertEqual(levels.row_text(row),
                         "2000   Stockfish-2000      10       5-1-4   55.0%    +35 +/- 162    2035    0/0/0 ok")
        levels.draw_chart([row], self.folder, "levels")
        with open(os.path.join(self.folder, "levels.dat"), encoding="utf-8") as handle:
            self.assertEqual(handle.read(), "# level implied margin\n2000 2034.9 161.8\n")

    def test_only_quillons_faults_count(self):
        forfeits = [game("Quillon-2000", "Q2", "0-1", "time forfeit"),
                    game("Q2", "Quillon-2000", "1-0", "illegal move"),
                    game("Quillon-2000", "Q2", "1-0", "abandoned"),
                    game("Q2", "Quillon-2000", "0-1", "time forfeit"),
                    game("Quillon-2000", "Q2", "1/2-1/2", "adjudication")]
        for match, second, faults in ((LEVEL, "Q2", "1/1/0"),
                                      (STEP, "Q2", "2/1/1"),
                                      (REFERENCE, "Q2", "0/0/0")):
            with self.subTest(kind=match[3]):
                row = self.row(match, "Quillon-2000", second, forfeits)
                self.assertEqual(levels.row_text(row).split()[-2], faults)
                self.assertEqual((row["wins"], row["draws"], row["losses"]), (2, 1, 2))

    def test_an_elo_fastchess_gives_no_number_for_is_na(self):
        games = [game("Quillon-2000", "Stockfish-2000", "1-0", "normal"),
                 game("Stockfish-2000", "Quillon-2000", "1-0", "normal")]
        for elo, shown in (("12.50 +/- 80.25", "+12 +/- 80"), ("190.85 +/- nan", "n/a"),
                           ("inf +/- nan", "n/a"), ("-inf +/- -nan", "n/a")):
            with self.subTest(elo=elo):
                row = self.row(LEVEL, "Quillon-2000", "Stockfish-2000", games,
                               results("Quillon-2000", "Stockfish-2000", elo))
                self.assertIn("50.0%% %14s" % shown, levels.row_text(row))

    def test_no_games_saved_is_an_empty_row(self):
        row = self.row(LEVEL, "Quillon-2000", "Stockfish-2000", [])
        self.assertEqual(levels.row_text(row).split(), ["2000", "Stockfish-2000", "0", "0-0-0", "0.0%",
                                                        "n/a", "n/a", "0/0/0"])


if __name__ == "__main__":
    unittest.main()
