#!/usr/bin/python3
"""Fits the win/draw/loss model of "UCI_ShowWDL" to Vorn's own games.

    tools/strength/wdl_fit.py [--degree N] [--header FILE] [--plot FILE] RECORDS

RECORDS is a file of the self-play records that "vorn datagen" writes, 32
bytes a position, little-endian: u64 occupied squares (bit s = square s,
a1 = 0), u8[16] the men of the occupied squares in ascending order, two a
byte, the first in the low nibble, code = colour * 8 + type (0 pawn .. 5
king; colour 0 White); i16 the search score from White's view in
centipawns (+-32000 a mate); u8 the game's result (0 Black won, 1 draw,
2 White won); u8 the side to move (0 White); u32 the game's number.

The model, from the side to move's view, with s the score and m the
material of both sides (pawn 1, knight and bishop 3, rook 5, queen 9):

    win  = 1 / (1 + exp(-(s - a(m)) / b(m)))
    loss = 1 / (1 + exp(-(-s - a(m)) / b(m)))
    draw = 1 - win - loss

with a and b polynomials of x = clamp(m, MIN, MAX) / SCALE. Games whose
number is a multiple of 5 are kept out of the fit and used to draw the
picture of predicted against observed outcomes. The constants are fitted by
maximum likelihood (BFGS on the mean log-loss) and written as a C++ header
(default src/shell/wdl_model.h) with the picture (default doc/wdl_model.png).
"""

import argparse
import os
import sys

import numpy as np

RECORD = np.dtype([("occupied", "<u8"), ("men", "u1", 16), ("score", "<i2"), ("result", "u1"),
                   ("stm", "u1"), ("game", "<u4")])
WORTH = np.array([1, 3, 3, 5, 9, 0, 0, 0], dtype=np.int64)
MATERIAL_MIN = 4
MATERIAL_MAX = 78
SCALE = 78.0
# Scores beyond this are left out: mates, table wins, positions long decided.
SCORE_LIMIT = 1500
HOLD_OUT = 5

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(os.path.dirname(HERE))


def load(path):
    records = np.fromfile(path, dtype=RECORD)
    occupied = records["occupied"]
    count = np.zeros(len(records), dtype=np.int64)
    for bit in range(64):
        count += ((occupied >> np.uint64(bit)) & np.uint64(1)).astype(np.int64)
    nibbles = np.empty((len(records), 32), dtype=np.int64)
    nibbles[:, 0::2] = records["men"] & 15
    nibbles[:, 1::2] = records["men"] >> 4
    present = np.arange(32)[None, :] < count[:, None]
    material = (WORTH[nibbles & 7] * present).sum(axis=1)
    white = records["stm"] == 0
    score = np.where(white, records["score"], -records["score"].astype(np.int64)).astype(np.float64)
    # Outcome from the side to move's view: 2 win, 1 draw, 0 loss.
    result = records["result"].astype(np.int64)
    outcome = np.where(white, result, 2 - result)
    keep = (np.abs(score) <= SCORE_LIMIT) & (result <= 2) & (count <= 32)
    return score[keep], material[keep], outcome[keep], records["game"][keep]


def x_of(material):
    return np.clip(material, MATERIAL_MIN, MATERIAL_MAX) / SCALE


def powers(x, degree):
    return np.stack([x ** k for k in range(degree + 1)], axis=1)


def shares(theta, score, xp):
    degree = xp.shape[1] - 1
    a = xp @ theta[:degree + 1]
    b = np.maximum(xp @ theta[degree + 1:], 1.0)
    win = 1.0 / (1.0 + np.exp(-(score - a) / b))
    loss = 1.0 / (1.0 + np.exp(-(-score - a) / b))
    return win, np.maximum(1.0 - win - loss, 1e-12), loss, a, b


def log_loss(theta, score, xp, outcome):
    """The mean negative log-likelihood and its gradient."""
    win, draw, loss, a, b = shares(theta, score, xp)
    uw = (score - a) / b
    ul = (-score - a) / b
    dw = win * (1.0 - win)   # d win / d uw
    dl = loss * (1.0 - loss)
    # d win / d a, d win / d b and the same for the loss; the draw takes the rest.
    dwin_da, dwin_db = -dw / b, -dw * uw / b
    dloss_da, dloss_db = -dl / b, -dl * ul / b
    p = np.where(outcome == 2, win, np.where(outcome == 1, draw, loss))
    dp_da = np.where(outcome == 2, dwin_da, np.where(outcome == 1, -dwin_da - dloss_da, dloss_da))
    dp_db = np.where(outcome == 2, dwin_db, np.where(outcome == 1, -dwin_db - dloss_db, dloss_db))
    p = np.maximum(p, 1e-12)
    n = len(score)
    value = -np.log(p).sum() / n
    grad_a = -(dp_da / p) @ xp / n
    grad_b = -(dp_db / p) @ xp / n
    return value, np.concatenate([grad_a, grad_b])


def bfgs(f, theta, steps=500):
    value, grad = f(theta)
    h = np.eye(len(theta)) * 1e2
    for _ in range(steps):
        direction = -h @ grad
        t = 1.0
        while True:
            candidate = theta + t * direction
            new_value, new_grad = f(candidate)
            if new_value <= value + 1e-4 * t * grad @ direction or t < 1e-10:
                break
            t *= 0.5
        s = candidate - theta
        y = new_grad - grad
        theta, value, grad = candidate, new_value, new_grad
        if np.abs(s).max() < 1e-7:
            break
        sy = s @ y
        if sy > 1e-12:
            rho = 1.0 / sy
            i = np.eye(len(theta))
            h = (i - rho * np.outer(s, y)) @ h @ (i - rho * np.outer(y, s)) + rho * np.outer(s, s)
    return theta, value


def write_header(path, theta, degree, fit_positions, fit_games, nll_fit, nll_hold, hold_positions, source):
    a = ", ".join(f"{v:.6f}" for v in theta[:degree + 1])
    b = ", ".join(f"{v:.6f}" for v in theta[degree + 1:])
    text = f"""// Generated by tools/strength/wdl_fit.py; rerun it instead of editing.
// Fitted to {fit_positions} positions of {fit_games} self-play games ({os.path.basename(source)}):
// mean log-loss {nll_fit:.4f}; {hold_positions} positions of the held-out games: {nll_hold:.4f}.
#pragma once

// win = 1 / (1 + exp(-(s - a(m)) / b(m))), loss likewise for -s, with
// x = clamp(m, WDL_MATERIAL_MIN, WDL_MATERIAL_MAX) / WDL_MATERIAL_SCALE and
// a, b polynomials in x (lowest power first).
constexpr int WDL_MATERIAL_MIN = {MATERIAL_MIN};
constexpr int WDL_MATERIAL_MAX = {MATERIAL_MAX};
constexpr double WDL_MATERIAL_SCALE = {SCALE};
constexpr int WDL_DEGREE = {degree};
constexpr double WDL_A[WDL_DEGREE + 1] = {{{a}}};
constexpr double WDL_B[WDL_DEGREE + 1] = {{{b}}};
"""
    with open(path, "w") as header:
        header.write(text)


def plot(path, theta, score, material, outcome):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    xp = powers(x_of(material), len(theta) // 2 - 1)
    win, draw, loss, _, _ = shares(theta, score, xp)
    figure, (left, right) = plt.subplots(1, 2, figsize=(13, 5.5))

    # Reliability: positions binned by each predicted share, the observed
    # frequency of that outcome in the bin against the mean prediction.
    for share, code, colour, name in ((win, 2, "tab:green", "win"), (draw, 1, "tab:gray", "draw"),
                                      (loss, 0, "tab:red", "loss")):
        edges = np.linspace(0.0, 1.0, 21)
        which = np.clip(np.digitize(share, edges) - 1, 0, 19)
        predicted, observed, sizes = [], [], []
        for k in range(20):
            in_bin = which == k
            if in_bin.sum() < 50:
                continue
            predicted.append(share[in_bin].mean())
            observed.append((outcome[in_bin] == code).mean())
            sizes.append(in_bin.sum())
        left.scatter(predicted, observed, s=8 + 40 * np.sqrt(np.array(sizes) / max(sizes)), color=colour,
                     label=name)
    left.plot([0, 1], [0, 1], color="black", linewidth=0.8)
    left.set_xlabel("predicted share")
    left.set_ylabel("observed share")
    left.set_title(f"held-out games: {len(score)} positions")
    left.legend()

    # The curves of three material bands against the observed shares by score.
    bands = ((40, 78, "m 40-78"), (16, 39, "m 16-39"), (0, 15, "m 0-15"))
    styles = ("-", "--", ":")
    for (low, high, name), style in zip(bands, styles):
        in_band = (material >= low) & (material <= high)
        if in_band.sum() < 200:
            continue
        mid = np.median(material[in_band])
        s = np.linspace(-800, 800, 161)
        curve_w, curve_d, curve_l, _, _ = shares(theta, s, powers(x_of(np.full_like(s, mid)), len(theta) // 2 - 1))
        right.plot(s, curve_w, style, color="tab:green", label=f"win, {name}")
        right.plot(s, curve_d, style, color="tab:gray", label=f"draw, {name}")
        right.plot(s, curve_l, style, color="tab:red", label=f"loss, {name}")
        edges = np.arange(-800, 801, 50)
        centres, ow, od, ol = [], [], [], []
        for k in range(len(edges) - 1):
            in_bin = in_band & (score >= edges[k]) & (score < edges[k + 1])
            if in_bin.sum() < 30:
                continue
            centres.append((edges[k] + edges[k + 1]) / 2)
            ow.append((outcome[in_bin] == 2).mean())
            od.append((outcome[in_bin] == 1).mean())
            ol.append((outcome[in_bin] == 0).mean())
        right.scatter(centres, ow, s=10, color="tab:green")
        right.scatter(centres, od, s=10, color="tab:gray")
        right.scatter(centres, ol, s=10, color="tab:red")
    right.set_xlabel("score of the side to move (centipawns)")
    right.set_ylabel("share")
    right.set_title("model (lines) and held-out games (dots) by material m")
    right.legend(fontsize=7, ncol=3, loc="upper center", bbox_to_anchor=(0.5, -0.12))
    figure.tight_layout()
    figure.savefig(path, dpi=90)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("records")
    parser.add_argument("--degree", type=int, default=3)
    parser.add_argument("--header", default=os.path.join(TOP, "src", "shell", "wdl_model.h"))
    parser.add_argument("--plot", default=os.path.join(TOP, "doc", "wdl_model.png"))
    args = parser.parse_args()

    score, material, outcome, game = load(args.records)
    if len(score) == 0:
        sys.exit("wdl_fit.py: no usable record in " + args.records)
    held = game % HOLD_OUT == 0
    fit = ~held
    xp = powers(x_of(material[fit]), args.degree)
    theta = np.zeros(2 * (args.degree + 1))
    theta[0] = 100.0
    theta[args.degree + 1] = 100.0

    def objective(t):
        return log_loss(t, score[fit], xp, outcome[fit])

    theta, nll_fit = bfgs(objective, theta)
    nll_hold, _ = log_loss(theta, score[held], powers(x_of(material[held]), args.degree), outcome[held])
    print(f"fit: {fit.sum()} positions of {len(np.unique(game[fit]))} games, log-loss {nll_fit:.4f}")
    print(f"held out: {held.sum()} positions of {len(np.unique(game[held]))} games, log-loss {nll_hold:.4f}")
    print("a:", np.round(theta[:args.degree + 1], 3), "b:", np.round(theta[args.degree + 1:], 3))
    for m in (6, 20, 40, 60, 78):
        xm = powers(x_of(np.array([m])), args.degree)
        print(f"m {m}: a {float(xm @ theta[:args.degree + 1]):.1f}, b {float(xm @ theta[args.degree + 1:]):.1f}")
    write_header(args.header, theta, args.degree, int(fit.sum()), len(np.unique(game[fit])), nll_fit, nll_hold,
                 int(held.sum()), args.records)
    plot(args.plot, theta, score[held], material[held], outcome[held])
    print("wrote", args.header, "and", args.plot)


if __name__ == "__main__":
    main()
