"""A UCI search that ends before its limit holds its answer: go infinite and
go ponder on a mate in one, king against king and positions without a move
finish their search, send no bestmove while they wait (checked up to the
readyok of an "isready" after their last info line) and answer once stop or
ponderhit comes, with no "Illegal" line on the way. Each row is one engine
driven through the transcript runner; the argument is the build folder."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import transcript  # noqa: E402

BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
ENGINE = os.path.join(BUILD, "quillon")

MATE_IN_ONE = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1"
KINGS_ONLY = "8/8/8/4k3/8/8/8/4K3 w - - 0 1"
MATED = "7k/6Q1/6K1/8/8/8/8/8 b - - 0 1"
STALEMATE = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"
INFINITE = "go infinite"
PONDER = "go ponder wtime 10000 btime 10000"
# The last info line of each search before it holds: a proven mate ends the
# iterations, a position without a move has nothing past depth 1 to report,
# and the others run to the deepest iteration.
MATE_FOUND = r"info depth 1 .*score mate 1 .* pv d1d8"
DEEPEST = r"info depth 64( .*)?"
NO_MOVE = r"info depth 1"

# name, position, go, last info line (a regex), the line that ends the hold, the answer (a regex)
ROWS = [
    ("infinite: mate in one", MATE_IN_ONE, INFINITE, MATE_FOUND, "stop", r"bestmove d1d8"),
    ("infinite: king against king", KINGS_ONLY, INFINITE, DEEPEST, "stop", r"bestmove e1[a-h][1-8].*"),
    ("infinite: mated", MATED, INFINITE, NO_MOVE, "stop", r"bestmove 0000"),
    ("infinite: stalemate", STALEMATE, INFINITE, DEEPEST, "stop", r"bestmove 0000"),
    ("ponder: mate in one, ponderhit", MATE_IN_ONE, PONDER, MATE_FOUND, "ponderhit", r"bestmove d1d8"),
    ("ponder: king against king, ponderhit", KINGS_ONLY, PONDER, DEEPEST, "ponderhit", r"bestmove e1[a-h][1-8].*"),
    ("ponder: mated, stop", MATED, PONDER, NO_MOVE, "stop", r"bestmove 0000"),
]


def absent(pattern):
    return ("absent", re.compile(pattern), 0)


def held_answer_steps(position, go, last_info, end, answer):
    opening = [(kind, value, 0) for kind, value in transcript.UCI_OPENINGS["nobook"]]
    return opening + [
        transcript.send(f"position fen {position}"),
        transcript.send(go),
        transcript.expect_match(last_info),
        transcript.send("isready"),
        absent(r"bestmove.*"),
        transcript.expect("readyok"),
        transcript.send(end),
        absent(r".*Illegal.*"),
        transcript.expect_match(answer),
        transcript.send("isready"),
        absent(r"(Illegal|bestmove).*"),
        transcript.expect("readyok"),
    ]


class HeldAnswer(unittest.TestCase):
    def test_rows(self):
        for name, position, go, last_info, end, answer in ROWS:
            with self.subTest(name):
                case = transcript.Case(name, 0)
                case.steps = held_answer_steps(position, go, last_info, end, answer)
                failures, lines = transcript.run_case(ENGINE, case)
                self.assertEqual(failures, [], "\n".join(f"{d} {t}" for d, t in lines))


if __name__ == "__main__":
    unittest.main()
