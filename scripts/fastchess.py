"""Where the fastchess match runner is, for the benchmarks and the tests that
use it: the program named by the environment variable FASTCHESS, else
fastchess on PATH, else shared/bin/fastchess beside the project folder."""

import os
import shutil

PROJECT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def fastchess_path():
    """The runner's path, or None when there is none to run."""
    named = os.environ.get("FASTCHESS")
    if named:
        return named if os.access(named, os.X_OK) else None
    beside = os.path.join(os.path.dirname(PROJECT), "shared", "bin", "fastchess")
    return shutil.which("fastchess") or (beside if os.access(beside, os.X_OK) else None)
