"""The UCI compliance check of the fastchess match runner passes on the
engine binary, with the book off and with a real book on (the Debian book
of gnuchess-book, when installed: fastchess then meets book moves). The
runner is the one named by the environment variable FASTCHESS, else
fastchess on PATH, else shared/bin/fastchess beside the project folder
(scripts/fastchess.py); without one the test is skipped (exit status 77),
saying so. The argument is the build folder."""

import os
import shlex
import signal
import subprocess
import sys
import tempfile

PROJECT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(PROJECT, "scripts"))
from fastchess import fastchess_path  # noqa: E402

SKIPPED = 77  # the test's SKIP_RETURN_CODE
TIME_LIMIT = 300  # seconds for the whole check
PASSED = "Engine passed all compliance checks."
BOOK = "/usr/share/games/gnuchess/book.bin"


def check(fastchess, engine, args, folder):
    """Runs the check on the engine started with the arguments (through a
    script, as fastchess takes an executable alone); the output and whether it passed."""
    script = os.path.join(folder, "engine.sh")
    with open(script, "w") as handle:
        handle.write(f"#!/bin/sh\nexec {shlex.quote(engine)} {' '.join(shlex.quote(a) for a in args)}\n")
    os.chmod(script, 0o755)
    # A session of its own, so that the runner and the engine it starts
    # can be ended together when the check does not finish in time.
    process = subprocess.Popen([fastchess, "--compliance", script], cwd=folder, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, start_new_session=True)
    try:
        output, _ = process.communicate(timeout=TIME_LIMIT)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        output, _ = process.communicate()
        return output + f"\nfastchess --compliance did not finish within {TIME_LIMIT} s", False
    return output, process.returncode == 0 and PASSED in output


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    fastchess = fastchess_path()
    if not fastchess:
        print("skipped: no fastchess (set FASTCHESS to run the compliance check)")
        return SKIPPED
    engine = os.path.join(build, "quillon")
    settings = [("book off", ["-b0"])]
    if os.path.isfile(BOOK):
        settings.append(("book on", [f"-bf{BOOK}"]))
    else:
        print(f"no book at {BOOK} (package gnuchess-book): checked with the book off only")
    failed = False
    for name, args in settings:
        with tempfile.TemporaryDirectory() as folder:
            output, passed = check(fastchess, engine, args, folder)
        print(f"--- {name}\n{output}")
        if not passed:
            print(f"fastchess --compliance failed with the {name}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
