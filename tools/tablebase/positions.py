#!/usr/bin/env python3
"""Random legal positions of 3 or 4 men for the tablebase checks.

positions.py [--count N] [--seed S] [--won]
Prints one FEN a line: a material drawn from a list of reachable endings,
the men on random squares (no pawn on the first or last rank, the side not
to move not in check), either side to move, half-move clock 0. With --won,
the fathom prober (fathom --test, --path from SYZYGY) keeps only positions
that White wins, with at least a third of them from KBNvK, KQvKR and KRvKP.
"""
import argparse
import os
import random
import subprocess

MATERIALS = [
    "KQvK", "KRvK", "KPvK", "KBvK", "KNvK",
    "KBNvK", "KQvKR", "KRvKP", "KPvKP", "KQvKQ", "KRvKR", "KBBvK", "KNNvK",
    "KQvKP", "KRvKB", "KRvKN", "KBvKP", "KNvKP", "KPPvK", "KQvKB", "KQvKN",
    "KRPvK", "KBPvK", "KNPvK", "KQPvK", "KBvKB", "KBvKN", "KNvKN", "KQQvK",
]
KEY_MATERIALS = ["KBNvK", "KQvKR", "KRvKP"]

KNIGHT = [(1, 2), (2, 1), (-1, 2), (-2, 1), (1, -2), (2, -1), (-1, -2), (-2, -1)]
KING = [(1, 0), (-1, 0), (0, 1), (0, -1), (1, 1), (1, -1), (-1, 1), (-1, -1)]
DIAGONAL = [(1, 1), (1, -1), (-1, 1), (-1, -1)]
STRAIGHT = [(1, 0), (-1, 0), (0, 1), (0, -1)]


def attacks(board, sq, target):
    """Whether the man on sq (board: square -> letter, upper case white) attacks target."""
    man = board[sq]
    kind = man.upper()
    f, r = sq % 8, sq // 8
    tf, tr = target % 8, target // 8
    df, dr = tf - f, tr - r
    if kind == "P":
        forward = 1 if man.isupper() else -1
        return dr == forward and abs(df) == 1
    if kind == "N":
        return (df, dr) in KNIGHT
    if kind == "K":
        return (df, dr) in KING
    rays = []
    if kind in "BQ":
        rays += DIAGONAL
    if kind in "RQ":
        rays += STRAIGHT
    for sf, sr in rays:
        x, y = f + sf, r + sr
        while 0 <= x < 8 and 0 <= y < 8:
            s = y * 8 + x
            if s == target:
                return True
            if s in board:
                break
            x, y = x + sf, y + sr
    return False


def in_check(board, white):
    king = next(s for s, m in board.items() if m == ("K" if white else "k"))
    return any(attacks(board, s, king) for s, m in board.items() if m.isupper() != white)


def fen_of(board, white_to_move):
    rows = []
    for r in range(7, -1, -1):
        row, empty = "", 0
        for f in range(8):
            m = board.get(r * 8 + f)
            if m is None:
                empty += 1
            else:
                row += (str(empty) if empty else "") + m
                empty = 0
        rows.append(row + (str(empty) if empty else ""))
    return "/".join(rows) + (" w" if white_to_move else " b") + " - - 0 1"


def random_position(rng, material):
    white, black = material.split("v")
    if rng.random() < 0.5:  # the men of either side may be the stronger set
        white, black = black, white
    while True:
        board = {}
        ok = True
        for men, upper in ((white, True), (black, False)):
            for man in men:
                sq = rng.randrange(64)
                if sq in board or (man == "P" and (sq < 8 or sq >= 56)):
                    ok = False
                    break
                board[sq] = man if upper else man.lower()
            if not ok:
                break
        if not ok:
            continue
        white_to_move = rng.random() < 0.5
        if in_check(board, not white_to_move):
            continue
        return fen_of(board, white_to_move)


def fathom_result(fen, path):
    out = subprocess.run(["fathom", "--test", "--path=" + path, fen], capture_output=True, text=True).stdout
    return out.strip().splitlines()[0] if out.strip() else ""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--count", type=int, default=200)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--won", action="store_true")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    path = os.environ.get("SYZYGY", "/work/shared/syzygy")
    os.environ["PATH"] += ":/usr/games"
    seen = set()
    found = 0
    while found < args.count:
        if args.won:
            # A third from the three classic endings, the rest any 4-man one.
            key = found < args.count // 3
            material = KEY_MATERIALS[found % 3] if key else rng.choice([m for m in MATERIALS if len(m) == 5])
        else:
            material = rng.choice(MATERIALS)
        fen = random_position(rng, material)
        if fen in seen:
            continue
        if args.won:
            # A White win, with White holding at least as many men.
            if not (white_not_fewer(fen) and fathom_result(fen, path) == "1-0"):
                continue
        seen.add(fen)
        print(fen, flush=True)
        found += 1


def white_not_fewer(fen):
    """True when White has at least as many men as Black."""
    placement = fen.split()[0]
    return sum(c.isupper() for c in placement) >= sum(c.islower() for c in placement)


if __name__ == "__main__":
    main()
