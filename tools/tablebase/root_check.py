#!/usr/bin/env python3
"""Vorn's root result against the fathom prober on random 3- and 4-man positions.

root_check.py [--engine build/vorn] [--path SYZYGY_DIR] [--positions FILE]
(root_positions.txt: `positions.py --count 200 --seed 16`)
Each position (positions.py's output, or the file given) is set up in Vorn
with "SyzygyPath" set and searched to depth 1; the score of its last line
gives the result for the side to move (a mate or a tablebase win above 28744
a win, its negative a loss, -1..1 a draw), which is compared with the result
of `fathom --test`. Prints every disagreement and the count of agreements.
"""
import argparse
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TB_WIN_BOUND = 28744


def engine_result(proc, fen):
    proc.stdin.write("position fen %s\ngo depth 1\n" % fen)
    proc.stdin.flush()
    score = None
    while True:
        line = proc.stdout.readline()
        if not line:
            raise RuntimeError("engine ended")
        words = line.split()
        if "score" in words:
            i = words.index("score")
            score = (words[i + 1], int(words[i + 2]))
        if words and words[0] == "bestmove":
            break
    if score is None:
        return "?"
    kind, value = score
    if kind == "mate":
        return "W" if value > 0 else "L"
    if value > TB_WIN_BOUND:
        return "W"
    if value < -TB_WIN_BOUND:
        return "L"
    return "D" if abs(value) <= 1 else "?cp%d" % value


def fathom_result(fen, path):
    out = subprocess.run(["/usr/games/fathom", "--test", "--path=" + path, fen], capture_output=True,
                         text=True).stdout.strip()
    white = fen.split()[1] == "w"
    table = {"1-0": "W" if white else "L", "0-1": "L" if white else "W", "1/2-1/2": "D"}
    return table.get(out.splitlines()[0] if out else "", "?")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--engine", default=os.path.join(HERE, "..", "..", "build", "vorn"))
    parser.add_argument("--path", default="/work/shared/syzygy")
    parser.add_argument("--positions", default=os.path.join(HERE, "root_positions.txt"))
    args = parser.parse_args()
    fens = [l.strip() for l in open(args.positions) if l.strip()]
    proc = subprocess.Popen([args.engine], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    proc.stdin.write("uci\nsetoption name SyzygyPath value %s\nsetoption name OwnBook value false\nisready\n"
                     % args.path)
    proc.stdin.flush()
    while True:
        line = proc.stdout.readline()
        if line.startswith("info string"):
            print(line.strip())
        if line.startswith("readyok") or not line:
            break
    agree = 0
    tally = {}
    for fen in fens:
        mine, theirs = engine_result(proc, fen), fathom_result(fen, args.path)
        tally[theirs] = tally.get(theirs, 0) + 1
        if mine == theirs and mine != "?":
            agree += 1
        else:
            print("disagree: %s vorn %s fathom %s" % (fen, mine, theirs))
    proc.stdin.write("quit\n")
    proc.stdin.flush()
    proc.wait()
    print("fathom's results for the side to move: %s" % ", ".join(
        "%s %d" % (k, tally[k]) for k in sorted(tally)))
    print("%d of %d positions agree with fathom" % (agree, len(fens)))
    return 0 if agree == len(fens) else 1


if __name__ == "__main__":
    sys.exit(main())
