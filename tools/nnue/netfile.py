"""The network file (version 1) and the integer forward pass the engine must
reproduce exactly.

Layout (little-endian): "VORNNNUE", u32 version 1, u32 inputs 768, u32 H,
u32 activation (0 clipped ReLU, 1 squared clipped ReLU), i32 QA, i32 QB,
i32 SCALE, i16 W1[768*H] (feature-major), i16 b1[H], i16 w2[2H] (side to
move's half first), i32 b2, u32 FNV-1a checksum of every byte before it."""

import numpy as np

from records import INPUTS, fen_men, feature_index

MAGIC = b"VORNNNUE"
VERSION = 1
QA = 255
QB = 64
SCALE = 400
HEADER_SIZE = 36
ACTIVATIONS = (0, 1)


def file_size(hidden):
    return HEADER_SIZE + 2 * (INPUTS * hidden + hidden + 2 * hidden) + 4 + 4


def fnv1a(data):
    """FNV-1a 32-bit over a bytes object (a plain loop: network files are a
    few hundred KiB, a fraction of a second)."""
    h = 2166136261
    for b in data:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return h


class Net:
    """A quantised network: int16 W1 (768, H), b1 (H), w2 (2H); int b2."""

    def __init__(self, w1, b1, w2, b2, activation, qa=QA, qb=QB, scale=SCALE):
        self.w1 = np.asarray(w1, dtype=np.int16)
        self.b1 = np.asarray(b1, dtype=np.int16)
        self.w2 = np.asarray(w2, dtype=np.int16)
        self.b2 = int(b2)
        self.activation = int(activation)
        self.qa, self.qb, self.scale = int(qa), int(qb), int(scale)
        self.hidden = self.b1.shape[0]
        assert self.w1.shape == (INPUTS, self.hidden)
        assert self.w2.shape == (2 * self.hidden,)


def net_bytes(net):
    head = MAGIC + np.array([VERSION, INPUTS, net.hidden, net.activation], dtype="<u4").tobytes()
    head += np.array([net.qa, net.qb, net.scale], dtype="<i4").tobytes()
    body = (net.w1.astype("<i2").tobytes() + net.b1.astype("<i2").tobytes()
            + net.w2.astype("<i2").tobytes() + np.array([net.b2], dtype="<i4").tobytes())
    data = head + body
    return data + np.array([fnv1a(data)], dtype="<u4").tobytes()


def write_net(path, net):
    data = net_bytes(net)
    with open(path, "wb") as f:
        f.write(data)
    return len(data)


def read_net(path):
    """Reads and validates a network file; raises ValueError naming the fault."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < HEADER_SIZE + 8:
        raise ValueError("%s: too short for a network file" % path)
    if data[:8] != MAGIC:
        raise ValueError("%s: not a network file (magic)" % path)
    version, inputs, hidden, activation = np.frombuffer(data, dtype="<u4", count=4, offset=8)
    qa, qb, scale = np.frombuffer(data, dtype="<i4", count=3, offset=24)
    if version != VERSION:
        raise ValueError("%s: version %d, expected %d" % (path, version, VERSION))
    if inputs != INPUTS or not 0 < hidden <= 4096:
        raise ValueError("%s: shape %dx%d not supported" % (path, inputs, hidden))
    if activation not in ACTIVATIONS:
        raise ValueError("%s: unknown activation %d" % (path, activation))
    hidden = int(hidden)
    if len(data) != file_size(hidden):
        raise ValueError("%s: size %d, expected %d" % (path, len(data), file_size(hidden)))
    stored = int(np.frombuffer(data, dtype="<u4", count=1, offset=len(data) - 4)[0])
    if fnv1a(data[:-4]) != stored:
        raise ValueError("%s: checksum mismatch" % path)
    pos = HEADER_SIZE
    w1 = np.frombuffer(data, dtype="<i2", count=INPUTS * hidden, offset=pos).reshape(INPUTS, hidden)
    pos += 2 * INPUTS * hidden
    b1 = np.frombuffer(data, dtype="<i2", count=hidden, offset=pos)
    pos += 2 * hidden
    w2 = np.frombuffer(data, dtype="<i2", count=2 * hidden, offset=pos)
    pos += 4 * hidden
    b2 = int(np.frombuffer(data, dtype="<i4", count=1, offset=pos)[0])
    return Net(w1, b1, w2, b2, int(activation), int(qa), int(qb), int(scale))


def trunc_div(a, b):
    """C++ integer division (toward zero) for numpy int64 arrays or ints."""
    q = np.abs(a) // abs(b)
    return np.where((np.sign(a) * np.sign(b)) < 0, -q, q)


INT16_MIN, INT16_MAX = -32768, 32767
INT32_MIN, INT32_MAX = -(1 << 31), (1 << 31) - 1


class Overflow(ArithmeticError):
    pass


def accumulators(net, white_idx, black_idx, offsets):
    """Accumulators of both perspectives for a batch (flat features as from
    records.decode_features). Computed in int64 and checked against the
    int16 range the engine computes in: a net whose sums leave it is unsound
    and raises Overflow."""
    n = len(offsets) - 1
    w1 = net.w1.astype(np.int64)
    out = []
    for idx in (white_idx, black_idx):
        acc = np.tile(net.b1.astype(np.int64), (n, 1))
        rows = np.repeat(np.arange(n), np.diff(offsets))
        np.add.at(acc, rows, w1[idx])
        if acc.size and (acc.min() < INT16_MIN or acc.max() > INT16_MAX):
            raise Overflow("an accumulator leaves the int16 range")
        out.append(acc)
    return out


def forward(net, white_idx, black_idx, offsets, stm):
    """Integer output in centipawns from the side to move's view, one per
    record, exactly as the engine computes it."""
    acc_w, acc_b = accumulators(net, white_idx, black_idx, offsets)
    stm = np.asarray(stm).astype(bool)[:, None]
    us = np.where(stm, acc_b, acc_w)
    them = np.where(stm, acc_w, acc_b)
    a_us = np.clip(us, 0, net.qa)
    a_them = np.clip(them, 0, net.qa)
    h = net.hidden
    w2 = net.w2.astype(np.int64)
    if net.activation == 0:
        total = a_us @ w2[:h] + a_them @ w2[h:]
    else:
        total = (a_us * w2[:h] * a_us).sum(axis=1) + (a_them * w2[h:] * a_them).sum(axis=1)
    if total.size and (total.min() < INT32_MIN or total.max() > INT32_MAX):
        raise Overflow("the output sum leaves the int32 range")
    if net.activation == 1:
        total = trunc_div(total, net.qa)
    return trunc_div((total + net.b2) * net.scale, net.qa * net.qb)


def evaluate_fen(net, fen):
    """The integer output for one FEN, computed man by man in plain Python
    integers: the reference the fixture is written from, independent of the
    vectorised path above."""
    men, stm = fen_men(fen)
    h = net.hidden
    acc = []
    for p in (0, 1):
        a = [int(x) for x in net.b1]
        for square, colour, piece_type in men:
            row = net.w1[feature_index(colour, piece_type, square, p)]
            for j in range(h):
                a[j] += int(row[j])
        for x in a:
            if not INT16_MIN <= x <= INT16_MAX:
                raise Overflow("an accumulator leaves the int16 range")
        acc.append(a)
    us, them = acc[stm], acc[1 - stm]
    total = 0
    for j in range(h):
        au = min(max(us[j], 0), net.qa)
        at = min(max(them[j], 0), net.qa)
        if net.activation == 0:
            total += au * int(net.w2[j]) + at * int(net.w2[h + j])
        else:
            total += au * int(net.w2[j]) * au + at * int(net.w2[h + j]) * at
    if not INT32_MIN <= total <= INT32_MAX:
        raise Overflow("the output sum leaves the int32 range")
    if net.activation == 1:
        total = int(trunc_div(total, net.qa))
    return int(trunc_div((total + net.b2) * net.scale, net.qa * net.qb))
