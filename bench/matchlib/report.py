"""What a match leaves: the table (printed and in summary.txt) and the chart of
the Elo differences (elo.dat, and elo.png drawn by gnuplot, whose call
bench/levels shares for its own chart)."""
import os
import shutil
import subprocess

from matchlib.elo import elo_bound, signed


def summary_text(rows, args, elapsed):
    threads = ", %d thread%s" % (args.threads, "" if args.threads == 1 else "s") if args.threads else ""
    lines = ["Quillon (%s%s) at %s, %d game%s at once, %s" %
             (args.engine, threads, args.tc_text, args.concurrency, "" if args.concurrency == 1 else "s",
              "own book" if args.book else "no books"),
             "%-16s %5s %4s %4s %4s %6s %14s %5s %7s %5s %5s" %
             ("opponent", "games", "won", "drew", "lost", "score", "Elo (95%)", "time", "illegal",
              "crash", "other"),
             ]
    for row in rows:
        counted = row["wins"] + row["draws"] + row["losses"]
        if row["elo"] is None:
            elo = ("> " + signed(elo_bound(counted)) if counted and row["score"] >= 1 else
                   "< " + signed(-elo_bound(counted)) if counted and row["score"] <= 0 else "n/a")
        else:
            elo = "%s +/- %.0f" % (signed(row["elo"]), (row["high"] - row["low"]) / 2)
        lines.append("%-16s %5d %4d %4d %4d %5.1f%% %14s %5d %7d %5d %5d" %
                     (row["name"], row["games"], row["wins"], row["draws"], row["losses"],
                      100 * row["score"], elo, row["time"], row["illegal"],
                      row["crash"] + row["hang"], row["others"]))
    lines.append("time, illegal, crash: Quillon's games lost on time, by an illegal move, by a crash "
                 "or hang; other: abnormal ends laid on the opponent or on no one.")
    lines.append("wall time %.0f s" % elapsed if elapsed is not None else
                 "rebuilt from the saved results")
    return "\n".join(lines) + "\n"


def draw_chart(rows, out, title):
    """elo.dat and elo.png in out; returns the chart path or None when gnuplot is missing."""
    data = os.path.join(out, "elo.dat")
    chartable = []
    for row in rows:
        counted = row["wins"] + row["draws"] + row["losses"]
        if row["elo"] is not None:
            chartable.append((row["name"], row["elo"], row["low"], row["high"], signed(row["elo"])))
        elif counted and row["score"] in (0.0, 1.0):
            # A clean sweep: only its bound is known, drawn as a point.
            bound = elo_bound(counted) * (1 if row["score"] >= 1 else -1)
            chartable.append((row["name"], bound, bound, bound,
                              ("> " if row["score"] >= 1 else "< ") + signed(bound)))
    with open(data, "w", encoding="utf-8") as handle:
        handle.write("# index opponent elo low high label\n")
        for index, (name, elo, low, high, label) in enumerate(chartable):
            handle.write('%d "%s" %.1f %.1f %.1f "%s"\n' % (index, name, elo, low, high, label))
    if not chartable:
        return None
    return gnuplot_png(os.path.join(out, "elo.png"), (800, 500), title, [
        "set ylabel 'Elo difference (Quillon - opponent), 95% error bars'",
        "set xrange [-0.5:%f]" % (len(chartable) - 0.5),
        "set grid ytics",
        "set key off",
        "set xzeroaxis lt -1",
        "set boxwidth 0.5",
        "plot '%s' using 1:3:4:5:xticlabels(2) with yerrorbars pt 7 ps 1.5 lw 2, "
        "'' using 1:3:6 with labels offset 5,0" % data.replace("'", ""),
    ])


def gnuplot_png(png, size, title, commands):
    """Draws PNG (SIZE: width and height in pixels) with TITLE by gnuplot's COMMANDS;
    returns its path, or None where gnuplot is missing or drew nothing."""
    gnuplot = shutil.which("gnuplot")
    if not gnuplot:
        return None
    script = "\n".join(["set terminal png size %d,%d" % size,
                        "set output '%s'" % png.replace("'", ""),
                        "set title '%s' noenhanced" % title.replace("'", "")] + commands)
    subprocess.run([gnuplot], input=script, text=True, check=False, timeout=60,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return png if os.path.exists(png) else None


def report(rows, args, games_per_opponent, elapsed):
    """Prints the table, writes summary.txt and draws the chart in args.out."""
    text = summary_text(rows, args, elapsed)
    with open(os.path.join(args.out, "summary.txt"), "w", encoding="utf-8") as handle:
        handle.write(text)
    print(text, end="")
    chart = draw_chart(rows, args.out, "Quillon at %s, %d games per opponent" %
                       (args.tc_text, games_per_opponent))
    print("chart: %s" % (chart or "not drawn (gnuplot missing or no finite Elo)"))
    if os.path.isdir(os.path.join(args.out, "logs")):
        print("debug logs of abnormal games: %s" % os.path.join(args.out, "logs"))
