"""The bench command: "quillon bench 6" searches the 30 bench positions, one
line each, ends with "N nodes N nps" and exits 0; its node count is the
search benchmark's (bench/search) at the same depth: the engine's own search
and the developer tool's count alike. A depth that is no number from 1 to 64 is refused. The
argument is the build folder."""

import os
import re
import subprocess
import sys
import unittest

BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
ENGINE = os.path.join(BUILD, "quillon")
BENCH_SEARCH = os.path.join(os.path.dirname(__file__), "..", "..", "bench", "search")


class BenchCommand(unittest.TestCase):
    def test_depth_six_matches_the_search_benchmark(self):
        run = subprocess.run([ENGINE, "bench", "6"], capture_output=True, text=True, timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr)
        lines = run.stdout.splitlines()
        self.assertEqual(len([line for line in lines if line.startswith("position ")]), 30, lines)
        final = re.fullmatch(r"(\d+) nodes (\d+) nps", lines[-1])
        self.assertIsNotNone(final, lines[-1])
        benchmark = subprocess.run(["sh", BENCH_SEARCH, "6", BUILD], capture_output=True, text=True, timeout=120)
        self.assertEqual(benchmark.returncode, 0, benchmark.stderr)
        total = re.search(r"total nodes (\d+)", benchmark.stdout)
        self.assertIsNotNone(total, benchmark.stdout)
        self.assertEqual(final.group(1), total.group(1))

    def test_bad_depths_are_refused(self):
        for depth in ("0", "65", "-3", "six", "6x"):
            with self.subTest(depth=depth):
                run = subprocess.run([ENGINE, "bench", depth], capture_output=True, text=True, timeout=20)
                self.assertEqual(run.returncode, 2)
                self.assertIn("bench: depth must be a number from 1 to 64", run.stderr)
                self.assertNotIn("nodes", run.stdout)


if __name__ == "__main__":
    unittest.main()
