"""An option set during a search never ends it: under UCI a pondering, an
infinite and a timed search each take every option line of the table (new
values and unchanged ones), with an "isready" after each whose readyok must
come before any bestmove; the search then answers once, after ponderhit or
stop. The new values hold at the next search: the uci list shows them, and
with UCI_Chess960 on the next position castles as the king taking its rook.
Under xboard a search for the engine's move takes every option of its
settings dialog the same way ("." answers from inside the search) and moves
only after "?". Each row is one engine driven through the transcript runner;
the argument is the build folder."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import transcript  # noqa: E402

BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
ENGINE = os.path.join(BUILD, "quillon")

# Every option with a value a GUI may send during a search; UCI_Chess960 also
# with the value it already has, which ended searches once.
UCI_OPTION_LINES = [
    "setoption name UCI_Chess960 value false",
    "setoption name Hash value 16",
    "setoption name Hash value 16",
    "setoption name Ponder value true",
    "setoption name OwnBook value false",
    "setoption name UCI_ShowCurrLine value false",
    "setoption name UCI_ShowRefutations value true",
    "setoption name UCI_LimitStrength value false",
    "setoption name UCI_Elo value 1500",
    "setoption name UCI_AnalyseMode value true",
    "setoption name BookName value /nonexistent/other.pbk",
    "setoption name egbb_dir value /nonexistent/tables",
    "setoption name Use Scorpio bitbases value false",
    "setoption name Move Overhead value 40",
    "setoption name Threads value 2",
    "setoption name MultiPV value 2",
    "setoption name SyzygyPath value /nonexistent/syzygy",
    "setoption name SyzygyProbeDepth value 2",
    "setoption name Syzygy50MoveRule value false",
    "setoption name SyzygyProbeLimit value 4",
    "setoption name clear hash",
    "setoption name UCI_Chess960 value true",
]

# What the uci list shows at the end: the values set during the search.
UCI_VALUES_AFTER = [
    "option name Hash type spin default 16 min 8 max 1024",
    "option name UCI_Elo type spin default 1500 min 1000 max 2120",
    "option name Threads type spin default 2 min 1 max 256",
    "option name UCI_Chess960 type check default true",
]

# A long clock: the search would run for seconds on its own.
LONG_CLOCK = "wtime 300000 btime 300000"

# name, go line, the lines that end the search (a ponder hit goes on as a
# search of the long clock: stop ends it)
UCI_ROWS = [
    ("go ponder, then ponderhit", f"go ponder {LONG_CLOCK}", ["ponderhit", "stop"]),
    ("go infinite, then stop", "go infinite", ["stop"]),
    ("a timed search, then stop", f"go {LONG_CLOCK}", ["stop"]),
]

XBOARD_OPTION_LINES = [
    "option Hash=16",
    "option OwnBook=0",
    "option UCI_LimitStrength=0",
    "option UCI_Elo=1500",
    "option BookName=/nonexistent/other.pbk",
    "option egbb_dir=/nonexistent/tables",
    "option Use Scorpio bitbases=0",
    "option Move Overhead=40",
    "option Threads=2",
    "option MultiPV=2",
    "option Clear Hash",
    "option UCI_Chess960=0",
    "option SyzygyPath=/nonexistent/syzygy",
    "option SyzygyProbeDepth=2",
    "option Syzygy50MoveRule=0",
    "option SyzygyProbeLimit=4",
    "cores 1",
    "memory 16",
]

# A Chess960 position where castling (the king of g1 taking its rook on h1) mates.
CHESS960_MATE = "4rkr1/4p1p1/8/8/8/8/8/6KR w H - 0 1"


def absent(pattern):
    return ("absent", re.compile(pattern), 0)


def search_goes_on(lines, answer, probe, probe_answer):
    """Each line during the search, then a probe the engine answers from
    inside it, with no answer to the search before the probe's."""
    steps = []
    for line in lines:
        steps += [transcript.send(line), transcript.send(probe), absent(answer), transcript.expect_match(probe_answer)]
    return steps


def uci_steps(go, end):
    opening = [(kind, value, 0) for kind, value in transcript.UCI_OPENINGS["nobook"]]
    steps = opening + [
        transcript.send("position startpos moves e2e4"),
        transcript.send(go),
        transcript.expect_match(r"info depth \d+ .*"),
    ]
    steps += search_goes_on(UCI_OPTION_LINES, r"bestmove.*", "isready", "readyok")
    steps += [transcript.send(line) for line in end]
    steps += [
        absent(r".*Error.*"),
        transcript.expect_match(r"bestmove [a-h][1-8][a-h][1-8].*"),
        transcript.send("isready"),
        absent(r"(bestmove|.*Illegal|.*Error).*"),
        transcript.expect("readyok"),
        transcript.send("uci"),
    ]
    steps += [transcript.expect(line) for line in UCI_VALUES_AFTER]
    steps += [
        transcript.expect("uciok"),
        transcript.send("setoption name MultiPV value 1"),
        transcript.send(f"position fen {CHESS960_MATE}"),
        transcript.send("go depth 3"),
        transcript.expect("bestmove g1h1"),
    ]
    return steps


def xboard_steps():
    steps = [
        transcript.send("xboard"),
        transcript.send("protover 2"),
        transcript.expect("feature done=1"),
        transcript.send("new"),
        transcript.send("st 300"),
        transcript.send("post"),
        transcript.send("go"),
        transcript.expect_match(r"\d+ -?\d+ \d+ \d+ .*"),
    ]
    steps += search_goes_on(XBOARD_OPTION_LINES, r"move .*", ".", r"stat01: .*")
    steps += [
        transcript.send("?"),
        transcript.expect_match(r"move [a-h][1-8][a-h][1-8].*"),
        transcript.send("protover 2"),
        transcript.expect('feature option="Hash -spin 16 8 1024"'),
        transcript.expect('feature option="Threads -spin 1 1 256"'),
        transcript.expect('feature option="MultiPV -spin 2 1 64"'),
    ]
    return steps


class OptionDuringSearch(unittest.TestCase):
    def run_steps(self, name, steps, args):
        case = transcript.Case(name, 0)
        case.args = args
        case.timeout = 60
        case.steps = steps
        failures, lines = transcript.run_case(ENGINE, case)
        self.assertEqual(failures, [], "\n".join(f"{d} {t}" for d, t in lines))

    def test_uci(self):
        for name, go, end in UCI_ROWS:
            with self.subTest(name):
                self.run_steps(name, uci_steps(go, end), [])

    def test_xboard(self):
        self.run_steps("xboard: a search for the engine's move", xboard_steps(), ["-b0"])


if __name__ == "__main__":
    unittest.main()
