"""bench/smp-match, the self-play of the parallel search: its refusal of an SPRT
whose bounds are the wrong way round, and two real games of Threads 2 against
1 through fastchess with an SPRT (skipped, saying so, without fastchess): the
test words reach fastchess, and the summary gives the games, the SPRT's
standing and no game lost by a fault. The argument is the build folder."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = os.path.abspath(sys.argv.pop(1))
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SMP_MATCH = os.path.join(ROOT, "bench", "smp-match")
sys.path.insert(0, os.path.join(ROOT, "scripts"))

from fastchess import fastchess_path  # noqa: E402


def smp_match(*words):
    engine = ["--engine", os.path.join(BUILD, "quillon")]
    return subprocess.run([sys.executable, SMP_MATCH, *engine, *words], capture_output=True, text=True,
                          timeout=300)


class SmpMatch(unittest.TestCase):
    def test_sprt_bounds_the_wrong_way_round_are_refused(self):
        run = smp_match("--sprt", "10", "0")
        self.assertEqual(run.returncode, 2)
        self.assertIn("--sprt: ELO1 must be greater than ELO0", run.stderr)

    def test_two_games_with_an_sprt(self):
        if not fastchess_path():
            self.skipTest("no fastchess (set FASTCHESS): no games played")
        out = tempfile.mkdtemp()
        try:
            run = smp_match("--threads", "2", "--against", "1", "--games", "2", "--tc", "1+0.01",
                            "--concurrency", "1", "--sprt", "0", "10", "--out", out)
            self.assertEqual(run.returncode, 0, run.stdout + run.stderr)
            self.assertIn(" -sprt elo0=0 elo1=10 alpha=0.05 beta=0.05", run.stdout)
            self.assertIn("games 2: ", run.stdout)
            self.assertRegex(run.stdout, r"SPRT \[0, 10\]: LLR -?\d+\.\d+ .*, undecided")
            self.assertIn("games ended on time 0, by an illegal move 0, by a crash 0", run.stdout)
            self.assertTrue(os.path.getsize(os.path.join(out, "games.pgn")) > 0)
        finally:
            shutil.rmtree(out)


if __name__ == "__main__":
    unittest.main()
