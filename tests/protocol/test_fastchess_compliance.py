"""The UCI compliance check of the fastchess match runner passes on the
engine binary. The runner is the one named by the environment variable
FASTCHESS, else shared/bin/fastchess beside the source tree; without either
the test is skipped (exit status 77), saying so. The argument is the build
folder."""

import os
import signal
import subprocess
import sys
import tempfile

SKIPPED = 77  # the test's SKIP_RETURN_CODE
TIME_LIMIT = 300  # seconds for the whole check
PASSED = "Engine passed all compliance checks."


def runner():
    named = os.environ.get("FASTCHESS")
    if named:
        return named
    source = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    return os.path.join(os.path.dirname(source), "shared", "bin", "fastchess")


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    fastchess = runner()
    if not os.access(fastchess, os.X_OK):
        print(f"skipped: no fastchess at {fastchess} (set FASTCHESS to run the compliance check)")
        return SKIPPED
    engine = os.path.join(build, "quillon")
    with tempfile.TemporaryDirectory() as folder:
        # A session of its own, so that the runner and the engine it starts
        # can be ended together when the check does not finish in time.
        process = subprocess.Popen([fastchess, "--compliance", engine], cwd=folder, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True, start_new_session=True)
        try:
            output, _ = process.communicate(timeout=TIME_LIMIT)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            output, _ = process.communicate()
            print(output)
            print(f"fastchess --compliance did not finish within {TIME_LIMIT} s")
            return 1
    print(output)
    if process.returncode != 0 or PASSED not in output:
        print(f"fastchess --compliance failed (exit status {process.returncode})")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
