"""The xboard match runner: every game an xboard of its own in match mode,
headless under xvfb-run, started from its opening; the engines' processes
watched for a crash, the game's time limit kept, and the game judged from its
PGN and xboard's debug log."""
import concurrent.futures
import math
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import threading
import time

from matchlib.common import DEBIAN_BOOK, HASH_MB, MAX_MOVES, installed, read_openings, search_path

DISPLAY_BASE = 400       # each worker looks for a free X display from 400 + 10 x slot
POLYGLOT_OPTIONS = {"Hash": HASH_MB, "OwnBook": "false", "Ponder": "false"}

TIME_WORDS = ("wins on time", "flag fell", "forfeits on time", "lost on time")
ILLEGAL_WORDS = ("forfeit due to", "illegal move", "false illegal-move claim")
CRASH_WORDS = ("exited unexpectedly", "xboard exit", "failed to start")


def xboard_tc_args(tc):
    moves, seconds, increment = tc
    clock = "%d:%02d" % (seconds // 60, seconds % 60)
    # Any -inc, even 0, would make xboard ignore -mps.
    return ["-tc", clock, "-mps", str(moves)] + ([] if moves else ["-inc", "%g" % increment])


def game_time_limit(tc):
    """Wall-clock seconds a game may take: both clocks spent over MAX_MOVES moves, and a margin."""
    moves, seconds, increment = tc
    if moves:
        per_side = seconds * math.ceil(MAX_MOVES / moves)
    else:
        per_side = seconds + increment * MAX_MOVES
    return 2 * per_side * 1.25 + 60


def engine_command(opponent, game_dir):
    """The -fcp/-scp text xboard starts; UCI engines get a polyglot ini in the game folder."""
    path = installed(opponent)
    argv = [path] + opponent["argv"][1:]
    if opponent["runner"] != "polyglot":
        return " ".join(argv)
    ini = os.path.join(game_dir, opponent["name"].replace(":", "-") + ".ini")
    options = dict(POLYGLOT_OPTIONS, **opponent["options"])
    with open(ini, "w", encoding="utf-8") as handle:
        handle.write("[PolyGlot]\nEngineCommand = %s\nEngineDir = %s\nBook = false\nLog = false\n"
                     "Resign = false\n[Engine]\n" % (" ".join(argv), game_dir))
        handle.write("".join("%s = %s\n" % item for item in options.items()))
    return "%s %s" % (installed({"argv": ["polyglot"]}), ini)


class Runner:
    """Plays games in worker slots; every live process group is listed so it can be ended."""

    def __init__(self, args, openings_file):
        self.args = args
        self.openings_file = openings_file
        self.slots = queue.Queue()
        for slot in range(args.concurrency):
            self.slots.put(slot)
        self.live = {}
        self.lock = threading.Lock()
        self.stopping = False

    def end_group(self, pgid):
        """SIGTERM to the group, SIGKILL to what is left after five seconds."""
        for sig, grace in ((signal.SIGTERM, 5.0), (signal.SIGKILL, 2.0)):
            try:
                os.killpg(pgid, sig)
            except ProcessLookupError:
                return
            end = time.time() + grace
            while time.time() < end:
                try:
                    os.killpg(pgid, 0)
                except ProcessLookupError:
                    return
                time.sleep(0.1)

    def end_all(self):
        self.stopping = True
        with self.lock:
            groups = list(self.live)
        for pgid in groups:
            self.end_group(pgid)

    def xboard_argv(self, game, game_dir, slot, opponent):
        quillon = os.path.abspath(self.args.engine) + ("" if self.args.book else " -b0")
        first, second = (quillon, opponent) if game["quillon_white"] else (opponent, quillon)
        return (["xvfb-run", "-a", "-n", str(DISPLAY_BASE + 10 * slot),
                 "xboard", "-fcp", first, "-fd", game_dir, "-scp", second, "-sd", game_dir,
                 "-mm", "-mg", "1", "-lpf", self.openings_file, "-lpi", str(game["opening"]),
                 "-pgnEventHeader", "bench/match game %d, opening %d" % (game["number"], game["opening"]),
                 "-xponder", "-xexit", "-autoCallFlag", "true", "-defaultHashSize", "32",
                 "-repeatsToDraw", "3", "-ruleMoves", "51", "-adjudicateDrawMoves", str(MAX_MOVES),
                 "-sgf", os.path.join(game_dir, "game.pgn"), "-saveSettingsOnExit", "false",
                 "-debug", "-nameOfDebugFile", os.path.join(game_dir, "xboard.log")]
                + xboard_tc_args(self.args.tc))

    def run_xboard(self, argv, game_dir, engines, roles):
        """Runs one xboard to its end or its time limit. engines maps an executable to its side
        ("quillon", "opponent"), roles a side to xboard's name for it ("first", "second"); an
        engine that ends before xboard told it to quit has crashed (xboard only shows an error
        box then and waits). Returns (seconds, timed out, side that crashed or None)."""
        env = dict(os.environ, HOME=game_dir, PATH=search_path())
        start = time.time()
        with open(os.path.join(game_dir, "xboard.out"), "w", encoding="utf-8") as out:
            process = subprocess.Popen(argv, cwd=game_dir, env=env, stdin=subprocess.DEVNULL,
                                       stdout=out, stderr=subprocess.STDOUT, start_new_session=True)
        with self.lock:
            self.live[process.pid] = True
        timed_out, crashed, seen, suspects = False, None, set(), set()
        limit = start + game_time_limit(self.args.tc)
        try:
            while not self.stopping:
                try:
                    process.wait(timeout=1)
                    break
                except subprocess.TimeoutExpired:
                    pass
                if time.time() > limit:
                    timed_out = True
                    break
                alive, dead = engine_states(process.pid, engines)
                seen |= alive | dead
                # Gone without a "quit", and still so a second later: crashed.
                gone = {side for side in (seen - alive) | dead
                        if not told_to_quit(os.path.join(game_dir, "xboard.log"), roles[side])}
                crashed = next(iter(gone & suspects), None)
                suspects = gone
                if crashed:
                    break
        finally:
            self.end_group(process.pid)
            process.wait()
            with self.lock:
                self.live.pop(process.pid, None)
        return time.time() - start, timed_out, crashed

    def play(self, game):
        slot = self.slots.get()
        try:
            game_dir = os.path.join(self.args.out, "work", "g%04d" % game["number"])
            for attempt in range(3):
                if self.stopping:
                    return dict(game, result="*", ending="not played", kind="normal", fault="none",
                                seconds=0)
                shutil.rmtree(game_dir, ignore_errors=True)
                os.makedirs(game_dir)
                if os.path.exists(DEBIAN_BOOK):
                    # Even with its book off Quillon opens test.pbk, and reports a missing one
                    # with "No such file or directory", which xboard takes for an engine that
                    # failed to start: a link to the Debian book keeps the game going.
                    os.symlink(DEBIAN_BOOK, os.path.join(game_dir, "test.pbk"))
                opponent = engine_command(game["opponent"], game_dir)
                argv = self.xboard_argv(game, game_dir, slot, opponent)
                engines = {os.path.abspath(self.args.engine): "quillon", opponent.split()[0]: "opponent"}
                quillon_role = "first" if game["quillon_white"] else "second"
                roles = {"quillon": quillon_role,
                         "opponent": "second" if quillon_role == "first" else "first"}
                seconds, timed_out, crashed = self.run_xboard(argv, game_dir, engines, roles)
                if self.stopping:
                    return dict(game, result="*", ending="not played", kind="normal", fault="none",
                                seconds=seconds)
                if not self.display_failed(game_dir):
                    break
            return self.judge(game, game_dir, seconds, timed_out, crashed)
        finally:
            self.slots.put(slot)

    @staticmethod
    def display_failed(game_dir):
        with open(os.path.join(game_dir, "xboard.out"), encoding="utf-8", errors="replace") as out:
            text = out.read()
        return "Xvfb failed to start" in text or "Can't open display" in text

    def judge(self, game, game_dir, seconds, timed_out, crashed):
        pgn_path = os.path.join(game_dir, "game.pgn")
        pgn = open(pgn_path, encoding="utf-8", errors="replace").read() if os.path.exists(pgn_path) else ""
        log_path = os.path.join(game_dir, "xboard.log")
        log = open(log_path, encoding="utf-8", errors="replace").read() if os.path.exists(log_path) else ""
        with open(os.path.join(game_dir, "xboard.out"), encoding="utf-8", errors="replace") as out:
            log += out.read()
        result, ending = pgn_result(pgn) if pgn else log_result(log)
        kind = "crash" if crashed else ending_kind(ending, log, timed_out, result)
        fault = crashed or who_is_at_fault(kind, result, game, log)
        if crashed:
            ending = "%s exited during the game" % ("Quillon" if crashed == "quillon"
                                                    else game["opponent"]["name"])
        elif timed_out:
            ending = "game time limit passed"
        record = dict(game, result=result, ending=ending, kind=kind, fault=fault, seconds=seconds,
                      pgn=pgn)
        if kind == "normal" and white_tag_agrees(pgn, game):
            shutil.rmtree(game_dir, ignore_errors=True)
        else:
            keep = os.path.join(self.args.out, "logs", "g%04d" % game["number"])
            os.makedirs(keep, exist_ok=True)
            for name in ("game.pgn", "xboard.log", "xboard.out"):
                if os.path.exists(os.path.join(game_dir, name)):
                    shutil.move(os.path.join(game_dir, name), os.path.join(keep, name))
            shutil.rmtree(game_dir, ignore_errors=True)
        return record


def engine_states(pgid, engines):
    """Sides (engines maps an executable to its side) alive and dead (zombies) in group pgid,
    told apart by process name, which a zombie keeps."""
    names = {os.path.basename(path)[:15]: side for path, side in engines.items()}
    alive, dead = set(), set()
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry, encoding="utf-8", errors="replace") as handle:
                text = handle.read()
            name = text[text.index("(") + 1:text.rindex(")")]
            fields = text[text.rindex(")") + 1:].split()
            if int(fields[2]) != pgid or name not in names:
                continue
        except (OSError, IndexError, ValueError):
            continue
        (dead if fields[0] in ("Z", "X") else alive).add(names[name])
    return alive, dead


def told_to_quit(log_path, role):
    """Whether the end of xboard's debug log has it sending "quit" to its first/second engine."""
    try:
        with open(log_path, "rb") as handle:
            handle.seek(max(0, os.path.getsize(log_path) - 8192))
            tail = handle.read().decode(errors="replace")
    except OSError:
        return False
    return re.search(r"^\d+ >%s\s*: quit\s*$" % role, tail, re.M) is not None


def pgn_result(pgn):
    """The result token and the comment xboard writes before it ("Xboard adjudication: Checkmate")."""
    tag = re.search(r'^\[Result "([^"]*)"\]', pgn, re.M)
    if not tag:
        return "*", "no game record"
    comment = re.search(r"\{([^{}]*)\}\s*(?:1-0|0-1|1/2-1/2|\*)\s*$", pgn.strip())
    return tag.group(1), comment.group(1).strip() if comment else ""


def log_result(log):
    """The result xboard told the engines, for a game it saved no record of (no move was made)."""
    told = re.findall(r"^\d+ >(?:first|second)\s*: result (\S+) \{(.*)\}\s*$", log, re.M)
    return told[-1] if told else ("*", "no game record")


def ending_kind(ending, log, timed_out, result):
    text = ending.lower()
    if timed_out:
        return "hang"
    if any(word in text for word in TIME_WORDS):
        return "time"
    if any(word in text for word in ILLEGAL_WORDS):
        return "illegal"
    if any(word in text for word in CRASH_WORDS) or "exited unexpectedly" in log or result == "*":
        return "crash"
    return "normal"


def who_is_at_fault(kind, result, game, log):
    """"quillon", "opponent", "unknown" or "none"."""
    if kind == "normal":
        return "none"
    if kind in ("time", "illegal") and result in ("1-0", "0-1"):
        quillon_lost = (result == "0-1") == game["quillon_white"]
        return "quillon" if quillon_lost else "opponent"
    crash = re.search(r"(first|second) chess program \(.*\) exited unexpectedly", log)
    side = crash.group(1) if crash else (awaited_engine(log) if kind == "hang" else None)
    if side is None:
        return "unknown"
    return "quillon" if (side == "first") == game["quillon_white"] else "opponent"


def awaited_engine(log):
    """"first" or "second": the engine xboard last told to move and that has not moved since."""
    waiting = None
    for line in log.splitlines():
        match = re.match(r"\d+ ([<>])(first|second)\s*: (.*)$", line)
        if not match:
            continue
        direction, side, text = match.groups()
        if direction == ">" and (text == "go" or text.startswith("usermove ")
                                 or re.fullmatch(r"[a-h][1-8][a-h][1-8][qrbn]?", text)):
            waiting = side
        elif direction == "<" and text.startswith("move ") and side == waiting:
            waiting = None
    return waiting


def moves_only(pgn):
    """The game without xboard's comments (the set-up diagram, the scores and times of the
    moves) but with the comment on how it ended: a PGN small enough to keep."""
    tags, _, movetext = pgn.strip().partition("\n\n")
    ending = re.search(r"\{[^{}]*\}\s*(?:1-0|0-1|1/2-1/2|\*)$", movetext)
    body = movetext[:ending.start()] if ending else movetext
    words = re.sub(r"\{[^{}]*\}", " ", body).split() + (ending.group(0).split(" ") if ending else [])
    lines, line = [], ""
    for word in words:
        if line and len(line) + 1 + len(word) > 79:
            lines.append(line)
            line = word
        else:
            line = (line + " " + word) if line else word
    return tags + "\n\n" + "\n".join(lines + [line]) + "\n"


def white_tag_agrees(pgn, game):
    white = re.search(r'^\[White "([^"]*)"\]', pgn, re.M)
    return bool(white) and ("quillon" in white.group(1).lower()) == game["quillon_white"]


def schedule(opponents, openings, games_per_opponent):
    """Games interleaved by opponent: opening 1 white and black against each, then opening 2..."""
    games = []
    for index in range(games_per_opponent):
        opening = (index // 2) % len(openings) + 1
        for opponent in opponents:
            games.append({"opening": opening, "quillon_white": index % 2 == 0, "opponent": opponent})
    for number, game in enumerate(games, 1):
        game["number"] = number
    return games


def play_xboard(args, opponents, openings_file, games_per_opponent):
    """The xboard games, several at once; returns their records."""
    for tool in ("xvfb-run", "xboard", "polyglot"):
        if not shutil.which(tool, path=search_path()):
            sys.exit("bench/match: %s is not installed (sh scripts/install-deps.sh test)" % tool)
    games = schedule(opponents, read_openings(openings_file), games_per_opponent)
    print("# xboard: %d games (%d per opponent) at %s, %d at once, limit %.0f s a game" %
          (len(games), games_per_opponent, args.tc_text, args.concurrency, game_time_limit(args.tc)),
          flush=True)
    runner = Runner(args, openings_file)
    records = []
    pgn_out = open(os.path.join(args.out, "games.pgn"), "w", encoding="utf-8")
    short_out = open(os.path.join(args.out, "games-moves.pgn"), "w", encoding="utf-8")
    results_out = open(os.path.join(args.out, "results.txt"), "w", encoding="utf-8")
    results_out.write("# match tc %s concurrency %d book %s games %d engine %s\n" %
                      (args.tc_text, args.concurrency, "yes" if args.book else "no",
                       games_per_opponent, os.path.abspath(args.engine)))
    results_out.write("# game opening opponent quillon-colour result seconds kind fault ending\n")
    pool = concurrent.futures.ThreadPoolExecutor(max_workers=args.concurrency)
    futures = []
    try:
        futures = [pool.submit(runner.play, game) for game in games]
        for done, future in enumerate(concurrent.futures.as_completed(futures), 1):
            record = future.result()
            records.append(record)
            if record.get("pgn"):
                pgn_out.write(record["pgn"].rstrip("\n") + "\n\n")
                pgn_out.flush()
                short_out.write(moves_only(record["pgn"]) + "\n")
                short_out.flush()
            line = "%4d %2d %-14s %-5s %-7s %5.0f %-7s %-8s %s" % (
                record["number"], record["opening"], record["opponent"]["name"],
                "white" if record["quillon_white"] else "black", record["result"], record["seconds"],
                record.get("kind", "-"), record.get("fault", "-"), record["ending"] or "-")
            results_out.write(line + "\n")
            results_out.flush()
            print("[%d/%d] %s" % (done, len(games), line), flush=True)
    except KeyboardInterrupt:
        print("# interrupted: ending the running games", flush=True)
        runner.end_all()
        for future in futures:
            future.cancel()
        raise
    finally:
        pool.shutdown(wait=True)
        pgn_out.close()
        short_out.close()
        results_out.close()
        shutil.rmtree(os.path.join(args.out, "work"), ignore_errors=True)
    return records
