#!/usr/bin/env python3
"""Writes the 960 Chess960 start positions, numbered 0..959 by the standard
scheme, as an EPD file (one FEN per line with Shredder castling letters)."""
import sys


def back_rank(n):
    rank = [None] * 8
    n, b1 = divmod(n, 4)
    rank[2 * b1 + 1] = 'B'  # light-squared bishop on b, d, f or h
    n, b2 = divmod(n, 4)
    rank[2 * b2] = 'B'  # dark-squared bishop on a, c, e or g
    n, q = divmod(n, 6)
    free = [i for i in range(8) if rank[i] is None]
    rank[free[q]] = 'Q'
    knights = [(0, 1), (0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4), (2, 3), (2, 4), (3, 4)][n]
    free = [i for i in range(8) if rank[i] is None]
    for k in knights:
        rank[free[k]] = 'N'
    free = [i for i in range(8) if rank[i] is None]
    for i, piece in zip(free, 'RKR'):
        rank[i] = piece
    return ''.join(rank)


def fen(n):
    rank = back_rank(n)
    rooks = [i for i, p in enumerate(rank) if p == 'R']
    files = 'abcdefgh'
    castling = files[rooks[1]].upper() + files[rooks[0]].upper() + files[rooks[1]] + files[rooks[0]]
    return f"{rank.lower()}/pppppppp/8/8/8/8/PPPPPPPP/{rank} w {castling} - 0 1"


if __name__ == '__main__':
    assert back_rank(518) == 'RNBQKBNR'
    assert back_rank(0) == 'BBQNNRKR'
    out = open(sys.argv[1], 'w') if len(sys.argv) > 1 else sys.stdout
    for n in range(960):
        out.write(fen(n) + '\n')
