"""bench/speed on the Release build given twice as two builds, at a tiny
setting: the report's shape (no figure is judged: they are timings), every
run's node count held against the search signature, a build whose count
differs reported as such with its figures, the refusal of a folder without
a quillon, and no process of the run left behind. The argument is the build
folder."""

import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest
import uuid

BUILD = os.path.abspath(sys.argv.pop(1))
ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SPEED = os.path.join(ROOT, "bench", "speed")
STOCKFISH = "/usr/games/stockfish"
START_LEAVES = "119060324"  # perft 6 of the start position
TINY = ["--rounds", "1", "--perft-runs", "1", "--depth", "5"]
OTHER_DEPTH = 7  # the fake build's bench searches to this depth instead of the default

with open(os.path.join(ROOT, "tests", "bench-signature.txt"), encoding="utf-8") as handle:
    SIGNATURE = handle.read().split()[0]


def left_running(marker):
    """The processes whose environment holds the marker (ours, started by the run)."""
    found = []
    for environ in glob.glob("/proc/[0-9]*/environ"):
        try:
            with open(environ, "rb") as handle:
                if marker in handle.read():
                    found.append(environ.split("/")[2])
        except OSError:
            pass
    return found


class Speed(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="quillon-speed-")
        self.out = os.path.join(self.folder, "out")

    def tearDown(self):
        shutil.rmtree(self.folder)

    def speed(self, *args):
        """Runs bench/speed; its exit status, standard output and error. Fails
        when a process it started is still running after it."""
        marker = "speed-test-%s" % uuid.uuid4().hex
        env = dict(os.environ, QUILLON_SPEED_TEST=marker)
        done = subprocess.run([sys.executable, SPEED, *args, "--out", self.out], env=env, cwd=BUILD,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=600)
        left = left_running(("QUILLON_SPEED_TEST=" + marker).encode())
        for pid in left:
            try:
                os.kill(int(pid), signal.SIGKILL)
            except OSError:
                pass
        self.assertEqual(left, [], "processes of bench/speed still running after it")
        return done.returncode, done.stdout, done.stderr

    def section(self, text, title):
        """The lines of the report's part whose first line starts with title, up to the blank line."""
        part = text.split(title, 1)[1]
        return part.split("\n\n", 1)[0].splitlines()

    def test_two_builds_side_by_side(self):
        status, out, err = self.speed(BUILD, BUILD, "--threads", "1,2", *TINY)
        self.assertEqual(status, 0, out + err)
        with open(os.path.join(self.out, "speed.txt"), encoding="utf-8") as handle:
            text = handle.read()
        self.assertIn(text, out)
        lines = text.splitlines()
        self.assertRegex(lines[0], r"^bench/speed, \d{4}-\d\d-\d\d \d\d:\d\d UTC, nproc \d+, .+")
        for index, label in enumerate([BUILD, BUILD + " #2"], 1):
            self.assertRegex(lines[index], r"^build %d: %s: Quillon \S+, " % (index, re.escape(label)))
        self.assertRegex(text, r"\nload average before: [\d.]+ [\d.]+ [\d.]+, after: [\d.]+ [\d.]+ [\d.]+\n")

        bench = self.section(text, '"quillon bench" pinned to core')
        self.assertEqual(len(bench), 5, bench)  # title, heading, two builds, legend
        for row, label in zip(bench[2:4], [BUILD, BUILD + " #2"]):
            self.assertTrue(row.startswith(label + " "), row)
            self.assertTrue(row.endswith("  %s the signature" % SIGNATURE), row)
            self.assertRegex(row[len(label):], r"^ +\d+ +\d+-\d+ +[\d.]+ +[\d.]+ \([\d.]+-[\d.]+\)  ")

        perft = self.section(text, "perft 6 of the start position")
        programs = [BUILD, BUILD + " #2"] + (["stockfish"] if os.access(STOCKFISH, os.X_OK) else [])
        missing = len(programs) == 2  # a line says stockfish is missing
        self.assertEqual(len(perft), 2 + len(programs) + missing, perft)
        for row, label in zip(perft[-len(programs):], programs):
            self.assertTrue(row.startswith(label + " "), row)
            self.assertIn(" %s " % START_LEAVES, row)
            self.assertNotIn("WRONG", row)

        threads = self.section(text, "threads: the bench positions to depth 5")
        rows = [row.split() for row in threads[2:-1]]
        self.assertEqual([(row[0], row[-6]) for row in rows], [(BUILD, "1"), (BUILD, "2")])  # the last build only
        self.assertEqual(rows[0][-2:], ["1.00", "1.00"])

        with open(os.path.join(self.out, "speed-builds.dat"), encoding="utf-8") as handle:
            self.assertEqual(len(handle.read().splitlines()), 3)
        with open(os.path.join(self.out, "speed-threads.dat"), encoding="utf-8") as handle:
            self.assertEqual([line.split()[0] for line in handle if line.strip() and line[0] != "#"], ["1", "2"])
        if shutil.which("gnuplot"):
            self.assertTrue(os.path.getsize(os.path.join(self.out, "speed.png")) > 0)
        else:
            print("gnuplot missing: the chart is not checked")

    def test_a_build_off_the_signature_is_reported_with_its_figures(self):
        # A build whose bench searches deeper than the signature's depth; perft and the rest are the real engine's.
        fake = os.path.join(self.folder, "other")
        os.mkdir(fake)
        for program in ("quillon", "quillon-search"):
            with open(os.path.join(fake, program), "w", encoding="utf-8") as handle:
                handle.write('#!/bin/sh\n[ "$1" = bench ] && set -- bench %d\nexec "%s" "$@"\n'
                             % (OTHER_DEPTH, os.path.join(BUILD, program)))
            os.chmod(os.path.join(fake, program), 0o755)
        status, out, err = self.speed(fake, "--threads", "1", *TINY)
        self.assertEqual(status, 1, out + err)
        row = self.section(out, '"quillon bench" pinned to core')[2]
        self.assertRegex(row, r"^%s +\d+ .* (\d+) NOT the signature$" % re.escape(fake))
        self.assertNotIn(" %s " % SIGNATURE, row)
        self.assertTrue(os.path.exists(os.path.join(self.out, "speed.txt")))

    def test_refusals(self):
        empty = os.path.join(self.folder, "empty")
        os.mkdir(empty)
        for args, says in (([BUILD, empty], "bench/speed: %s holds no quillon" % empty),
                           ([BUILD, "--threads", "0,2"], "bench/speed: error: argument --threads"),
                           ([BUILD, "--rounds", "0"], "bench/speed: error: --rounds must be at least 1")):
            with self.subTest(args=args):
                status, out, err = self.speed(*args)
                self.assertEqual(status, 2)
                self.assertEqual(out, "")
                self.assertTrue(err.splitlines()[-1].startswith(says), err)
                self.assertFalse(os.path.exists(self.out))


if __name__ == "__main__":
    unittest.main()
