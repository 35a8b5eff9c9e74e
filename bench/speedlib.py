"""What the speed benchmarks share: builds measured in turn round after round,
the bench positions searched with some threads by quillon-search, perft timed
through the xboard "perft" command next to stockfish's "go perft", and the
machine they ran on."""

import os
import re
import subprocess
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SIGNATURE_FILE = os.path.join(ROOT, "tests", "bench-signature.txt")
STOCKFISH = "/usr/games/stockfish"
# The perft benchmark's positions: name, FEN and the depth timed.
PERFT_POSITIONS = [
    ("start position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6),
    ("kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5),
]
SEARCH_TIMEOUT = 3600  # seconds a search over the bench positions may take before it counts as hung


def signature():
    """The node count of "quillon bench" at its default depth, as the tests keep it."""
    with open(SIGNATURE_FILE, encoding="utf-8") as handle:
        return int(handle.read().split()[0])


def ratio(part, whole):
    """part / whole, infinite where whole is 0 (a time too short to be measured)."""
    return part / whole if whole else float("inf")


def alternate(builds, rounds, measure):
    """measure(folder) -> (nodes, nodes per second) of every (name, folder) in
    turn, round after round, so that a change in the machine's speed falls on
    all of them; prints each round's line and returns per build, in order,
    the list of its rounds' results."""
    results = [[] for _ in builds]
    for round_number in range(1, rounds + 1):
        cells = []
        for index, (name, folder) in enumerate(builds):
            nodes, nps = measure(folder)
            results[index].append((nodes, nps))
            cells.append("%s %.0f" % (name, nps))
        print("round %d: %s" % (round_number, ", ".join(cells)), flush=True)
    return results


def bench_positions(build):
    """The engine's bench positions as bench/positions prints them for the build folder."""
    return subprocess.run([os.path.join(HERE, "positions"), build], check=True,
                          stdout=subprocess.PIPE, text=True).stdout


def search_totals(build, positions, depth, threads):
    """(nodes, seconds, nodes per second) of quillon-search over the positions
    to the depth with the threads, each position from an empty table."""
    out = subprocess.run([os.path.join(build, "quillon-search"), "-d", str(depth), "-t", str(threads)],
                         input=positions, stdout=subprocess.PIPE, text=True, check=True,
                         cwd=build, timeout=SEARCH_TIMEOUT).stdout  # kpk.bit is read from there
    nodes = int(re.search(r"^total nodes (\d+)", out, re.M).group(1))
    seconds = float(re.search(r"^total time ([0-9.]+) s", out, re.M).group(1))
    nps = int(re.search(r"^nodes per second (\d+)", out, re.M).group(1))
    return nodes, seconds, nps


def load_average():
    with open("/proc/loadavg", encoding="utf-8") as handle:
        return " ".join(handle.read().split()[:3])


def cpu_model():
    try:
        with open("/proc/cpuinfo", encoding="utf-8") as handle:
            for line in handle:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown CPU"


def usable_cores():
    """The cores this process may run on, as nproc counts them."""
    return sorted(os.sched_getaffinity(0))


class Engine:
    def __init__(self, argv, cwd=None):
        self.process = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL, text=True, bufsize=1, cwd=cwd)

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def wait_for(self, done):
        """Reads lines until done(line) holds; returns that line and the time it came."""
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise RuntimeError("engine ended unexpectedly")
            line = line.rstrip("\n")
            if done(line):
                return line, time.perf_counter()

    def close(self):
        try:
            self.send("quit")
            self.process.stdin.close()
            self.process.wait(timeout=10)
        except (BrokenPipeError, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait()


def quillon_perft(binary, fen, depth, pin=()):
    """Leaves and seconds of the deepest count (the previous depths are timed out);
    pin: what the engine's command line starts with, such as taskset's."""
    engine = Engine([*pin, binary], cwd=os.path.dirname(binary))
    try:
        engine.send("xboard")
        engine.send("protover 2")
        engine.send("ping 1")
        engine.wait_for(lambda line: line == "pong 1")
        engine.send("setboard " + fen)
        engine.send("perft %d" % depth)
        _, before = engine.wait_for(lambda line: line.startswith("%d\t" % (depth - 1)))
        line, after = engine.wait_for(lambda line: line.startswith("%d\t" % depth))
        return int(line.split()[2]), after - before
    finally:
        engine.close()


def stockfish_perft(fen, depth, pin=()):
    engine = Engine([*pin, STOCKFISH])
    try:
        engine.send("uci")
        engine.wait_for(lambda line: line == "uciok")
        engine.send("position fen " + fen)
        engine.send("isready")
        engine.wait_for(lambda line: line == "readyok")
        start = time.perf_counter()
        engine.send("go perft %d" % depth)
        line, end = engine.wait_for(lambda line: line.startswith("Nodes searched:"))
        return int(line.split(":")[1]), end - start
    finally:
        engine.close()
