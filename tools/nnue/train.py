#!/usr/bin/python3
"""Trains the evaluation network on datagen records.

    train.py --data FILE[:N] [--data FILE[:N] ...] --out-dir DIR [--count N] [--hidden 256]
             [--activation 0|1] [--epochs 8] [--batch 4096] [--lr 1e-3]
             [--lambda 0.8] [--k 400] [--max-score 3000] [--val-percent 2]
             [--threads 2] [--seed 1] [--resume] [--net FILE]

Reads the first N records of each data file (N from FILE:N, else --count,
else all; datagen only appends, so the first N do not change under a run
that is still writing), drops the records
that do not decode and those with |score| > max-score, splits by game id into
training and validation, and fits the float model with AdamW on
    MSE(sigmoid(out*SCALE/K), lambda*sigmoid(score/K) + (1-lambda)*result),
score and result from the side to move's view, the forward pass using the
weights rounded as the network file stores them (--float: without). The
learning rate falls on a
cosine from lr to lr/20 over the epochs. After every epoch DIR/last.pt (and
DIR/epoch-NN.pt) hold the model, optimiser and history: --resume continues
from DIR/last.pt up to --epochs. With --net the model of the epoch with the
lowest validation loss is quantised into that network file (quantise.py does
the same from any checkpoint)."""

import argparse
import math
import os
import sys
import time

import numpy as np
import torch

import model as nnmodel
import netfile
import records


def parse_args(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--data", required=True, action="append", help="FILE or FILE:N, repeatable")
    p.add_argument("--out-dir", required=True)
    p.add_argument("--count", type=int, default=None,
                   help="use the first N records of each file without :N")
    p.add_argument("--hidden", type=int, default=256)
    p.add_argument("--activation", type=int, default=1, choices=netfile.ACTIVATIONS)
    p.add_argument("--epochs", type=int, default=8)
    p.add_argument("--batch", type=int, default=4096)
    p.add_argument("--lr", type=float, default=1e-3)
    p.add_argument("--lambda", dest="lam", type=float, default=0.8)
    p.add_argument("--k", type=float, default=400.0)
    p.add_argument("--max-score", type=int, default=3000)
    p.add_argument("--val-percent", type=float, default=2.0)
    p.add_argument("--threads", type=int, default=2)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--resume", action="store_true")
    p.add_argument("--float", action="store_true",
                   help="train the plain float network, not the one on the file's grid")
    p.add_argument("--net", default=None, help="write the quantised network here at the end")
    return p.parse_args(argv)


def load_data(args):
    """The usable records split into (train, validation) arrays in memory."""
    data = records.load_files(args.data, args.count)  # in memory: fast random batches
    n = len(data)
    if n == 0:
        raise SystemExit("train.py: %s holds no records" % " ".join(args.data))
    ok = records.valid_records(data)
    bad = int((~ok).sum())
    if bad:
        print("train.py: %d of %d records do not decode and are skipped" % (bad, n), flush=True)
    ok &= np.abs(data["score"].astype(np.int64)) <= args.max_score
    data = data[ok]
    val = records.game_in_validation(data["game"], args.val_percent)
    train, valid = data[~val], data[val]
    games = len(np.unique(data["game"]))
    print("data: %d records read, %d kept (%d games), %d training, %d validation"
          % (n, len(data), games, len(train), len(valid)), flush=True)
    if len(train) == 0 or len(valid) == 0:
        raise SystemExit("train.py: too few records for a training and a validation set")
    return train, valid


def batch_tensors(recs, k, lam):
    us, them, offsets = records.decode_stm_features(recs)
    score, result = records.stm_targets(recs)
    target = lam / (1.0 + np.exp(-score / k)) + (1.0 - lam) * result
    return (torch.from_numpy(us), torch.from_numpy(them), torch.from_numpy(offsets[:-1].copy()),
            torch.from_numpy(target.astype(np.float32)))


def loss_of(net, batch, k):
    us, them, offsets, target = batch
    out = net(us, them, offsets)
    return torch.mean((torch.sigmoid(out * (netfile.SCALE / k)) - target) ** 2)


def validation_loss(net, valid, args):
    net.eval()
    total, n = 0.0, 0
    with torch.no_grad():
        for start in range(0, len(valid), args.batch):
            part = valid[start:start + args.batch]
            total += float(loss_of(net, batch_tensors(part, args.k, args.lam), args.k)) * len(part)
            n += len(part)
    net.train()
    return total / n


def learning_rate(args, step, steps_total):
    floor = args.lr / 20.0
    return floor + 0.5 * (args.lr - floor) * (1.0 + math.cos(math.pi * min(1.0, step / steps_total)))


def save_checkpoint(args, net, optimiser, epoch, history):
    state = {"args": vars(args), "model": net.state_dict(), "optimiser": optimiser.state_dict(),
             "epoch": epoch, "history": history}
    path = os.path.join(args.out_dir, "epoch-%02d.pt" % epoch)
    torch.save(state, path + ".tmp")
    os.replace(path + ".tmp", path)
    torch.save(state, os.path.join(args.out_dir, "last.pt.tmp"))
    os.replace(os.path.join(args.out_dir, "last.pt.tmp"), os.path.join(args.out_dir, "last.pt"))


def keep_freed_memory():
    """Asks glibc to keep freed blocks of up to 32 MiB instead of handing
    them back to the system: the batch tensors are of that size and would
    otherwise be mapped and faulted in anew at every step (twice as slow)."""
    try:
        import ctypes
        libc = ctypes.CDLL("libc.so.6")
        libc.mallopt(-3, 32 * 1024 * 1024)  # M_MMAP_THRESHOLD
        libc.mallopt(-1, 1 << 30)  # M_TRIM_THRESHOLD
    except (OSError, AttributeError):
        pass


def main(argv):
    args = parse_args(argv)
    keep_freed_memory()
    torch.set_num_threads(args.threads)
    torch.manual_seed(args.seed)
    os.makedirs(args.out_dir, exist_ok=True)
    net = nnmodel.Network(args.hidden, args.activation, not args.float)
    optimiser = torch.optim.AdamW(net.parameters(), lr=args.lr, weight_decay=0.0)
    first_epoch, history = 1, []
    last = os.path.join(args.out_dir, "last.pt")
    if args.resume:
        if not os.path.exists(last):
            raise SystemExit("train.py: --resume but no %s" % last)
        state = torch.load(last, map_location="cpu")
        saved = state["args"]
        if (saved["hidden"], saved["activation"]) != (args.hidden, args.activation):
            raise SystemExit("train.py: the checkpoint has H=%d activation %d"
                             % (saved["hidden"], saved["activation"]))
        net.load_state_dict(state["model"])
        optimiser.load_state_dict(state["optimiser"])
        first_epoch, history = state["epoch"] + 1, state["history"]
        print("resumed after epoch %d" % state["epoch"], flush=True)
    train, valid = load_data(args)
    steps_per_epoch = (len(train) + args.batch - 1) // args.batch
    steps_total = steps_per_epoch * args.epochs
    if not history:
        history.append({"epoch": 0, "train": None, "valid": validation_loss(net, valid, args)})
        print("epoch 0: validation loss %.6f" % history[0]["valid"], flush=True)
    for epoch in range(first_epoch, args.epochs + 1):
        started = time.time()
        # One generator per epoch, so that a resumed run sees the same batches.
        order = np.random.default_rng((args.seed, epoch)).permutation(len(train))
        total, seen = 0.0, 0
        for b in range(steps_per_epoch):
            step = (epoch - 1) * steps_per_epoch + b
            for group in optimiser.param_groups:
                group["lr"] = learning_rate(args, step, steps_total)
            part = train[np.sort(order[b * args.batch:(b + 1) * args.batch])]
            loss = loss_of(net, batch_tensors(part, args.k, args.lam), args.k)
            optimiser.zero_grad(set_to_none=True)
            loss.backward()
            optimiser.step()
            net.clip()
            total += float(loss) * len(part)
            seen += len(part)
        entry = {"epoch": epoch, "train": total / seen, "valid": validation_loss(net, valid, args),
                 "seconds": time.time() - started}
        history.append(entry)
        save_checkpoint(args, net, optimiser, epoch, history)
        print("epoch %d: training loss %.6f, validation loss %.6f, lr %.2e, %.0f s (%.0f pos/s)"
              % (epoch, entry["train"], entry["valid"], optimiser.param_groups[0]["lr"],
                 entry["seconds"], seen / entry["seconds"]), flush=True)
    if args.net:
        import quantise
        trained = history[1:]
        best = min(trained, key=lambda entry: entry["valid"]) if trained else None
        path = os.path.join(args.out_dir, "epoch-%02d.pt" % best["epoch"]) if best else ""
        if best and os.path.exists(path):
            print("network of epoch %d (the lowest validation loss, %.6f)" % (best["epoch"], best["valid"]),
                  flush=True)
            net.load_state_dict(torch.load(path, map_location="cpu")["model"])
        else:
            print("network of the last epoch (no checkpoint of the best one)", flush=True)
        quantise.export(net, args.net, valid)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
