"""Drives build/quillon-eval: scores and kinds, the breakdown, bad lines, the
benchmark and random modes, and kpk.bit found next to the executable."""

import os
import subprocess
import sys
import tempfile
import unittest

BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
TOOL = os.path.join(BUILD, "quillon-eval")
START = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"


def run(args, text, cwd):
    proc = subprocess.run([TOOL] + args, input=text, capture_output=True, text=True, cwd=cwd, timeout=60)
    return proc.returncode, proc.stdout.splitlines()


class EvalTool(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()

    def tearDown(self):
        self.folder.cleanup()

    def test_scores_from_another_folder(self):
        # The working folder has no kpk.bit: the one beside the executable is used.
        fens = [START, START.replace(" w ", " b "), "4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", "8/8/8/4k3/8/8/8/4K3 w - - 0 1"]
        status, lines = run([], "\n".join(fens) + "\n", self.folder.name)
        self.assertEqual(status, 0)
        self.assertEqual(lines, ["10 plain", "10 plain", "-727 upper", "0 exact"])

    def test_breakdown_and_bad_lines(self):
        status, lines = run(["-t"], START + "\nnot a fen\n", self.folder.name)
        self.assertEqual(status, 1)
        self.assertEqual(lines[0], "10 plain")
        rows = [line for line in lines if line.startswith("# ")]
        self.assertTrue(any(line.split()[1] == "knights" for line in rows), lines)
        self.assertTrue(any("difference 10" in line for line in rows), lines)
        self.assertEqual(lines[-1], "error: not a legal position: not a fen")

    def test_random_positions_and_benchmark(self):
        status, lines = run(["-r", "50", "7"], "", self.folder.name)
        self.assertEqual(status, 0)
        self.assertEqual(len(lines), 50)
        status, scored = run([], "\n".join(lines) + "\n", self.folder.name)
        self.assertEqual(status, 0)
        self.assertEqual(len(scored), 50)
        status, bench = run(["-b", "2"], "\n".join(lines) + "\n", self.folder.name)
        self.assertEqual(status, 0)
        self.assertTrue(bench[0].startswith("positions 50 passes 2 evaluations 100 "), bench)
        self.assertTrue(bench[1].endswith("evaluations per second"), bench)


if __name__ == "__main__":
    unittest.main()
