// SPDX-License-Identifier: MIT
#include "Summary.h"

#include <cstdio>
#include <vector>

#include "Intervals.h"
#include "Output.h"

namespace vostrel::sim {

namespace {

// Appends the cells of one table row, the first left-aligned, the others right-aligned.
void Row(std::string& out, const std::vector<std::string>& cells, const std::vector<int>& widths) {
    // The widths are read by the cell's index, so a table must give at least as many widths as its
    // longest row has cells.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const int w = widths[i];
        // The size is cast to int before the subtraction, so a cell longer than its column gives a
        // negative pad, which the tests below turn into no padding. In unsigned arithmetic the
        // difference would wrap to a huge count of blanks.
        const int pad = w - static_cast<int>(cells[i].size());
        if (i == 0) {
            out += cells[i];
            out.append(pad > 0 ? pad : 0, ' ');
        } else {
            // Two blanks come before the cell even when it fills or overruns its column, so
            // neighbours never run together. A column of width 10 therefore takes 12 characters:
            // "1.50" gets 6 + 2 blanks in front.
            out.append(pad > 0 ? pad + 2 : 2, ' ');
            out += cells[i];
        }
    }
    out += '\n';
}

std::string Text(const Engine& e, Label l) {
    return e.LabelText(l);
}

} // namespace

void AppendGameSummary(std::string& out, const Engine& e, const SingleRunResult& run,
                       std::optional<std::uint64_t> seed) {
    out += "Rounds: " + Text(e, Label::rounds) + "   Status: " + StatusText(e.StatusKind());
    out += "   Bets opened: " + std::to_string(e.BetsOpened());
    if (seed) {
        out += "   Seed: " + std::to_string(*seed);
    }
    out += '\n';
    // A run without errors gets no line for them, so the line itself tells the reader that
    // something went wrong.
    if (run.errors != 0) {
        out += "Events that raised an error: " + std::to_string(run.errors) + '\n';
    }
    if (run.limited) {
        // The displays below play on as without limits; these lines say where they stopped.
        const char* names[2] = {"Martingale", "Modified Martingale"};
        // Index 0 of run.limits is read as the Martingale and index 1 as the modified one; the
        // names above have to keep that order.
        for (int i = 0; i < 2; ++i) {
            out += std::string(names[i]) + ": " + LimitStateText(run.limits[i]) +
                   "; result under the limits " + std::to_string(run.limits[i].result) + '\n';
        }
    }
    out += '\n';
    const std::vector<int> w4 = {20, 10, 8, 8, 10};
    Row(out, {"", "Actual Win", "Top Win", "Bottom", "Breakdowns"}, w4);
    Row(out,
        {"Martingale", Text(e, Label::martingaleActualWin), Text(e, Label::martingaleTopWin),
         Text(e, Label::martingaleBottom), Text(e, Label::martingaleBreakdowns)},
        w4);
    Row(out,
        {"Modified Martingale", Text(e, Label::modifiedActualWin), Text(e, Label::modifiedTopWin),
         Text(e, Label::modifiedBottom), Text(e, Label::modifiedBreakdowns)},
        w4);
    out += '\n';
    const std::vector<int> wr = {20, 10, 10, 10, 10};
    // This heading is placed by hand over the columns of wr: 20 for the names, then 12 for the
    // first figure with its two blanks. A change to wr needs new blank counts here as well.
    out += std::string(20, ' ') + std::string(12, ' ') + "Repetitions" + std::string(5, ' ') +
           "Max.Repetitions\n";
    Row(out, {"", "with 0", "without 0", "with 0", "without 0"}, wr);
    const char* names[3] = {"Low - High", "Even - Odd", "Red - Black"};
    // Each line of labels follows the column heads written above: repetitions with and without
    // zero, then the maxima with and without zero. The lines stand in the order of names, since
    // the loop uses one index for both.
    const Label rows[3][4] = {{Label::lowHighRepeats, Label::lowHighRepeatsNoZero,
                               Label::maxLowHighRepeats, Label::maxLowHighRepeatsNoZero},
                              {Label::evenOddRepeats, Label::evenOddRepeatsNoZero,
                               Label::maxEvenOddRepeats, Label::maxEvenOddRepeatsNoZero},
                              {Label::redBlackRepeats, Label::redBlackRepeatsNoZero,
                               Label::maxRedBlackRepeats, Label::maxRedBlackRepeatsNoZero}};
    for (int i = 0; i < 3; ++i) {
        Row(out,
            {names[i], Text(e, rows[i][0]), Text(e, rows[i][1]), Text(e, rows[i][2]),
             Text(e, rows[i][3])},
            wr);
    }
    out += '\n';
    // The position in this array is also the index handed to Counts().Text, so reordering the
    // names alone would put counts under the wrong chance.
    const char* chances[6] = {"Red", "Black", "Even", "Odd", "Low", "High"};
    out += "Counts:";
    for (int i = 0; i < 6; ++i) {
        out += std::string("  ") + chances[i] + ' ' + Printable(e.Counts().Text(i), 20);
    }
    out += "\nNumbers:";
    for (std::uint32_t n = 0; n < 37; ++n) {
        // A new output line starts before 10, 20 and 30, so the 37 numbers take four lines, the
        // last holding 30 to 36. Zero follows the heading on the same line.
        if (n % 10 == 0) {
            out += n == 0 ? " " : "\n        ";
        }
        // A number up to 36 gives four characters, such as "  7:" or " 36:", and the terminating
        // null, so eight bytes are enough.
        char label[8];
        std::snprintf(label, sizeof label, " %2u:", n);
        out += label;
        out += Printable(e.Counts().Text(CountRows::NumberCell(n)), 20);
    }
    out += '\n';
}

namespace {

// Every figure of the Monte Carlo summary that is not a count has two decimals.
std::string Figure(double v) {
    return Fixed(v, 2);
}
// Whole chips pass through the same format, so 5 is shown as "5.00" and lines up with the means
// beside it. An argument of plain int would be ambiguous between this overload and the one for
// double, so callers have to pass one of the two exact types.
std::string Figure(std::int64_t v) {
    return Fixed(static_cast<double>(v), 2);
}
std::string StandardError(const Estimate& e) {
    return e.standardError ? Figure(*e.standardError) : "n/a";
}
// The standard error decides whether low and high mean anything: without it the bounds are not
// printed, whatever they hold.
std::string Interval(const Estimate& e) {
    return e.standardError ? Figure(e.low) + " to " + Figure(e.high) : "n/a";
}
std::string Percent(double share) {
    return Figure(100 * share);
}
// The scale is applied only to a value that exists. With a scale of 100 a share of 0.025 becomes
// "2.50", while an empty value stays "n/a".
std::string Optional(const std::optional<double>& v, double scale = 1) {
    return v ? Figure(scale * *v) : "n/a";
}
// A missing spin means that the event did not reach the share asked for, hence "none" and not the
// "n/a" of a figure that could not be estimated.
std::string Spin(const std::optional<std::uint64_t>& v) {
    return v ? std::to_string(*v) : "none";
}
// Gives the game number with its value in brackets, such as "#12 (-310.00)". The number and value
// are read only when a game was marked.
std::string Marked(const MarkedGame& m) {
    if (!m.any) {
        return "none";
    }
    std::string text = "#";
    text += std::to_string(m.game);
    text += " (" + Figure(m.value) + ")";
    return text;
}
// There are three answers, and the missing interval is tested first: without a standard error
// there is nothing to trust or distrust, so the flag is not consulted.
std::string Trusted(const ProgressionFigures& f) {
    return !f.meanEstimate.standardError ? "n/a" : f.meanIntervalTrusted ? "yes" : "no";
}

} // namespace

void AppendIntervalNotes(std::string& out, const MonteCarloResult& r) {
    out += "The bankroll that held in K% of games is the bottom's (100-K)th percentile, "
           "negated. The interval of breakdowns is the exact Poisson interval of their count.\n";
    // The flat bet is left out of this check. The break below keeps the warning to one line even
    // when both progressions need it, as its text names neither of them.
    for (const ProgressionFigures* f : {&r.martingale, &r.modified}) {
        if (f->meanEstimate.standardError && !f->meanIntervalTrusted) {
            out += "Not to be trusted: the interval of the mean rests on fewer than " +
                   std::to_string(kMinRareGames) +
                   " games with a breakdown; in a coverage study such intervals held the true "
                   "mean in about 80% of runs, not 95%.\n";
            break;
        }
    }
}

void AppendMonteCarloFigures(std::string& out, const MonteCarloResult& r,
                             std::uint64_t spinsPerGame) {
    const std::vector<int> w = {38, 20, 20, 20};
    // This order fixes the columns of the rows written through each, while the rows written
    // through row name d, m and f themselves. Both have to agree with the heads Martingale,
    // Modified Martingale and Flat bet.
    const ProgressionFigures* all[3] = {&r.martingale, &r.modified, &r.flat};
    const ProgressionFigures& d = r.martingale;
    const ProgressionFigures& m = r.modified;
    const ProgressionFigures& f = r.flat;
    auto row = [&](const std::string& name, const std::string& a, const std::string& b,
                   const std::string& c) {
        // Three empty cells mark a heading, which is written without the blanks that Row would add
        // for empty columns. A row with just one figure filled still counts as a data row.
        if (a.empty() && b.empty() && c.empty()) {
            out += name + '\n'; // a heading
        } else {
            Row(out, {name, a, b, c}, w);
        }
    };
    // A row of one figure of each progression.
    auto each = [&](const std::string& name, auto figure) {
        row(name, figure(*all[0]), figure(*all[1]), figure(*all[2]));
    };
    row("Final actual win (chips)", "Martingale", "Modified Martingale", "Flat bet");
    row("  mean", Figure(d.mean), Figure(m.mean), Figure(f.mean));
    row("  standard error of the mean", StandardError(d.meanEstimate),
        StandardError(m.meanEstimate), StandardError(f.meanEstimate));
    row("  95% confidence interval", Interval(d.meanEstimate), Interval(m.meanEstimate),
        Interval(f.meanEstimate));
    row("  interval to be trusted", Trusted(d), Trusted(m), Trusted(f));
    row("  median", Figure(d.median), Figure(m.median), Figure(f.median));
    row("  5th percentile", Figure(d.p5), Figure(m.p5), Figure(f.p5));
    row("  95th percentile", Figure(d.p95), Figure(m.p95), Figure(f.p95));
    row("Top win (chips)", "", "", "");
    row("  mean", Figure(d.topMean), Figure(m.topMean), Figure(f.topMean));
    row("  median", Figure(d.topMedian), Figure(m.topMedian), Figure(f.topMedian));
    row("  95th percentile", Figure(d.topP95), Figure(m.topP95), Figure(f.topP95));
    row("Bottom (chips)", "", "", "");
    row("  mean", Figure(d.bottomMean), Figure(m.bottomMean), Figure(f.bottomMean));
    row("  median", Figure(d.bottomMedian), Figure(m.bottomMedian), Figure(f.bottomMedian));
    row("  1st percentile", Figure(d.bottomP1), Figure(m.bottomP1), Figure(f.bottomP1));
    row("  5th percentile", Figure(d.bottomP5), Figure(m.bottomP5), Figure(f.bottomP5));
    row("  95th percentile", Figure(d.bottomP95), Figure(m.bottomP95), Figure(f.bottomP95));
    row("  99th percentile", Figure(d.bottomP99), Figure(m.bottomP99), Figure(f.bottomP99));
    row("Bankroll that held (chips)", "", "", "");
    // The share and the bankroll are paired by index, so kBankrollShares and bankrollNeeded must
    // keep the same order and hold at least four entries each.
    for (int k = 0; k < 4; ++k) {
        row("  in " + std::to_string(kBankrollShares[k]) + "% of games",
            Figure(d.bankrollNeeded[k]), Figure(m.bankrollNeeded[k]), Figure(f.bankrollNeeded[k]));
    }
    row("Games with at least one breakdown", std::to_string(d.gamesWithBreakdown),
        std::to_string(m.gamesWithBreakdown), std::to_string(f.gamesWithBreakdown));
    row("Breakdowns", std::to_string(d.breakdowns), std::to_string(m.breakdowns),
        std::to_string(f.breakdowns));
    row("Breakdowns per 1,000 spins", Figure(d.breakdownsPer1000Spins),
        Figure(m.breakdownsPer1000Spins), Figure(f.breakdownsPer1000Spins));
    row("  standard error", StandardError(d.ratePer1000Spins), StandardError(m.ratePer1000Spins),
        StandardError(f.ratePer1000Spins));
    row("  95% confidence interval", Interval(d.ratePer1000Spins), Interval(m.ratePer1000Spins),
        Interval(f.ratePer1000Spins));
    row("Spin of the first breakdown (games with one)", "", "", "");
    // Two helpers are needed because the types differ. The median can fall between two games, so
    // spins 12 and 15 give 13.50, while a nearest-rank percentile is the spin of one game and
    // stays a whole number.
    auto first = [](const std::optional<double>& v) { return v ? Figure(*v) : "none"; };
    auto firstP = [](const std::optional<std::int64_t>& v) { return v ? Figure(*v) : "none"; };
    row("  median", first(d.firstBreakdownMedian), first(m.firstBreakdownMedian),
        first(f.firstBreakdownMedian));
    row("  95th percentile", firstP(d.firstBreakdownP95), firstP(m.firstBreakdownP95),
        firstP(f.firstBreakdownP95));
    row("  games without a breakdown (%)", Figure(100 * d.shareWithoutBreakdown),
        Figure(100 * m.shareWithoutBreakdown), Figure(100 * f.shareWithoutBreakdown));
    row("Bets opened", std::to_string(d.betsOpened), std::to_string(m.betsOpened),
        std::to_string(f.betsOpened));

    row("Money (chips)", "", "", "");
    each("  staked per game, mean",
         [](const ProgressionFigures& p) { return Figure(p.stakedMean); });
    each("  staked per game, median",
         [](const ProgressionFigures& p) { return Figure(p.stakedMedian); });
    each("  staked per game, 5th percentile",
         [](const ProgressionFigures& p) { return Figure(p.stakedP5); });
    each("  staked per game, 95th percentile",
         [](const ProgressionFigures& p) { return Figure(p.stakedP95); });
    each("  settled result, mean",
         [](const ProgressionFigures& p) { return Figure(p.settledMean); });
    each("  settled result, 95% interval",
         [](const ProgressionFigures& p) { return Interval(p.settledEstimate); });
    each("  edge paid (% of settled stakes)",
         [](const ProgressionFigures& p) { return Optional(p.edgePaid, 100); });
    // Only edgeLow is tested before both bounds are read, so the two must be set together. The
    // bounds are shares and are scaled to percent here, like the edge above them.
    each("  edge paid, 95% interval (%)", [](const ProgressionFigures& p) {
        return p.edgeLow ? Figure(100 * *p.edgeLow) + " to " + Figure(100 * *p.edgeHigh) : "n/a";
    });
    // The house edge does not depend on the progression, so its argument is ignored and one
    // constant fills all three columns, right below the edge paid that it is to be compared with.
    each("  house edge (%)", [](const ProgressionFigures&) { return Figure(100 * kHouseEdge); });
    each("  loss per 100 spins",
         [](const ProgressionFigures& p) { return Figure(100 * p.lossPerSpin); });

    // Survival over the spins: the share of games without the event after a quarter, half and
    // all of the spins, and the spins by which given shares of games had it.
    auto survival = [&](const char* heading,
                        ProgressionFigures::Survival ProgressionFigures::*which) {
        row(heading, "", "", "");
        // The division drops the remainder: 10 spins give rows after 2, 5 and 10. With fewer than
        // four spins the quarter is 0, and a row after no spins would say nothing, so it is
        // skipped; 3 spins leave rows after 1 and 3.
        for (const std::uint64_t n : {spinsPerGame / 4, spinsPerGame / 2, spinsPerGame}) {
            if (n == 0) {
                continue;
            }
            each("  without it after " + std::to_string(n) + " spins (%)",
                 [&](const ProgressionFigures& p) {
                     return Percent((p.*which).ShareWithoutAfter(n));
                 });
        }
        // Here too one index serves two arrays: by[k] must hold the spin at which
        // kSurvivalShares[k] percent of the games had the event.
        for (int k = 0; k < 3; ++k) {
            each("  " + std::to_string(kSurvivalShares[k]) + "% of games had it by spin",
                 [k, which](const ProgressionFigures& p) { return Spin((p.*which).by[k]); });
        }
    };
    survival("Survival: first breakdown", &ProgressionFigures::breakdownSurvival);
    // A limit of 0 stands for none. Ruin is reported only with a bankroll set, so a session with
    // just a target gets no ruin curve but still gets the block below.
    if (r.limits.bankroll != 0) {
        survival("Survival: ruin", &ProgressionFigures::ruinSurvival);
    }
    if (r.limits.Any()) {
        std::string limits;
        if (r.limits.bankroll != 0) {
            limits += " bankroll " + std::to_string(r.limits.bankroll);
        }
        // The comma depends on what is already in the text: a bankroll of 500 and a target of 200
        // give "Session limits: bankroll 500, target 200", a target alone gives "Session limits:
        // target 200".
        if (r.limits.target != 0) {
            limits += std::string(limits.empty() ? "" : ",") + " target " +
                      std::to_string(r.limits.target);
        }
        row("Session limits:" + limits, "", "", "");
        each("  games ruined (%)",
             [](const ProgressionFigures& p) { return Percent(p.shareRuined); });
        each("  games left winning (%)",
             [](const ProgressionFigures& p) { return Percent(p.shareLeftWinning); });
        each("  games still playing at the end (%)",
             [](const ProgressionFigures& p) { return Percent(p.shareStillPlaying); });
        each("  result under the limits, mean",
             [](const ProgressionFigures& p) { return Figure(p.limitedMean); });
        each("  95% confidence interval",
             [](const ProgressionFigures& p) { return Interval(p.limitedEstimate); });
        each("  median", [](const ProgressionFigures& p) { return Figure(p.limitedMedian); });
        each("  5th percentile", [](const ProgressionFigures& p) { return Figure(p.limitedP5); });
        each("  95th percentile", [](const ProgressionFigures& p) { return Figure(p.limitedP95); });
    }
    row("Games to look at (game number, chips)", "", "", "");
    each("  lowest bottom", [](const ProgressionFigures& p) { return Marked(p.lowestBottom); });
    each("  highest final win", [](const ProgressionFigures& p) { return Marked(p.highestFinal); });

    out += "\nPaired on the same games: final actual win, first minus second (chips)\n";
    // The names follow the order of r.paired, and each tells which side is subtracted. When kPairs
    // grows, a name must be added too: an entry left out would be a null pointer, which row cannot
    // turn into a string.
    const char* pairNames[kPairs] = {"  Modified Martingale - Martingale",
                                     "  Martingale - Flat bet", "  Modified Martingale - Flat bet"};
    // The columns get new heads from here on. The empty name does not make this a heading, because
    // that test looks at the three figures.
    row("", "mean", "95% interval", "better / worse (%)");
    for (int k = 0; k < kPairs; ++k) {
        const PairedFigures& p = r.paired[k];
        // The last cell holds two shares in one column, such as "48.00 / 51.00": first how often
        // the first of the pair did better, then the second.
        row(pairNames[k], Figure(p.mean), Interval(p.estimate),
            Percent(p.shareFirstBetter) + " / " + Percent(p.shareSecondBetter));
    }
}

void AppendMonteCarloSummary(std::string& out, const MonteCarloConfig& cfg,
                             const MonteCarloResult& r) {
    out += "Monte Carlo: " + std::to_string(cfg.games) + " games of " +
           std::to_string(cfg.spinsPerGame) + " spins, seed " + std::to_string(cfg.seed) + ", " +
           std::to_string(cfg.threads) + (cfg.threads == 1 ? " thread" : " threads") + "\n\n";
    // The number of spins is passed on from the configuration because the table needs it for the
    // survival rows.
    AppendMonteCarloFigures(out, r, cfg.spinsPerGame);
    // The three maxima are picked by fixed index: 0 for Low - High, 1 for Even - Odd and 2 for Red
    // - Black.
    out += "\nLargest repetition (with 0):  Low - High " +
           std::to_string(r.counts.maxRepetitions[0]) + "   Even - Odd " +
           std::to_string(r.counts.maxRepetitions[1]) + "   Red - Black " +
           std::to_string(r.counts.maxRepetitions[2]) + '\n';
    out += "Percentiles are nearest-rank; the median of an even count is the mean of the two "
           "middle games. The spin of the first breakdown counts the games that had one.\n";
    out += "A settled result hands back the stakes still on the table at the end; the edge paid "
           "is the settled loss per settled chip staked (its interval rests on the normal "
           "approximation of a ratio). Paired figures compare the final results game by game.\n";
    AppendIntervalNotes(out, r);
}

} // namespace vostrel::sim
