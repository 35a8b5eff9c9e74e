"""The nps figure of UCI info lines is the nodes times 1000 divided by the
elapsed milliseconds (by 1 when none has passed yet), in short searches as
in long ones. Drives the engine binary through the transcript runner; the
argument is the build folder."""

import os
import re
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import transcript  # noqa: E402

BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
ENGINE = os.path.join(BUILD, "quillon")
INFO = re.compile(r"info time (\d+) nodes (\d+) nps (\d+) hashfull \d+ tbhits \d+")


def send(text):
    return ("send", text, 0)


def bestmove():
    return ("regex", re.compile(r"bestmove [a-h][1-8][a-h][1-8].*"), 0)


class Nps(unittest.TestCase):
    def info_lines(self, searches):
        case = transcript.Case(self.id(), 0)
        case.timeout = 60
        case.steps = [send("uci"), send("setoption name OwnBook value false")]
        for position, go in searches:
            case.steps += [send(position), send(go), bestmove()]
        failures, lines = transcript.run_case(ENGINE, case)
        self.assertEqual(failures, [], "\n".join(f"{d} {t[:200]}" for d, t in lines[-40:]))
        found = [INFO.fullmatch(text) for direction, text in lines if direction == "<"]
        return [tuple(int(n) for n in match.groups()) for match in found if match]

    def check(self, rows):
        for elapsed, nodes, nps in rows:
            self.assertEqual(nps, nodes * 1000 // max(elapsed, 1), f"time {elapsed} nodes {nodes} nps {nps}")

    def test_short_searches(self):
        rows = self.info_lines([("position startpos", f"go depth {d}") for d in (1, 3, 5, 7)] +
                               [("position fen 4k3/8/8/8/8/8/8/4K3 w - - 0 1", "go depth 2")])
        self.assertEqual(len(rows), 5)
        self.check(rows)
        self.assertTrue(any(0 < elapsed < 1000 and nodes > 0 for elapsed, nodes, _ in rows),
                        f"no search under a second with nodes: {rows}")

    def test_a_search_of_seconds_reports_once_a_second(self):
        rows = self.info_lines([("position startpos moves e2e4", "go wtime 60000 btime 60000 movestogo 20")])
        self.assertGreaterEqual(len(rows), 2, rows)
        self.check(rows)
        self.assertTrue(all(nps > 1 for _, _, nps in rows), rows)


if __name__ == "__main__":
    unittest.main()
