"""The installed engine: `cmake --install` of the build folder into a DESTDIR
puts the engine, kpk.bit, the test.pbk link to Debian's book, the manual page
and the xboard plugin where a Debian engine has them; an engine configured
for a prefix of its own, installed there and started from another folder,
finds kpk.bit and the book in its data folder, shows the book, and a book the
user names still wins; `make EXE=... CXX=...` leaves an engine whose `bench`
ends with the search signature (tests/bench-signature.txt). The argument is the build folder; the builds
of their own go below BUILD/install-check/."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
WORK = os.path.join(BUILD, "install-check")
DEBIAN_BOOK = "/usr/share/games/gnuchess/book.bin"
with open(os.path.join(SOURCE, "tests", "bench-signature.txt")) as kept:
    SIGNATURE = int(kept.read().strip())


def cache_value(name):
    with open(os.path.join(BUILD, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith(name + ":"):
                return line.split("=", 1)[1].strip()
    raise AssertionError(f"{name} is not in the build's cache")


def run(command, **options):
    done = subprocess.run(command, capture_output=True, text=True, timeout=900, **options)
    if done.returncode != 0:
        raise AssertionError(f"{command} failed:\n{done.stdout}\n{done.stderr}")
    return done.stdout


def session(engine, folder, lines):
    """Runs the engine in the folder on UCI lines until its answer to the
    last `go`, then quits; returns its output lines."""
    process = subprocess.Popen([engine], cwd=folder, stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        process.stdin.write("\n".join(lines) + "\n")
        process.stdin.flush()
        output = []
        for line in process.stdout:
            output.append(line.rstrip("\n"))
            if line.startswith("bestmove"):
                break
        process.stdin.write("quit\n")
        process.stdin.close()
        process.wait(timeout=30)
        return output
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        process.stdout.close()


class Layout(unittest.TestCase):
    def test_destdir_install_puts_each_file_in_its_place(self):
        prefix = cache_value("CMAKE_INSTALL_PREFIX")
        with tempfile.TemporaryDirectory() as destdir:
            run(["cmake", "--install", BUILD], env=dict(os.environ, DESTDIR=destdir))
            root = destdir + prefix
            engine = os.path.join(root, "bin", "quillon")
            self.assertTrue(os.access(engine, os.X_OK), engine)
            data = os.path.join(root, "share", "games", "quillon")
            self.assertEqual(os.path.getsize(os.path.join(data, "kpk.bit")), 65536)
            self.assertEqual(os.readlink(os.path.join(data, "test.pbk")), DEBIAN_BOOK)
            with open(os.path.join(root, "share", "man", "man6", "quillon.6")) as page:
                self.assertTrue(page.readline().startswith(".TH QUILLON 6 "))
            with open(os.path.join(root, "share", "games", "plugins", "xboard", "quillon.eng")) as plugin:
                self.assertEqual(plugin.read().splitlines(), ["plugin spec 0.0", prefix + "/bin/quillon", "chess"])
            installed = sorted(os.path.relpath(os.path.join(folder, name), root)
                               for folder, _, names in os.walk(destdir) for name in names)
            expected = ["bin/quillon", "share/games/plugins/xboard/quillon.eng", "share/games/quillon/kpk.bit",
                        "share/games/quillon/test.pbk", "share/man/man6/quillon.6"]
            self.assertEqual(installed, expected)
            # The manifest names every installed file, so that they can be removed.
            with open(os.path.join(BUILD, "install_manifest.txt")) as manifest:
                self.assertEqual(sorted(manifest.read().split()), [os.path.join(prefix, name) for name in expected])


class InstalledEngine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.prefix = os.path.join(WORK, "prefix")
        build = os.path.join(WORK, "build")
        shutil.rmtree(cls.prefix, ignore_errors=True)
        run(["cmake", "-S", SOURCE, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DQUILLON_PORTABLE=ON",
             "-DQUILLON_TESTS=OFF", "-DQUILLON_PROFILE=", "-DCMAKE_CXX_COMPILER=" + cache_value("CMAKE_CXX_COMPILER"),
             "-DCMAKE_INSTALL_PREFIX=" + cls.prefix])
        run(["cmake", "--build", build, "-j", "4", "--target", "quillon", "quillon_kpk_bitbase"])
        run(["cmake", "--install", build])
        cls.engine = os.path.join(cls.prefix, "bin", "quillon")
        cls.data = os.path.join(cls.prefix, "share", "games", "quillon")

    def setUp(self):
        self.assertTrue(os.path.isfile(DEBIAN_BOOK), "the gnuchess-book package is not installed")
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)

    def test_finds_kpk_bit_and_the_book_in_its_data_folder(self):
        output = session(self.engine, self.folder, ["uci", "position startpos", "showbook", "go depth 1"])
        self.assertNotIn("***** could not load file kpk.bit", output)
        book = os.path.join(self.data, "test.pbk")
        # The start-up opens the book, before uci: a comment line.
        self.assertTrue(any(re.fullmatch(rf"# \d+ book positions in {re.escape(book)}", line)
                            for line in output), output)
        self.assertTrue(any(re.fullmatch(r"info string \d+ moves", line) for line in output), output)
        self.assertTrue(any(re.fullmatch(r"info string +e2e4 \tcount= +\d+\t.*", line) for line in output), output)

    def test_a_book_in_the_working_folder_wins(self):
        os.symlink(DEBIAN_BOOK, os.path.join(self.folder, "test.pbk"))
        output = session(self.engine, self.folder, ["uci", "position startpos", "go depth 1"])
        self.assertTrue(any(re.fullmatch(r"# \d+ book positions in test\.pbk", line) for line in output), output)

    def test_a_book_the_user_names_wins(self):
        os.symlink(DEBIAN_BOOK, os.path.join(self.folder, "mine.bin"))
        output = session(self.engine, self.folder,
                         ["uci", "setoption name BookName value mine.bin", "position startpos", "go depth 1"])
        self.assertTrue(any(re.fullmatch(r"info string \d+ book positions in mine\.bin", line) for line in output),
                        output)


class TestingFrameworksBuild(unittest.TestCase):
    def test_make_exe_gives_an_engine_whose_bench_ends_with_the_signature(self):
        with tempfile.TemporaryDirectory() as folder:
            exe = os.path.join(folder, "engines", "quillon-dev")
            os.mkdir(os.path.dirname(exe))
            run(["make", "-C", SOURCE, "EXE=" + exe, "CXX=" + cache_value("CMAKE_CXX_COMPILER"),
                 "BUILD=" + os.path.join(WORK, "make")])
            last = run([exe, "bench"], cwd=folder).splitlines()[-1]
            self.assertRegex(last, rf"^{SIGNATURE} nodes \d+ nps$")


if __name__ == "__main__":
    unittest.main()
