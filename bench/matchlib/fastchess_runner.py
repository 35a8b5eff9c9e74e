"""The fastchess match runner: the UCI opponents in one gauntlet, or an SPRT of
this build against another; its output shown and kept, and its games and
Elo read back as the rows of the table. bench/levels, bench/smp-match and
bench/bullet play their matches through it too."""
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

END_WAIT = 30      # seconds an interrupted fastchess has to end before it is killed
RUNNING = set()    # the fastchess processes being run
FORFEITS = ("time", "illegal", "crash")  # the kinds of fastchess's games that ended by a fault
# Engine testers' adjudication: a side resigns after 3 moves both engines score
# beyond 6 pawns against it; a draw after move 34 once 8 moves stay within 0.2 pawns.
ADJUDICATION = ["-resign", "movecount=3", "score=600", "twosided=true",
                "-draw", "movenumber=34", "movecount=8", "score=20"]


def quillon_engine(args, path, name):
    """fastchess's -engine words for a Quillon build, playing in its own folder with
    args.threads threads."""
    path = os.path.abspath(path)
    words = ["-engine", "cmd=" + path, "name=" + name, "dir=" + os.path.dirname(path),
             "option.Threads=%d" % args.threads]
    return words + ([] if args.book else ["option.OwnBook=false"])


def fastchess_argv(args, engines, rounds, out, order="sequential", pgn="fastchess.pgn"):
    """The whole fastchess command: ENGINES (their -engine words), then what they share:
    the openings taken in ORDER ("sequential" or "random"), the games kept in OUT/PGN
    (named from the root, as fastchess runs in OUT)."""
    return ([fastchess_path()] + engines +
            ["-each", "tc=" + args.tc_text, "option.Hash=" + HASH_MB,
             "-openings", "file=" + os.path.abspath(args.openings), "format=epd", "order=" + order,
             "-repeat", "-rounds", str(rounds), "-concurrency", str(args.concurrency),
             "-maxmoves", str(MAX_MOVES), "-pgnout", "file=" + os.path.abspath(os.path.join(out, pgn)),
             "-ratinginterval", "0"])


def gauntlet_argv(args, opponents, out):
    engines = quillon_engine(args, args.engine, "Quillon")
    for opponent in opponents:
        engines += ["-engine", "cmd=" + installed(opponent), "name=" + opponent["name"]]
        engines += ["option.%s=%s" % item for item in opponent["options"].items()]
    return (fastchess_argv(args, engines, max(1, args.games // 2), out)
            + ["-tournament", "gauntlet", "-seeds", "1"] + (ADJUDICATION if args.adjudicate else []))


def sprt_words(elo0, elo1):
    """fastchess's sequential probability ratio test between ELO0 and ELO1, at 5 % either way."""
    return ["-sprt", "elo0=%g" % elo0, "elo1=%g" % elo1, "alpha=0.05", "beta=0.05"]


def sprt_argv(args, out):
    engines = quillon_engine(args, args.engine, "Quillon") + quillon_engine(args, args.sprt, "Other")
    return fastchess_argv(args, engines, max(1, args.games // 2), out) + sprt_words(args.elo0, args.elo1)


def run_fastchess(argv, out, echo=True):
    """Runs fastchess in a process group of its own, its output kept whole in
    OUT/fastchess.log and, with ECHO, shown (but the engine lines of its warnings);
    ends it on an interrupt. Several may run at once, from threads: end_fastchess()
    ends them all."""
    print("# " + " ".join(argv), flush=True)
    with open(os.path.join(out, "fastchess.log"), "w", encoding="utf-8") as log:
        process = subprocess.Popen(argv, cwd=out, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True, errors="replace",
                                   start_new_session=True)
        RUNNING.add(process)
        try:
            for line in process.stdout:
                log.write(line)
                if echo and not line.startswith(("Info;", "Position;", "Moves;")):
                    print(line, end="", flush=True)
            return process.wait()
        except KeyboardInterrupt:
            print("# interrupted: ending fastchess", flush=True)
            end_group(process)
            raise
        finally:
            RUNNING.discard(process)


def end_group(process):
    """Ends a fastchess and its engines by its process group: an interrupt, which lets it
    close its files, then a kill after END_WAIT seconds."""
    if process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGINT)
        process.wait(timeout=END_WAIT)
    except ProcessLookupError:
        pass
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
    process.wait()


def end_fastchess():
    """Ends every fastchess run_fastchess() is running."""
    for process in list(RUNNING):
        end_group(process)


def fastchess_elo(log_text, first="Quillon"):
    """The Elo difference of the engine named FIRST and its 95% margin against each
    opponent, from fastchess's last report: the ranking of a gauntlet (an opponent's Elo
    there is against FIRST) or the "Results of FIRST vs NAME" of a match. Values that
    are no number are None."""
    elo = {}
    report = r"^Results of %s vs (.+?) \(.*\n(?:.*\n)*?Elo: (\S+) \+/- (\S+)," % re.escape(first)
    for name, value, margin in re.findall(report, log_text, re.M):
        elo[name] = (finite(value), finite(margin))
    tables = log_text.split("Rank Name")
    if len(tables) > 1:
        for name, value, margin in re.findall(r"^\s*\d+ (.+?)\s+(\S+)\s+(\S+)\s+\S+\s+\S+\s+\d+\s+[\d.]+%",
                                              tables[-1], re.M):
            if name != first:
                value = finite(value)
                elo[name] = (-value if value is not None else None, finite(margin))
    return elo


def fastchess_games(pgn_text, player="Quillon"):
    """The games of fastchess's PGN as records like the xboard games', seen from the engine
    named PLAYER: the opponent's name, PLAYER's colour (as "quillon_white"), the result,
    and the kind of a forfeit with who is at fault (PLAYER as "quillon")."""
    records = []
    for game in re.split(r"\n(?=\[Event )", pgn_text.strip()):
        tags = dict(re.findall(r'^\[(\w+) "([^"]*)"\]', game, re.M))
        if "Result" not in tags:
            continue
        quillon_white = tags.get("White") == player
        termination = tags.get("Termination", "normal").lower()
        kind = ("normal" if termination in ("normal", "adjudication") else
                "time" if "time" in termination else "illegal" if "illegal" in termination else "crash")
        record = dict(opponent={"name": tags.get("Black" if quillon_white else "White", "?")},
                      quillon_white=quillon_white, result=tags["Result"], kind=kind, ending=termination)
        points = quillon_points(record)
        record["fault"] = "none" if kind == "normal" else ("quillon" if points == 0.0 else "opponent")
        records.append(record)
    return records


def saved_text(out, name):
    """The text of the file NAME in OUT; empty where there is none."""
    path = os.path.join(out, name)
    if not os.path.exists(path):
        return ""
    with open(path, encoding="utf-8", errors="replace") as handle:
        return handle.read()


def fastchess_rows(out, opponents):
    """summarise()'s rows for the games fastchess played, with fastchess's Elo."""
    records = fastchess_games(saved_text(out, "fastchess.pgn"))
    elo = fastchess_elo(saved_text(out, "fastchess.log"))
    rows = summarise(records, opponents)
    for row in rows:
        value, margin = elo.get(row["name"], (None, None))
        if value is not None and margin is not None:
            row.update(elo=value, low=value - margin, high=value + margin)
        else:
            row.update(elo=None, low=None, high=None)
    return rows
