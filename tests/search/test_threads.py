"""The helper threads of the parallel search, seen from outside the process:
they start with the first search at a higher "Threads", stay alive and idle
between searches, end when "Threads" is lowered, and quit ends the engine
with all of them, idle or searching. Threads are counted in /proc. The
argument is the build folder; further arguments go to unittest."""

import os
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from engine_process import EngineProcess  # noqa: E402

BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
ENGINE = os.path.join(BUILD, "quillon")
TICKS = os.sysconf("SC_CLK_TCK")


class Engine(EngineProcess):
    def __init__(self):
        super().__init__(ENGINE, "-b0")

    def quit(self):
        return super().quit(timeout=20)  # many threads under a sanitizer end slowly

    def search(self, threads):
        """Sets the thread count, searches 10 ms and waits for the answer."""
        self.send(f"setoption name Threads value {threads}")
        self.send("go movetime 10")
        self.read_until("bestmove .*")
        self.send("isready")
        self.read_until("readyok")

    def threads(self):
        return len(os.listdir(f"/proc/{self.process.pid}/task"))

    def cpu_seconds(self):
        with open(f"/proc/{self.process.pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICKS  # utime and stime


class HelperThreads(unittest.TestCase):
    engine = None

    def start(self):
        """A new engine that has searched once alone; its thread count then."""
        if self.engine and self.engine.process.poll() is None:
            self.engine.quit()
        self.engine = Engine()
        self.engine.send("uci")
        self.engine.read_until("uciok")
        self.engine.send("position startpos moves e2e4")
        self.engine.search(1)
        return self.engine.threads()  # the front end, the engine thread and any of the runtime's

    def tearDown(self):
        if self.engine.process.poll() is None:
            self.engine.quit()

    def test_helpers_live_between_searches_and_end_when_fewer_are_asked_for(self):
        alone = self.start()
        for threads in (64, 64, 8, 16, 2, 1, 5):
            with self.subTest(threads=threads):
                self.engine.search(threads)
                self.assertEqual(self.engine.threads(), alone + threads - 1)

    def test_idle_helpers_wait_without_using_the_processor(self):
        self.start()
        self.engine.search(64)
        before = self.engine.cpu_seconds()
        time.sleep(0.5)  # the time itself is what is tested: 63 spinning threads would use seconds of it
        self.assertLess(self.engine.cpu_seconds() - before, 0.2)

    def test_quit_ends_the_engine_with_its_helpers_idle_or_searching(self):
        for searching in (False, True):
            with self.subTest(searching=searching):
                self.start()
                self.engine.search(64)
                if searching:
                    self.engine.send("go infinite")
                    self.engine.read_until("info depth 2 .*")
                self.assertEqual(self.engine.quit(), 1)


if __name__ == "__main__":
    unittest.main()
