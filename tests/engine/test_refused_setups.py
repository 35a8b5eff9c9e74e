"""Set-ups that are no legal chess position, each refused under xboard with
the line naming it whole ("tellusererror Illegal position" and the FEN as
sent); while the refusal stands a move is refused, and the previous position
(the start position) stays: perft 1 counts its 20 moves. Each row is one
engine driven through the transcript runner; the argument is the build
folder. (The UCI refusal and the set-ups that are kept are in setup.tx.)"""

import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import transcript  # noqa: E402

BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
ENGINE = os.path.join(BUILD, "quillon")

START_POSITION_MOVES = r"1\t\d+\.\d \t +20 +1k"  # the perft 1 line of the start position

# what is wrong, the set-up
ROWS = [
    ("no kings", "8/8/8/8/8/8/8/8 w - - 0 1"),
    ("two white kings", "K6K/8/8/8/8/8/8/k7 w - - 0 1"),
    ("nine files by a digit", "rnbqkbnr/pppppppp/9/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
    ("nine files by letters", "rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
    ("seven files", "rnbqkbn/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
    ("seven ranks", "rnbqkbnr/pppppppp/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
    ("nine ranks", "rnbqkbnr/pppppppp/8/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"),
    ("pawn on the first rank", "4k3/8/8/8/8/8/8/P3K3 w - - 0 1"),
    ("pawn on the last rank", "p3k3/8/8/8/8/8/8/4K3 w - - 0 1"),
    ("side not to move in check", "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1"),
    ("black in check from a pawn and a knight at once", "3rk2r/p4PNp/4p3/qqqPn3/1pP5/4p2B/PQ2KP1P/2R5 b - - 0 1"),
    ("three checkers", "4k3/8/5N2/8/B7/8/8/4RK2 b - - 0 1"),
    ("unknown letter", "4k3/8/8/8/8/8/8/4X1K1 w - - 0 1"),
    ("side to move x", "4k3/8/8/8/8/8/8/6K1 x - - 0 1"),
    ("nine white pawns", "4k3/8/8/8/8/PPPPPPPP/P7/4K3 w - - 0 1"),
    ("seventeen white men", "4k3/8/8/8/8/Q7/PPPPPPPP/RNBQKBNR w - - 0 1"),
    ("two king-side rights of white", "r3k2r/8/8/8/8/8/8/R3K1RR w GH - 0 1"),
    ("two rights on each side of white", "r3k2r/8/8/8/8/8/8/RR2K1RR w ABGH - 0 1"),
    ("black's queen side named by its rook's file and by q", "rr2k2r/8/8/8/8/8/8/R3K2R w KQbq - 0 1"),
    ("the king-side right named twice", "r3k2r/8/8/8/8/8/8/R3K2R w KHkq - 0 1"),
    ("a text of 300 characters", "4k3/8/8/8/8/8/8/4K3 w - - 0 1" + "1" * 279),
]


def refusal_steps(fen):
    return [
        transcript.send("force"),
        transcript.send(f"setboard {fen}"),
        transcript.expect(f"tellusererror Illegal position {fen}"),
        transcript.send("e2e4"),
        transcript.expect("Illegal move: e2e4"),
        transcript.send("perft 1"),
        transcript.expect_match(START_POSITION_MOVES),
    ]


class RefusedSetups(unittest.TestCase):
    def test_rows(self):
        for what, fen in ROWS:
            with self.subTest(what):
                case = transcript.Case(what, 0)
                case.steps = refusal_steps(fen)
                failures, lines = transcript.run_case(ENGINE, case)
                self.assertEqual(failures, [], "\n".join(f"{d} {t}" for d, t in lines))


if __name__ == "__main__":
    unittest.main()
