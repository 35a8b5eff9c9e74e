"""The search signature: `quillon bench` (depth 8, the 30 bench positions)
ends with the node count kept in tests/bench-signature.txt. Any change to the
search or the evaluation that moves a single node fails here, in a second of
the quick suite. The argument is the build folder."""

import os
import re
import subprocess
import sys
import unittest

BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
ENGINE = os.path.join(BUILD, "quillon")
SIGNATURE_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench-signature.txt")


def signature():
    with open(SIGNATURE_FILE) as kept:
        return int(kept.read().strip())


class SearchSignature(unittest.TestCase):
    def test_bench_gives_the_signature(self):
        run = subprocess.run([ENGINE, "bench"], capture_output=True, text=True, timeout=600, cwd=BUILD)
        self.assertEqual(run.returncode, 0, run.stderr)
        last = run.stdout.splitlines()[-1]
        final = re.fullmatch(r"(\d+) nodes \d+ nps", last)
        self.assertIsNotNone(final, last)
        self.assertEqual(int(final.group(1)), signature(),
                         f"quillon bench searched {final.group(1)} nodes, not the signature {signature()} of "
                         f"tests/bench-signature.txt: the search has changed")


if __name__ == "__main__":
    unittest.main()
