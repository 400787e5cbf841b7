#!/usr/bin/python3
"""The score of Vorn in calibration games, per level, with its 95 % interval.

    tools/strength/score.py PGN...

Each file holds the games of one level (level-X.pgn of calibrate.sh); the
score counts from Vorn's side, the player whose name starts with "vorn". The
interval is the normal one of the mean score per game (1, 1/2 or 0).
"""

import math
import re
import sys

TAG = re.compile(r'^\[(\w+) "(.*)"\]')


def games(path):
    tags = {}
    with open(path, encoding="utf-8", errors="replace") as pgn:
        for line in pgn:
            match = TAG.match(line)
            if match:
                tags[match.group(1)] = match.group(2)
                if match.group(1) == "Result":
                    yield dict(tags)
                    tags = {}


def vorn_points(game):
    result = game.get("Result", "*")
    points = {"1-0": 1.0, "0-1": 0.0, "1/2-1/2": 0.5}.get(result)
    if points is None:
        return None
    if game.get("White", "").startswith("vorn"):
        return points
    if game.get("Black", "").startswith("vorn"):
        return 1.0 - points
    return None


def main(paths):
    print("| UCI_Elo | games | Vorn +W =D -L | score | 95 % interval |")
    print("|---|---|---|---|---|")
    rows = []
    for path in paths:
        level = re.search(r"level-(\d+)\.pgn$", path)
        points = [p for p in (vorn_points(g) for g in games(path)) if p is not None]
        if not points:
            continue
        rows.append((int(level.group(1)) if level else path, points))
    for level, points in sorted(rows, key=lambda row: str(row[0]).zfill(8)):
        n = len(points)
        mean = sum(points) / n
        var = sum((p - mean) ** 2 for p in points) / (n - 1) if n > 1 else 0.25
        half = 1.96 * math.sqrt(var / n)
        w = points.count(1.0)
        d = points.count(0.5)
        l = points.count(0.0)
        print(f"| {level} | {n} | +{w} ={d} -{l} | {100 * mean:.1f} % | "
              f"{100 * max(0.0, mean - half):.1f}-{100 * min(1.0, mean + half):.1f} % |")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1:])
