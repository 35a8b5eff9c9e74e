"""The playing levels through the binary: UCI_LimitStrength and UCI_Elo are
listed under both protocols and refuse values out of range, keeping theirs;
a limited search stays within a small number of nodes on any number of
threads, waits out a share of its clock, varies its move without throwing a
queen away, and answers every form of go once, under UCI and under xboard.
The argument is the build folder."""

import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from engine_process import EngineProcess  # noqa: E402

BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
ENGINE = os.path.join(BUILD, "quillon")
WEAKEST, STRONGEST = 1000, 2120
WEAK_NODES = 20000    # more than a search at the weakest level ever takes
FULL_NODES = 100000   # fewer than an unlimited search to depth 9 of the middle game
QUEEN_ATTACKED = "fen rnbqkbnr/ppp1pppp/8/3p4/4Q3/8/PPPP1PPP/RNB1KBNR w KQkq - 0 1"
MIDDLEGAME = "fen r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N2N2/PP2BPPP/R2QKB1R w KQ - 0 8"
FINAL_INFO = re.compile(r"info time (\d+) nodes (\d+) nps .*")


class Engine(EngineProcess):
    def __init__(self):
        super().__init__(ENGINE, "-b0", cwd=BUILD)


def uci_engine(*settings):
    engine = Engine()
    engine.send("uci")
    engine.read_until("uciok")
    engine.send(*[f"setoption name {name} value {value}" for name, value in settings])
    return engine


def limited(elo, *more):
    return uci_engine(("UCI_LimitStrength", "true"), ("UCI_Elo", elo), *more)


def answers(lines, pattern=r"bestmove \S+( ponder \S+)?"):
    return [line for line in lines if re.fullmatch(pattern, line)]


def final_info(lines):
    found = [FINAL_INFO.fullmatch(line) for line in lines]
    found = [m for m in found if m]
    return int(found[-1].group(1)), int(found[-1].group(2))


class Options(unittest.TestCase):
    def test_listed_under_both_protocols(self):
        engine = Engine()
        try:
            engine.send("uci")
            lines = engine.read_until("uciok")
            self.assertIn("option name UCI_LimitStrength type check default false", lines)
            self.assertIn(f"option name UCI_Elo type spin default 2000 min {WEAKEST} max {STRONGEST}", lines)
        finally:
            engine.close()
        engine = Engine()
        try:
            engine.send("xboard", "protover 2")
            lines = engine.read_until("feature done=1")
            self.assertIn('feature option="UCI_LimitStrength -check 0"', lines)
            self.assertIn(f'feature option="UCI_Elo -spin 2000 {WEAKEST} {STRONGEST}"', lines)
        finally:
            engine.close()

    def test_values_out_of_range_are_refused_and_the_level_kept(self):
        refused = [("uci", f"setoption name UCI_Elo value {WEAKEST - 1}", f"info string Error (bad option value): UCI_Elo {WEAKEST - 1}"),
                   ("uci", f"setoption name UCI_Elo value {STRONGEST + 1}", f"info string Error (bad option value): UCI_Elo {STRONGEST + 1}"),
                   ("uci", "setoption name UCI_Elo value 15OO", "info string Error (bad option value): UCI_Elo 15OO"),
                   ("xboard", "option UCI_Elo=99999", "Error (bad option value): UCI_Elo 99999"),
                   ("xboard", "option UCI_LimitStrength=yes", "Error (bad option value): UCI_LimitStrength yes")]
        for protocol, line, error in refused:
            with self.subTest(line=line):
                engine = Engine()
                try:
                    if protocol == "uci":
                        engine.send("uci", "setoption name UCI_Elo value 1500", line, "uci")
                        lines = engine.read_until("uciok")
                        lines += engine.read_until("uciok")
                        self.assertIn(error, lines)
                        self.assertIn(f"option name UCI_Elo type spin default 1500 min {WEAKEST} max {STRONGEST}", lines)
                    else:
                        engine.send("xboard", "protover 2", "option UCI_Elo=1500", line, "ping 1")
                        lines = engine.read_until("pong 1")
                        self.assertIn(error, lines)
                        engine.send("protover 2")
                        lines = engine.read_until("feature done=1")
                        self.assertIn(f'feature option="UCI_Elo -spin 1500 {WEAKEST} {STRONGEST}"', lines)
                finally:
                    engine.close()


class LimitedSearch(unittest.TestCase):
    def search(self, engine, position, go):
        engine.send(f"position {position}", go)
        return engine.read_until(r"bestmove .*")

    def test_the_limit_bounds_the_nodes_on_any_number_of_threads(self):
        cases = [("limit on, weakest, 1 thread", limited(WEAKEST), WEAK_NODES, None),
                 ("limit on, weakest, 4 threads", limited(WEAKEST, ("Threads", 4)), WEAK_NODES, None),
                 ("limit off", uci_engine(("UCI_Elo", WEAKEST)), None, FULL_NODES)]
        for name, engine, most, least in cases:
            with self.subTest(name):
                try:
                    lines = self.search(engine, MIDDLEGAME, "go depth 9")
                    _, nodes = final_info(lines)
                    if most is not None:
                        self.assertLess(nodes, most)
                    if least is not None:
                        self.assertGreater(nodes, least)
                finally:
                    engine.close()

    def test_a_limited_move_takes_a_share_of_its_clock(self):
        engine = limited(WEAKEST)
        try:
            start = time.monotonic()
            lines = self.search(engine, "startpos", "go wtime 20000 btime 20000 winc 200 binc 200")
            elapsed, _ = final_info(lines)
            # Half of the soft budget: (200 + (20000 - 500 - 30 - 200) / 30) / 2 ms.
            self.assertGreaterEqual(elapsed, 300)
            self.assertLess(time.monotonic() - start, 5)
        finally:
            engine.close()

    def test_the_weakest_level_varies_its_move_and_keeps_its_queen(self):
        engine = limited(WEAKEST)
        try:
            start_moves = {answers(self.search(engine, "startpos", "go depth 6"))[0].split()[1] for _ in range(8)}
            self.assertGreater(len(start_moves), 1)
            for _ in range(6):
                move = answers(self.search(engine, QUEEN_ATTACKED, "go depth 6"))[0].split()[1]
                self.assertTrue(move.startswith("e4") and move != "e4d5", move)
        finally:
            engine.close()

    def test_every_go_is_answered_once(self):
        forms = [("depth", ["go depth 4"]),
                 ("nodes", ["go nodes 3000"]),
                 ("movetime", ["go movetime 200"]),
                 ("clock", ["go wtime 3000 btime 3000 winc 50 binc 50"]),
                 ("infinite", ["go infinite", "wait", "stop"]),
                 ("ponder", ["go ponder wtime 3000 btime 3000", "wait", "ponderhit"])]
        for elo in (WEAKEST, 1700):
            engine = limited(elo, ("Ponder", "true"))
            try:
                for name, steps in forms:
                    with self.subTest(elo=elo, go=name):
                        engine.send(f"position {MIDDLEGAME}")
                        for step in steps:
                            if step == "wait":
                                # The limited search is over long before: the answer waits for the GUI.
                                time.sleep(0.3)
                                engine.send("isready")
                                self.assertEqual(answers(engine.read_until("readyok")), [])
                            else:
                                engine.send(step)
                        lines = engine.read_until(r"bestmove .*")
                        engine.send("isready")
                        lines += engine.read_until("readyok")
                        self.assertEqual(len(answers(lines)), 1, lines[-4:])
            finally:
                engine.close()

    def test_xboard_plays_at_the_level_and_moves_once(self):
        engine = Engine()
        try:
            engine.send("xboard", "protover 2", "option UCI_LimitStrength=1", f"option UCI_Elo={WEAKEST}")
            forms = [["level 0 1 0"], ["level 0 1 1"], ["st 1"], ["sd 20"], ["level 0 1 0", "hard"]]
            for number, form in enumerate(forms):
                with self.subTest(form=form):
                    engine.send("new", *form, "post", "force", "e2e4", "go")
                    lines = engine.read_until(r"move \S+")
                    thinking = [line.split() for line in lines if re.fullmatch(r"\d+ -?\d+ \d+ \d+ .*", line)]
                    self.assertLess(int(thinking[-1][3]), WEAK_NODES)
                    engine.send(f"ping {number}")
                    lines = engine.read_until(f"pong {number}")
                    self.assertEqual([line for line in lines if re.fullmatch(r"move \S+", line)], [])
                    engine.send("easy")
        finally:
            engine.close()


if __name__ == "__main__":
    unittest.main()
