#!/usr/bin/python3
"""Writes the fixture for the engine's integer forward pass: two small
networks (H = 32, clipped ReLU and squared clipped ReLU) with random weights
from a fixed seed, and for each a list of `FEN;value` lines whose values are
computed by the reference forward pass of netfile.evaluate_fen.

    make_fixture.py [OUT_DIR]      (default build/nnue-fixture in the repository)

Files: fixture0.nnue + fixture0.txt (activation 0), fixture1.nnue +
fixture1.txt (activation 1), and fixture.nnue + fixture.txt, a copy of the
activation 0 pair. The weights are large enough that accumulators cross both
ends of the clamp [0, QA] and the output is often negative (so truncation
toward zero matters), and small enough that no sum leaves int16/int32."""

import os
import shutil
import sys

import numpy as np

import netfile
from records import INPUTS

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
HIDDEN = 32


def fixture_net(activation, seed):
    rng = np.random.default_rng(seed)
    w1 = rng.integers(-100, 101, size=(INPUTS, HIDDEN))
    b1 = rng.integers(-100, 201, size=HIDDEN)
    w2 = rng.integers(-127, 128, size=2 * HIDDEN)
    b2 = -12345 if activation == 0 else 54321
    return netfile.Net(w1, b1, w2, b2, activation)


def fixture_positions():
    with open(os.path.join(HERE, "fixture_positions.txt")) as f:
        return [line.strip() for line in f if line.strip() and not line.startswith("#")]


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "nnue-fixture")
    os.makedirs(out, exist_ok=True)
    fens = fixture_positions()
    for activation in netfile.ACTIVATIONS:
        net = fixture_net(activation, 20261226 + activation)
        name = os.path.join(out, "fixture%d" % activation)
        netfile.write_net(name + ".nnue", net)
        with open(name + ".txt", "w") as f:
            for fen in fens:
                f.write("%s;%d\n" % (fen, netfile.evaluate_fen(net, fen)))
    shutil.copyfile(os.path.join(out, "fixture0.nnue"), os.path.join(out, "fixture.nnue"))
    shutil.copyfile(os.path.join(out, "fixture0.txt"), os.path.join(out, "fixture.txt"))
    print("fixture written to %s (%d positions, H = %d)" % (out, len(fens), HIDDEN))


if __name__ == "__main__":
    main()
