#!/usr/bin/env python3
"""Makes the perft fixtures of the board tests with stockfish as the oracle.

    tools/perft_fixtures.py [--stockfish /usr/games/stockfish] [--out tests/data]

Writes perft_public.txt (well-known positions, each at a depth suited to the
unit tests and, marked "bench", at a deeper one) and perft_random.txt (positions
reached by seeded random play, at depth 3). Each line is "fen ; depth ; leaves".
Running it again gives the same files.
"""

import argparse
import os
import random
import subprocess

PUBLIC = [
    # (name, fen, test depth)
    ("start position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5),
    ("kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4),
    ("en-passant pins on the fifth rank", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5),
    ("promotions and castling", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 4),
    ("promotions and castling, mirrored", "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1", 4),
    ("promotion by capture", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 4),
    ("middle game", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 4),
    ("en passant exposing the king on the rank", "3k4/3p4/8/K1P4r/8/8/8/8 b - - 0 1", 6),
    ("illegal en passant by a pinned pawn", "8/8/4k3/8/2p5/8/B2P2K1/8 w - - 0 1", 6),
    ("en passant giving check", "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3 0 1", 6),
    ("castling giving check", "5k2/8/8/8/8/8/8/4K2R w K - 0 1", 6),
    ("queen-side castling giving check", "3k4/8/8/8/8/8/8/R3K3 w Q - 0 1", 6),
    ("castling rights lost by captures", "r3k2r/1b4bq/8/8/8/8/7B/R3K2R w KQkq - 0 1", 4),
    ("castling through attacked squares", "r3k2r/8/3Q4/8/8/5q2/8/R3K2R b KQkq - 0 1", 4),
    ("promotion out of check", "2K2r2/4P3/8/8/8/8/8/3k4 w - - 0 1", 6),
    ("discovered check", "8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1", 5),
    ("promotion giving check", "4k3/1P6/8/8/8/8/K7/8 w - - 0 1", 6),
    ("under-promotion giving check", "8/P1k5/K7/8/8/8/8/8 w - - 0 1", 6),
    ("self stalemate", "K1k5/8/P7/8/8/8/8/8 w - - 0 1", 6),
    ("stalemate and mate", "8/k1P5/8/1K6/8/8/8/8 w - - 0 1", 7),
    ("double check", "8/8/2k5/5q2/5n2/8/5K2/8 b - - 0 1", 4),
    ("en passant out of check", "8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", 5),
    ("en passant along the pin line", "8/8/6k1/8/3Pp3/8/2B5/4K3 b - d3 0 1", 5),
    ("en passant off the pin line", "8/8/2k5/8/3Pp3/8/6B1/4K3 b - d3 0 1", 5),
]

BENCH = [
    ("start position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6),
    ("kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5),
]

RANDOM_STARTS = [fen for _, fen, _ in PUBLIC[:7]]
RANDOM_COUNT = 300
RANDOM_DEPTH = 3
RANDOM_SEED = 20240601


class Stockfish:
    def __init__(self, path):
        self.process = subprocess.Popen([path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1)
        self.send("uci")
        self.read_until(lambda line: line == "uciok")

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def read_until(self, done):
        lines = []
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise RuntimeError("stockfish ended unexpectedly")
            line = line.strip()
            lines.append(line)
            if done(line):
                return lines

    def perft(self, fen, depth):
        """Leaf count and the per-move lines of the root."""
        self.send("position fen " + fen)
        self.send("go perft %d" % depth)
        lines = self.read_until(lambda line: line.startswith("Nodes searched:"))
        moves = [line.split(":")[0] for line in lines if ":" in line and not line.startswith("Nodes")]
        return int(lines[-1].split(":")[1]), moves

    def fen_after(self, fen, move):
        self.send("position fen %s moves %s" % (fen, move))
        self.send("d")
        lines = self.read_until(lambda line: line.startswith("Checkers:"))
        return next(line[len("Fen: "):] for line in lines if line.startswith("Fen: "))

    def close(self):
        self.send("quit")
        self.process.wait()


def random_positions(engine):
    rng = random.Random(RANDOM_SEED)
    positions = []
    while len(positions) < RANDOM_COUNT:
        fen = rng.choice(RANDOM_STARTS)
        for _ in range(rng.randint(1, 80)):
            _, moves = engine.perft(fen, 1)
            if not moves:
                break
            fen = engine.fen_after(fen, rng.choice(moves))
        if fen not in positions:
            positions.append(fen)
    return positions


def write_fixture(path, header, rows):
    with open(path, "w") as out:
        out.write(header)
        for fen, depth, leaves in rows:
            out.write("%s ; %d ; %d\n" % (fen, depth, leaves))


def fixture_arguments(doc):
    """The command line of a fixture tool: the stockfish to ask and the folder to write."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--stockfish", default="/usr/games/stockfish")
    parser.add_argument("--out", default=os.path.join(os.path.dirname(__file__), "..", "tests", "data"))
    return parser.parse_args()


def main():
    args = fixture_arguments(__doc__)
    engine = Stockfish(args.stockfish)
    try:
        public = []
        for name, fen, depth in PUBLIC:
            public.append((fen, depth, engine.perft(fen, depth)[0]))
        bench = [(fen, depth, engine.perft(fen, depth)[0]) for name, fen, depth in BENCH]
        write_fixture(os.path.join(args.out, "perft_public.txt"),
                      "# Well-known perft positions; leaves counted by stockfish (tools/perft_fixtures.py).\n"
                      "# fen ; depth ; leaves\n", public)
        write_fixture(os.path.join(args.out, "perft_bench.txt"),
                      "# Benchmark positions of bench/perft; leaves counted by stockfish.\n"
                      "# fen ; depth ; leaves\n", bench)
        rows = [(fen, RANDOM_DEPTH, engine.perft(fen, RANDOM_DEPTH)[0]) for fen in random_positions(engine)]
        write_fixture(os.path.join(args.out, "perft_random.txt"),
                      "# Positions reached by seeded random play; leaves counted by stockfish.\n"
                      "# fen ; depth ; leaves\n", rows)
    finally:
        engine.close()


if __name__ == "__main__":
    main()
