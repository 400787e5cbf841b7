#!/usr/bin/python3
"""The basic mates against a lone king, played out against Debian's stockfish.

mates.py starts [--count N] [--seed S] [--out DIR]
    writes DIR/<ending>.epd for KQvK, KRvK, KBNvK and KBBvK (bishops on both
    colours): N random legal starts each (default 50, seed 1), White the
    stronger side, either side to move, the lone king not in check when White
    moves, not stalemated, and unable to take an undefended man; the fathom
    prober (--test, tables from SYZYGY) confirms each one is a White win.
mates.py play [--engine VORN] [--out DIR] [--concurrency C] [--movetime S] [--nodes N] [--endings E,...]
    plays each start once under fastchess, the engine (no tablebases, no
    book) as White against /usr/games/stockfish (Threads 1, with the tables
    of SYZYGY, so that it defends by them) at S seconds a move (default
    0.1; with --nodes the engine searches N nodes a move instead, which a
    loaded machine does not change); fastchess applies the 50-move rule.
    Prints per ending the starts won and drawn, with the mean and longest
    win in plies, and lists every start not won.
The default DIR is build/mates; the engine defaults to build/vorn.
"""
import argparse
import os
import random
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
# The square attacks and FEN writing of the tablebase position generator.
sys.path.insert(0, os.path.join(ROOT, "tools", "tablebase"))
from positions import KING, attacks, fen_of, in_check  # noqa: E402

ENDINGS = ["KQvK", "KRvK", "KBNvK", "KBBvK"]
# The shared tables and tools sit next to the repository, in ../shared.
SHARED = os.path.join(os.path.dirname(ROOT), "shared")
SYZYGY = os.environ.get("SYZYGY", os.path.join(SHARED, "syzygy"))
FATHOM = "/usr/games/fathom"


def random_board(rng, men):
    """White's men (a string such as "KBN") and a black king on distinct random squares."""
    while True:
        squares = rng.sample(range(64), len(men) + 1)
        board = {sq: man for sq, man in zip(squares, men)}
        board[squares[-1]] = "k"
        if men == "KBB" and (squares[1] % 8 + squares[1] // 8) % 2 == (squares[2] % 8 + squares[2] // 8) % 2:
            continue  # two bishops of one colour cannot mate
        return board


def lone_king_moves(board):
    """The squares the black king can legally go to (it may take an undefended man)."""
    king = next(s for s, m in board.items() if m == "k")
    moves = []
    for df, dr in KING:
        f, r = king % 8 + df, king // 8 + dr
        if not (0 <= f < 8 and 0 <= r < 8):
            continue
        target = r * 8 + f
        after = {s: m for s, m in board.items() if s not in (king, target)}
        after[target] = "k"
        if not in_check(after, False):
            moves.append(target)
    return moves


def acceptable(board, white_to_move):
    if in_check(board, not white_to_move):
        return False  # the side not to move may not stand in check
    king = next(s for s, m in board.items() if m == "K")
    lone = next(s for s, m in board.items() if m == "k")
    if max(abs(king % 8 - lone % 8), abs(king // 8 - lone // 8)) <= 1:
        return False
    moves = lone_king_moves(board)
    if any(sq in board for sq in moves):
        return False  # a man is en prise to the lone king
    if not white_to_move and not moves and not in_check(board, False):
        return False  # stalemate
    return True


def fathom_result(fen):
    out = subprocess.run([FATHOM, "--test", "--path=" + SYZYGY, fen], capture_output=True, text=True).stdout
    return out.strip().splitlines()[0] if out.strip() else ""


def make_starts(args):
    os.makedirs(args.out, exist_ok=True)
    rng = random.Random(args.seed)
    for ending in ENDINGS:
        men = ending.split("v")[0]
        seen = []
        while len(seen) < args.count:
            board = random_board(rng, men)
            white_to_move = rng.random() < 0.5
            if not acceptable(board, white_to_move):
                continue
            fen = fen_of(board, white_to_move)
            if fen in seen or fathom_result(fen) != "1-0":
                continue
            seen.append(fen)
        with open(os.path.join(args.out, ending + ".epd"), "w") as f:
            for fen in seen:
                # EPD: the four position fields only.
                f.write(" ".join(fen.split()[:4]) + "\n")
        print(f"{ending}: {len(seen)} starts in {args.out}/{ending}.epd")


def play(args):
    fastchess = os.environ.get("FASTCHESS", os.path.join(SHARED, "tools", "fastchess"))
    engine = os.path.abspath(args.engine)
    name = os.path.basename(os.path.dirname(engine)) + "-" + os.path.basename(engine)
    for ending in args.endings.split(","):
        epd = os.path.join(args.out, ending + ".epd")
        starts = [line.strip() for line in open(epd) if line.strip()]
        tag = f"{ending}-{name}"
        pgn = os.path.join(args.out, tag + ".pgn")
        if os.path.exists(pgn):
            os.remove(pgn)
        command = [
            fastchess,
            "-engine", f"cmd={engine}", "name=vorn", "option.OwnBook=false",
            *([f"nodes={args.nodes}"] if args.nodes else []),
            "-engine", "cmd=/usr/games/stockfish", "name=stockfish", "option.Threads=1",
            f"option.SyzygyPath={SYZYGY}",
            "-each", f"st={args.movetime}", "option.Hash=16", "timemargin=200",
            "-rounds", str(len(starts)), "-games", "1", "-noswap",
            "-concurrency", str(args.concurrency),
            "-openings", f"file={epd}", "format=epd", "order=sequential",
            "-pgnout", f"file={pgn}",
        ]
        with open(os.path.join(args.out, tag + ".log"), "w") as log:
            subprocess.run(command, cwd=args.out, stdout=log, stderr=subprocess.STDOUT, check=True)
        games = parse_pgn(pgn)
        won = [g for g in games if g["Result"] == "1-0"]
        plies = sorted(int(g["PlyCount"]) for g in won if g.get("PlyCount", "").isdigit())
        length = f", plies of the wins: mean {sum(plies) / len(plies):.1f}, max {plies[-1]}" if plies else ""
        print(f"{ending}: {len(won)}/{len(games)} won, {len(games) - len(won)} drawn or lost ({name}){length}",
              flush=True)
        for g in games:
            if g["Result"] != "1-0":
                print(f"  not won: {g['FEN']}  {g['Result']}  {g.get('Termination', '')}", flush=True)


def parse_pgn(path):
    games, tags = [], {}
    for line in open(path):
        m = re.match(r'\[(\w+) "(.*)"\]', line)
        if m:
            tags[m.group(1)] = m.group(2)
        elif line.strip() and tags:
            if "Result" in tags:
                games.append(tags)
            tags = {}
    if tags.get("Result"):
        games.append(tags)
    return games


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("command", choices=["starts", "play"])
    parser.add_argument("--count", type=int, default=50)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--out", default=os.path.join(ROOT, "build", "mates"))
    parser.add_argument("--engine", default=os.path.join(ROOT, "build", "vorn"))
    parser.add_argument("--concurrency", type=int, default=2)
    parser.add_argument("--movetime", default="0.1")
    parser.add_argument("--nodes", type=int, default=0,
                        help="the engine searches N nodes a move instead of --movetime (the defender keeps it)")
    parser.add_argument("--endings", default=",".join(ENDINGS), help="the endings to play, by comma")
    args = parser.parse_args()
    make_starts(args) if args.command == "starts" else play(args)


if __name__ == "__main__":
    main()
