#!/usr/bin/env python3
"""Time to depth: each position of bk.epd searched to a depth (default 14)
with 1 and with N threads (default 4), a fresh engine per search; prints the
time the engine reports for the completed depth, per position and as the
median ratio N threads / 1 thread.

    tools/threads/ttd.py [ENGINE] [DEPTH] [THREADS]
"""
import os
import statistics
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
engine = sys.argv[1] if len(sys.argv) > 1 else "build/vorn"
depth = int(sys.argv[2]) if len(sys.argv) > 2 else 14
threads = int(sys.argv[3]) if len(sys.argv) > 3 else 4


def time_to_depth(fen, n):
    p = subprocess.Popen([engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    p.stdin.write("uci\nsetoption name OwnBook value false\nsetoption name Threads value %d\n"
                  "isready\nposition fen %s\ngo depth %d\n" % (n, fen, depth))
    p.stdin.flush()
    ms = None
    for line in p.stdout:
        words = line.split()
        # The line that closes an iteration: "info depth D seldepth S time T nodes ...".
        if len(words) > 5 and words[:2] == ["info", "depth"] and words[2] == str(depth) and "time" in words \
                and "seldepth" in words and "score" not in words:
            ms = int(words[words.index("time") + 1])
        if line.startswith("bestmove"):
            break
    p.stdin.write("quit\n")
    p.stdin.flush()
    p.wait()
    return ms


ratios = []
for line in open(os.path.join(here, "bk.epd")):
    fields = line.split()
    if len(fields) < 4:
        continue
    fen = " ".join(fields[:4]) + " 0 1"
    one = time_to_depth(fen, 1)
    many = time_to_depth(fen, threads)
    ratio = many / one if one and many is not None else float("nan")
    ratios.append(ratio)
    print("%-10s 1 thread %8d ms   %d threads %8d ms   ratio %.3f" % (fields[-1], one, threads, many, ratio),
          flush=True)
print("median ratio (%d threads / 1 thread) at depth %d: %.3f" % (threads, depth, statistics.median(ratios)))
