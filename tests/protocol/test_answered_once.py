"""Lines a GUI sends that were once dropped, refused or answered twice, over
both protocols: each row starts the engine, sends its lines and waits for
their answer, which must come exactly once (checked up to the readyok of an
"isready" sent after it), with no line of the row's fault before or after it.
Drives the engine binary through the transcript runner; the argument is the
build folder."""

import os
import re
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import transcript  # noqa: E402

BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
ENGINE = os.path.join(BUILD, "quillon")

START_KEY = 0x463B96181691FC9C  # Polyglot key of the start position
A2A3 = 16 | 8 << 6  # Polyglot move word: a move no search of the start position plays
BOOK_FOLDER = tempfile.mkdtemp(prefix="quillon-answered-once-")
BOOK = os.path.join(BOOK_FOLDER, "my book.bin")  # a blank inside the name

XBOARD = ["xboard", "protover 2"]
UCI = ["uci"]
ERRORS = r"(info string )?(Error|Illegal|tellusererror).*"
BESTMOVE = r"bestmove [a-h][1-8][a-h][1-8]\S*( ponder \S+)?"
MOVE = r"move [a-h][1-8][a-h][1-8]\S*"
KQK = "8/8/8/8/3k4/8/8/K6Q"  # + side, castling, en passant: the four fields of an EPD
WAIT = object()  # in a row's lines: the next item is a pause in ms (only where time itself is tested)
QUIET = object()  # in a row's lines: no answer yet (up to the readyok of an isready)


def last_info_time(lines):
    times = [int(m.group(1)) for d, t in lines if d == "<" for m in [re.match(r"info time (\d+) ", t)] if m]
    return times[-1] if times else None


# name, command-line arguments, set-up lines (answered before the row's lines
# count), the row's lines, the answer (a regex), the fault (a regex no line
# after the set-up may match; None: the error lines)
ROWS = [
    # Line ends
    ("uci: CRLF line ends", ["-b0"], [],
     ["uci\r", "isready\r", "position startpos moves e2e4\r", "go depth 3\r"], BESTMOVE, None),
    ("xboard: CRLF line ends", ["-b0"], [],
     ["xboard\r", "protover 2\r", "new\r", "force\r", "e2e4\r", "sd 3\r", "go\r"], MOVE, None),
    ("xboard: ping with CRLF, pong without the CR", ["-b0"], XBOARD, ["ping 5\r"], r"pong 5", r"pong 5.+"),
    # A go of any length
    ("uci: a go of 300 tokens", ["-b0"], UCI,
     ["position startpos", "go depth 2 searchmoves " + " ".join(["e2e4", "d2d4"] * 150)], BESTMOVE, None),
    ("uci: a go of 300 unknown tokens: an error each, then the answer", ["-b0"], UCI,
     ["position startpos", "go depth 2 " + "x " * 300], BESTMOVE, r"(info string )?(Illegal|tellusererror).*"),
    # FENs without their move counters
    ("uci: position fen with four fields, then moves", ["-b0"], UCI,
     [f"position fen {KQK} w - - moves a1b2", "go depth 3"], r"bestmove d4[a-h][1-8].*", None),
    ("uci: position fen with five fields", ["-b0"], UCI,
     [f"position fen {KQK} b - - 0", "go depth 3"], r"bestmove d4[a-h][1-8].*", None),
    ("xboard: setboard with four fields", ["-b0"], XBOARD,
     [f"setboard {KQK} b - -", "sd 3", "go"], r"move d4[a-h][1-8]", None),
    ("command line: -t with four fields", ["-b0", f"-t{KQK} b - -", "1"], [], [], r"move d4[a-h][1-8]", None),
    # Increments and fixed times
    ("xboard: level 0 1 -3 spends as without an increment", ["-b0"], XBOARD + ["new"],
     ["level 0 1 -3", "time 6000", "go"], r"#  setting time tmBase=1982 tmLimit=19823, tmUs=60000 from=nowhere",
     r"#  setting time control .*tmincr=-.*"),
    ("uci: winc -1000 spends as without an increment", ["-b0"], UCI,
     ["position startpos", "go wtime 6000 btime 6000 winc -1000 binc -1000"], BESTMOVE, None),
    ("xboard: st 477219 thinks on until told to move", ["-b0"], XBOARD + ["new"],
     ["st 477219", "go", WAIT, 600, QUIET, "?"], MOVE, None),
    # Option values
    ("uci: a book name with a blank, trailing blanks left out", [], UCI,
     [f"setoption name BookName value {BOOK}   ", "setoption name OwnBook value true", "position startpos",
      "go depth 3"], r"bestmove a2a3", None),
    ("uci: a refused Hash value changes nothing", ["-b0"], UCI,
     ["setoption name Hash value 0x10"], r"info string Error \(bad option value\): Hash 0x10",
     r".*Kbytes main hash memory.*"),
    ("xboard: a refused Hash value changes nothing", ["-b0"], XBOARD,
     ["option Hash=0x10"], r"Error \(bad option value\): Hash 0x10", r"#.*Kbytes main hash memory.*"),
    # Result and info lines
    ("xboard: K vs K, the draw told once", ["-b0"], XBOARD + ["new"],
     ["setboard 8/8/8/8/3k4/8/8/K7 w - - 0 1", "sd 3", "go"], r"1/2-1/2 \{Insufficient material\}", None),
    ("uci: info lines of several lines and of mates, one blank between words", ["-b0"], UCI,
     ["setoption name MultiPV value 3", "position fen k7/8/2K5/8/8/8/8/7R w - - 0 1", "go depth 6"],
     BESTMOVE, r"info .*(  | $).*"),
]


def synced():
    """An isready and its readyok: every line sent before has been taken."""
    return [("send", "isready", 0), ("exact", "readyok", 0)]


def steps_of(lines, answer):
    steps, items = [], iter(lines)
    for item in items:
        if item is WAIT:
            steps.append(("wait", next(items), 0))
        elif item is QUIET:
            steps += [("absent", answer, 0)] + synced()
        else:
            steps.append(("send", item, 0))
    return steps


class AnsweredOnce(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(BOOK, "wb") as book:
            book.write(struct.pack(">QHHI", START_KEY, A2A3, 1, 0))

    @classmethod
    def tearDownClass(cls):
        os.remove(BOOK)
        os.rmdir(BOOK_FOLDER)

    def run_row(self, name, args, setup, lines, answer, fault):
        case = transcript.Case(name, 0)
        case.args = args
        case.timeout = 20
        fault = re.compile(fault or ERRORS)
        answer = re.compile(answer)
        case.steps = [("send", line, 0) for line in setup] + (synced() if setup else [])
        case.steps += [("absent", fault, 0)] + steps_of(lines, answer)
        case.steps += [("regex", answer, 0), ("absent", fault, 0), ("absent", answer, 0)]
        if lines:
            case.steps += synced()
        failures, seen = transcript.run_case(ENGINE, case)
        self.assertEqual(failures, [], "\n".join(f"{d} {t[:160]}" for d, t in seen[-60:]))
        return seen

    def test_rows(self):
        for row in ROWS:
            with self.subTest(row[0]):
                seen = self.run_row(*row)
                if row[0].startswith("uci: winc"):
                    # 5470 ms of usable clock: a thirtieth of it, where a third is the fault
                    self.assertLess(last_info_time(seen), 1200, row[0])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0]])
