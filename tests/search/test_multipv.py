"""MultiPV through both protocols: under UCI every depth reports the given
number of lines, ranked "multipv 1" to N, with distinct first moves and
scores best first, and the move played is the first line's; one line leaves
the info lines without "multipv". Under xboard "option MultiPV=k" during an
analysis gives k thinking lines per depth. The argument is the build folder."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from engine_process import EngineProcess  # noqa: E402

BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
ENGINE = os.path.join(BUILD, "quillon")
INFO = re.compile(r"info depth (\d+) seldepth \d+(?: multipv (\d+))? score (cp|mate) (-?\d+) .*? pv (\S+).*")
THINKING = re.compile(r"(\d+) (-?\d+) \d+ \d+ (\S+).*")


class Engine(EngineProcess):
    def __init__(self, *args):
        super().__init__(ENGINE, "-b0", *args)


def info_lines(lines):
    return [m.groups() for m in map(INFO.fullmatch, lines) if m]


class UciLines(unittest.TestCase):
    def search(self, multipv, position, depth, threads=1):
        engine = Engine()
        try:
            engine.send("uci")
            engine.read_until("uciok")
            engine.send(f"setoption name MultiPV value {multipv}")
            engine.send(f"setoption name Threads value {threads}")
            engine.send(f"position {position}")
            engine.send(f"go depth {depth}")
            return engine.read_until(r"bestmove .*")
        finally:
            engine.close()

    def check_lines(self, lines, count, depth):
        infos = info_lines(lines)
        for d in range(1, depth + 1):
            rows = [row for row in infos if int(row[0]) == d]
            self.assertEqual([int(row[1]) for row in rows], list(range(1, count + 1)), f"depth {d}: {rows}")
            firsts = [row[4] for row in rows]
            self.assertEqual(len(set(firsts)), count, f"depth {d}: first moves {firsts}")
            scores = [int(row[3]) for row in rows if row[2] == "cp"]
            self.assertEqual(scores, sorted(scores, reverse=True), f"depth {d}: scores {scores}")
        best = lines[-1].split()[1]
        self.assertEqual(best, [row for row in infos if int(row[0]) == depth][0][4])

    def test_three_lines_per_depth(self):
        for position in ("startpos", "fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"):
            with self.subTest(position=position):
                self.check_lines(self.search(3, position, 7), 3, 7)

    def test_lines_with_four_threads(self):
        self.check_lines(self.search(2, "startpos moves e2e4", 7, threads=4), 2, 7)

    def test_more_lines_than_moves_gives_every_move(self):
        # The king has three moves; the rook check leaves the black king two.
        lines = self.search(5, "fen 7k/8/8/8/8/8/8/K6R b - - 0 1", 4)
        self.check_lines(lines, 2, 4)

    def test_one_line_has_no_rank(self):
        lines = self.search(1, "startpos", 6)
        self.assertTrue(info_lines(lines))
        self.assertFalse([line for line in lines if "multipv" in line])


class XboardLines(unittest.TestCase):
    def test_option_multipv_during_analysis(self):
        engine = Engine()
        try:
            for line in ("xboard", "protover 2", "post", "analyze", "option MultiPV=2"):
                engine.send(line)
            lines = engine.read_until(r"7 -?\d+ \d+ \d+ .*")
            lines += engine.read_until(r"8 -?\d+ \d+ \d+ .*")
            engine.send("exit")
        finally:
            engine.close()
        # Thinking lines after the option reached the analysis: two per depth.
        depth7 = [THINKING.fullmatch(line).group(3) for line in lines if THINKING.fullmatch(line)
                  and THINKING.fullmatch(line).group(1) == "7"]
        self.assertGreaterEqual(len(depth7), 2, lines[-20:])
        self.assertEqual(len(set(depth7[-2:])), 2, depth7)


if __name__ == "__main__":
    unittest.main()
