"""Helper threads probe the Syzygy tables from the first nodes of a search:
in fresh sessions with four threads, a 5-man search whose captures lead into
the 3- and 4-man tables answers, with tbhits counted (the library's first
probe of a table was not safe beside another thread's, and helpers crashed
in it before the engine opened every table at the load). The tables come
from scripts/syzygy_tables.py; without them the test is skipped (exit status
77), saying so. The argument is the build folder."""

import os
import re
import sys

PROJECT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(PROJECT, "scripts"))
sys.path.insert(0, os.path.join(PROJECT, "tests"))
from engine_process import EngineProcess  # noqa: E402
from syzygy_tables import run_test  # noqa: E402

SESSIONS = 4
THREADS = 4
POSITIONS = ["8/8/3k4/8/2r5/8/3PK3/3R4 w - - 0 1", "8/8/8/3k4/2n5/3P4/4K3/4Q3 w - - 0 1"]
MOVETIME_MS = 700


def end(engine):
    """The session's exit status after quit (negative: the signal that
    killed it), or None when it did not end (it is killed then)."""
    try:
        return engine.quit()
    except BrokenPipeError:  # it had ended: crashed
        engine.process.wait()
        return engine.process.returncode


def check(build, tables):
    failures = []
    for session in range(SESSIONS):
        fen = POSITIONS[session % len(POSITIONS)]
        engine = EngineProcess(os.path.join(build, "quillon"), "-b0")
        try:
            engine.send("uci", f"setoption name Threads value {THREADS}", f"setoption name SyzygyPath value {tables}",
                        f"position fen {fen}", f"go movetime {MOVETIME_MS}")
            lines = engine.read_until(r"bestmove .*")
            hits = [int(m.group(1)) for line in lines if (m := re.search(r" tbhits (\d+)", line))]
            if not hits or hits[-1] == 0:
                failures.append(f"session {session + 1} ({fen}): no tbhits")
            else:
                print(f"ok: session {session + 1}: {lines[-1]}, tbhits {hits[-1]}")
        except AssertionError as error:
            failures.append(f"session {session + 1} ({fen}): {error}")
        finally:
            status = end(engine)
        if status is None or status < 0:
            failures.append(f"session {session + 1}: {'no end' if status is None else f'killed by signal {-status}'}")
    return failures


if __name__ == "__main__":
    sys.exit(run_test(check))
