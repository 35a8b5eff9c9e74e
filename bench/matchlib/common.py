"""What every part of bench/match shares: the opponents and how each plays, the
time control, the openings and the length of a game."""
import math
import os
import re
import shutil

GAMES_DIR = "/usr/games"
DEBIAN_BOOK = "/usr/share/games/gnuchess/book.bin"
DEFAULT_OPPONENTS = ["glaurung", "toga2", "phalanx", "gnuchess", "sjeng", "hoichess"]
LADDER = ["glaurung", "toga2", "stockfish", "ethereal-chess"]
LADDER_GAMES = 200       # games per opponent of --ladder
LADDER_TC = "10+0.1"
SPRT_GAMES = 20000       # an SPRT that has not decided after this many games stops
MAX_MOVES = 250          # a game this long is drawn
TYPICAL_MOVES = 60       # moves of an average game, for the expected duration
HASH_MB = "32"

# An opponent: how to start it and through which runner it plays: "fastchess"
# (UCI, with these engine options), "xboard", or "polyglot" (UCI under polyglot
# under xboard, with these options).
OPPONENTS = {
    "glaurung": {"argv": ["glaurung"], "runner": "fastchess",
                 "options": {"Threads": "1", "OwnBook": "false"}},
    "toga2": {"argv": ["toga2"], "runner": "fastchess",
              "options": {"Number of Threads": "1", "OwnBook": "false"}},
    "stockfish": {"argv": ["stockfish"], "runner": "fastchess", "options": {"Threads": "1"}},
    "ethereal-chess": {"argv": ["ethereal-chess"], "runner": "fastchess", "options": {"Threads": "1"}},
    "phalanx": {"argv": ["phalanx", "-l-", "-b-", "-r0"], "runner": "xboard"},
    "sjeng": {"argv": ["sjeng"], "runner": "xboard"},
    "hoichess": {"argv": ["hoichess"], "runner": "xboard"},
    "gnuchess": {"argv": ["gnuchess", "--uci"], "runner": "polyglot", "options": {}},
}


def search_path():
    """Where the engines and tools are looked for: Debian's games folder, then PATH."""
    return GAMES_DIR + os.pathsep + os.environ.get("PATH", "")


def parse_tc(text):
    """"40/60" -> (40, 60, 0.0); "10+0.1" -> (0, 10, 0.1); "60" -> (0, 60, 0.0)."""
    match = re.fullmatch(r"(?:(\d+)/)?(\d+)(?:\+(\d+(?:\.\d+)?))?", text)
    if not match or int(match.group(2)) <= 0:
        raise ValueError("time control %r is not MOVES/SECONDS or SECONDS[+INCREMENT] "
                         "(whole seconds)" % text)
    moves = int(match.group(1) or 0)
    increment = float(match.group(3) or 0)
    if moves and increment:
        raise ValueError("time control %r: give moves or an increment, not both" % text)
    return moves, int(match.group(2)), increment


def read_openings(path):
    with open(path, encoding="utf-8") as handle:
        return [line.strip() for line in handle if line.strip()]


def find_opponent(word):
    """Splits "stockfish:1800" into its name and options; returns None for an unknown name."""
    name, _, elo = word.partition(":")
    if name not in OPPONENTS or (elo and (name != "stockfish" or not elo.isdigit())):
        return None
    opponent = dict(OPPONENTS[name])
    opponent["name"] = word
    opponent["options"] = dict(opponent.get("options", {}))
    if name == "stockfish" and elo:
        opponent["options"].update({"UCI_LimitStrength": "true", "UCI_Elo": elo})
    return opponent


def installed(opponent):
    return shutil.which(opponent["argv"][0], path=search_path())


def expected_seconds(tc, games, concurrency):
    """Wall-clock seconds GAMES of TYPICAL_MOVES moves take, CONCURRENCY at once."""
    moves, seconds, increment = tc
    per_side = seconds * math.ceil(TYPICAL_MOVES / moves) if moves else seconds + increment * TYPICAL_MOVES
    return 2 * per_side * games / concurrency
