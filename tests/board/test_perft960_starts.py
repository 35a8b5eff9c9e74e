#!/usr/bin/env python3
"""Every one of the 960 Chess960 start positions, perft to depth 3 through the
built engine (xboard's variant fischerandom, castling letters alternating
between KQkq and the rooks' files), against stockfish with UCI_Chess960 on.
Skipped (77) when stockfish is missing. A second argument sets another depth:
    tests/board/test_perft960_starts.py build 4"""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from chess960 import start_fen  # noqa: E402

BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
DEPTH = int(sys.argv[2]) if len(sys.argv) > 2 else 3


class Engine:
    def __init__(self, command):
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True,
                                        bufsize=1, cwd=BUILD)

    def send(self, line):
        self.process.stdin.write(line + "\n")

    def line_where(self, test):
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise RuntimeError("the engine ended unexpectedly")
            if test(line.strip()):
                return line.strip()

    def close(self):
        self.send("quit")
        self.process.stdin.close()
        self.process.wait(timeout=30)


def quillon_count(engine, fen):
    engine.send("setboard " + fen)
    engine.send("perft %d" % DEPTH)
    return int(engine.line_where(lambda line: line.startswith("%d\t" % DEPTH)).split()[2])


def stockfish_count(engine, fen):
    engine.send("position fen " + fen)
    engine.send("go perft %d" % DEPTH)
    return int(engine.line_where(lambda line: line.startswith("Nodes searched:")).split(":")[1])


def main():
    stockfish_path = shutil.which("stockfish", path="/usr/games:" + os.environ.get("PATH", ""))
    if not stockfish_path:
        print("stockfish not found: skipped")
        return 77
    quillon = Engine([os.path.join(BUILD, "quillon")])
    stockfish = Engine([stockfish_path])
    quillon.send("xboard")
    quillon.send("protover 2")
    quillon.send("new")
    quillon.send("variant fischerandom")
    stockfish.send("uci")
    stockfish.send("setoption name UCI_Chess960 value true")
    failures = []
    try:
        for number in range(960):
            fen = start_fen(number, shredder=number % 2 == 1)
            ours, theirs = quillon_count(quillon, fen), stockfish_count(stockfish, fen)
            if ours != theirs:
                failures.append("%d %s: %d, stockfish %d" % (number, fen, ours, theirs))
    finally:
        quillon.close()
        stockfish.close()
    for failure in failures:
        print(failure)
    print("%d of 960 start positions agree with stockfish at depth %d" % (960 - len(failures), DEPTH))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
