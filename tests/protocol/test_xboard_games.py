#!/usr/bin/env python3
"""Real games under xboard (headless, in Xvfb) against phalanx, and through
polyglot as the UCI adapter. Each game must end in a normal result: mate,
resignation, a draw by rule or adjudication; never an illegal move, a
forfeit, a time loss or a crash."""

import os
import re
import signal
import subprocess
import sys
import tempfile
import unittest

BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
ENGINE = os.path.join(BUILD, "quillon")
BAD_ENDINGS = re.compile(r"illegal|forfeit|time|crash|disconnect|terminated|exited|abort|stall", re.I)


def run_match(workdir, first, second, games, extra=(), first_uci=False, limit=400):
    """Plays a match with xboard and returns the PGN text and the debug log."""
    pgn = os.path.join(workdir, "games.pgn")
    log = os.path.join(workdir, "xboard.log")
    env = dict(os.environ, HOME=workdir, PATH="/usr/games:" + os.environ.get("PATH", ""))
    command = [
        "xvfb-run", "-a", "xboard", "-fcp", first, "-fd", BUILD, "-scp", second,
        "-mm", "-mg", str(games), "-tc", "0:20", "-inc", "0", "-mps", "0",
        "-sgf", pgn, "-xexit", "-saveSettingsOnExit", "false",
        "-debug", "-nameOfDebugFile", log, *extra,
    ]
    if first_uci:
        command.append("-fUCI")
    process = subprocess.Popen(command, cwd=workdir, env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        process.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        pass
    finally:
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
    return read_text(pgn), read_text(log)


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
    def check(self, pgn, debug, games):
        endings = game_endings(pgn) if pgn else []
        self.assertEqual(len(endings), games, f"games played:\n{pgn}\n--- log tail ---\n{debug[-3000:]}")
        for result, comment in endings:
            self.assertIn(result, ("1-0", "0-1", "1/2-1/2"), f"unfinished game: {comment}")
            self.assertFalse(BAD_ENDINGS.search(comment), f"abnormal end: {result} {{{comment}}}")
        self.assertNotIn("Illegal move", "\n".join(l for l in debug.splitlines() if "quillon" in l.lower()))

    def test_two_games_against_phalanx(self):
        with tempfile.TemporaryDirectory() as workdir:
            pgn, debug = run_match(workdir, ENGINE, "phalanx", 2)
            self.check(pgn, debug, 2)

    def test_one_game_with_pondering(self):
        with tempfile.TemporaryDirectory() as workdir:
            pgn, debug = run_match(workdir, ENGINE, "phalanx", 1, extra=("-ponder",))
            self.check(pgn, debug, 1)
            self.assertIn("hard", debug)

    def test_one_game_through_polyglot(self):
        with tempfile.TemporaryDirectory() as workdir:
            pgn, debug = run_match(workdir, f"polyglot -noini -ec {ENGINE} -ed {BUILD}", "phalanx", 1)
            self.check(pgn, debug, 1)


if __name__ == "__main__":
    unittest.main()
