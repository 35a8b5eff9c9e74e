"""The fastchess match runner: the UCI opponents in one gauntlet, or an SPRT of
this build against another; its output shown and kept, and its games and
Elo read back as the rows of the table."""
import os
import re
import signal
import subprocess
import sys

from matchlib.common import HASH_MB, MAX_MOVES, installed
from matchlib.elo import finite, quillon_points, summarise

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from fastchess import fastchess_path  # noqa: E402


def quillon_engine(args, path, name):
    """fastchess's -engine words for a Quillon build, playing in its own folder."""
    path = os.path.abspath(path)
    words = ["-engine", "cmd=" + path, "name=" + name, "dir=" + os.path.dirname(path)]
    return words + ([] if args.book else ["option.OwnBook=false"])


def fastchess_argv(args, engines, rounds, out):
    """The whole fastchess command: ENGINES (their -engine words), then what they share."""
    return ([fastchess_path()] + engines +
            ["-each", "tc=" + args.tc_text, "option.Hash=" + HASH_MB,
             "-openings", "file=" + os.path.abspath(args.openings), "format=epd", "order=sequential",
             "-repeat", "-rounds", str(rounds), "-concurrency", str(args.concurrency),
             "-maxmoves", str(MAX_MOVES), "-pgnout", "file=" + os.path.join(out, "fastchess.pgn"),
             "-ratinginterval", "0"])


def gauntlet_argv(args, opponents, out):
    engines = quillon_engine(args, args.engine, "Quillon")
    for opponent in opponents:
        engines += ["-engine", "cmd=" + installed(opponent), "name=" + opponent["name"]]
        engines += ["option.%s=%s" % item for item in opponent["options"].items()]
    return (fastchess_argv(args, engines, max(1, args.games // 2), out)
            + ["-tournament", "gauntlet", "-seeds", "1"])


def sprt_argv(args, out):
    engines = quillon_engine(args, args.engine, "Quillon") + quillon_engine(args, args.sprt, "Other")
    return (fastchess_argv(args, engines, max(1, args.games // 2), out)
            + ["-sprt", "elo0=%g" % args.elo0, "elo1=%g" % args.elo1, "alpha=0.05", "beta=0.05"])


def run_fastchess(argv, out):
    """Runs fastchess in a process group of its own, its output shown (but the engine
    lines of its warnings) and kept whole in OUT/fastchess.log; ends it on an interrupt."""
    print("# " + " ".join(argv), flush=True)
    with open(os.path.join(out, "fastchess.log"), "w", encoding="utf-8") as log:
        process = subprocess.Popen(argv, cwd=out, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True, errors="replace",
                                   start_new_session=True)
        try:
            for line in process.stdout:
                log.write(line)
                if not line.startswith(("Info;", "Position;", "Moves;")):
                    print(line, end="", flush=True)
            return process.wait()
        except KeyboardInterrupt:
            print("# interrupted: ending fastchess", flush=True)
            os.killpg(process.pid, signal.SIGINT)
            try:
                process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
            raise


def fastchess_elo(log_text):
    """Quillon's Elo difference and its 95% margin against each opponent, from fastchess's
    last report: the ranking of a gauntlet (an opponent's Elo there is against Quillon)
    or the "Results of Quillon vs NAME" of a match. Values that are no number are None."""
    elo = {}
    for name, value, margin in re.findall(r"^Results of Quillon vs (.+?) \(.*\n(?:.*\n)*?Elo: (\S+) \+/- (\S+),",
                                          log_text, re.M):
        elo[name] = (finite(value), finite(margin))
    tables = log_text.split("Rank Name")
    if len(tables) > 1:
        for name, value, margin in re.findall(r"^\s*\d+ (.+?)\s+(\S+)\s+(\S+)\s+\S+\s+\S+\s+\d+\s+[\d.]+%",
                                              tables[-1], re.M):
            if name != "Quillon":
                value = finite(value)
                elo[name] = (-value if value is not None else None, finite(margin))
    return elo


def fastchess_games(pgn_text):
    """The games of fastchess's PGN as records like the xboard games': the opponent's
    name, Quillon's colour, the result, and the kind of a forfeit with who is at fault."""
    records = []
    for game in re.split(r"\n(?=\[Event )", pgn_text.strip()):
        tags = dict(re.findall(r'^\[(\w+) "([^"]*)"\]', game, re.M))
        if "Result" not in tags:
            continue
        quillon_white = tags.get("White") == "Quillon"
        termination = tags.get("Termination", "normal").lower()
        kind = ("normal" if termination in ("normal", "adjudication") else
                "time" if "time" in termination else "illegal" if "illegal" in termination else "crash")
        record = dict(opponent={"name": tags.get("Black" if quillon_white else "White", "?")},
                      quillon_white=quillon_white, result=tags["Result"], kind=kind, ending=termination)
        points = quillon_points(record)
        record["fault"] = "none" if kind == "normal" else ("quillon" if points == 0.0 else "opponent")
        records.append(record)
    return records


def fastchess_rows(out, opponents):
    """summarise()'s rows for the games fastchess played, with fastchess's Elo."""
    def read(name):
        path = os.path.join(out, name)
        return open(path, encoding="utf-8", errors="replace").read() if os.path.exists(path) else ""
    records = fastchess_games(read("fastchess.pgn"))
    elo = fastchess_elo(read("fastchess.log"))
    rows = summarise(records, opponents)
    for row in rows:
        value, margin = elo.get(row["name"], (None, None))
        if value is not None and margin is not None:
            row.update(elo=value, low=value - margin, high=value + margin)
        else:
            row.update(elo=None, low=None, high=None)
    return rows
