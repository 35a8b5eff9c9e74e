"""At a playing level the engine may play another of its best root lines
than the first: the last thinking or info line before the move must then be
the line of the move played, with its own score and variation (and under UCI
the ponder move is that variation's second move). The choice is random, so
each row plays a number of moves and also asks that the level chose another
line than the best at least once, which is what the rows are about. Drives
the engine binary over both protocols; the argument is the build folder."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from engine_process import EngineProcess  # noqa: E402

BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
ENGINE = os.path.join(BUILD, "quillon")

MOVES_PER_ROW = 16  # at these levels the best line is played about a third of the time
UCI_LINE = re.compile(r"info depth (\d+) seldepth \d+ score (?:cp|mate) -?\d+ time \d+ nodes \d+ pv (.+)")
XBOARD_LINE = re.compile(r"(\d+) -?\d+ \d+ \d+ (.+)")
PROMOTION = re.compile(r"=?[QRBNqrbn]$")


def level(protocol, elo):
    if protocol == "uci":
        return ["uci", "setoption name OwnBook value false", "setoption name UCI_LimitStrength value true",
                f"setoption name UCI_Elo value {elo}", "isready"]
    return ["xboard", "protover 2", "option UCI_LimitStrength=1", f"option UCI_Elo={elo}", "post"]


def ask_move(protocol, moves):
    if protocol == "uci":
        return ["position startpos" + "".join(f" moves {' '.join(moves)}" for _ in moves[:1]), "go depth 9"]
    return ["new", "force", *moves, "sd 9", "go"]


def san_names(san, move):
    """Whether a SAN word of a thinking line names the coordinate move
    (its destination square; castling is not met from these positions)."""
    square = PROMOTION.sub("", san.rstrip("+#"))[-2:]
    return square == move[2:4]


# name, protocol, level, moves played before the engine's move
ROWS = [
    ("uci at 1000, the start position", "uci", 1000, []),
    ("uci at 1300, after 1. e4", "uci", 1300, ["e2e4"]),
    ("xboard at 1000, the start position", "xboard", 1000, []),
    ("xboard at 1300, after 1. d4", "xboard", 1300, ["d2d4"]),
]


class LevelLine(unittest.TestCase):
    def one_move(self, engine, protocol, moves):
        """The search lines of one move and the move: [(depth, variation)], move, ponder."""
        engine.send(*ask_move(protocol, moves))
        answer = r"bestmove (\S+)( ponder (\S+))?" if protocol == "uci" else r"move (\S+)"
        lines = engine.read_until(answer)
        pattern = UCI_LINE if protocol == "uci" else XBOARD_LINE
        shown = [(int(m.group(1)), m.group(2).split()) for line in lines for m in [pattern.fullmatch(line)] if m]
        last = re.fullmatch(answer, lines[-1])
        return shown, last.group(1), last.group(3) if protocol == "uci" else None, lines

    def test_the_last_line_is_the_move_played(self):
        for name, protocol, elo, moves in ROWS:
            with self.subTest(name):
                engine = EngineProcess(ENGINE, "-b0")
                try:
                    engine.send(*level(protocol, elo))
                    other_lines = 0
                    for _ in range(MOVES_PER_ROW):
                        shown, played, ponder, lines = self.one_move(engine, protocol, moves)
                        self.assertTrue(shown, lines)
                        depth, variation = shown[-1]
                        if protocol == "uci":
                            self.assertEqual(variation[0], played, lines)
                            if ponder:
                                self.assertEqual(variation[1], ponder, lines)
                        else:
                            self.assertTrue(san_names(variation[0], played), lines)
                        deepest = [v for d, v in shown[:-1] if d == depth]
                        if deepest and deepest[-1][0] != variation[0]:
                            other_lines += 1
                    self.assertGreater(other_lines, 0, f"the level always played its best line ({name})")
                finally:
                    self.assertEqual(engine.quit(), 1)


if __name__ == "__main__":
    unittest.main()
