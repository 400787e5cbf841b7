#!/usr/bin/python3
"""Quantises a checkpoint into a network file and checks it.

    quantise.py CHECKPOINT OUT.nnue [--data FILE[:N] ...] [--count N] [--positions 100000]

Writes the network file, reads it back through the validating reader, and,
given data, compares on validation positions (by game id, as in training)
the integer forward pass of the file with the float model: the mean and the
largest absolute difference in centipawns."""

import argparse
import copy
import sys

import numpy as np
import torch

import model as nnmodel
import netfile
import records


def compare(net_float, net_int, recs):
    """(mean, max) absolute difference in cp between float and integer outputs."""
    us, them, stm_offsets = records.decode_stm_features(recs)
    with torch.no_grad():
        out = net_float(torch.from_numpy(us), torch.from_numpy(them),
                        torch.from_numpy(stm_offsets[:-1].copy()))
    white, black, offsets = records.decode_features(recs)
    stm = np.asarray(recs["stm"])
    float_cp = out.numpy().astype(np.float64) * netfile.SCALE
    int_cp = netfile.forward(net_int, white, black, offsets, stm).astype(np.float64)
    diff = np.abs(float_cp - int_cp)
    return float(diff.mean()), float(diff.max())


def export(net_float, path, valid=None, positions=100000):
    net_float.eval()
    size = netfile.write_net(path, nnmodel.quantise(net_float))
    net_int = netfile.read_net(path)
    print("wrote %s (%d bytes, H=%d, activation %d)" % (path, size, net_int.hidden, net_int.activation))
    if valid is None or not len(valid):
        return
    part = valid[:positions]
    # The model as trained (weights on the file's grid when it was trained
    # so) and the same weights unrounded.
    unrounded = copy.deepcopy(net_float)
    unrounded.quantised = False
    for name, model in (("the trained model", net_float), ("its unrounded weights", unrounded)):
        mean, peak = 0.0, 0.0
        for start in range(0, len(part), 8192):
            chunk = part[start:start + 8192]
            m, p = compare(model, net_int, chunk)
            mean += m * len(chunk)
            peak = max(peak, p)
        print("file against %s on %d validation positions: mean |diff| %.3f cp, max %.1f cp"
              % (name, len(part), mean / len(part), peak))


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("checkpoint")
    p.add_argument("out")
    p.add_argument("--data", action="append", help="FILE or FILE:N, repeatable, as in training")
    p.add_argument("--count", type=int, default=None)
    p.add_argument("--positions", type=int, default=100000)
    args = p.parse_args(argv)
    torch.set_num_threads(2)
    net_float, state = nnmodel.model_from_checkpoint(args.checkpoint)
    valid = None
    if args.data:
        recs = records.load_files(args.data, args.count)
        saved = state["args"]
        recs = recs[records.valid_records(recs)]
        recs = recs[np.abs(recs["score"].astype(np.int64)) <= saved["max_score"]]
        valid = recs[records.game_in_validation(recs["game"], saved["val_percent"])]
    export(net_float, args.out, valid, args.positions)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
