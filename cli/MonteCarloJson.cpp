// SPDX-License-Identifier: MIT
// A Monte Carlo run's figures as JSON.
#include "MonteCarlo.h"

#include <cmath>
#include <optional>
#include <string>

#include "Output.h"

namespace vostrel::sim {

namespace {
void AppendEstimate(std::string& out, const char* name, const Estimate& e) {
    const std::string key = std::string(", \"") + name;
    out += key + "_standard_error\": ";
    if (e.standardError) {
        AppendDouble(out, *e.standardError);
    } else {
        out += "null";
    }
    // No interval without an error: a single game gives none, as the text says "n/a".
    out += key + "_ci95_low\": ";
    if (e.standardError) {
        AppendDouble(out, e.low);
    } else {
        out += "null";
    }
    out += key + "_ci95_high\": ";
    if (e.standardError) {
        AppendDouble(out, e.high);
    } else {
        out += "null";
    }
}

void AppendOptional(std::string& out, const std::optional<double>& v) {
    if (v) {
        AppendDouble(out, *v);
    } else {
        out += "null";
    }
}

void AppendSurvival(std::string& out, const ProgressionFigures::Survival& s, bool curves) {
    out += "{\"spins_by_which\": {";
    for (int k = 0; k < 3; ++k) {
        out += k == 0 ? "\"p" : ", \"p";
        AppendUInt(out, kSurvivalShares[k]);
        out += "\": ";
        if (s.by[k]) {
            AppendUInt(out, *s.by[k]);
        } else {
            out += "null";
        }
    }
    if (!curves) {
        out += "}}";
        return;
    }
    out += "}, \"share_without_after\": [";
    for (std::size_t i = 0; i < s.curve.size(); ++i) {
        out += i == 0 ? "[" : ", [";
        AppendUInt(out, s.curve[i].first);
        out += ", ";
        AppendDouble(out, static_cast<double>(s.curve[i].second) / static_cast<double>(s.games));
        out += ']';
    }
    out += "]}";
}

void AppendMarked(std::string& out, const char* name, const char* value, const MarkedGame& m) {
    out += std::string(", \"") + name + "\": ";
    if (!m.any) {
        out += "null";
        return;
    }
    out += "{\"game\": ";
    AppendUInt(out, m.game);
    out += std::string(", \"") + value + "\": ";
    AppendInt(out, m.value);
    out += '}';
}

// The money, survival and limits figures of a progression, after its older ones.
void AppendMoney(std::string& out, const ProgressionFigures& f, const SessionLimits& limits,
                 bool curves) {
    out += ", \"staked\": {\"mean\": ";
    AppendDouble(out, f.stakedMean);
    out += ", \"median\": ";
    AppendDouble(out, f.stakedMedian);
    out += ", \"p5\": ";
    AppendInt(out, f.stakedP5);
    out += ", \"p95\": ";
    AppendInt(out, f.stakedP95);
    out += "}, \"settled\": {\"mean\": ";
    AppendDouble(out, f.settledMean);
    AppendEstimate(out, "mean", f.settledEstimate);
    out += ", \"loss_per_spin\": ";
    AppendDouble(out, f.lossPerSpin);
    out += ", \"loss_per_100_spins\": ";
    AppendDouble(out, 100 * f.lossPerSpin);
    out += "}, \"edge_paid\": {\"value\": ";
    AppendOptional(out, f.edgePaid);
    out += ", \"ci95_low\": ";
    AppendOptional(out, f.edgeLow);
    out += ", \"ci95_high\": ";
    AppendOptional(out, f.edgeHigh);
    out += ", \"house_edge\": ";
    AppendDouble(out, kHouseEdge);
    out += "}, \"survival\": {\"first_breakdown\": ";
    AppendSurvival(out, f.breakdownSurvival, curves);
    if (limits.bankroll != 0) {
        out += ", \"ruin\": ";
        AppendSurvival(out, f.ruinSurvival, curves);
    }
    out += '}';
    if (limits.Any()) {
        out += ", \"limits\": {\"share_ruined\": ";
        AppendDouble(out, f.shareRuined);
        out += ", \"share_left_winning\": ";
        AppendDouble(out, f.shareLeftWinning);
        out += ", \"share_still_playing\": ";
        AppendDouble(out, f.shareStillPlaying);
        out += ", \"mean\": ";
        AppendDouble(out, f.limitedMean);
        AppendEstimate(out, "mean", f.limitedEstimate);
        out += ", \"median\": ";
        AppendDouble(out, f.limitedMedian);
        out += ", \"p5\": ";
        AppendInt(out, f.limitedP5);
        out += ", \"p95\": ";
        AppendInt(out, f.limitedP95);
        out += '}';
    }
    AppendMarked(out, "lowest_bottom_game", "bottom", f.lowestBottom);
    AppendMarked(out, "highest_final_game", "final_win", f.highestFinal);
}

void AppendFigures(std::string& out, const ProgressionFigures& f, const SessionLimits& limits,
                   bool curves) {
    out += "{\"mean\": ";
    AppendDouble(out, f.mean);
    out += ", \"median\": ";
    AppendDouble(out, f.median);
    out += ", \"p5\": ";
    AppendInt(out, f.p5);
    out += ", \"p95\": ";
    AppendInt(out, f.p95);
    out += ", \"games_with_breakdown\": ";
    AppendUInt(out, f.gamesWithBreakdown);
    out += ", \"breakdowns\": ";
    AppendUInt(out, f.breakdowns);
    out += ", \"breakdowns_per_1000_spins\": ";
    AppendDouble(out, f.breakdownsPer1000Spins);
    out += ", \"bets_opened\": ";
    AppendUInt(out, f.betsOpened);
    AppendEstimate(out, "mean", f.meanEstimate);
    out +=
        f.meanIntervalTrusted ? ", \"mean_ci95_trusted\": true" : ", \"mean_ci95_trusted\": false";
    AppendEstimate(out, "breakdowns_per_1000_spins", f.ratePer1000Spins);
    out += ", \"top_win\": {\"mean\": ";
    AppendDouble(out, f.topMean);
    out += ", \"median\": ";
    AppendDouble(out, f.topMedian);
    out += ", \"p95\": ";
    AppendInt(out, f.topP95);
    out += "}, \"bottom\": {\"mean\": ";
    AppendDouble(out, f.bottomMean);
    out += ", \"median\": ";
    AppendDouble(out, f.bottomMedian);
    out += ", \"p1\": ";
    AppendInt(out, f.bottomP1);
    out += ", \"p5\": ";
    AppendInt(out, f.bottomP5);
    out += ", \"p95\": ";
    AppendInt(out, f.bottomP95);
    out += ", \"p99\": ";
    AppendInt(out, f.bottomP99);
    out += "}, \"bankroll_needed\": {";
    for (int k = 0; k < 4; ++k) {
        out += k == 0 ? "\"p" : ", \"p";
        AppendUInt(out, kBankrollShares[k]);
        out += "\": ";
        AppendInt(out, f.bankrollNeeded[k]);
    }
    out += "}, \"first_breakdown_spin\": {\"median\": ";
    if (f.firstBreakdownMedian) {
        AppendDouble(out, *f.firstBreakdownMedian);
    } else {
        out += "null";
    }
    out += ", \"p95\": ";
    if (f.firstBreakdownP95) {
        AppendInt(out, *f.firstBreakdownP95);
    } else {
        out += "null";
    }
    out += ", \"share_of_games_without\": ";
    AppendDouble(out, f.shareWithoutBreakdown);
    out += '}';
    AppendMoney(out, f, limits, curves);
    out += '}';
}
} // namespace

void AppendResultFigures(std::string& out, const MonteCarloResult& r, bool curves) {
    out += "\"martingale\": ";
    AppendFigures(out, r.martingale, r.limits, curves);
    out += ", \"modified_martingale\": ";
    AppendFigures(out, r.modified, r.limits, curves);
    out += ", \"max_repetitions\": {\"low_high\": ";
    AppendInt(out, r.counts.maxRepetitions[0]);
    out += ", \"even_odd\": ";
    AppendInt(out, r.counts.maxRepetitions[1]);
    out += ", \"red_black\": ";
    AppendInt(out, r.counts.maxRepetitions[2]);
    out += "}, \"flat\": ";
    AppendFigures(out, r.flat, r.limits, curves);
    out += ", \"paired\": {";
    for (int k = 0; k < kPairs; ++k) {
        const PairedFigures& p = r.paired[k];
        out += k == 0 ? "\"" : ", \"";
        out += kPairNames[k];
        out += "\": {\"mean\": ";
        AppendDouble(out, p.mean);
        AppendEstimate(out, "mean", p.estimate);
        out += ", \"share_first_better\": ";
        AppendDouble(out, p.shareFirstBetter);
        out += ", \"share_second_better\": ";
        AppendDouble(out, p.shareSecondBetter);
        out += '}';
    }
    out += '}';
}

void AppendMonteCarloJson(std::string& out, const MonteCarloConfig& cfg,
                          const MonteCarloResult& r) {
    out += "{\"games\": ";
    AppendUInt(out, cfg.games);
    out += ", \"spins_per_game\": ";
    AppendUInt(out, cfg.spinsPerGame);
    out += ", \"seed\": ";
    AppendUInt(out, cfg.seed);
    out += ", \"threads\": ";
    AppendUInt(out, cfg.threads);
    if (cfg.limits.bankroll != 0) {
        out += ", \"bankroll\": ";
        AppendInt(out, cfg.limits.bankroll);
    }
    if (cfg.limits.target != 0) {
        out += ", \"target\": ";
        AppendInt(out, cfg.limits.target);
    }
    out += ", ";
    AppendResultFigures(out, r);
    out += '}';
}

} // namespace vostrel::sim
