#!/usr/bin/env python3
"""Makes bench/openings.fen from the opening lines of bench/openings.txt.

    bench/openings.py

Each line is played from the start position by stockfish (/usr/games/stockfish),
which prints the FEN it reaches. A line with an illegal move stops short of
its last move; that is caught by the move number and side to move and ends the
run with an error, so the FEN file only ever holds whole lines.
"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
STOCKFISH = "/usr/games/stockfish"


def read_lines(path):
    lines = []
    with open(path, encoding="utf-8") as handle:
        for text in handle:
            text = text.strip()
            if text and not text.startswith("#"):
                name, _, moves = text.partition(":")
                lines.append((name.strip(), moves.split()))
    return lines


def fens_of(lines):
    script = ["uci"]
    for _, moves in lines:
        script += ["position startpos moves " + " ".join(moves), "d"]
    script.append("quit")
    output = subprocess.run([STOCKFISH], input="\n".join(script) + "\n", capture_output=True,
                            text=True, timeout=60, check=True).stdout
    return [line[len("Fen: "):].strip() for line in output.splitlines() if line.startswith("Fen: ")]


def main():
    lines = read_lines(os.path.join(HERE, "openings.txt"))
    fens = fens_of(lines)
    if len(fens) != len(lines):
        sys.exit("openings.py: stockfish gave %d positions for %d lines" % (len(fens), len(lines)))
    for (name, moves), fen in zip(lines, fens):
        fields = fen.split()
        if fields[1] != "w" or int(fields[5]) != 1 + len(moves) // 2 or len(moves) % 2:
            sys.exit("openings.py: %s: a move is illegal or the line ends with black to move (%s)"
                     % (name, fen))
    with open(os.path.join(HERE, "openings.fen"), "w", encoding="utf-8") as handle:
        handle.write("".join(fen + "\n" for fen in fens))
    print("openings.py: %d positions written to %s" % (len(fens), os.path.join(HERE, "openings.fen")))


if __name__ == "__main__":
    main()
