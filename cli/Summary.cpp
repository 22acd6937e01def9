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
    // The widths must have at least as many entries as the cells. A cell wider than its column is
    // not cut; it pushes the rest of the row to the right.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const int w = widths[i];
        // The size is cast to int first so that the difference can go below zero for an overlong
        // cell, which the tests on pad then catch.
        const int pad = w - static_cast<int>(cells[i].size());
        if (i == 0) {
            out += cells[i];
            out.append(pad > 0 ? pad : 0, ' ');
        } else {
            // Two spaces separate the columns on top of the padding. With width 10 the cell
            // "-1500" has pad 5, so 7 spaces come first and the column takes 12 places; an
            // overlong cell still gets its 2 spaces.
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

// Appends the report on one game. The figures come from the engine as it stands at the end; the
// run adds only the error count and the limit results. The line for errors and the lines for
// limits appear only when there is something to tell.
void AppendGameSummary(std::string& out, const Engine& e, const SingleRunResult& run,
                       std::optional<std::uint64_t> seed) {
    out += "Rounds: " + Text(e, Label::rounds) + "   Status: " + StatusText(e.StatusKind());
    out += "   Bets opened: " + std::to_string(e.BetsOpened());
    if (seed) {
        out += "   Seed: " + std::to_string(*seed);
    }
    out += '\n';
    if (run.errors != 0) {
        out += "Events that raised an error: " + std::to_string(run.errors) + '\n';
    }
    if (run.limited) {
        // The displays below play on as without limits; these lines say where they stopped.
        const char* names[2] = {"Martingale", "Modified Martingale"};
        for (int i = 0; i < 2; ++i) {
            out += std::string(names[i]) + ": " + LimitStateText(run.limits[i]) +
                   "; result under the limits " + std::to_string(run.limits[i].result) + '\n';
        }
    }
    out += '\n';
    // The first column is 20 wide to hold "Modified Martingale" with its 19 characters.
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
    // The group heads are spaced by hand to suit wr. The first column takes 20 places and each
    // later one 12, so "Repetitions" starts at offset 32 and "Max.Repetitions" at 48, over the
    // last two columns, which begin at 44. A change to wr needs a change here.
    out += std::string(20, ' ') + std::string(12, ' ') + "Repetitions" + std::string(5, ' ') +
           "Max.Repetitions\n";
    Row(out, {"", "with 0", "without 0", "with 0", "without 0"}, wr);
    const char* names[3] = {"Low - High", "Even - Odd", "Red - Black"};
    // Each row lists the current repetitions with and without 0 and then the two maxima, in the
    // order of the column heads; the rows follow names.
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
    // The labels are matched to the count cells by index, so their order must be that of cells 0
    // to 5.
    const char* chances[6] = {"Red", "Black", "Even", "Odd", "Low", "High"};
    out += "Counts:";
    for (int i = 0; i < 6; ++i) {
        out += std::string("  ") + chances[i] + ' ' + Printable(e.Counts().Text(i), 20);
    }
    out += "\nNumbers:";
    for (std::uint32_t n = 0; n < 37; ++n) {
        // Starts a new line before 10, 20 and 30, which gives three rows of ten numbers and a last
        // one with 30 to 36.
        if (n % 10 == 0) {
            out += n == 0 ? " " : "\n        ";
        }
        // Numbers up to 36 make a label of four characters, such as "  7:" or " 36:", plus the
        // terminator, so eight bytes are enough.
        char label[8];
        std::snprintf(label, sizeof label, " %2u:", n);
        out += label;
        // The cells are shared with the six chances above, so a number has to go through
        // NumberCell and cannot serve as the index itself.
        out += Printable(e.Counts().Text(CountRows::NumberCell(n)), 20);
    }
    out += '\n';
}

namespace {

// Every figure of the Monte Carlo summary that is not a count has two decimals.
std::string Figure(double v) {
    return Fixed(v, 2);
}
// Whole chips get the same two decimals as the means, so -1500 appears as "-1500.00" and the
// columns line up.
std::string Figure(std::int64_t v) {
    return Fixed(static_cast<double>(v), 2);
}
std::string StandardError(const Estimate& e) {
    return e.standardError ? Figure(*e.standardError) : "n/a";
}
// The ends are printed only if there is a standard error; without one, low and high are not shown
// as figures.
std::string Interval(const Estimate& e) {
    return e.standardError ? Figure(e.low) + " to " + Figure(e.high) : "n/a";
}
// Takes a fraction and leaves the sign to the caller: 0.5532 gives "55.32".
std::string Percent(double share) {
    return Figure(100 * share);
}
// The scale turns a fraction into percent on the way: 0.027 with scale 100 gives "2.70".
std::string Optional(const std::optional<double>& v, double scale = 1) {
    return v ? Figure(scale * *v) : "n/a";
}
std::string Spin(const std::optional<std::uint64_t>& v) {
    return v ? std::to_string(*v) : "none";
}
// Reads like "#12 (-500.00)", the game's number and then its value, or "none" when no game was
// marked.
std::string Marked(const MarkedGame& m) {
    if (!m.any) {
        return "none";
    }
    std::string text = "#";
    text += std::to_string(m.game);
    text += " (" + Figure(m.value) + ")";
    return text;
}
// Has three outcomes, as an estimate without a standard error is neither trusted nor distrusted.
// AppendIntervalNotes compares the result with "no", so the wording here and there must stay the
// same.
std::string Trusted(const Estimate& e) {
    return !e.standardError ? "n/a" : e.trusted ? "yes" : "no";
}
std::string Trusted(const ProgressionFigures& f) {
    return Trusted(f.meanEstimate);
}
// A set edgeLow is the sign that the edge has an interval at all. The answer "no" is compared in
// AppendIntervalNotes too.
std::string EdgeTrusted(const ProgressionFigures& f) {
    return !f.edgeLow ? "n/a" : f.edgeTrusted ? "yes" : "no";
}
// A share's exact interval, in percent.
std::string ShareInterval(const Share& s) {
    // With no games there is no share to bound, so the cell reads "n/a".
    return s.games != 0 ? Percent(s.low) + " to " + Percent(s.high) : "n/a";
}

// "55.32% (54.34 to 56.29)": a share with its exact interval.
std::string ShareText(const Share& s) {
    return Percent(s.value) + "% (" + Percent(s.low) + " to " + Percent(s.high) + ")";
}

// "(40.10 to 50.30)", or with ", not to be trusted" where the rule says so; the interval of -e
// when negate is set.
std::string IntervalText(const Estimate& e, bool negate, double scale = 1) {
    // Nothing at all is returned, not "n/a", because the text is joined to a sentence that must
    // read on without it.
    if (!e.standardError) {
        return "";
    }
    // Negating an interval also swaps its ends: -12 to 5 becomes -5 to 12. Taking -low as the new
    // low would print the larger end first. The scale must not be negative, or the ends would
    // change places again.
    const double low = scale * (negate ? -e.high : e.low);
    const double high = scale * (negate ? -e.low : e.high);
    return " (" + Figure(low) + " to " + Figure(high) + (e.trusted ? ")" : ", not to be trusted)");
}

// Indexed together with the array of progressions in AppendHeadline, so both must keep the order
// Martingale, modified, flat.
const char* const kSystemNames[3] = {"Martingale", "Modified Martingale", "Flat bet"};

} // namespace

// Appends three parts: a line saying what kind of game is meant, one sentence for each system, and
// a closing sentence that sets the house edge against the edge paid and the stakes. Whether limits
// apply is read from the Martingale's headline and taken to hold for all three systems.
void AppendHeadline(std::string& out, const MonteCarloResult& r, std::uint64_t spinsPerHour) {
    const ProgressionFigures* all[3] = {&r.martingale, &r.modified, &r.flat};
    const Headline& first = r.martingale.headline;
    if (first.underLimits) {
        std::string limits;
        // A limit of 0 means that there is none. With both set, the text becomes "a bankroll of
        // 1000 and a target of 200"; with the target alone, the "and" falls away because limits is
        // still empty.
        if (r.limits.bankroll != 0) {
            limits += "a bankroll of " + std::to_string(r.limits.bankroll);
        }
        if (r.limits.target != 0) {
            limits += std::string(limits.empty() ? "" : " and ") + "a target of " +
                      std::to_string(r.limits.target);
        }
        out += "In short, the result of a game with " + limits + ":\n";
    } else {
        out += "In short, the result of a game (stakes still on the table at the end handed "
               "back):\n";
    }
    for (int p = 0; p < 3; ++p) {
        const Headline& h = all[p]->headline;
        std::string line = std::string(kSystemNames[p]) + ": ahead in " + Percent(h.ahead.value) +
                           "% of games (" + Percent(h.ahead.low) + " to " + Percent(h.ahead.high) +
                           "), even in " + ShareText(h.even) + ", behind in " +
                           ShareText(h.behind) + "; ";
        // A mean win reads as a win, never as a negative loss.
        const bool wins = h.meanLoss < 0 && Figure(-h.meanLoss) != "0.00";
        // The figures are stored as losses, so a win turns them all round. A mean loss of -3.5
        // with the interval -12 to 5 reads "a game wins 3.50 chips on average (-5.00 to 12.00)".
        // The same sign must go to the figures per 100 spins and per hour, or they would
        // contradict the verb.
        const double sign = wins ? -1 : 1;
        line += std::string(wins ? "a game wins " : "a game loses ") + Figure(sign * h.meanLoss) +
                " chips on average" + IntervalText(h.meanLossEstimate, wins) +
                // Every system loses on average: a gain can only be these games' luck.
                (wins ? " by the luck of these games" : "") + ", " +
                Figure(sign * h.lossPer100Spins) + " per 100 spins";
        // Zero spins an hour means that no hourly figure is wanted.
        if (spinsPerHour != 0) {
            line += ", " + Figure(sign * h.LossPerHour(spinsPerHour)) + " per hour at " +
                    std::to_string(spinsPerHour) + " spins an hour";
        }
        // The share of ruined games is optional, and the sentence leaves it out when the headline
        // has none.
        if (h.ruined) {
            line += "; ruined in " + ShareText(*h.ruined);
        }
        line += "; a bankroll of " + std::to_string(h.bankroll95) + " held in 95% of games.\n";
        out += line;
    }
    std::string edges;
    for (int p = 0; p < 3; ++p) {
        const std::optional<double>& e = all[p]->headline.edgePaid;
        // The three figures are joined as a list in a sentence: nothing before the first, a comma
        // before the second, "and" before the last. The percent sign belongs to the figure, so an
        // "n/a" stands without it.
        edges += std::string(p == 0   ? ""
                             : p == 1 ? ", "
                                      : " and ") +
                 (e ? Percent(*e) + "%" : "n/a") + " by the " +
                 (p == 0   ? "Martingale"
                  : p == 1 ? "modified Martingale"
                           : "flat bet");
    }
    out += "Whatever the system, a chip staked loses the house edge of " + Percent(kHouseEdge) +
           "% on average (paid here: " + edges +
           "); a doubling system does not lose less, it "
           "stakes more (" +
           Figure(r.martingale.headline.stakedMean) + ", " +
           Figure(r.modified.headline.stakedMean) + " and " + Figure(r.flat.headline.stakedMean) +
           (first.underLimits ? " chips a game, played on without the limits).\n"
                              : " chips a game).\n");
}

// Appends the legend for the intervals, which is always printed, and then up to three warnings,
// which are printed only if a figure calls for them. Each warning speaks for all the systems at
// once, so the loops stop at the first hit or gather one flag.
void AppendIntervalNotes(std::string& out, const MonteCarloResult& r) {
    // For K = 95 this is the 5th percentile of the bottom: if that is -800, a bankroll of 800 held
    // in 95% of games.
    out += "The bankroll that held in K% of games is the bottom's (100-K)th percentile, "
           "negated. The interval of breakdowns is the exact Poisson interval of their count; "
           "shares of games have exact (Clopper-Pearson) intervals.\n";
    // Only the two Martingales are looked at, because the text speaks of games with a breakdown.
    // The flat bet is judged by games with a bet, and its mean is covered by the general note
    // below.
    for (const ProgressionFigures* f : {&r.martingale, &r.modified}) {
        // Without a standard error the table shows "n/a" for the interval, and there is nothing to
        // warn about.
        if (f->meanEstimate.standardError && !f->meanIntervalTrusted) {
            out += "Not to be trusted: the interval of the mean rests on fewer than " +
                   std::to_string(kMinRareGames) +
                   " games with a breakdown; in a coverage study such intervals held the true "
                   "mean in about 80% of runs, not 95%.\n";
            break;
        }
    }
    // The other intervals that rest on the normal approximation follow the same rules.
    bool flagged = false;
    for (const ProgressionFigures* f : {&r.martingale, &r.modified, &r.flat}) {
        // Only "no" counts; an "n/a" has no interval to distrust. The estimate under the limits is
        // asked only when limits were set, since the table leaves out its rows otherwise.
        flagged = flagged || Trusted(f->settledEstimate) == "no" || EdgeTrusted(*f) == "no" ||
                  (r.limits.Any() && Trusted(f->limitedEstimate) == "no");
    }
    for (const PairedFigures& p : r.paired) {
        flagged = flagged || Trusted(p.estimate) == "no";
    }
    // The flat bet's mean is added here because the first warning passes it over.
    flagged = flagged || (r.flat.meanEstimate.standardError && !r.flat.meanIntervalTrusted);
    if (flagged) {
        out += "An interval marked not to be trusted rests on fewer than " +
               std::to_string(kMinRareGames) +
               " games with a breakdown (for the flat bet and the difference of the two "
               "Martingales: fewer than " +
               std::to_string(kMinFlatGames) +
               " games with a bet); such intervals hold the true value less often than 95% of "
               "the time.\n";
    }
    for (const ProgressionFigures* f : {&r.martingale, &r.modified, &r.flat}) {
        // The note explains an "n/a" that comes from too few games. Where not one game had a
        // settled stake, its reason would not fit, so that case is passed over.
        if (!f->edgePaid && f->gamesSettled != 0) {
            out += "The edge paid is n/a where fewer than " + std::to_string(kMinEdgeGames) +
                   " games had a settled stake: from a few bets it says nothing of the edge.\n";
            break;
        }
    }
}

// Appends the large table with one column for each system, then the smaller one with the paired
// differences. Rows are given either cell by cell through row or as one function for all three
// systems through each. The spins per game serve only to place the checkpoints of the survival
// rows.
void AppendMonteCarloFigures(std::string& out, const MonteCarloResult& r,
                             std::uint64_t spinsPerGame) {
    // The names get 38 places and each figure 22 with its gap. Headings are written without
    // padding, so they may be longer than 38 characters.
    const std::vector<int> w = {38, 20, 20, 20};
    const ProgressionFigures* all[3] = {&r.martingale, &r.modified, &r.flat};
    const ProgressionFigures& d = r.martingale;
    const ProgressionFigures& m = r.modified;
    const ProgressionFigures& f = r.flat;
    auto row = [&](const std::string& name, const std::string& a, const std::string& b,
                   const std::string& c) {
        // Three empty cells are the mark of a heading. A row of figures must therefore not consist
        // of empty strings, and the helpers give "n/a" or "none" where there is no value.
        if (a.empty() && b.empty() && c.empty()) {
            out += name + '\n'; // a heading
        } else {
            Row(out, {name, a, b, c}, w);
        }
    };
    // A row of one figure of each progression.
    auto each = [&](const std::string& name, auto figure) {
        // The columns come from all, so its order has to match the heading row just below.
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
    // The share in the row's name and the bankroll beside it are matched by index, so
    // kBankrollShares and bankrollNeeded must keep the same order.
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
    row("  interval to be trusted", Trusted(d.ratePer1000Spins), Trusted(m.ratePer1000Spins),
        Trusted(f.ratePer1000Spins));
    row("Spin of the first breakdown (games with one)", "", "", "");
    // Two helpers are needed because the median may lie between two games and is a double, while
    // the percentile is one game's spin and an integer. Both give "none" when no game had a
    // breakdown.
    auto first = [](const std::optional<double>& v) { return v ? Figure(*v) : "none"; };
    auto firstP = [](const std::optional<std::int64_t>& v) { return v ? Figure(*v) : "none"; };
    row("  median", first(d.firstBreakdownMedian), first(m.firstBreakdownMedian),
        first(f.firstBreakdownMedian));
    row("  95th percentile", firstP(d.firstBreakdownP95), firstP(m.firstBreakdownP95),
        firstP(f.firstBreakdownP95));
    // The figure is a fraction and is turned into percent here, as is the interval in the next
    // row.
    row("  games without a breakdown (%)", Figure(100 * d.shareWithoutBreakdown),
        Figure(100 * m.shareWithoutBreakdown), Figure(100 * f.shareWithoutBreakdown));
    // The deeper indent ties the interval to the share in the row above it.
    each("    95% interval (%)",
         [](const ProgressionFigures& p) { return ShareInterval(p.withoutBreakdown); });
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
    each("  settled interval to be trusted",
         [](const ProgressionFigures& p) { return Trusted(p.settledEstimate); });
    each("  edge paid (% of settled stakes)",
         [](const ProgressionFigures& p) { return Optional(p.edgePaid, 100); });
    // Only edgeLow is tested before both ends are read, so the two must be set together.
    each("  edge paid, 95% interval (%)", [](const ProgressionFigures& p) {
        return p.edgeLow ? Figure(100 * *p.edgeLow) + " to " + Figure(100 * *p.edgeHigh) : "n/a";
    });
    each("  edge interval to be trusted",
         [](const ProgressionFigures& p) { return EdgeTrusted(p); });
    // The same constant stands in all three columns, as a yardstick for the edge paid a few rows
    // above.
    each("  house edge (%)", [](const ProgressionFigures&) { return Figure(100 * kHouseEdge); });
    // Goes from one spin to a hundred: a loss of 0.27 a spin shows as 27.00. A negative figure is
    // a gain.
    each("  loss per 100 spins",
         [](const ProgressionFigures& p) { return Figure(100 * p.lossPerSpin); });

    // Survival over the spins: the share of games without the event after a quarter, half and
    // all of the spins, and the spins by which given shares of games had it.
    auto survival = [&](const char* heading,
                        ProgressionFigures::Survival ProgressionFigures::*which) {
        // The parameter which is a pointer to a member and selects the curve, so the same rows
        // serve for the first breakdown and for ruin.
        row(heading, "", "", "");
        // The divisions drop the remainder: 1000 spins give rows after 250, 500 and 1000, while 3
        // spins give 0, 1 and 3.
        for (const std::uint64_t n : {spinsPerGame / 4, spinsPerGame / 2, spinsPerGame}) {
            // In games of fewer than four spins the quarter comes to 0, and for a single spin the
            // half does too. A row after 0 spins would tell nothing.
            if (n == 0) {
                continue;
            }
            each("  without it after " + std::to_string(n) + " spins (%)",
                 [&](const ProgressionFigures& p) {
                     // The share is asked for at n, the count named in the row, and comes back as
                     // a fraction.
                     return Percent((p.*which).ShareWithoutAfter(n));
                 });
        }
        for (int k = 0; k < 3; ++k) {
            // The k-th entry of by belongs to the k-th entry of kSurvivalShares. It is empty, and
            // shown as "none", when there is no such spin to report.
            each("  " + std::to_string(kSurvivalShares[k]) + "% of games had it by spin",
                 [k, which](const ProgressionFigures& p) { return Spin((p.*which).by[k]); });
        }
    };
    survival("Survival: first breakdown", &ProgressionFigures::breakdownSurvival);
    // Ruin is measured against a bankroll, so a run with only a target has no such rows.
    if (r.limits.bankroll != 0) {
        survival("Survival: ruin", &ProgressionFigures::ruinSurvival);
    }
    // The whole block depends on some limit being set, and AppendIntervalNotes uses the same test
    // before it looks at these intervals.
    if (r.limits.Any()) {
        std::string limits;
        if (r.limits.bankroll != 0) {
            limits += " bankroll " + std::to_string(r.limits.bankroll);
        }
        // The comma is added only after a bankroll, which gives " bankroll 1000, target 200" or
        // just " target 200".
        if (r.limits.target != 0) {
            limits += std::string(limits.empty() ? "" : ",") + " target " +
                      std::to_string(r.limits.target);
        }
        row("Session limits:" + limits, "", "", "");
        // The games are sorted by how the limits left them: ruined, left winning or still playing.
        // Each share is followed by its own interval.
        each("  games ruined (%)",
             [](const ProgressionFigures& p) { return Percent(p.shareRuined); });
        each("    95% interval (%)",
             [](const ProgressionFigures& p) { return ShareInterval(p.ruined); });
        each("  games left winning (%)",
             [](const ProgressionFigures& p) { return Percent(p.shareLeftWinning); });
        each("    95% interval (%)",
             [](const ProgressionFigures& p) { return ShareInterval(p.leftWinning); });
        each("  games still playing at the end (%)",
             [](const ProgressionFigures& p) { return Percent(p.shareStillPlaying); });
        each("    95% interval (%)",
             [](const ProgressionFigures& p) { return ShareInterval(p.stillPlaying); });
        // These figures belong to the games as the limits ended them, unlike the final actual win
        // at the top of the table, which has its own mean and percentiles.
        each("  result under the limits, mean",
             [](const ProgressionFigures& p) { return Figure(p.limitedMean); });
        each("  95% confidence interval",
             [](const ProgressionFigures& p) { return Interval(p.limitedEstimate); });
        each("  interval to be trusted",
             [](const ProgressionFigures& p) { return Trusted(p.limitedEstimate); });
        each("  median", [](const ProgressionFigures& p) { return Figure(p.limitedMedian); });
        each("  5th percentile", [](const ProgressionFigures& p) { return Figure(p.limitedP5); });
        each("  95th percentile", [](const ProgressionFigures& p) { return Figure(p.limitedP95); });
    }
    row("Games to look at (game number, chips)", "", "", "");
    each("  lowest bottom", [](const ProgressionFigures& p) { return Marked(p.lowestBottom); });
    each("  highest final win", [](const ProgressionFigures& p) { return Marked(p.highestFinal); });

    out += "\nPaired on the same games: final actual win, first minus second (chips)\n";
    // The names are matched to r.paired by index, and each one also states the direction of the
    // subtraction. A pair that is added or moved needs its name in the same place.
    const char* pairNames[kPairs] = {"  Modified Martingale - Martingale",
                                     "  Martingale - Flat bet", "  Modified Martingale - Flat bet"};
    // The first four widths repeat those of the large table, so the columns of both stay in line;
    // the verdict gets a narrower fifth column.
    const std::vector<int> wp = {38, 20, 20, 20, 10};
    Row(out, {"", "mean", "95% interval", "better / worse (%)", "trusted"}, wp);
    for (int k = 0; k < kPairs; ++k) {
        const PairedFigures& p = r.paired[k];
        Row(out,
            {pairNames[k], Figure(p.mean), Interval(p.estimate),
             Percent(p.shareFirstBetter) + " / " + Percent(p.shareSecondBetter),
             Trusted(p.estimate)},
            wp);
    }
}

// Puts the whole Monte Carlo report together: the settings of the run, the headline in words, the
// tables and then the notes on how to read them. The run line is taken from the configuration and
// the rest from the result, so the two must belong to the same run. The text is appended, and
// whatever out already holds stays.
void AppendMonteCarloSummary(std::string& out, const MonteCarloConfig& cfg,
                             const MonteCarloResult& r, std::uint64_t spinsPerHour) {
    out += "Monte Carlo: " + std::to_string(cfg.games) + " games of " +
           std::to_string(cfg.spinsPerGame) + " spins, seed " + std::to_string(cfg.seed) + ", " +
           std::to_string(cfg.threads) + (cfg.threads == 1 ? " thread" : " threads") + "\n\n";
    // The spins per hour matter only here; with 0 the headline has no hourly figures.
    AppendHeadline(out, r, spinsPerHour);
    out += "\nEvery figure (chips):\n";
    AppendMonteCarloFigures(out, r, cfg.spinsPerGame);
    // The three entries are in the order low-high, even-odd, red-black, as in the summary of a
    // single game.
    out += "\nLargest repetition (with 0):  Low - High " +
           std::to_string(r.counts.maxRepetitions[0]) + "   Even - Odd " +
           std::to_string(r.counts.maxRepetitions[1]) + "   Red - Black " +
           std::to_string(r.counts.maxRepetitions[2]) + '\n';
    // For 100 games the nearest-rank 95th percentile is the 95th smallest value, a result that
    // really occurred. With four games whose middle values are 10 and 15, the median is 12.50,
    // which no game had.
    out += "Percentiles are nearest-rank; the median of an even count is the mean of the two "
           "middle games. The spin of the first breakdown counts the games that had one.\n";
    out += "A settled result hands back the stakes still on the table at the end; the edge paid "
           "is the settled loss per settled chip staked (its interval rests on the normal "
           "approximation of a ratio). Paired figures compare the final results game by game.\n";
    // Comes last because its warnings refer back to the verdicts and the "n/a" entries in the text
    // above.
    AppendIntervalNotes(out, r);
}

} // namespace vostrel::sim
