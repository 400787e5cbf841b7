#!/usr/bin/python3
"""Tables of known values for the arithmetic of stats.py.

The Elo, interval and ladder values are worked out by hand from the formulas
(the working is in the comments); the pentanomial Elo, normalised Elo and LLR
rows are what fastchess 1.8.2 printed for the same counts, to the two
decimals it prints. Run: /usr/bin/python3 tools/strength/stats_test.py
"""

import math
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import stats  # noqa: E402


class EloFromScore(unittest.TestCase):
    def test_table(self):
        # Elo = -400 log10(1/s - 1).
        cases = [
            (0.5, 0.0),
            (0.75, 400 * math.log10(3)),  # 190.8485
            (0.25, -400 * math.log10(3)),
            (10 / 11, 400.0),  # 1/s - 1 = 1/10
            (0.6, 70.4365036),  # -400 log10(2/3)
        ]
        for score, elo in cases:
            with self.subTest(score=score):
                self.assertAlmostEqual(stats.elo_from_score(score), elo, places=6)

    def test_a_whitewash_has_no_finite_elo(self):
        self.assertEqual(stats.elo_from_score(0.0), -math.inf)
        self.assertEqual(stats.elo_from_score(1.0), math.inf)


class EloFromGameCounts(unittest.TestCase):
    def test_table(self):
        # W 30, L 10, D 60: s = 0.6; per-game variance
        # (30 * 0.4^2 + 60 * 0.1^2 + 10 * 0.6^2) / 100 = 0.09, standard error
        # 0.03, score interval 0.6 -+ 1.96 * 0.03 = 0.541201 .. 0.658799,
        # Elo 28.6945 .. 114.2970, half-width (114.2970 - 28.6945) / 2.
        # W 25, L 25, D 50: s = 0.5, variance 0.125, standard error 0.035355,
        # score 0.430705 .. 0.569295, half-width Elo(0.569295)
        # = -400 log10(0.756557) = 48.4631.
        cases = [
            ((30, 10, 60), 70.4365, 42.8012),
            ((25, 25, 50), 0.0, 48.4631),
            ((10, 30, 60), -70.4365, 42.8012),
        ]
        for (wins, losses, draws), elo, half in cases:
            with self.subTest(wins=wins, losses=losses, draws=draws):
                got_elo, got_half = stats.elo_wdl(wins, losses, draws)
                self.assertAlmostEqual(got_elo, elo, places=3)
                self.assertAlmostEqual(got_half, half, places=3)

    def test_no_spread_or_no_games_has_no_interval(self):
        elo, half = stats.elo_wdl(0, 0, 10)
        self.assertEqual(elo, 0.0)
        self.assertTrue(math.isnan(half))
        self.assertEqual(stats.elo_wdl(10, 0, 0)[0], math.inf)
        self.assertTrue(all(math.isnan(x) for x in stats.elo_wdl(0, 0, 0)))


# Pentanomial counts [LL, LD, DD+WL, WD, WW] with fastchess's
# "Elo: x +/- y, nElo: z" and its "LLR" for the bounds given; the last row is
# the end of the Threads 2 against Threads 1 run of RESULTS.md, which
# fastchess stopped itself with H1 accepted.
FASTCHESS_ROWS = [
    ([0, 0, 2, 1, 0], 58.45, 98.05, 173.72, (0, 5), 0.02),
    ([1, 3, 3, 2, 1], -17.39, 128.15, -21.63, (0, 5), -0.02),
    ([2, 4, 7, 5, 2], 8.69, 86.86, 11.00, (0, 5), 0.01),
    ([2, 4, 13, 8, 3], 34.86, 64.37, 48.49, (0, 5), 0.11),
    ([4, 4, 15, 12, 5], 43.66, 61.50, 55.21, (0, 5), 0.17),
    ([4, 7, 19, 14, 6], 38.37, 53.18, 49.93, (0, 5), 0.19),
    ([4, 10, 21, 17, 8], 43.66, 49.00, 56.36, (0, 5), 0.26),
    ([6, 12, 22, 20, 9], 35.37, 47.38, 43.85, (0, 5), 0.23),
    ([1, 1, 9, 5, 4], 88.74, 85.20, 119.88, (0, 5), 0.17),
    ([1, 14, 22, 27, 13], 85.14, 42.01, 116.38, (0, 25), 3.08),
]


class Pentanomial(unittest.TestCase):
    def test_elo_and_normalised_elo_as_fastchess_prints_them(self):
        for penta, elo, half, nelo, _, _ in FASTCHESS_ROWS:
            with self.subTest(penta=penta):
                got_elo, got_half = stats.elo_penta(penta)
                self.assertAlmostEqual(got_elo, elo, delta=0.006)
                self.assertAlmostEqual(got_half, half, delta=0.006)
                self.assertAlmostEqual(stats.nelo_penta(penta), nelo, delta=0.006)

    def test_llr_as_fastchess_prints_it(self):
        for penta, _, _, _, (elo0, elo1), llr in FASTCHESS_ROWS:
            with self.subTest(penta=penta):
                self.assertAlmostEqual(stats.llr_penta(penta, elo0, elo1), llr, delta=0.006)

    def test_llr_of_a_mirrored_result_between_mirrored_bounds_is_zero(self):
        for penta in ([3, 10, 20, 10, 3], [0, 5, 9, 5, 0], [1, 1, 1, 1, 1]):
            with self.subTest(penta=penta):
                self.assertAlmostEqual(stats.llr_penta(penta, -5.0, 5.0), 0.0, places=9)

    def test_llr_grows_with_the_games_and_changes_sign_with_the_result(self):
        # With no empty cell the fitted distributions depend only on the
        # frequencies, so the LLR is proportional to the number of pairs.
        penta = [4, 10, 21, 17, 8]
        once = stats.llr_penta(penta, 0.0, 5.0)
        self.assertAlmostEqual(stats.llr_penta([10 * n for n in penta], 0.0, 5.0), 10 * once, places=6)
        mirrored = list(reversed(penta))
        self.assertAlmostEqual(stats.llr_penta(mirrored, -5.0, 0.0), -once, places=9)
        self.assertGreater(once, 0.0)

    def test_a_large_gain_is_accepted_and_a_large_loss_rejected(self):
        # 540 pairs scoring 59 % (normalised Elo +89): LLR 3.62 for [0, 5];
        # half of them would not be enough (1.81).
        gain = [20, 80, 200, 160, 80]
        self.assertEqual(stats.sprt_verdict(stats.llr_penta(gain, 0.0, 5.0), 0.05, 0.05), "accepted")
        loss = list(reversed(gain))
        self.assertEqual(stats.sprt_verdict(stats.llr_penta(loss, 0.0, 5.0), 0.05, 0.05), "rejected")


# The end of a fastchess log: an interim report, then the last one.
FASTCHESS_LOG = """Results of new vs base (10+0.1, 1t, 16MB, balanced-8ply.epd):
Elo: 43.66 +/- 61.50, nElo: 55.21 +/- 76.13
LOS: 91.97 %, DrawRatio: 37.50 %, PairsRatio: 1.88
Games: 80, Wins: 28, Losses: 18, Draws: 34, Points: 45.0 (56.25 %)
Ptnml(0-2): [4, 4, 15, 12, 5], WL/DD Ratio: 0.67
LLR: 0.17 (5.6%) (-2.94, 2.94) [0.00, 5.00]
Results of new vs base (10+0.1, 1t, 16MB, balanced-8ply.epd):
Elo: 38.37 +/- 53.18, nElo: 49.93 +/- 68.10
Games: 100, Wins: 34, Losses: 23, Draws: 43, Points: 55.5 (55.50 %)
Ptnml(0-2): [4, 7, 19, 14, 6], WL/DD Ratio: 0.73
LLR: 0.19 (6.4%) (-2.94, 2.94) [0.00, 5.00]
""".splitlines()


class FastchessLog(unittest.TestCase):
    def counts(self, penta, wins, losses, draws):
        counts = stats.Tally()
        counts.penta, counts.wins, counts.losses, counts.draws = penta, wins, losses, draws
        return counts

    def test_the_last_report_is_read(self):
        self.assertEqual(stats.fastchess_figures(FASTCHESS_LOG), (100, 38.37, 0.19))
        self.assertEqual(stats.fastchess_figures([]), (None, None, None))

    def test_figures_agree_with_the_same_games_only(self):
        same = self.counts([4, 7, 19, 14, 6], 34, 23, 43)
        self.assertEqual(stats.disagreements(same, 0.0, 5.0, FASTCHESS_LOG), [])
        self.assertEqual(len(stats.disagreements(same, 0.0, 10.0, FASTCHESS_LOG)), 1)  # other bounds
        fewer = self.counts([4, 4, 15, 12, 5], 28, 18, 34)
        self.assertIn("100 games, the PGN 80", stats.disagreements(fewer, 0.0, 5.0, FASTCHESS_LOG)[0])


class Bounds(unittest.TestCase):
    def test_bounds_and_verdicts(self):
        low, high = stats.sprt_bounds(0.05, 0.05)
        self.assertAlmostEqual(high, math.log(19), places=12)  # 2.944
        self.assertAlmostEqual(low, -math.log(19), places=12)
        low, high = stats.sprt_bounds(0.05, 0.10)
        self.assertAlmostEqual(low, math.log(0.10 / 0.95), places=12)  # -2.251
        self.assertAlmostEqual(high, math.log(0.90 / 0.05), places=12)  # 2.890
        cases = [(2.95, "accepted"), (2.94, "stopped"), (0.0, "stopped"), (-2.95, "rejected")]
        for llr, verdict in cases:
            with self.subTest(llr=llr):
                self.assertEqual(stats.sprt_verdict(llr, 0.05, 0.05), verdict)


class Ladder(unittest.TestCase):
    def test_weighted_fit(self):
        # 2000 + 100 with half-width 30 and 2400 - 260 with half-width 40:
        # weights 1/30^2 and 1/40^2, (2100/900 + 2140/1600) / (1/900 + 1/1600)
        # = 2114.4, half-width 1 / sqrt(1/900 + 1/1600) = 24.
        elo, half, used = stats.ladder_fit([(2000, 100.0, 30.0), (2400, -260.0, 40.0)])
        self.assertAlmostEqual(elo, 2114.4, places=6)
        self.assertAlmostEqual(half, 24.0, places=6)
        self.assertEqual(used, 2)

    def test_levels_without_a_finite_difference_are_left_out(self):
        elo, half, used = stats.ladder_fit([(2000, 150.0, 50.0), (2800, -math.inf, math.nan)])
        self.assertEqual((elo, half, used), (2150.0, 50.0, 1))
        elo, half, used = stats.ladder_fit([(2800, -math.inf, math.nan)])
        self.assertTrue(math.isnan(elo) and math.isnan(half))
        self.assertEqual(used, 0)


# Two openings, each with both colours; the first pair ends 1-0 and 0-1 (the
# engine "new" wins both), the second 1/2 and a loss of "new" on time.
PGN = """[Round "1"]
[White "new"]
[Black "base"]
[Result "1-0"]
[FEN "8/8/8/8/8/8/8/K6k w - - 0 1"]
[Termination "normal"]

1. Ka2 1-0

[Round "1"]
[White "base"]
[Black "new"]
[Result "0-1"]
[FEN "8/8/8/8/8/8/8/K6k w - - 0 1"]
[Termination "adjudication"]

1. Ka2 0-1

[Round "2"]
[White "new"]
[Black "base"]
[Result "1/2-1/2"]
[FEN "8/8/8/8/8/8/8/K5k1 w - - 0 1"]

1. Ka2 1/2-1/2

[Round "2"]
[White "base"]
[Black "new"]
[Result "1-0"]
[FEN "8/8/8/8/8/8/8/K5k1 w - - 0 1"]
[Termination "time forfeit"]

1. Ka2 1-0
"""


class Games(unittest.TestCase):
    def write(self, text):
        handle = tempfile.NamedTemporaryFile("w", suffix=".pgn", delete=False)
        handle.write(text)
        handle.close()
        self.addCleanup(os.unlink, handle.name)
        return handle.name

    def test_counts_pairs_and_time_losses(self):
        counts = stats.tally(stats.read_games(self.write(PGN)), "new")
        self.assertEqual((counts.wins, counts.losses, counts.draws), (2, 1, 1))
        self.assertEqual(counts.penta, [0, 1, 0, 0, 1])
        self.assertEqual((counts.time_losses, counts.opponent_time_losses, counts.unpaired), (1, 0, 0))
        base = stats.tally(stats.read_games(self.write(PGN)), "base")
        self.assertEqual(base.penta, [1, 0, 0, 1, 0])
        self.assertEqual(base.opponent_time_losses, 1)

    def test_check_accepts_normal_ends_and_refuses_the_others(self):
        self.assertEqual(stats.check_pgn(self.write(PGN), 4), [])
        self.assertEqual(len(stats.check_pgn(self.write(PGN), 6)), 1)  # a game is missing
        for end in ("abandoned", "illegal move", "stalled connection"):
            with self.subTest(end=end):
                errors = stats.check_pgn(self.write(PGN.replace('"time forfeit"', f'"{end}"')), 4)
                self.assertEqual(len(errors), 1)
                self.assertIn(end, errors[0])
    def test_a_crash_of_an_opponent_is_void_and_one_of_the_engine_under_test_an_error(self):
        # "base" crashes in the first game, which "new" wins by it.
        crashed = self.write(PGN.replace('[Termination "normal"]', '[Termination "abandoned"]'))
        self.assertEqual(stats.check_pgn(crashed, 4, engine="new"), [])
        self.assertEqual(len(stats.check_pgn(crashed, 4, engine="base")), 1)
        self.assertEqual(len(stats.check_pgn(crashed, 4)), 1)
        counts = stats.tally(stats.read_games(crashed), "new")
        self.assertEqual((counts.wins, counts.losses, counts.draws, counts.void), (1, 1, 1, 1))
        self.assertEqual((counts.penta, counts.unpaired), ([0, 1, 0, 0, 0], 1))

    def test_a_game_without_a_result_is_an_error(self):
        errors = stats.check_pgn(self.write(PGN.replace('[Result "1/2-1/2"]', '[Result "*"]')), 4)
        self.assertIn("no result", errors[0])
        self.assertEqual(len(stats.check_pgn("/nonexistent/games.pgn", 4)), 1)




if __name__ == "__main__":
    suite = unittest.defaultTestLoader.loadTestsFromModule(sys.modules[__name__])
    result = unittest.TextTestRunner(verbosity=1).run(suite)
    failed = len(result.failures) + len(result.errors)
    print(f"{result.testsRun - failed} passed, {failed} failed")
    sys.exit(0 if result.wasSuccessful() else 1)
