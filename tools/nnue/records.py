"""Training records: the 32-byte position record, its encoder from FEN and its
vectorised decoder into the network's feature indices.

Record (little-endian, 32 bytes):
    0  u64     occupied squares (bit s = square s, a1 = 0, h8 = 63)
    8  u8[16]  the men of the occupied squares in ascending square order, two
               per byte, the first in the low nibble; code = colour*8 + type
    24 i16     search score in centipawns, White's point of view
    26 u8      game result: 0 Black won, 1 draw, 2 White won
    27 u8      side to move: 0 White, 1 Black
    28 u32     game id
"""

import numpy as np

RECORD_SIZE = 32
RECORD_DTYPE = np.dtype([
    ("occupied", "<u8"),
    ("men", "u1", (16,)),
    ("score", "<i2"),
    ("result", "u1"),
    ("stm", "u1"),
    ("game", "<u4"),
])
assert RECORD_DTYPE.itemsize == RECORD_SIZE

PIECE_LETTERS = "pnbrqk"
INPUTS = 768
MAX_MEN = 32


def feature_index(colour, piece_type, square, perspective):
    """Index of a man in the accumulator of `perspective` (0 White, 1 Black)."""
    own = 0 if colour == perspective else 384
    return own + piece_type * 64 + (square if perspective == 0 else square ^ 56)


def fen_men(fen):
    """The men of a FEN as (square, colour, type) in ascending square order and
    the side to move (0 White, 1 Black). Castling, en passant and the move
    counters do not enter the network and are only checked for presence."""
    fields = fen.split()
    if len(fields) < 2:
        raise ValueError("FEN needs a board and a side to move: %r" % fen)
    ranks = fields[0].split("/")
    if len(ranks) != 8:
        raise ValueError("FEN board needs 8 ranks: %r" % fen)
    men = []
    for rank_from_top, text in enumerate(ranks):
        rank = 7 - rank_from_top
        file = 0
        for ch in text:
            if ch.isdigit():
                file += int(ch)
                continue
            piece_type = PIECE_LETTERS.find(ch.lower())
            if piece_type < 0 or file > 7:
                raise ValueError("bad FEN board %r" % fen)
            men.append((rank * 8 + file, 0 if ch.isupper() else 1, piece_type))
            file += 1
        if file != 8:
            raise ValueError("FEN rank %d does not have 8 squares: %r" % (rank + 1, fen))
    if fields[1] not in ("w", "b"):
        raise ValueError("FEN side to move must be w or b: %r" % fen)
    if len(men) > MAX_MEN:
        raise ValueError("a record holds at most 32 men: %r" % fen)
    men.sort()
    return men, 0 if fields[1] == "w" else 1


def encode_record(fen, score, result, game):
    """The 32-byte record of a position (score from White's point of view)."""
    men, stm = fen_men(fen)
    rec = np.zeros(1, dtype=RECORD_DTYPE)
    occupied = 0
    nibbles = [0] * 32
    for k, (square, colour, piece_type) in enumerate(men):
        occupied |= 1 << square
        nibbles[k] = colour * 8 + piece_type
    rec["occupied"] = occupied
    rec["men"] = [nibbles[2 * i] | (nibbles[2 * i + 1] << 4) for i in range(16)]
    rec["score"] = max(-32000, min(32000, score))
    rec["result"] = result
    rec["stm"] = stm
    rec["game"] = game
    return rec.tobytes()


def open_records(path, count=None):
    """The records of a file as a read-only memmap (a partly written last
    record, from a datagen still appending, is left out)."""
    import os
    size = os.path.getsize(path)
    n = size // RECORD_SIZE
    if count is not None:
        n = min(n, count)
    if n == 0:
        return np.zeros(0, dtype=RECORD_DTYPE)
    return np.memmap(path, dtype=RECORD_DTYPE, mode="r", shape=(n,))


def load_files(sources, count=None):
    """The records of several data files in memory, one after the other.
    Each source is FILE or FILE:N (the first N records; else `count`, or all).
    Game ids get the file's index in their top four bits, so that games of
    different files stay apart in the split by game."""
    if len(sources) > 16:
        raise ValueError("at most 16 data files")
    parts = []
    for index, source in enumerate(sources):
        path, n = source, count
        head, sep, tail = source.rpartition(":")
        if sep and tail.isdigit():
            path, n = head, int(tail)
        recs = np.array(open_records(path, n))
        recs["game"] = (recs["game"] & np.uint32(0x0FFFFFFF)) | np.uint32(index << 28)
        parts.append(recs)
    return np.concatenate(parts) if parts else np.zeros(0, dtype=RECORD_DTYPE)


class BadRecord(ValueError):
    pass


def decode_men(recs):
    """Vectorised decoding of records into their men.

    Returns (row, square, colour, type, offsets): one entry per man of every
    record, records in order and the men of each record in ascending square
    order; offsets[i] is the first man of record i (len(recs)+1 entries).
    Raises BadRecord when a record has a code that is no man or more than 32
    men."""
    n = len(recs)
    occ = np.ascontiguousarray(recs["occupied"]).astype("<u8")
    bits = np.unpackbits(occ.view(np.uint8).reshape(n, 8), axis=1, bitorder="little")
    counts = bits.sum(axis=1, dtype=np.int64)
    if n and counts.max() > MAX_MEN:
        raise BadRecord("record %d has more than 32 men" % int(np.argmax(counts > MAX_MEN)))
    packed = np.asarray(recs["men"])
    nib = np.empty((n, 32), dtype=np.uint8)
    nib[:, 0::2] = packed & 15
    nib[:, 1::2] = packed >> 4
    row, square = np.nonzero(bits)
    offsets = np.zeros(n + 1, dtype=np.int64)
    np.cumsum(counts, out=offsets[1:])
    rank = np.arange(len(row), dtype=np.int64) - offsets[row]
    code = nib[row, rank]
    colour = code >> 3
    piece_type = code & 7
    bad = piece_type > 5
    if bad.any():
        raise BadRecord("record %d has the man code %d" % (int(row[bad][0]), int(code[bad][0])))
    return row, square.astype(np.int64), colour.astype(np.int64), piece_type.astype(np.int64), offsets


def decode_features(recs):
    """Feature indices of both perspectives for a batch of records.

    Returns (white_idx, black_idx, offsets) in the flat form of an
    EmbeddingBag: the features of record i are idx[offsets[i]:offsets[i+1]]."""
    _, square, colour, piece_type, offsets = decode_men(recs)
    white = np.where(colour == 0, 0, 384) + piece_type * 64 + square
    black = np.where(colour == 1, 0, 384) + piece_type * 64 + (square ^ 56)
    return white, black, offsets


def decode_stm_features(recs):
    """Feature indices of the side to move's perspective and of the other
    one, flat as in decode_features: the order the network concatenates its
    halves in."""
    row, square, colour, piece_type, offsets = decode_men(recs)
    black = np.asarray(recs["stm"]).astype(np.int64)[row]
    base = piece_type * 64
    us = np.where(colour == black, 0, 384) + base + (square ^ (56 * black))
    them = np.where(colour == black, 384, 0) + base + (square ^ (56 * (1 - black)))
    return us, them, offsets


def stm_targets(recs):
    """Score and result from the side to move's point of view: (score in cp,
    result in 0..1)."""
    stm = np.asarray(recs["stm"]).astype(np.int64)
    score = np.asarray(recs["score"]).astype(np.float32)
    result = np.asarray(recs["result"]).astype(np.float32) / 2.0
    sign = np.where(stm == 0, 1.0, -1.0).astype(np.float32)
    return score * sign, np.where(stm == 0, result, 1.0 - result)


def game_in_validation(game, percent):
    """Deterministic split by game id: a game is in the validation set when a
    hash of its id falls below `percent`."""
    h = (np.asarray(game).astype(np.uint64) * np.uint64(2654435761)) & np.uint64(0xFFFFFFFF)
    h = (h ^ (h >> np.uint64(15))) % np.uint64(10000)
    return h < np.uint64(int(percent * 100))


def valid_records(recs):
    """Mask of the records that decode to a position: at most 32 men, every
    used nibble a man code (type 0..5), unused nibbles 0, one king of each
    colour, result 0..2, side to move 0/1, |score| <= 32000."""
    n = len(recs)
    occ = np.ascontiguousarray(recs["occupied"]).astype("<u8")
    bits = np.unpackbits(occ.view(np.uint8).reshape(n, 8), axis=1, bitorder="little")
    counts = bits.sum(axis=1, dtype=np.int64)
    packed = np.asarray(recs["men"])
    nib = np.empty((n, 32), dtype=np.uint8)
    nib[:, 0::2] = packed & 15
    nib[:, 1::2] = packed >> 4
    used = np.arange(32)[None, :] < counts[:, None]
    piece_type = nib & 7
    ok = counts <= MAX_MEN
    ok &= ~(used & (piece_type > 5)).any(axis=1)
    ok &= ~(~used & (nib != 0)).any(axis=1)
    ok &= (used & (nib == 5)).sum(axis=1) == 1
    ok &= (used & (nib == 13)).sum(axis=1) == 1
    ok &= np.asarray(recs["result"]) <= 2
    ok &= np.asarray(recs["stm"]) <= 1
    ok &= np.abs(np.asarray(recs["score"]).astype(np.int64)) <= 32000
    return ok
