#!/usr/bin/env python3
"""Makes the Chess960 perft fixture of the board tests with stockfish as the oracle.

    tools/perft960_fixtures.py [--stockfish /usr/games/stockfish] [--out tests/data]

Writes perft_960.txt: start positions (KQkq and file letters alternately) at
depth 4, positions built for the castling cases a generator gets wrong at
depth 4, and positions reached by seeded random play from random starts that
still have castling rights, at depth 3. Each line is "fen ; depth ; leaves".
Running it again gives the same file.
"""

import os
import random

from chess960 import start_fen
from perft_fixtures import Stockfish, fixture_arguments, write_fixture

STARTS = [518, 0, 959, 1, 100, 200, 300, 400, 500, 600, 700, 800, 900, 17, 333, 777]
START_DEPTH = 4

CASTLING_CASES = [
    # the king does not move (g1), the rook does not move (f1 after e1)
    "1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1",
    "r3k1r1/8/8/8/8/8/8/R3KR2 w FA - 0 1",
    # king and rook side by side, swapping squares
    "4krr1/8/8/8/8/8/8/R4KR1 w GAg - 0 1",
    # the rook stands on the king's destination
    "2r1k3/8/8/8/8/8/8/1KR3R1 w C - 0 1",
    "4k3/8/8/8/8/8/8/R3K1R1 w G - 0 1",
    # the queen-side rook on b1 shields c1 from a queen on a1 until it moves
    "4k3/8/8/8/8/8/8/qR1K3R w HB - 0 1",
    "4k3/8/8/8/8/8/8/rRK4R w HB - 0 1",
    # an inner rook named by its file, the outer one by K
    "rr2k1rr/8/8/8/8/8/8/RR2K1RR w KBkb - 0 1",
    "rr2k1rr/8/8/8/8/8/8/RR2K1RR w GAga - 0 1",
    # castling out of, through and into attacks
    "2r1k1r1/8/8/8/8/8/5b2/1R1K2R1 w GB - 0 1",
    "1r2k1r1/3q4/8/8/8/8/8/1R2K1R1 w GBgb - 0 1",
    # castling that gives check
    "3k4/8/8/8/8/8/8/1R3KR1 w GB - 0 1",
    "5k2/8/8/8/8/8/8/2R2K1R w HC - 0 1",
]
CASE_DEPTH = 4

RANDOM_COUNT = 60
RANDOM_DEPTH = 3
RANDOM_SEED = 960


def has_rights(fen):
    return fen.split()[2] != "-"


def random_positions(engine):
    rng = random.Random(RANDOM_SEED)
    positions = []
    while len(positions) < RANDOM_COUNT:
        fen = start_fen(rng.randrange(960), shredder=rng.random() < 0.5)
        for _ in range(rng.randint(4, 24)):
            _, moves = engine.perft(fen, 1)
            if not moves:
                break
            fen = engine.fen_after(fen, rng.choice(moves))
        if has_rights(fen) and fen not in positions:
            positions.append(fen)
    return positions


def main():
    args = fixture_arguments(__doc__)
    engine = Stockfish(args.stockfish)
    engine.send("setoption name UCI_Chess960 value true")
    try:
        rows = []
        for k, number in enumerate(STARTS):
            fen = start_fen(number, shredder=k % 2 == 1)
            rows.append((fen, START_DEPTH, engine.perft(fen, START_DEPTH)[0]))
        rows += [(fen, CASE_DEPTH, engine.perft(fen, CASE_DEPTH)[0]) for fen in CASTLING_CASES]
        rows += [(fen, RANDOM_DEPTH, engine.perft(fen, RANDOM_DEPTH)[0]) for fen in random_positions(engine)]
        write_fixture(os.path.join(args.out, "perft_960.txt"),
                      "# Chess960 perft: starts, castling cases and random play; leaves counted by stockfish\n"
                      "# with UCI_Chess960 on (tools/perft960_fixtures.py).\n"
                      "# fen ; depth ; leaves\n", rows)
    finally:
        engine.close()


if __name__ == "__main__":
    main()
