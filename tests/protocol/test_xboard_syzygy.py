"""The Syzygy tables under xboard: protover 2 offers them ("feature egt"),
with their options in the settings dialog; "egtpath syzygy DIR" and the
dialog's SyzygyPath load a folder and say what it holds; the dialog's other
Syzygy options take their values and refuse a bad one; and a KQvK ending is
played out to the mate against stockfish, within the 50-move rule. The
tables come from scripts/syzygy_tables.py; without them or stockfish the
test is skipped (exit status 77), saying so. The argument is the build folder."""

import os
import re
import sys

PROJECT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(PROJECT, "scripts"))
sys.path.insert(0, os.path.join(PROJECT, "tests"))
from ending_games import STOCKFISH, Stockfish, engine_won, play  # noqa: E402
from engine_process import EngineProcess  # noqa: E402
from syzygy_tables import run_test  # noqa: E402

FEATURES = ['feature egt="gaviota,syzygy"', 'feature option="SyzygyPath -path "',
            'feature option="SyzygyProbeDepth -spin 1 1 100"', 'feature option="Syzygy50MoveRule -check 1"',
            'feature option="SyzygyProbeLimit -spin 7 0 7"']
ENDING = "8/8/8/8/8/2k5/8/KQ6 w - - 0 1"
DEPTH = 8  # the engine's search per move: the tables rank its moves


def loaded_line(tables):
    return rf"# Syzygy tables: 35 WDL and 35 DTZ files in {re.escape(tables)}, up to 4 men"


def xboard_player(engine):
    """The engine's move function for play(): it is in force mode between
    its moves, takes the opponent's moves and plays on "go"."""
    sent = [0]

    def engine_move(start, moves):
        for move in moves[sent[0]:]:
            engine.send(move)
        engine.send("go")
        move = engine.read_until(r"move \S+")[-1].split()[1]
        engine.send("force")
        sent[0] = len(moves) + 1
        return move
    return engine_move


def check(build, tables):
    failures = []
    engine = EngineProcess(os.path.join(build, "quillon"), "-b0")
    stockfish = Stockfish()
    try:
        engine.send("xboard", "protover 2")
        features = engine.read_until(r"feature done=1")
        failures += [f"no {feature}" for feature in FEATURES if feature not in features]
        engine.send(f"egtpath syzygy {tables}")
        engine.read_until(loaded_line(tables))
        engine.send("option SyzygyProbeDepth=4", "option Syzygy50MoveRule=0", "option SyzygyProbeLimit=8",
                    "option Syzygy50MoveRule=1", f"option SyzygyPath={tables}")
        lines = engine.read_until(loaded_line(tables))
        if "Error (bad option value): SyzygyProbeLimit 8" not in lines:
            failures.append(f"SyzygyProbeLimit=8 not refused: {lines}")
        if any(re.match(r"Error.*Syzygy(ProbeDepth|50MoveRule)", line) for line in lines):
            failures.append(f"a good value refused: {lines}")
        engine.send("new", "force", f"setboard {ENDING}", f"sd {DEPTH}")
        result = play(xboard_player(engine), ENDING, stockfish)
        end, _, moves = result
        if not engine_won(result, ENDING):
            failures.append(f"KQvK ended in {end} after {len(moves)} plies: {' '.join(moves)}")
        else:
            print(f"ok: KQvK mated in {(len(moves) + 1) // 2} moves")
    finally:
        stockfish.close()
        engine.quit()
    return failures


if __name__ == "__main__":
    sys.exit(run_test(check, STOCKFISH, "stockfish"))
