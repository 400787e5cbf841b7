#!/usr/bin/python3
"""Tests of the trainer: the record reader, the network file, the integer
forward pass, quantisation and resumed training.

    /usr/bin/python3 tools/nnue/test_nnue.py [-v]

Exits with 77 (a skip for CTest) when numpy is missing; the tests that need
torch skip themselves when it is missing."""

import os
import sys
import tempfile
import unittest

try:
    import numpy as np
except ImportError:
    print("numpy is not installed: skipped")
    sys.exit(77)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import netfile  # noqa: E402
import records  # noqa: E402

try:
    import torch
    import model as nnmodel
    import quantise
    import train
    torch.set_num_threads(1)
except ImportError:
    torch = None

needs_torch = unittest.skipUnless(torch is not None, "torch is not installed")

POSITIONS = [
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "8/8/8/4k3/8/8/8/4K3 w - - 0 1",
    "7K/8/8/8/8/8/8/1qqqk3 b - - 0 1",
]


def record_array(rows):
    """Records of (fen, score, result, game) rows as a structured array."""
    data = b"".join(records.encode_record(*row) for row in rows)
    return np.frombuffer(data, dtype=records.RECORD_DTYPE).copy()


def random_net(hidden, activation, seed):
    rng = np.random.default_rng(seed)
    return netfile.Net(rng.integers(-100, 101, (records.INPUTS, hidden)),
                       rng.integers(-100, 201, hidden), rng.integers(-127, 128, 2 * hidden),
                       int(rng.integers(-50000, 50000)), activation)


class RecordTest(unittest.TestCase):
    def test_encoder_writes_the_documented_bytes(self):
        # White king e1 (4), white rook h1 (7), black king e8 (60): codes 5, 3, 13.
        expected = ((1 << 4) | (1 << 7) | (1 << 60)).to_bytes(8, "little")
        expected += bytes([0x35, 0x0D] + [0] * 14)
        expected += (-123).to_bytes(2, "little", signed=True) + bytes([2, 1])
        expected += (0x01000005).to_bytes(4, "little")
        got = records.encode_record("4k3/8/8/8/8/8/8/4K2R b K - 0 1", -123, 2, 0x01000005)
        self.assertEqual(got, expected)

    def test_decoding_gives_back_the_men_of_each_fen(self):
        recs = record_array([(fen, 0, 1, i) for i, fen in enumerate(POSITIONS)])
        row, square, colour, piece_type, offsets = records.decode_men(recs)
        for i, fen in enumerate(POSITIONS):
            men, stm = records.fen_men(fen)
            lo, hi = offsets[i], offsets[i + 1]
            self.assertTrue((row[lo:hi] == i).all(), fen)
            got = list(zip(square[lo:hi].tolist(), colour[lo:hi].tolist(), piece_type[lo:hi].tolist()))
            self.assertEqual(got, men, fen)
            self.assertEqual(recs["stm"][i], stm, fen)

    def test_feature_indices_of_both_perspectives(self):
        recs = record_array([("4k3/8/8/8/8/8/8/4K2R w K - 0 1", 0, 1, 0),
                             ("4k3/8/8/8/8/8/8/4K2R b K - 0 1", 0, 1, 0)])
        white, black, offsets = records.decode_features(recs)
        # e1 king, h1 rook, e8 king; Black sees the board flipped and White's men as theirs.
        self.assertEqual(white[:3].tolist(), [5 * 64 + 4, 3 * 64 + 7, 384 + 5 * 64 + 60])
        self.assertEqual(black[:3].tolist(), [384 + 5 * 64 + 60, 384 + 3 * 64 + 63, 5 * 64 + 4])
        us, them, _ = records.decode_stm_features(recs)
        self.assertEqual(us[:3].tolist(), white[:3].tolist())
        self.assertEqual(them[:3].tolist(), black[:3].tolist())
        self.assertEqual(us[3:].tolist(), black[3:].tolist())
        self.assertEqual(them[3:].tolist(), white[3:].tolist())

    def test_faulty_records_are_found(self):
        good = record_array([("4k3/8/8/8/8/8/8/4K2R w K - 0 1", 10, 1, 7)])[0]

        def with_men(nibbles):
            rec = good.copy()
            packed = nibbles + [0] * (32 - len(nibbles))
            rec["men"] = [packed[2 * i] | (packed[2 * i + 1] << 4) for i in range(16)]
            return rec

        cases = {
            "a code that is no man": with_men([5, 6, 13]),
            "a man in an unused nibble": with_men([5, 3, 13, 1]),
            "two white kings": with_men([5, 5, 13]),
            "no black king": with_men([5, 3, 12]),
        }
        for field, value in (("result", 3), ("stm", 2), ("score", -32001)):
            rec = good.copy()
            rec[field] = value
            cases["%s %d" % (field, value)] = rec
        rec = good.copy()
        rec["occupied"] = (1 << 33) - 1
        cases["33 men"] = rec
        recs = np.array([good] + list(cases.values()), dtype=records.RECORD_DTYPE)
        mask = records.valid_records(recs)
        self.assertTrue(mask[0])
        for name, ok in zip(cases, mask[1:]):
            self.assertFalse(ok, name)
        with self.assertRaises(records.BadRecord):
            records.decode_men(recs[1:2])

    def test_targets_are_from_the_side_to_move(self):
        recs = record_array([("4k3/8/8/8/8/8/8/4K2R w K - 0 1", 250, 2, 0),
                             ("4k3/8/8/8/8/8/8/4K2R b K - 0 1", 250, 2, 0),
                             ("4k3/8/8/8/8/8/8/4K2R b K - 0 1", -40, 1, 0)])
        score, result = records.stm_targets(recs)
        self.assertEqual(score.tolist(), [250, -250, 40])
        self.assertEqual(result.tolist(), [1.0, 0.0, 0.5])

    def test_validation_split_keeps_games_whole(self):
        games = np.repeat(np.arange(5000, dtype=np.uint32) * 7919, 3)
        val = records.game_in_validation(games, 5.0).reshape(-1, 3)
        self.assertTrue((val == val[:, :1]).all())
        self.assertTrue(0.03 < val[:, 0].mean() < 0.07)

    def test_reader_leaves_out_a_partly_written_record(self):
        data = record_array([(fen, 0, 1, 0) for fen in POSITIONS[:3]]).tobytes()
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "data.bin")
            with open(path, "wb") as f:
                f.write(data + data[:20])
            self.assertEqual(len(records.open_records(path)), 3)
            self.assertEqual(len(records.open_records(path, 2)), 2)
            # Two files, the first cut to 2 records: the games of the second
            # file are told apart by the top bits of the id.
            recs = records.load_files([path + ":2", path])
            self.assertEqual(len(recs), 5)
            self.assertEqual(recs["game"].tolist(), [0, 0, 1 << 28, 1 << 28, 1 << 28])

    def test_bad_fens_are_refused(self):
        for fen in ("8/8/8/8/8/8/8 w - - 0 1", "9/8/8/8/8/8/8/8 w - - 0 1",
                    "4k3/8/8/8/8/8/8/4K3 x - - 0 1", "4k3/8/8/8/8/8/8/4X3 w - - 0 1",
                    "4k3/8/8/8/8/8/8/4K3"):
            with self.assertRaises(ValueError, msg=fen):
                records.fen_men(fen)


class NetFileTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.tmp.name, "net.nnue")

    def tearDown(self):
        self.tmp.cleanup()

    def test_write_and_read_back(self):
        net = random_net(24, 1, 3)
        size = netfile.write_net(self.path, net)
        self.assertEqual(size, netfile.file_size(24))
        back = netfile.read_net(self.path)
        self.assertEqual((back.hidden, back.activation, back.b2), (24, 1, net.b2))
        self.assertTrue((back.w1 == net.w1).all() and (back.b1 == net.b1).all()
                        and (back.w2 == net.w2).all())

    def test_faulty_files_are_refused(self):
        good = netfile.net_bytes(random_net(8, 0, 4))

        def patched(offset, value):
            data = bytearray(good)
            data[offset:offset + 4] = value.to_bytes(4, "little")
            body = bytes(data[:-4])
            return body + netfile.fnv1a(body).to_bytes(4, "little")

        flipped = bytearray(good)
        flipped[100] ^= 1
        cases = {
            "empty": b"",
            "too short": good[:-1],
            "one byte more": good + b"\0",
            "magic": b"VORNNNUX" + good[8:],
            "checksum": bytes(flipped),
            "version 2": patched(8, 2),
            "inputs 769": patched(12, 769),
            "hidden 0": patched(16, 0),
            "hidden 9": patched(16, 9),
            "activation 2": patched(20, 2),
        }
        for name, data in cases.items():
            with open(self.path, "wb") as f:
                f.write(data)
            with self.assertRaises(ValueError, msg=name):
                netfile.read_net(self.path)

    def test_checksum_is_fnv1a(self):
        self.assertEqual(netfile.fnv1a(b""), 2166136261)
        self.assertEqual(netfile.fnv1a(b"a"), 0xE40C292C)
        self.assertEqual(netfile.fnv1a(b"foobar"), 0xBF9CF968)


class ForwardTest(unittest.TestCase):
    def test_vectorised_pass_equals_the_reference(self):
        recs = record_array([(fen, 0, 1, i) for i, fen in enumerate(POSITIONS)])
        white, black, offsets = records.decode_features(recs)
        for activation in netfile.ACTIVATIONS:
            net = random_net(16, activation, 10 + activation)
            got = netfile.forward(net, white, black, offsets, recs["stm"]).tolist()
            self.assertEqual(got, [netfile.evaluate_fen(net, fen) for fen in POSITIONS])

    def test_division_truncates_toward_zero(self):
        a = np.array([7, -7, 6, -6, 0], dtype=np.int64)
        self.assertEqual(netfile.trunc_div(a, 4).tolist(), [1, -1, 1, -1, 0])

    def test_one_man_network_by_hand(self):
        # H = 1 and only the white rook on h1 has a weight, in White's view
        # (feature 3*64+7; Black sees it as 384+3*64+63): acc_white = 10 + 300
        # = 310, clamped to 255; acc_black = 10.
        w1 = np.zeros((records.INPUTS, 1))
        w1[3 * 64 + 7, 0] = 300
        fen = "4k3/8/8/8/8/8/8/4K2R %s - - 0 1"
        cases = [
            # (255*3 + 10*-2 - 1000) * 400 / 16320 = -6.25: truncated to -6, not floored to -7.
            (0, "w", -6),
            # (10*3 + 255*-2 - 1000) * 400 / 16320 = -36.3
            (0, "b", -36),
            # ((255*3*255 + 10*-2*10) / 255 - 1000) * 400 / 16320 = (764 - 1000) * 400 / 16320
            (1, "w", -5),
            # ((10*3*10 + 255*-2*255) / 255 - 1000) * 400 / 16320 = (-508 - 1000) * 400 / 16320
            (1, "b", -36),
        ]
        for activation, side, value in cases:
            net = netfile.Net(w1, [10], [3, -2], -1000, activation)
            self.assertEqual(netfile.evaluate_fen(net, fen % side), value, (activation, side))

    def test_an_accumulator_beyond_int16_is_an_error(self):
        w1 = np.zeros((records.INPUTS, 1))
        w1[:, 0] = 32000
        net = netfile.Net(w1, [32000], [1, 1], 0, 0)
        with self.assertRaises(netfile.Overflow):
            netfile.evaluate_fen(net, POSITIONS[0])
        recs = record_array([(POSITIONS[0], 0, 1, 0)])
        with self.assertRaises(netfile.Overflow):
            netfile.forward(net, *records.decode_features(recs), recs["stm"])


@needs_torch
class QuantiseTest(unittest.TestCase):
    def test_quantised_file_follows_the_float_model(self):
        recs = record_array([(fen, 0, 1, i) for i, fen in enumerate(POSITIONS)])
        torch.manual_seed(5)
        for activation in netfile.ACTIVATIONS:
            net = nnmodel.Network(64, activation)
            with tempfile.TemporaryDirectory() as tmp:
                path = os.path.join(tmp, "net.nnue")
                quantise.export(net, path)
                mean, peak = quantise.compare(net, netfile.read_net(path), recs)
            # On the grid the float and the integer pass differ by the
            # truncating divisions alone.
            self.assertLess(mean, 1.0, "activation %d" % activation)
            self.assertLess(peak, 1.5, "activation %d" % activation)

    def test_clipped_weights_cannot_overflow(self):
        # Every weight driven past its limit, then clipped: the largest
        # accumulators and output sum the file allows must still fit.
        recs = record_array([(POSITIONS[0], 0, 1, 0)])
        features = records.decode_features(recs)
        for activation in netfile.ACTIVATIONS:
            for hidden in (256, 1024):
                for sign in (1.0, -1.0):
                    net = nnmodel.Network(hidden, activation)
                    with torch.no_grad():
                        net.ft.weight.fill_(100.0)
                        net.ft_bias.fill_(100.0)
                        net.out.weight.fill_(100.0 * sign)
                        net.out.bias.fill_(1e9 * sign)
                    net.clip()
                    netfile.forward(nnmodel.quantise(net), *features, recs["stm"])


@needs_torch
class TrainingTest(unittest.TestCase):
    def synthetic_data(self, path):
        fens = POSITIONS + ["4k3/8/8/8/8/8/8/3QK3 w - - 0 1", "3qk3/8/8/8/8/8/8/4K3 w - - 0 1"]
        scores = [0, -30, 80, -200, 0, -2500, 900, -900]
        rows = [(fen, s, 2 if s > 100 else 0 if s < -100 else 1, game)
                for game in range(60) for fen, s in zip(fens, scores)]
        with open(path, "wb") as f:
            f.write(record_array(rows).tobytes())

    def test_resumed_training_equals_one_run(self):
        with tempfile.TemporaryDirectory() as tmp:
            data = os.path.join(tmp, "data.bin")
            self.synthetic_data(data)
            common = ["--data", data, "--hidden", "16", "--batch", "64", "--threads", "1",
                      "--val-percent", "20", "--lr", "0.01"]
            quiet = open(os.devnull, "w")
            stdout, sys.stdout = sys.stdout, quiet
            try:
                train.main(common + ["--out-dir", os.path.join(tmp, "a"), "--epochs", "3"])
                train.main(common + ["--out-dir", os.path.join(tmp, "b"), "--epochs", "3",
                                     "--net", os.path.join(tmp, "b.nnue")])
                # Interrupted after epoch 1: the epoch-01 checkpoint becomes last.pt.
                os.makedirs(os.path.join(tmp, "c"))
                os.replace(os.path.join(tmp, "a", "epoch-01.pt"), os.path.join(tmp, "c", "last.pt"))
                train.main(common + ["--out-dir", os.path.join(tmp, "c"), "--epochs", "3", "--resume"])
            finally:
                sys.stdout = stdout
                quiet.close()
            b = torch.load(os.path.join(tmp, "b", "last.pt"))
            c = torch.load(os.path.join(tmp, "c", "last.pt"))
            for name, tensor in b["model"].items():
                self.assertTrue(torch.equal(tensor, c["model"][name]), name)
            history = [entry["valid"] for entry in b["history"]]
            self.assertLess(history[-1], history[0])
            self.assertEqual(len(c["history"]), 4)
            # The file written is the epoch with the lowest validation loss.
            best = min(b["history"][1:], key=lambda entry: entry["valid"])["epoch"]
            model, _ = nnmodel.model_from_checkpoint(os.path.join(tmp, "b", "epoch-%02d.pt" % best))
            self.assertEqual(netfile.net_bytes(nnmodel.quantise(model)),
                             open(os.path.join(tmp, "b.nnue"), "rb").read())


if __name__ == "__main__":
    unittest.main()
