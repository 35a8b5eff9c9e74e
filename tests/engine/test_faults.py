"""Faults around the engine binary: the GUI closing the engine's output; a
book, "kpk.bit" or tables folder that is missing, unreadable, cut short or
replaced while the engine has it open; a hash table that cannot be had.
Each case ends with the engine answering, or, when its output is gone,
with a prompt exit with status 1. Unreadable files are made so by their
mode, and as root the engine runs as "nobody" for those cases. The argument
is the build folder."""

import os
import queue
import random
import re
import resource
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

BUILD = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else "build")
ENGINE = os.path.join(BUILD, "quillon")
TABLES = "/usr/share/gaviotatb/gtb1"  # Debian gaviotatb: the 3-man tables
START_KEY = 0x463B96181691FC9C  # Polyglot key of the start position
E2E4, D2D4 = 28 | 12 << 6, 27 | 11 << 6  # Polyglot move words
NOBODY = 65534
WON_KPK = "4k3/8/4K3/4P3/8/8/8/8 w - - 0 1"  # white wins whoever moves


class Session:
    """One engine process: lines in, output lines matched in order."""

    def __init__(self, test, args=(), engine=ENGINE, as_nobody=False, preexec=None):
        self.test = test
        self.seen = []
        self.uci = False  # after "uci" every line that is not UCI's comes as an info string
        self.process = subprocess.Popen([engine, *args], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, cwd=test.folder,
                                        preexec_fn=preexec or (drop_to_nobody if as_nobody else None))
        self.lines = queue.Queue()
        threading.Thread(target=self.collect, daemon=True).start()

    def collect(self):
        for raw in iter(self.process.stdout.readline, b""):
            self.lines.put(raw.decode(errors="replace").rstrip("\n"))
        self.process.stdout.close()
        self.lines.put(None)

    def send(self, *lines):
        """Sends the lines; after "uci" it turns debug text on, since the
        cases read the engine's load and memory lines."""
        self.uci = self.uci or "uci" in lines
        for line in lines:
            if line == "uci":
                line += "\ndebug on"
            self.process.stdin.write((line + "\n").encode())
        self.process.stdin.flush()

    def expect(self, pattern, absent=None, timeout=20):
        """Waits for a line the regex matches fully; no line before it may match `absent`."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                line = self.lines.get(timeout=max(0.01, deadline - time.monotonic()))
            except queue.Empty:
                line = None
            if line is None:
                self.fail(f"no line matching {pattern!r}")
            self.seen.append(line)
            if re.fullmatch(pattern, line):
                return line
            if absent and re.fullmatch(absent, line):
                self.fail(f"unexpected line {line!r} before {pattern!r}")
            if time.monotonic() > deadline:
                self.fail(f"timed out waiting for {pattern!r}")

    def said(self, text):
        return self.expect(re.escape(self.shown(text)))

    def shown(self, text):
        """The line as the engine writes it in the protocol spoken: under UCI
        a line of another kind is an info string, without its "# " mark."""
        if not self.uci or re.match(r"(info|bestmove|readyok|uciok|id|option)\b", text):
            return text
        return "info string " + (text[2:] if text.startswith("# ") else text)

    def answers(self, tag):
        self.send(f"ping {tag}")
        self.said(f"pong {tag}")

    def bestmove(self, absent=None):
        self.expect(r"bestmove [a-h][1-8][a-h][1-8].*", absent)

    def fail(self, message):
        self.close(check=False)
        shown = "\n".join(line[:200] for line in self.seen[-60:])
        self.test.fail(f"{message}\nlast output lines:\n{shown}")

    def close(self, check=True):
        """Ends the input; the engine must then exit with status 1."""
        if self.process.returncode is not None:
            return
        try:
            self.process.stdin.close()
            status = self.process.wait(timeout=10)
        except (OSError, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait()
            status = None
        if check:
            self.test.assertEqual(status, 1, "exit status after the end of input")


def write_book(path, fillers):
    """A sorted Polyglot book: `fillers` entries of keys below the start
    position's, then its two moves e2e4 and d2d4, so that they sit at the end."""
    entries = [struct.pack(">QHHHH", 1 + k, E2E4, 1, 0, 0) for k in range(fillers)]
    entries += [struct.pack(">QHHHH", START_KEY, E2E4, 20, 4, 6), struct.pack(">QHHHH", START_KEY, D2D4, 10, 2, 2)]
    with open(path, "wb") as handle:
        handle.write(b"".join(entries))


def damaged_kpk_copies():
    """Copies of the right length of the build's kpk.bit, damaged three ways."""
    with open(os.path.join(BUILD, "kpk.bit"), "rb") as handle:
        intact = handle.read()
    rng = random.Random(32)
    flipped = bytearray(intact)
    for index in rng.sample(range(len(intact)), 200):
        flipped[index] ^= rng.randrange(1, 256)
    return {"zeroed": bytes(len(intact)), "random": rng.randbytes(len(intact)), "200 bytes changed": bytes(flipped)}


def sanitized():
    """Whether the build runs under a sanitizer (which cannot work with a limited address space)."""
    with open(os.path.join(BUILD, "CMakeCache.txt"), encoding="utf-8") as cache:
        return any(re.match(r"QUILLON_SANITIZE:STRING=.+", line) for line in cache)


def drop_to_nobody():
    if os.getuid() == 0:
        os.setgroups([])
        os.setgid(NOBODY)
        os.setuid(NOBODY)


class Faults(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="quillon-faults-")
        os.chmod(self.folder, 0o755)

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.folder, name)

    def session(self, *args, **options):
        if options.get("as_nobody") and "engine" not in options:
            # The build folder may lie below a folder "nobody" cannot enter
            # (a clone in a private temporary folder): run a copy from here.
            options["engine"] = self.engine_copy()
        session = Session(self, *args, **options)
        self.addCleanup(session.close)
        return session

    def engine_copy(self):
        """The engine alone in the test folder: no kpk.bit beside it to fall back on."""
        copy = self.path("quillon")
        shutil.copy(ENGINE, copy)
        return copy

    # The GUI closes the engine's output.

    def output_closed_after(self, lines, running, last):
        """Sends the lines, waits for the line that shows the engine at work
        on them, closes the engine's output and sends the last line."""
        process = subprocess.Popen([ENGINE, "-b0"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, cwd=self.folder)
        try:
            for line in lines:
                process.stdin.write((line + "\n").encode())
            process.stdin.flush()
            for raw in iter(process.stdout.readline, b""):
                if re.match(running, raw.decode(errors="replace")):
                    break
            process.stdout.close()
            process.stdin.write((last + "\n").encode())
            process.stdin.flush()
        finally:
            self.expect_exit_1(process)

    def test_output_closed_while_idle_ends_the_engine_at_its_next_line(self):
        self.output_closed_after(["force", "ping 1"], r"pong 1$", "ping 2")

    def test_output_closed_during_a_search_ends_the_engine(self):
        self.output_closed_after(["uci", "position startpos", "go infinite"], r"info depth 2 ", "ping 2")

    def test_output_closed_during_perft_ends_the_engine(self):
        self.output_closed_after(["perft 9"], r"5\t", "ping 3")

    def test_output_closed_before_the_start_ends_the_engine(self):
        reader, writer = os.pipe()
        os.close(reader)
        process = subprocess.Popen([ENGINE], stdin=subprocess.PIPE, stdout=writer, stderr=subprocess.DEVNULL,
                                   cwd=self.folder)
        os.close(writer)
        self.expect_exit_1(process)

    def expect_exit_1(self, process):
        """The engine ends by itself with status 1; it is killed if it does not."""
        try:
            self.assertEqual(process.wait(timeout=10), 1)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
            process.stdin.close()

    # The book.

    def test_an_unreadable_book_is_reported_and_the_engine_searches(self):
        write_book(self.path("book.bin"), 0)
        os.chmod(self.path("book.bin"), 0)
        engine = self.session(["-bfbook.bin"], as_nobody=True)
        engine.said('# book_open(): can\'t open file "book.bin": access refused')
        engine.send("uci", "position startpos", "go depth 1")
        engine.bestmove()
        engine.answers(1)

    # A GUI may start the engine in a folder of its own: a relative book name
    # is then found beside the executable, an absolute one only where it says.
    def test_a_relative_book_name_is_found_beside_the_engine(self):
        beside = self.path("engine")
        os.mkdir(beside)
        shutil.copy(ENGINE, os.path.join(beside, "quillon"))
        write_book(os.path.join(beside, "book.bin"), 1)
        engine = self.session(["-bfbook.bin"], engine=os.path.join(beside, "quillon"))
        engine.said(f"# 3 book positions in {beside}/book.bin")
        engine.close()
        engine = self.session([f"-bf{self.folder}/book.bin"], engine=os.path.join(beside, "quillon"))
        engine.said(f'# book_open(): can\'t open file "{self.folder}/book.bin": no file or folder of that name')

    def test_a_book_with_a_partial_last_entry_counts_its_whole_entries(self):
        write_book(self.path("book.bin"), 3)
        with open(self.path("book.bin"), "ab") as handle:
            handle.write(struct.pack(">Q", START_KEY)[:7])
        engine = self.session(["-bfbook.bin"])
        engine.said("# 5 book positions in book.bin")
        engine.send("showbook")
        engine.expect(r" e2e4 \tcount=\s+20\t.*")
        engine.expect(r" d2d4 \tcount=\s+10\t.*")
        engine.said("2 moves")
        engine.answers(2)

    def test_a_book_cut_short_while_open_lists_nothing_and_is_read_again_when_named_again(self):
        write_book(self.path("book.bin"), 2000)
        engine = self.session(["-bfbook.bin"])
        engine.said("# 2002 book positions in book.bin")
        engine.send("showbook")
        engine.said("2 moves")
        os.truncate(self.path("book.bin"), 8192)
        engine.send("showbook")
        engine.said("# read_integer(): fgetc(): EOF reached")
        engine.said("0 moves")
        engine.answers(3)
        engine.send("uci", "position startpos", "go depth 1")
        engine.bestmove(absent=r".*book positions.*")  # opened at start-up, not once more at the first search
        engine.send("setoption name BookName value book.bin", "go depth 1")
        engine.said("# 512 book positions in book.bin")
        engine.bestmove()
        engine.answers(4)

    def test_a_book_replaced_or_removed_while_open_is_read_as_it_was(self):
        write_book(self.path("book.bin"), 2000)
        write_book(self.path("other.bin"), 10)
        engine = self.session(["-bfbook.bin"])
        engine.said("# 2002 book positions in book.bin")
        os.rename(self.path("other.bin"), self.path("book.bin"))
        engine.send("showbook")
        engine.expect(r" e2e4 \tcount=\s+20\t.*")
        engine.said("2 moves")
        engine.send("uci", "setoption name BookName value book.bin", "position startpos", "go depth 1")
        engine.said("# 12 book positions in book.bin")
        engine.bestmove()
        os.unlink(self.path("book.bin"))
        engine.send("position startpos", "showbook")
        engine.expect(r"info string e2e4 \tcount=\s+20\t.*")
        engine.said("2 moves")
        engine.answers(5)

    # An entry whose promotion code names no piece (5 to 7) is damaged: it is
    # no move, however heavy; showbook gives the games' score only for an
    # entry that counts games.
    def test_a_damaged_promotion_code_is_no_move_and_showbook_scores_only_counted_games(self):
        a2a3, g1f3 = 16 | 8 << 6, 21 | 6 << 6
        entries = [(E2E4, 20, 4, 6), (D2D4, 10, 2, 2), (g1f3 | 5 << 12, 9, 0, 0),
                   (a2a3 | 7 << 12, 65535, 0, 0), (g1f3, 5, 0, 0)]
        with open(self.path("book.bin"), "wb") as handle:
            handle.write(b"".join(struct.pack(">QHHHH", START_KEY, *entry) for entry in entries))
        engine = self.session(["-bfbook.bin"])
        engine.said("# 5 book positions in book.bin")
        engine.send("showbook")
        engine.said(" e2e4 \tcount=      20\t n=       4\t sum=       6\t 75.0")
        engine.said(" d2d4 \tcount=      10\t n=       2\t sum=       2\t 50.0")
        engine.said(" g1f3 \tcount=       5\t n=       0\t sum=       0")
        engine.expect("3 moves", absent=r".*(a2a3|nan).*")
        for _ in range(8):
            engine.send("new", "go")
            engine.expect(r"move (e2e4|d2d4|g1f3)", absent=r".*a2a3.*")
        engine.answers(6)

    # kpk.bit, read at start-up from the working folder, else beside the executable.

    def kpk_refused(self, make, reason, as_nobody=False):
        engine_copy = self.engine_copy()
        make(self.path("kpk.bit"))
        engine = self.session(["-b0"], engine=engine_copy, as_nobody=as_nobody)
        engine.said("***** could not load file kpk.bit")
        engine.expect(rf"# kpk\.bit: {reason}; .*")
        engine.send("uci", "position fen 8/8/8/4k3/8/8/4P3/4K3 w - - 0 1", "go depth 4")
        engine.bestmove()
        engine.answers(6)
        engine.close()

    def test_kpk_missing(self):
        self.kpk_refused(lambda path: None, "no file or folder of that name")

    def test_kpk_cut_short(self):
        def make(path):
            with open(os.path.join(BUILD, "kpk.bit"), "rb") as whole, open(path, "wb") as cut:
                cut.write(whole.read(1000))
        self.kpk_refused(make, "only 1000 of 65536 bytes")

    def test_kpk_unreadable(self):
        def make(path):
            shutil.copy(os.path.join(BUILD, "kpk.bit"), path)
            os.chmod(path, 0)
        self.kpk_refused(make, "access refused", as_nobody=True)

    # A FIFO used to block the start-up for ever, waiting for a writer.
    def test_kpk_that_is_a_fifo_or_a_folder_is_no_table(self):
        self.kpk_refused(os.mkfifo, "not a regular file")
        os.unlink(self.path("kpk.bit"))
        self.kpk_refused(os.mkdir, "Is a directory")

    # A kpk.bit of the right length whose bits break the rules of KPK. The
    # Gaviota check reads the KPK table it is given: a damaged one must not
    # be loaded, or the intact Debian tables would be refused for it.
    def test_a_damaged_kpk_is_refused_by_name_and_blames_no_table(self):
        engine_copy = self.engine_copy()
        for what, data in damaged_kpk_copies().items():
            with self.subTest(what):
                with open(self.path("kpk.bit"), "wb") as handle:
                    handle.write(data)
                engine = self.session(["-b0"], engine=engine_copy)
                engine.said("***** could not load file kpk.bit")
                engine.expect(r"# kpk\.bit: damaged: its bits break the rules of KPK; .*")
                engine.send("uci", "setoption name Use Scorpio bitbases value true",
                            f"setoption name egbb_dir value {TABLES}", f"position fen {WON_KPK}", "go depth 4")
                engine.said(f"# 5 endgame tables (Gaviota cp1) in {TABLES}/, cache 4194304 bytes")
                engine.bestmove()
                engine.close()

    def test_a_damaged_kpk_in_the_working_folder_gives_way_to_the_one_beside_the_engine(self):
        beside = self.path("engine")
        os.mkdir(beside)
        shutil.copy(ENGINE, os.path.join(beside, "quillon"))
        shutil.copy(os.path.join(BUILD, "kpk.bit"), beside)
        with open(self.path("kpk.bit"), "wb") as handle:
            handle.write(damaged_kpk_copies()["zeroed"])
        engine = self.session(["-b0"], engine=os.path.join(beside, "quillon"))
        engine.expect(rf"# kpk\.bit: damaged: its bits break the rules of KPK; read {re.escape(beside)}/kpk\.bit instead",
                      absent=r"\*\*\*\*\* could not load file kpk\.bit")
        # The bitbase's win, 700 and more: a zeroed table read it as a draw.
        engine.send("uci", f"position fen {WON_KPK}", "go depth 4")
        engine.expect(r"info depth 4 seldepth \d+ score cp 7\d\d .*")
        engine.bestmove()

    # The endgame tables folder.

    def tables_in_use(self, fault):
        """The first search loads the tables (both options changed, once), the next uses them after the fault."""
        tables = self.path("tables")
        shutil.copytree(TABLES, tables)
        engine = self.session(["-b0"])
        engine.send("uci", "setoption name Use Scorpio bitbases value true", f"setoption name egbb_dir value {tables}")
        engine.send("position fen k7/8/2K5/8/8/8/8/2Q5 w - - 0 1", "go depth 3")
        engine.said("# after load_egbb_5men")
        engine.bestmove()
        fault(os.path.join(tables, "krk.gtb.cp1"))
        engine.send("position fen 8/8/8/3k4/8/8/8/KR6 w - - 0 1", "go depth 4")
        engine.bestmove(absent=r"info string before load_egbb_5men.*")
        engine.answers(7)

    def test_a_table_cut_short_while_in_use(self):
        self.tables_in_use(lambda path: os.truncate(path, 1000))

    def test_a_table_replaced_while_in_use(self):
        def replace(path):
            with open(path + ".new", "wb") as handle:
                handle.write(os.urandom(os.path.getsize(path)))
            os.rename(path + ".new", path)
        self.tables_in_use(replace)

    def test_a_table_removed_while_in_use(self):
        self.tables_in_use(os.unlink)

    def test_an_unreadable_tables_folder_is_reported_and_the_engine_searches(self):
        tables = self.path("tables")
        shutil.copytree(TABLES, tables)
        os.chmod(tables, 0)
        engine = self.session(["-b0"], as_nobody=True)
        engine.send("uci", "setoption name Use Scorpio bitbases value true", f"setoption name egbb_dir value {tables}",
                    "position fen k7/8/2K5/8/8/8/8/2Q5 w - - 0 1", "go depth 3")
        engine.said(f"# no endgame tables: cannot read {tables}/ (access refused)")
        engine.bestmove()
        engine.answers(8)

    # The hash table.

    @unittest.skipIf(sanitized(), "a sanitizer needs more address space than the limit leaves")
    def test_a_hash_table_that_cannot_be_had_is_reported_and_the_search_goes_on(self):
        def limit():
            resource.setrlimit(resource.RLIMIT_AS, (700 << 20, 700 << 20))
        engine = self.session(["-b0"], preexec=limit)
        engine.send("uci", "setoption name Hash value 1024", "position startpos", "go depth 2")
        engine.said("# Can't allocate hash memory: 1073741824 bytes")
        engine.bestmove()
        engine.send("setoption name Hash value 64", "go depth 2")
        engine.said("# 65536 Kbytes main hash memory (4194304 entries)")
        engine.bestmove()
        engine.answers(9)


if __name__ == "__main__":
    unittest.main()
