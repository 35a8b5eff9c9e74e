"""The arithmetic of a match: Quillon's points in a game, the Elo difference of a
score with its 95% interval, the bound of a clean sweep, and the rows of the
table, one an opponent."""
import math


def quillon_points(record):
    if record["result"] == "1/2-1/2":
        return 0.5
    if record["result"] in ("1-0", "0-1"):
        return 1.0 if (record["result"] == "1-0") == record["quillon_white"] else 0.0
    return None


def elo_of(score):
    return -400.0 * math.log10(1.0 / score - 1.0)


def signed(elo):
    return "%+d" % int(round(elo))


def elo_bound(games):
    """Where every game was won: the Elo at the 95% lower bound of the score, 0.05 ** (1 / n)."""
    return elo_of(0.05 ** (1.0 / games))


def elo_interval(wins, draws, losses):
    """Elo difference and the ends of its 95% interval, from the per-game score variance
    (None where the score is 0 or 1)."""
    games = wins + draws + losses
    score = (wins + 0.5 * draws) / games if games else 0.0
    if score <= 0 or score >= 1:
        return None, None, None
    variance = (wins * (1 - score) ** 2 + draws * (0.5 - score) ** 2 + losses * score ** 2) / games
    margin = 1.959964 * math.sqrt(variance / games)
    low, high = max(score - margin, 1e-6), min(score + margin, 1 - 1e-6)
    return elo_of(score), elo_of(low), elo_of(high)


def finite(text):
    try:
        value = float(text)
    except ValueError:
        return None
    return value if math.isfinite(value) else None


def summarise(records, opponents):
    rows = []
    for name in opponents:
        games = [r for r in records if r["opponent"]["name"] == name and r["ending"] != "not played"]
        points = [quillon_points(r) for r in games]
        wins, draws, losses = points.count(1.0), points.count(0.5), points.count(0.0)
        counted = wins + draws + losses
        elo, low, high = elo_interval(wins, draws, losses)
        faults = {kind: sum(1 for r in games if r["kind"] == kind and r["fault"] == "quillon")
                  for kind in ("time", "illegal", "crash", "hang")}
        others = sum(1 for r in games if r["kind"] != "normal" and r["fault"] != "quillon")
        rows.append(dict(name=name, games=len(games), wins=wins, draws=draws, losses=losses,
                         score=(wins + 0.5 * draws) / counted if counted else 0.0,
                         elo=elo, low=low, high=high, others=others, **faults))
    return rows
