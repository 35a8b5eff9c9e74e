#!/usr/bin/env python3
"""Real games under xboard (headless, each xboard in an Xvfb display of its
own) against phalanx: a two-game match, a game with pondering, and a game
through polyglot, where Quillon speaks UCI; and two Chess960 games of Quillon
under xboard against itself under UCI through polyglot. Each game must end in a normal
result: mate, resignation, a draw by rule or adjudication; never an illegal
move, a forfeit, a time loss or a crash. The matches are played side by side,
all started before the first test looks at its own (so a test picked with -k
still waits for the longest match). The argument is the build folder;
further arguments go to unittest."""

import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
ENGINE = os.path.join(BUILD, "quillon")
BAD_ENDINGS = re.compile(r"illegal|forfeit|time|crash|disconnect|terminated|exited|abort|stall", re.I)
CLOCK = "0:07"        # each side's time for the whole game, no increment
MATCH_LIMIT_S = 150   # a match still running after this long is a hang
XVFB_START_S = 10     # time Xvfb may take to report its display


class Match:
    """One xboard match in a display of its own: started at once, its PGN
    text and debug log read when it has ended."""

    def __init__(self, first, second, games, extra=()):
        self.folder = tempfile.TemporaryDirectory()
        self.games = games
        self.pgn = os.path.join(self.folder.name, "games.pgn")
        self.log = os.path.join(self.folder.name, "xboard.log")
        self.xvfb, display = start_display()
        env = dict(os.environ, HOME=self.folder.name, DISPLAY=display,
                   PATH="/usr/games:" + os.environ.get("PATH", ""))
        command = [
            "xboard", "-fcp", first, "-fd", BUILD, "-scp", second,
            "-mm", "-mg", str(games), "-tc", CLOCK, "-inc", "0", "-mps", "0",
            "-sgf", self.pgn, "-xexit", "-saveSettingsOnExit", "false",
            "-debug", "-nameOfDebugFile", self.log, *extra,
        ]
        # A session of its own: xboard and the engines it starts end together.
        self.xboard = subprocess.Popen(command, cwd=self.folder.name, env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, start_new_session=True)
        self.deadline = time.monotonic() + MATCH_LIMIT_S

    def finish(self):
        """Waits for the match (or its deadline), ends what is left; returns (pgn, log)."""
        try:
            self.xboard.wait(timeout=max(0.0, self.deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            pass
        self.end()
        return read_text(self.pgn), read_text(self.log)

    def end(self):
        if self.xboard.poll() is None:
            os.killpg(self.xboard.pid, signal.SIGKILL)
            self.xboard.wait()
        if self.xvfb.poll() is None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()


def start_display():
    """Starts Xvfb on a display number it picks itself; (process, ":N")."""
    readable, writable = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(writable), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(writable,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(writable)
    number = b""
    limit = time.monotonic() + XVFB_START_S
    while not number.endswith(b"\n") and time.monotonic() < limit:
        chunk = os.read(readable, 16)
        if not chunk:
            break
        number += chunk
    os.close(readable)
    if not number.strip().isdigit():
        xvfb.kill()
        xvfb.wait()
        raise AssertionError("Xvfb reported no display")
    return xvfb, ":" + number.strip().decode()


def read_text(path):
    if not os.path.exists(path):
        return ""
    with open(path, encoding="utf-8", errors="replace") as handle:
        return handle.read()


def game_endings(pgn):
    """(result, closing comment) of every game of a PGN text."""
    endings = []
    for game in re.split(r"\n(?=\[Event )", pgn.strip()):
        result = re.search(r'\[Result "([^"]*)"\]', game)
        comment = re.findall(r"\{([^}]*)\}", game)
        endings.append((result.group(1) if result else "", comment[-1] if comment else ""))
    return endings


class XboardGames(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.matches = {}
        try:
            cls.matches["phalanx"] = Match(ENGINE, "phalanx", 2)
            cls.matches["pondering"] = Match(ENGINE, "phalanx", 1, extra=("-ponder",))
            cls.matches["polyglot"] = Match(f"polyglot -noini -ec {ENGINE} -ed {BUILD}", "phalanx", 1)
            cls.matches["chess960"] = Match(ENGINE, f"polyglot -noini -ec {ENGINE} -ed {BUILD}", 2,
                                            extra=("-variant", "fischerandom"))
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        for match in cls.matches.values():
            match.end()
            match.folder.cleanup()

    def played(self, name):
        """The match's PGN text and debug log, once each of its games ended normally."""
        match = self.matches[name]
        pgn, debug = match.finish()
        endings = game_endings(pgn) if pgn else []
        self.assertEqual(len(endings), match.games, f"games played:\n{pgn}\n--- log tail ---\n{debug[-3000:]}")
        for result, comment in endings:
            self.assertIn(result, ("1-0", "0-1", "1/2-1/2"), f"unfinished game: {comment}")
            self.assertFalse(BAD_ENDINGS.search(comment), f"abnormal end: {result} {{{comment}}}")
        self.assertNotIn("Illegal move", "\n".join(l for l in debug.splitlines() if "quillon" in l.lower()))
        return pgn, debug

    def test_two_games_against_phalanx(self):
        self.played("phalanx")

    def test_one_game_with_pondering(self):
        pgn, debug = self.played("pondering")
        self.assertIn("hard", debug)

    def test_one_game_through_polyglot(self):
        self.played("polyglot")

    def test_chess960_games_under_both_protocols(self):
        pgn, _ = self.played("chess960")
        self.assertEqual(pgn.count('[Variant "fischerandom"]'), 2, pgn)


if __name__ == "__main__":
    unittest.main()
