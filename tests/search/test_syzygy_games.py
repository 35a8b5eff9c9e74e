"""With the 3- and 4-man Syzygy tables the engine wins every ending of
bench/syzygy-endings.epd (KQvK, KRvK, KBNvK and won pawn endings) from its
start against stockfish without tables, by mate within the 50-move rule: one
game each, the engine on the winning side. The tables come from
scripts/syzygy_tables.py; without them or stockfish the test is skipped
(exit status 77), saying so. The argument is the build folder."""

import os
import sys

PROJECT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(PROJECT, "scripts"))
from ending_games import STOCKFISH, Quillon, Stockfish, engine_won, play  # noqa: E402
from syzygy_tables import run_test  # noqa: E402

ENDINGS = os.path.join(PROJECT, "bench", "syzygy-endings.epd")


def check(build, tables):
    failures = []
    quillon = Quillon(os.path.join(build, "quillon"), tables)
    try:
        for line in open(ENDINGS):
            fen, name = (field.strip() for field in line.split(";"))
            stockfish = Stockfish()
            try:
                quillon.send("ucinewgame")
                result = play(quillon.move, fen, stockfish)
            finally:
                stockfish.close()
            moves = (len(result[2]) + 1) // 2
            if engine_won(result, fen):
                print(f"ok: {name} mated in {moves} moves")
            else:
                failures.append(f"{name}: {result[0]} after {moves} moves: {' '.join(result[2])}")
    finally:
        quillon.close()
    return failures


if __name__ == "__main__":
    sys.exit(run_test(check, STOCKFISH, "stockfish"))
