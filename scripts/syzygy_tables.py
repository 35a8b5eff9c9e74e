"""The 3- and 4-man Syzygy tables for the tests and benchmarks: made once per
build folder, into BUILD/syzygy-3-4, by the generator the environment
variable SYZYGY_GENERATOR names, else shared/bin/syzygy-3-4 beside the
project folder, and reused after. The generator makes the 35 tables with
the public generator and checks their published checksums (a minute or two);
the tables are never part of the project."""

import fcntl
import os
import shutil
import subprocess
import sys

PROJECT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FOLDER = "syzygy-3-4"
GENERATOR_THREADS = "2"
TIME_LIMIT = 900  # seconds the generator may take
SKIPPED = 77      # the exit status of a test that could not run, as CTest is told


def generator_path():
    """The generator's path, or None when there is none to run."""
    named = os.environ.get("SYZYGY_GENERATOR")
    if named:
        return named if os.access(named, os.X_OK) else None
    beside = os.path.join(os.path.dirname(PROJECT), "shared", "bin", "syzygy-3-4")
    return beside if os.access(beside, os.X_OK) else None


def tables_folder(build):
    """The folder of the tables in the build folder, made first when it is
    not there; None (with a line saying why) when there is no generator or
    it failed. Tests running at once wait for the one that makes them."""
    folder = os.path.join(build, FOLDER)
    with open(folder + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if os.path.isdir(folder):
            return folder
        generator = generator_path()
        if not generator:
            print("no Syzygy table generator (set SYZYGY_GENERATOR to the syzygy-3-4 script)")
            return None
        part = folder + ".part"
        shutil.rmtree(part, ignore_errors=True)
        result = subprocess.run([generator, part, GENERATOR_THREADS], capture_output=True, text=True,
                                timeout=TIME_LIMIT)
        if result.returncode != 0:
            shutil.rmtree(part, ignore_errors=True)
            print(f"the Syzygy table generator failed: {result.stdout}{result.stderr}")
            return None
        os.rename(part, folder)
        return folder


def test_setup(oracle=None, package=None):
    """What a test of the tables needs: the build folder (its first argument,
    else build) and the tables made in it. None, with a line saying why the
    test is skipped, when the tables cannot be made or the ORACLE program
    (of the Debian PACKAGE) is not installed."""
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    if oracle and not shutil.which(oracle):
        print(f"skipped: no {oracle} (package {package})")
        return None
    tables = tables_folder(build)
    if not tables:
        print("skipped: no Syzygy tables")
        return None
    return build, tables


def run_test(check, oracle=None, package=None):
    """Runs CHECK(build, tables), a test of the tables that returns its
    failures, and prints them: the exit status of the test, SKIPPED when
    test_setup finds what it needs missing."""
    found = test_setup(oracle, package)
    if not found:
        return SKIPPED
    failures = check(*found)
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0
