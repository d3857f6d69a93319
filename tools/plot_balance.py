#!/usr/bin/env python3
"""Plots the autoplayer's seconds per tile for each level and player model against the
three-star (1.5 s) and two-star (2.2 s) paces and the clock's own limit.

usage: plot_balance.py BALANCE.csv OUT.png   (the CSV that `autoplay --csv` writes)
"""
import csv
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

THREE_STARS = 1.5
TWO_STARS = 2.2
COLOURS = {"fast": "#2a9d8f", "average": "#e9c46a", "slow": "#e76f51"}


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    try:
        with open(argv[1], newline="") as source:
            rows = list(csv.DictReader(source))
    except OSError as error:
        sys.stderr.write(f"plot_balance: {argv[1]}: {error.strerror}\n")
        return 1
    models, limits = {}, {}
    try:
        for row in rows:
            level = int(row["level"])
            tiles = int(row["tiles"])
            models.setdefault(row["model"], []).append(
                (level, float(row["seconds_per_tile"]), row["won"] == "1"))
            if tiles > 0:
                limits[level] = float(row["limit"]) / tiles
    except (KeyError, ValueError) as error:
        sys.stderr.write(f"plot_balance: {argv[1]}: not an autoplay CSV ({error})\n")
        return 1
    figure, axes = plt.subplots(figsize=(12, 5), dpi=100)
    for name, points in models.items():
        points.sort()
        colour = COLOURS.get(name, None)
        axes.plot([p[0] for p in points], [p[1] for p in points], marker="o", markersize=3,
                  linewidth=1, label=name, color=colour)
        lost = [p for p in points if not p[2]]
        if lost:
            axes.scatter([p[0] for p in lost], [p[1] for p in lost], marker="x", s=40,
                         color="black", zorder=3)
    if limits:
        levels = sorted(limits)
        axes.plot(levels, [limits[level] for level in levels], color="grey", linestyle=":",
                  linewidth=1, label="clock limit")
    axes.axhline(THREE_STARS, color="green", linestyle="--", linewidth=1, label="3 stars (1.5 s)")
    axes.axhline(TWO_STARS, color="orange", linestyle="--", linewidth=1, label="2 stars (2.2 s)")
    axes.set_xlabel("level")
    axes.set_ylabel("seconds per tile")
    axes.set_title("Autoplayer: seconds per tile by player model (x = lost)")
    axes.set_ylim(bottom=0)
    axes.grid(True, alpha=0.3)
    axes.legend(loc="upper left", fontsize="small")
    figure.tight_layout()
    figure.savefig(argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
