// SPDX-License-Identifier: MIT
#include "SweepText.h"

#include "Intervals.h"
#include "Json.h"
#include "MonteCarloJson.h"
#include "Output.h"
#include "RunSettings.h"

namespace vostrel::sim {

namespace {

std::string JsonKey(const std::string& name) {
    std::string k = name;
    for (char& c : k) {
        c = c == '-' ? '_' : c;
    }
    return k;
}

// After a mean loss's figure as a result: "*" where its interval is not to be trusted, "?"
// where it holds 0, "!" where it is a gain all the same: every system loses on average, so a
// gain is the luck of these games.
const char* MeanMark(const Estimate& loss) {
    if (!loss.standardError) {
        return " ";
    }
    if (!loss.trusted) {
        return "*";
    }
    if (loss.low <= 0 && 0 <= loss.high) {
        return "?";
    }
    return loss.high < 0 ? "!" : " ";
}

// After an edge paid: "*" where its interval is not to be trusted, "!" where it is wholly below
// 0, a gain on every chip that no system makes on average.
const char* EdgeMark(const ProgressionFigures& f) {
    if (!f.edgeTrusted) {
        return "*";
    }
    return f.edgeHigh && *f.edgeHigh < 0 ? "!" : " ";
}

} // namespace

void AppendSweepJson(std::string& out, const MonteCarloConfig& base,
                     const std::vector<SweepAxis>& axes, const std::vector<SweepPoint>& points) {
    JsonWriter w(out);
    w.BeginObject();
    // Each combination names its own settings.
    AppendRunKeys(w, base, false);
    w.Key("sweep").BeginArray();
    for (const SweepAxis& a : axes) {
        w.Text(JsonKey(a.name));
    }
    w.EndArray();
    w.Key("results").BeginArray(true);
    for (const SweepPoint& p : points) {
        w.BeginObject();
        for (const NumericSetting& n : kNumericSettings) {
            w.Key(n.jsonName).Int(p.settings.*n.field);
        }
        w.Key("pairs").Text(PairsText(p.settings));
        // A swept limit is the combination's; a limit given once stands beside the threads.
        for (const SweepAxis& a : axes) {
            if (a.IsLimit()) {
                w.Key(a.name).Int(a.name == "bankroll" ? p.limits.bankroll : p.limits.target);
            }
        }
        // A curve per combination would outweigh everything else a sweep reports.
        out += ", ";
        AppendResultFigures(out, p.result, false);
        w.EndObject();
    }
    w.EndArray().EndObject();
}

void AppendSweepTable(std::string& out, const MonteCarloConfig& base,
                      const std::vector<SweepAxis>& axes, const std::vector<SweepPoint>& points) {
    out += "Sweep: " + std::to_string(points.size()) + " combinations of " +
           std::to_string(base.games) + " games of " + std::to_string(base.spinsPerGame) +
           " spins, seed " + std::to_string(base.seed) + ", " + std::to_string(base.threads) +
           (base.threads == 1 ? " thread" : " threads") +
           "; every combination plays the same games\n\n";
    // A swept bankroll or target sets the limits of each combination.
    bool ruin = false, limited = false;
    for (const SweepPoint& p : points) {
        ruin = ruin || p.result.limits.bankroll != 0;
        limited = limited || p.result.limits.Any();
    }
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> head;
    for (const SweepAxis& a : axes) {
        head.push_back(a.name);
    }
    for (const char* h : {"system", "ahead %", "mean", "95% interval", "staked", "edge %",
                          "edge 95% interval", "bankroll 95%", "per 1,000"}) {
        head.push_back(h);
    }
    if (ruin) {
        head.push_back("ruined %");
    }
    rows.push_back(head);
    const std::size_t settingColumns = axes.size() + 1; // left-aligned: settings and system
    constexpr const char* kSystems[3] = {"Martingale", "Modified Martingale", "Flat bet"};
    for (const SweepPoint& p : points) {
        const ProgressionFigures* all[3] = {&p.result.martingale, &p.result.modified,
                                            &p.result.flat};
        for (int k = 0; k < 3; ++k) {
            const ProgressionFigures& f = *all[k];
            const Headline& h = f.headline;
            std::vector<std::string> row;
            for (std::size_t a = 0; a < axes.size(); ++a) {
                // The settings once, on the first system's row.
                row.push_back(k == 0 ? axes[a].labels[p.index[a]] : "");
            }
            row.push_back(kSystems[k]);
            row.push_back(Fixed(100 * h.ahead.value, 2));
            // The mean result is the headline's (a result, not a loss), marked where its
            // interval is not to be trusted or cannot tell a gain from a loss; the mark stands
            // after the figure.
            const Estimate& e = h.meanLossEstimate;
            row.push_back(Fixed(-h.meanLoss, 2) + MeanMark(e));
            row.push_back(e.standardError ? Fixed(-e.high, 2) + " to " + Fixed(-e.low, 2) : "n/a");
            row.push_back(Fixed(h.stakedMean, 2));
            row.push_back(h.edgePaid ? Fixed(100 * *h.edgePaid, 2) + EdgeMark(f) : "n/a ");
            row.push_back(f.edgeLow
                              ? Fixed(100 * *f.edgeLow, 2) + " to " + Fixed(100 * *f.edgeHigh, 2)
                              : "n/a");
            row.push_back(Fixed(static_cast<double>(h.bankroll95), 2));
            // The flat bet never breaks down.
            row.push_back(k == 2 ? "-" : Fixed(f.breakdownsPer1000Spins, 2));
            if (ruin) {
                row.push_back(h.ruined ? Fixed(100 * h.ruined->value, 2) : "n/a");
            }
            rows.push_back(row);
        }
    }
    std::vector<std::size_t> width(head.size(), 0);
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            width[c] = std::max(width[c], row[c].size());
        }
    }
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto& row = rows[r];
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            // A heading over a marked column stands over the figures, not over the mark.
            const std::string cell =
                r == 0 && (head[c] == "mean" || head[c] == "edge %") ? row[c] + " " : row[c];
            const std::string pad(width[c] > cell.size() ? width[c] - cell.size() : 0, ' ');
            line += c < settingColumns ? cell + pad : pad + cell;
            line += c + 1 < row.size() ? "  " : "";
        }
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        out += line + '\n';
    }
    out += std::string("\nPer combination and system: ahead %: the share of games that ended "
                       "ahead; mean: the mean ") +
           (limited ? "result under the limits" : "settled result") +
           " of a game (chips) with its 95% interval, marked * where the interval is not to be "
           "trusted (fewer than " +
           std::to_string(kMinRareGames) + " games with a breakdown, for the flat bet fewer than " +
           std::to_string(kMinFlatGames) +
           " games with a bet: such intervals hold the true mean less often than 95% of the "
           "time), ? where it holds 0 (the games cannot tell a gain from a loss) and ! where "
           "it lies above 0 all the same (every system loses on average: a gain is the luck of "
           "these games); staked: chips staked per game; edge %: the settled loss per settled "
           "chip staked with its 95% interval, marked * as the mean and ! where the interval lies "
           "below 0 (n/a from fewer than " +
           std::to_string(kMinEdgeGames) +
           " games with a settled stake): the house edge 2.70% whatever the system; "
           "bankroll 95%: the bankroll that held in 95% of games; per 1,000: breakdowns per 1,000 "
           "spins" +
           (limited ? " (staked, edge, bankroll and breakdowns: of the whole game, which the "
                      "limits do not change)"
                    : "") +
           (ruin ? "; ruined %: the share of games that lost the bankroll" : "") +
           ". The flat bet plays the same bets with the starting bet and never breaks down. "
           "Every other figure, the paired differences among them, is in --json.\n";
}

} // namespace vostrel::sim
