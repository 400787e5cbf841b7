#!/usr/bin/python3
"""The arithmetic of the strength lab, and the reading of match PGNs.

Elo from a score, its 95 % interval (from W/L/D counts, or from the
pentanomial counts of game pairs), the normalised-Elo SPRT log-likelihood
ratio of pentanomial counts (the generalised SPRT with the maximum-likelihood
distributions under the two hypotheses, as fastchess computes it), and the
fit of an Elo on the stockfish UCI_Elo ladder. Standard library only.

Commands (the shell scripts of tools/strength call them):
  stats.py check-pgn FILE [--games N] [--engine NAME]
      every game of FILE ended normally, by adjudication or on time (not by a
      crash, a disconnection, a stall or an illegal move), and there are N;
      with --engine, only the games NAME lost that way count
  stats.py gauntlet [--engine NAME] OPPONENT=FILE...
      the gauntlet table in Markdown
  stats.py sprt FILE --new NAME --elo0 E0 --elo1 E1 [--alpha A] [--beta B]
                [--context TEXT] [--log FASTCHESS_OUTPUT]
      the one-line summary of an SPRT run (with --log, a warning when
      fastchess printed other figures for the same games)
  stats.py rate FILE...
      games per hour of wall time in each file
"""

import argparse
import datetime
import math
import re
import sys

Z95 = 1.959963984540054  # two-sided 95 % quantile of the normal law
NELO_PER_T = 800.0 / math.log(10.0)  # normalised Elo per unit of t-value
REGULARISER = 1e-3  # stands for an empty pentanomial cell, as fastchess does


def elo_from_score(score):
    """Logistic Elo difference of a score in (0, 1); +-inf at the ends."""
    if score <= 0.0:
        return -math.inf
    if score >= 1.0:
        return math.inf
    return -400.0 * math.log10(1.0 / score - 1.0)


def _interval(score, variance, count):
    """Elo and the half-width of its 95 % interval from the mean score, the
    variance of one sample and the number of samples; the interval is that of
    the score mapped through the logistic curve, and its half-width is half
    the distance between the mapped ends."""
    elo = elo_from_score(score)
    if count <= 0 or variance <= 0.0 or math.isinf(elo):
        return elo, math.nan
    half = Z95 * math.sqrt(variance / count)
    high = elo_from_score(score + half)
    low = elo_from_score(score - half)
    return elo, (high - low) / 2.0


def elo_wdl(wins, losses, draws):
    """(Elo, half-width of the 95 % interval) from game counts."""
    games = wins + losses + draws
    if games == 0:
        return math.nan, math.nan
    score = (wins + 0.5 * draws) / games
    variance = (wins * (1.0 - score) ** 2 + draws * (0.5 - score) ** 2 +
                losses * score ** 2) / games
    return _interval(score, variance, games)


PAIR_SCORES = (0.0, 0.25, 0.5, 0.75, 1.0)


def _pair_moments(penta):
    pairs = sum(penta)
    score = sum(n * s for n, s in zip(penta, PAIR_SCORES)) / pairs
    variance = sum(n * (s - score) ** 2 for n, s in zip(penta, PAIR_SCORES)) / pairs
    return pairs, score, variance


def elo_penta(penta):
    """(Elo, half-width of the 95 % interval) from the pentanomial counts
    [LL, LD+DL, DD+WL+LW, WD+DW, WW] of game pairs (one opening played with
    both colours): a pair is one sample of mean score."""
    if sum(penta) == 0:
        return math.nan, math.nan
    pairs, score, variance = _pair_moments(penta)
    return _interval(score, variance, pairs)


def nelo_penta(penta):
    """Normalised Elo of pentanomial counts: the score's distance from 1/2 in
    units of the standard deviation of one game, times 800 / ln 10."""
    pairs, score, variance = _pair_moments(penta)
    if variance <= 0.0:
        return math.nan
    return (score - 0.5) / math.sqrt(2.0 * variance) * NELO_PER_T


def _secular(pdf):
    """The root x of sum p_i a_i / (1 + x a_i) = 0 with every 1 + x a_i > 0;
    the a_i take both signs. Bisection: the sum falls strictly with x."""
    low = -1.0 / max(a for a, _ in pdf)
    high = -1.0 / min(a for a, _ in pdf)
    eps = 1e-12 * (high - low)
    low, high = low + eps, high - eps

    def f(x):
        return sum(p * a / (1.0 + x * a) for a, p in pdf)

    for _ in range(200):
        mid = 0.5 * (low + high)
        if f(mid) > 0.0:
            low = mid
        else:
            high = mid
    return 0.5 * (low + high)


def _mle_t(pdf_hat, ref, t):
    """The distribution on the same scores that is closest to the observed
    one (maximum likelihood) among those whose mean is ref + t * sigma."""
    n = len(pdf_hat)
    pdf = [(a, 1.0 / n) for a, _ in pdf_hat]
    for _ in range(100):
        mu = sum(a * p for a, p in pdf)
        sigma = math.sqrt(sum(p * (a - mu) ** 2 for a, p in pdf))
        shifted = [(a - ref - t * sigma * (1.0 + ((mu - a) / sigma) ** 2) / 2.0, p)
                   for a, p in pdf_hat]
        x = _secular(shifted)
        new = [(pdf_hat[i][0], pdf_hat[i][1] / (1.0 + x * shifted[i][0])) for i in range(n)]
        done = max(abs(new[i][1] - pdf[i][1]) for i in range(n)) < 1e-12
        pdf = new
        if done:
            break
    return pdf


def llr_penta(penta, elo0, elo1):
    """Log-likelihood ratio of H1 (normalised Elo = elo1) against H0
    (normalised Elo = elo0) for pentanomial counts; empty cells count as
    REGULARISER so that the distributions stay on all five scores."""
    counts = [n if n > 0 else REGULARISER for n in penta]
    total = sum(counts)
    pdf_hat = [(s, n / total) for s, n in zip(PAIR_SCORES, counts)]
    # A pair averages two games, so its t-value is sqrt 2 times a game's.
    t0 = elo0 / NELO_PER_T * math.sqrt(2.0)
    t1 = elo1 / NELO_PER_T * math.sqrt(2.0)
    pdf0 = _mle_t(pdf_hat, 0.5, t0)
    pdf1 = _mle_t(pdf_hat, 0.5, t1)
    return total * sum(p * math.log(p1 / p0)
                       for (_, p), (_, p0), (_, p1) in zip(pdf_hat, pdf0, pdf1))


def sprt_bounds(alpha, beta):
    """(lower, upper) LLR bounds of the SPRT with error rates alpha, beta."""
    return math.log(beta / (1.0 - alpha)), math.log((1.0 - beta) / alpha)


def sprt_verdict(llr, alpha, beta):
    low, high = sprt_bounds(alpha, beta)
    if llr >= high:
        return "accepted"
    if llr <= low:
        return "rejected"
    return "stopped"


def ladder_fit(points):
    """Weighted fit of Elo = level + difference over (level, difference,
    half-width) points; the weights are the inverse variances. Points with
    an infinite difference or no interval carry no information and are
    left out. Returns (Elo, half-width of its 95 % interval, points used)."""
    used = [(lv, d, h) for lv, d, h in points
            if math.isfinite(d) and math.isfinite(h) and h > 0.0]
    if not used:
        return math.nan, math.nan, 0
    weights = [1.0 / (h / Z95) ** 2 for _, _, h in used]
    total = sum(weights)
    elo = sum(w * (lv + d) for w, (lv, d, _) in zip(weights, used)) / total
    return elo, Z95 / math.sqrt(total), len(used)


# ---------------------------------------------------------------- PGN files

TAG = re.compile(r'^\[(\w+)\s+"(.*)"\]\s*$')
NORMAL_ENDS = {"normal", "adjudication", "time forfeit"}


def read_games(path):
    """The tag pairs of every game of a PGN file, as dictionaries."""
    games, tags, in_tags = [], {}, False
    with open(path, encoding="utf-8", errors="replace") as handle:
        for line in handle:
            match = TAG.match(line)
            if match:
                if not in_tags and tags:
                    games.append(tags)
                    tags = {}
                in_tags = True
                tags[match.group(1)] = match.group(2)
            elif line.strip():
                in_tags = False
    if tags:
        games.append(tags)
    return games


def game_points(game, engine):
    """Points of ENGINE in one game (1, 0.5 or 0), or None when it did not
    play or the game has no result."""
    result = game.get("Result")
    if result not in ("1-0", "0-1", "1/2-1/2"):
        return None
    if result == "1/2-1/2":
        return 0.5 if engine in (game.get("White"), game.get("Black")) else None
    white_won = result == "1-0"
    if game.get("White") == engine:
        return 1.0 if white_won else 0.0
    if game.get("Black") == engine:
        return 0.0 if white_won else 1.0
    return None


class Tally:
    """W/L/D, pentanomial counts and time losses of one engine; "void"
    counts the games the opponent ended by a crash, a stall or an illegal
    move, which are not scored (see check_pgn)."""

    def __init__(self):
        self.wins = self.losses = self.draws = 0
        self.penta = [0, 0, 0, 0, 0]
        self.time_losses = self.opponent_time_losses = 0
        self.unpaired = self.void = 0

    @property
    def games(self):
        return self.wins + self.losses + self.draws


def tally(games, engine):
    """Counts of ENGINE over games; the two games of a pair share their
    Round tag and starting position, and a pair with a void game leaves its
    other game unpaired."""
    result = Tally()
    pairs = {}
    for game in games:
        points = game_points(game, engine)
        if points is None:
            continue
        if game.get("Termination", "normal") not in NORMAL_ENDS:
            result.void += 1
            continue
        if points == 1.0:
            result.wins += 1
        elif points == 0.0:
            result.losses += 1
        else:
            result.draws += 1
        if game.get("Termination") == "time forfeit" and points != 0.5:
            if points == 0.0:
                result.time_losses += 1
            else:
                result.opponent_time_losses += 1
        key = (game.get("Round"), game.get("FEN", "startpos"))
        pairs.setdefault(key, []).append(points)
    for points in pairs.values():
        while len(points) >= 2:
            result.penta[int(round(2 * (points.pop() + points.pop())))] += 1
        result.unpaired += len(points)
    return result


def check_pgn(path, expected, engine=None):
    """Error messages for the games of one finished run (empty when sound):
    a game without a result, a game ended by a crash, a stall or an illegal
    move, or another number of games than expected. With ENGINE (the one
    under test against outside opponents), only the games that ENGINE lost
    that way count as errors: those its opponent lost are void."""
    try:
        games = read_games(path)
    except OSError as error:
        return [f"{path}: {error.strerror}"]
    errors = []
    for number, game in enumerate(games, 1):
        end = game.get("Termination", "normal")
        if game.get("Result") not in ("1-0", "0-1", "1/2-1/2"):
            errors.append(f"{path}: game {number} has no result ({end})")
        elif end not in NORMAL_ENDS and (engine is None or game_points(game, engine) == 0.0):
            errors.append(f"{path}: game {number} ({game.get('White')} - {game.get('Black')}) "
                          f"ended by {end}")
    if expected is not None and len(games) != expected:
        errors.append(f"{path}: {len(games)} games, {expected} expected")
    return errors


# ---------------------------------------------------------------- reports

def fmt(value, digits=1, sign=False):
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return "n/a"
    if math.isinf(value):
        return ("+inf" if sign else "inf") if value > 0 else "-inf"
    return f"{value:+.{digits}f}" if sign else f"{value:.{digits}f}"


def gauntlet_table(rows, engine):
    """Markdown table of (opponent, Tally) rows, then the ladder estimate."""
    lines = ["| opponent | games | W/L/D | score | Elo (95 %) | on the ladder "
             "| lost on time (engine/opponent) | void |",
             "| --- | --- | --- | --- | --- | --- | --- | --- |"]
    ladder = []
    for opponent, counts in rows:
        # The pairs' spread when every game is paired; the games' otherwise.
        if counts.unpaired == 0 and counts.games:
            elo, half = elo_penta(counts.penta)
        else:
            elo, half = elo_wdl(counts.wins, counts.losses, counts.draws)
        score = (counts.wins + 0.5 * counts.draws) / counts.games if counts.games else math.nan
        level = re.fullmatch(r"stockfish-(\d+)", opponent)
        on_ladder = "-"
        if level:
            ladder.append((int(level.group(1)), elo, half))
            on_ladder = fmt(int(level.group(1)) + elo, 0)
        lines.append(f"| {opponent} | {counts.games} | {counts.wins}/{counts.losses}/{counts.draws} | "
                     f"{fmt(100 * score)} % | {fmt(elo, 1, True)} ± {fmt(half)} | {on_ladder} | "
                     f"{counts.time_losses}/{counts.opponent_time_losses} | {counts.void} |")
    if ladder:
        elo, half, used = ladder_fit(ladder)
        lines.append("")
        lines.append(f"{engine} on the stockfish UCI_Elo ladder: {fmt(elo, 0)} ± {fmt(half, 0)} "
                     f"(weighted fit over {used} of {len(ladder)} levels)")
    return "\n".join(lines)


def sprt_line(counts, elo0, elo1, alpha, beta, context=""):
    """The summary of an SPRT run; it starts with the test line of a commit
    message ("Elo: +x ± y, LLR a (b..c), games n") and ends with the verdict."""
    elo, half = elo_penta(counts.penta) if sum(counts.penta) else elo_wdl(
        counts.wins, counts.losses, counts.draws)
    llr = llr_penta(counts.penta, elo0, elo1)
    low, high = sprt_bounds(alpha, beta)
    context = f", {context}" if context else ""
    return (f"Elo: {fmt(elo, 2, True)} ± {fmt(half, 2)}, LLR {llr:.2f} ({low:.2f}..{high:.2f}), "
            f"games {counts.games}, W/L/D {counts.wins}/{counts.losses}/{counts.draws}, "
            f"Ptnml(0-2) [{', '.join(str(n) for n in counts.penta)}], "
            f"nElo {fmt(nelo_penta(counts.penta), 2, True)}, bounds [{elo0:g}, {elo1:g}]{context}: "
            f"{sprt_verdict(llr, alpha, beta)}")


def games_per_hour(games):
    """Games per hour of wall time between the first start and the last end
    (fastchess's GameStartTime and GameEndTime tags), or None."""
    def when(text):
        return datetime.datetime.strptime(text, "%Y-%m-%dT%H:%M:%S %z")

    spans = [(when(g["GameStartTime"]), when(g["GameEndTime"])) for g in games
             if "GameStartTime" in g and "GameEndTime" in g]
    if not spans:
        return None
    seconds = (max(e for _, e in spans) - min(s for s, _ in spans)).total_seconds()
    return len(spans) * 3600.0 / seconds if seconds > 0 else None


FASTCHESS_ELO = re.compile(r"^Elo: (-?[\d.]+|inf|-inf) \+/- ")
FASTCHESS_LLR = re.compile(r"^LLR: (-?[\d.]+) ")
FASTCHESS_GAMES = re.compile(r"^Games: (\d+),")


def fastchess_figures(lines):
    """(games, Elo, LLR) of the last report in a fastchess log, as printed
    (Elo and LLR to two decimals), or None where it printed none."""
    games = elo = llr = None
    for line in lines:
        for pattern, kind in ((FASTCHESS_GAMES, "games"), (FASTCHESS_ELO, "elo"), (FASTCHESS_LLR, "llr")):
            match = pattern.match(line)
            if match:
                if kind == "games":
                    games = int(match.group(1))
                elif kind == "elo":
                    elo = float(match.group(1))
                else:
                    llr = float(match.group(1))
    return games, elo, llr


def disagreements(counts, elo0, elo1, lines):
    """How the figures of this module differ from fastchess's last report on
    the same games (empty when they agree to the two decimals it prints)."""
    games, elo, llr = fastchess_figures(lines)
    found = []
    if games is not None and games != counts.games:
        found.append(f"fastchess counts {games} games, the PGN {counts.games}")
        return found
    mine = elo_penta(counts.penta)[0]
    if elo is not None and math.isfinite(elo) and abs(elo - mine) > 0.0051:
        found.append(f"fastchess prints Elo {elo:.2f}, this module {mine:.2f}")
    mine = llr_penta(counts.penta, elo0, elo1)
    if llr is not None and abs(llr - mine) > 0.0051:
        found.append(f"fastchess prints LLR {llr:.2f}, this module {mine:.2f}")
    return found


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    check = commands.add_parser("check-pgn")
    check.add_argument("file")
    check.add_argument("--games", type=int)
    check.add_argument("--engine", help="the engine under test; its opponents' failures are void")
    gauntlet = commands.add_parser("gauntlet")
    gauntlet.add_argument("--engine", default="vorn")
    gauntlet.add_argument("runs", nargs="+", metavar="OPPONENT=FILE")
    sprt = commands.add_parser("sprt")
    sprt.add_argument("file")
    sprt.add_argument("--new", required=True)
    sprt.add_argument("--elo0", type=float, required=True)
    sprt.add_argument("--elo1", type=float, required=True)
    sprt.add_argument("--alpha", type=float, default=0.05)
    sprt.add_argument("--beta", type=float, default=0.05)
    sprt.add_argument("--context", default="", help="text put before the verdict")
    sprt.add_argument("--log", help="fastchess's output, whose figures are compared")
    rate = commands.add_parser("rate")
    rate.add_argument("files", nargs="+")
    args = parser.parse_args(argv)

    if args.command == "rate":
        for path in args.files:
            games = read_games(path)
            per_hour = games_per_hour(games)
            print(f"{path}: {len(games)} games, {fmt(per_hour, 0)} games per hour")
        return 0

    if args.command == "check-pgn":
        errors = check_pgn(args.file, args.games, args.engine)
        for error in errors:
            print(error, file=sys.stderr)
        return 1 if errors else 0
    if args.command == "gauntlet":
        rows = []
        for run in args.runs:
            opponent, _, path = run.partition("=")
            counts = tally(read_games(path), args.engine)
            if counts.games == 0:
                print(f"stats: no games of {args.engine} in {path}", file=sys.stderr)
                return 1
            rows.append((opponent, counts))
        print(gauntlet_table(rows, args.engine))
        return 0
    counts = tally(read_games(args.file), args.new)
    if counts.games == 0:
        print(f"stats: no games of {args.new} in {args.file}", file=sys.stderr)
        return 1
    if args.log:
        with open(args.log, encoding="utf-8", errors="replace") as handle:
            for problem in disagreements(counts, args.elo0, args.elo1, handle):
                print(f"stats: warning: {problem}", file=sys.stderr)
    print(sprt_line(counts, args.elo0, args.elo1, args.alpha, args.beta, args.context))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
