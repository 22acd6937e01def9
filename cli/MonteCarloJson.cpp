// SPDX-License-Identifier: MIT
// A Monte Carlo run's figures as JSON.
#include "MonteCarloJson.h"

#include <optional>
#include <string>

#include "Input.h"
#include "Json.h"

namespace vostrel::sim {

namespace {

// "p50": the key of a share of games. Appended piece by piece: GCC 12 warns (falsely) of an
// overlap in "p" + text.
std::string ShareKey(unsigned share) {
    std::string key = "p";
    key += std::to_string(share);
    return key;
}

// "NAME_standard_error", "NAME_ci95_low", "NAME_ci95_high": no interval without an error (a
// single game gives none, as the text says "n/a").
void WriteEstimate(JsonWriter& w, const std::string& name, const Estimate& e) {
    // low and high are plain numbers that hold something even without an error, so the error
    // decides whether they are passed on or an empty optional is.
    const bool any = e.standardError.has_value();
    w.Key(name + "_standard_error").Double(e.standardError);
    w.Key(name + "_ci95_low").Double(any ? std::optional<double>(e.low) : std::nullopt);
    w.Key(name + "_ci95_high").Double(any ? std::optional<double>(e.high) : std::nullopt);
}

// "NAME_ci95_low", "NAME_ci95_high" of a share's exact interval.
void WriteShareInterval(JsonWriter& w, const std::string& name, const Share& s) {
    // Unlike an Estimate, a Share has no optional part here, so its bounds are written
    // unconditionally.
    w.Key(name + "_ci95_low").Double(s.low).Key(name + "_ci95_high").Double(s.high);
}

// A share as an object of its own: the games counted, the share, its interval and trust.
void WriteShare(JsonWriter& w, const Share& s) {
    // Writes a value only; the caller must have written its key just before, as WriteHeadline
    // does.
    w.BeginObject().Key("count").UInt(s.count).Key("share").Double(s.value);
    w.Key("ci95_low").Double(s.low).Key("ci95_high").Double(s.high);
    w.Key("ci95_trusted").Bool(s.trusted).EndObject();
}

// A figure with its interval as an object: "value", "standard_error", "ci95_low",
// "ci95_high", "ci95_trusted".
void WriteFigure(JsonWriter& w, double value, const Estimate& e) {
    // Holds what WriteEstimate writes as prefixed members, but in an object of its own and with
    // the trust flag included.
    w.BeginObject().Key("value").Double(value);
    const bool any = e.standardError.has_value();
    w.Key("standard_error").Double(e.standardError);
    w.Key("ci95_low").Double(any ? std::optional<double>(e.low) : std::nullopt);
    w.Key("ci95_high").Double(any ? std::optional<double>(e.high) : std::nullopt);
    w.Key("ci95_trusted").Bool(e.trusted).EndObject();
}

// e of a figure scaled by factor (a loss per hour from the loss per 100 spins).
Estimate Scaled(const Estimate& e, double factor) {
    // Scaling is linear, so the error and both bounds take the same factor, and the trust flag
    // carries over with the copy. At 40 spins an hour the factor is 0.4: an error of 0.5 becomes
    // 0.2, and the interval 1.7 to 3.7 becomes 0.68 to 1.48. The factor must not be negative, or
    // low and high would change places.
    Estimate s = e;
    if (s.standardError) {
        *s.standardError *= factor;
    }
    s.low *= factor;
    s.high *= factor;
    return s;
}

void WriteHeadline(JsonWriter& w, const Headline& h, std::uint64_t spinsPerHour) {
    w.Key("headline").BeginObject();
    // Tells the reader which kind of result the shares and losses below are about.
    w.Key("result").Text(h.underLimits ? "under_limits" : "settled");
    w.Key("ahead");
    WriteShare(w, h.ahead);
    w.Key("even");
    WriteShare(w, h.even);
    w.Key("behind");
    WriteShare(w, h.behind);
    w.Key("mean_loss");
    WriteFigure(w, h.meanLoss, h.meanLossEstimate);
    w.Key("loss_per_100_spins");
    WriteFigure(w, h.lossPer100Spins, h.lossPer100SpinsEstimate);
    // 0 means that no pace was given; both hourly keys are then left out rather than written as
    // null.
    if (spinsPerHour != 0) {
        w.Key("spins_per_hour").UInt(spinsPerHour);
        w.Key("loss_per_hour");
        // The estimate is per 100 spins, hence the division: 30 spins an hour scale it by 0.3.
        WriteFigure(w, h.LossPerHour(spinsPerHour),
                    Scaled(h.lossPer100SpinsEstimate, static_cast<double>(spinsPerHour) / 100));
    }
    // Left out altogether when the headline holds no such share.
    if (h.ruined) {
        w.Key("ruined");
        WriteShare(w, *h.ruined);
    }
    w.Key("bankroll_held_in_95_percent").Int(h.bankroll95);
    w.Key("staked_mean").Double(h.stakedMean);
    w.Key("edge_paid").Double(h.edgePaid).Key("house_edge").Double(kHouseEdge);
    w.EndObject();
}

// The spins by which given shares are reached are written in either case; curves adds the point by
// point list, which grows with the curve.
void WriteSurvival(JsonWriter& w, const ProgressionFigures::Survival& s, bool curves) {
    w.BeginObject().Key("spins_by_which").BeginObject();
    // One index picks both the key and the value, so by must keep the order of kSurvivalShares.
    for (int k = 0; k < 3; ++k) {
        w.Key(ShareKey(kSurvivalShares[k])).UInt(s.by[k]);
    }
    w.EndObject();
    if (curves) {
        w.Key("share_without_after").BeginArray();
        // [n, share, ci95_low, ci95_high]: each share with its exact interval.
        for (std::size_t i = 0; i < s.curve.size(); ++i) {
            // The same i must be used for At and for curve, since the spin number comes from one
            // and the share with its bounds from the other.
            const Share at = s.At(i);
            w.BeginArray().UInt(s.curve[i].first).Double(at.value);
            w.Double(at.low).Double(at.high).EndArray();
        }
        w.EndArray();
    }
    w.EndObject();
}

// value is the name of the key that holds the figure, "bottom" or "final_win". The outer key is
// written even when no game is marked, with null in place of the object.
void WriteMarked(JsonWriter& w, const char* name, const char* value, const MarkedGame& m) {
    w.Key(name);
    if (!m.any) {
        w.Null();
        return;
    }
    w.BeginObject().Key("game").UInt(m.game).Key(value).Int(m.value).EndObject();
}

// The money, survival and limits figures of a progression, after its older ones.
void WriteMoney(JsonWriter& w, const ProgressionFigures& f, const SessionLimits& limits,
                bool curves) {
    // These members go into the object that WriteFigures has opened. Names such as "mean" return
    // in the inner objects, so what keeps them apart is that each inner object is closed before
    // the next one begins.
    w.Key("staked").BeginObject();
    w.Key("mean").Double(f.stakedMean).Key("median").Double(f.stakedMedian);
    w.Key("p5").Int(f.stakedP5).Key("p95").Int(f.stakedP95);
    w.EndObject();
    w.Key("settled").BeginObject().Key("mean").Double(f.settledMean);
    WriteEstimate(w, "mean", f.settledEstimate);
    w.Key("mean_ci95_trusted").Bool(f.settledEstimate.trusted);
    w.Key("loss_per_spin").Double(f.lossPerSpin);
    // Derived here from the loss per spin, so the two cannot disagree: 0.027 gives 2.7.
    w.Key("loss_per_100_spins").Double(100 * f.lossPerSpin);
    w.EndObject();
    w.Key("edge_paid").BeginObject();
    w.Key("value").Double(f.edgePaid).Key("ci95_low").Double(f.edgeLow);
    w.Key("ci95_high").Double(f.edgeHigh).Key("ci95_trusted").Bool(f.edgeTrusted);
    w.Key("house_edge").Double(kHouseEdge);
    w.Key("games_settled").UInt(f.gamesSettled);
    w.EndObject();
    w.Key("survival").BeginObject().Key("first_breakdown");
    WriteSurvival(w, f.breakdownSurvival, curves);
    // Ruin needs a bankroll to lose, so a run with only a target gets no "ruin" key.
    if (limits.bankroll != 0) {
        w.Key("ruin");
        WriteSurvival(w, f.ruinSurvival, curves);
    }
    w.EndObject();
    // Without limits the whole object is missing, so a reader must test for the key and not for
    // zeros.
    if (limits.Any()) {
        w.Key("limits").BeginObject();
        w.Key("share_ruined").Double(f.shareRuined);
        WriteShareInterval(w, "share_ruined", f.ruined);
        w.Key("share_left_winning").Double(f.shareLeftWinning);
        WriteShareInterval(w, "share_left_winning", f.leftWinning);
        w.Key("share_still_playing").Double(f.shareStillPlaying);
        WriteShareInterval(w, "share_still_playing", f.stillPlaying);
        w.Key("mean").Double(f.limitedMean);
        WriteEstimate(w, "mean", f.limitedEstimate);
        w.Key("mean_ci95_trusted").Bool(f.limitedEstimate.trusted);
        w.Key("median").Double(f.limitedMedian);
        w.Key("p5").Int(f.limitedP5).Key("p95").Int(f.limitedP95);
        w.EndObject();
    }
    WriteMarked(w, "lowest_bottom_game", "bottom", f.lowestBottom);
    WriteMarked(w, "highest_final_game", "final_win", f.highestFinal);
}

// The martingale, the modified one and the flat game all pass through here, so a key added or
// renamed changes in all three.
void WriteFigures(JsonWriter& w, const ProgressionFigures& f, const SessionLimits& limits,
                  bool curves, std::uint64_t spinsPerHour) {
    w.BeginObject();
    w.Key("mean").Double(f.mean).Key("median").Double(f.median);
    w.Key("p5").Int(f.p5).Key("p95").Int(f.p95);
    w.Key("games_with_breakdown").UInt(f.gamesWithBreakdown);
    w.Key("breakdowns").UInt(f.breakdowns);
    w.Key("breakdowns_per_1000_spins").Double(f.breakdownsPer1000Spins);
    w.Key("bets_opened").UInt(f.betsOpened);
    WriteEstimate(w, "mean", f.meanEstimate);
    w.Key("mean_ci95_trusted").Bool(f.meanIntervalTrusted);
    WriteEstimate(w, "breakdowns_per_1000_spins", f.ratePer1000Spins);
    // WriteEstimate leaves out the trust flag, so it is written separately after the interval,
    // under the same prefix.
    w.Key("breakdowns_per_1000_spins_ci95_trusted").Bool(f.ratePer1000Spins.trusted);
    w.Key("games_with_bet").UInt(f.gamesWithBet);
    w.Key("top_win").BeginObject();
    w.Key("mean").Double(f.topMean).Key("median").Double(f.topMedian).Key("p95").Int(f.topP95);
    w.EndObject();
    w.Key("bottom").BeginObject();
    w.Key("mean").Double(f.bottomMean).Key("median").Double(f.bottomMedian);
    w.Key("p1").Int(f.bottomP1).Key("p5").Int(f.bottomP5);
    w.Key("p95").Int(f.bottomP95).Key("p99").Int(f.bottomP99);
    w.EndObject();
    w.Key("bankroll_needed").BeginObject();
    // The keys come out as p50, p90, p95 and p99; bankrollNeeded must keep the order of
    // kBankrollShares, as the index is all that links them.
    for (int k = 0; k < 4; ++k) {
        w.Key(ShareKey(kBankrollShares[k])).Int(f.bankrollNeeded[k]);
    }
    w.EndObject();
    w.Key("first_breakdown_spin").BeginObject();
    // Both are optionals passed on as they are, empty when no game had a breakdown.
    w.Key("median").Double(f.firstBreakdownMedian).Key("p95").Int(f.firstBreakdownP95);
    w.Key("share_of_games_without").Double(f.shareWithoutBreakdown);
    WriteShareInterval(w, "share_of_games_without", f.withoutBreakdown);
    w.EndObject();
    WriteMoney(w, f, limits, curves);
    WriteHeadline(w, f.headline, spinsPerHour);
    w.EndObject();
}

} // namespace

void AppendResultFigures(std::string& out, const MonteCarloResult& r, bool curves,
                         std::uint64_t spinsPerHour) {
    // Adds members to an object that the caller has opened and will close, so there is no
    // BeginObject or EndObject for the whole.
    JsonWriter w = JsonWriter::Members(out, true);
    w.Key("martingale");
    WriteFigures(w, r.martingale, r.limits, curves, spinsPerHour);
    w.Key("modified_martingale");
    WriteFigures(w, r.modified, r.limits, curves, spinsPerHour);
    w.Key("max_repetitions").BeginObject();
    // The name comes from the table and the number from the counts, so reordering kPairSettings
    // alone would put the wrong name on a number.
    for (int k = 0; k < 3; ++k) {
        w.Key(kPairSettings[k].jsonName).Int(r.counts.maxRepetitions[k]);
    }
    w.EndObject();
    w.Key("flat");
    WriteFigures(w, r.flat, r.limits, curves, spinsPerHour);
    w.Key("paired").BeginObject();
    // kPairNames and r.paired are read with the same index and must list the comparisons in the
    // same order.
    for (int k = 0; k < kPairs; ++k) {
        const PairedFigures& p = r.paired[k];
        w.Key(kPairNames[k]).BeginObject().Key("mean").Double(p.mean);
        WriteEstimate(w, "mean", p.estimate);
        w.Key("mean_ci95_trusted").Bool(p.estimate.trusted);
        w.Key("share_first_better").Double(p.shareFirstBetter);
        WriteShareInterval(w, "share_first_better", p.firstBetter);
        w.Key("share_second_better").Double(p.shareSecondBetter);
        WriteShareInterval(w, "share_second_better", p.secondBetter);
        w.EndObject();
    }
    w.EndObject();
}

void AppendSettings(JsonWriter& w, const Settings& s) {
    w.BeginObject();
    // Reads each field through the member pointer in its table row, so a row added to
    // kNumericSettings appears in the output with no change here.
    for (const NumericSetting& n : kNumericSettings) {
        w.Key(n.jsonName).Int(s.*n.field);
    }
    w.Key("pairs").Text(PairsText(s)).EndObject();
}

// Opens and closes no object itself, so the caller can add further members after these.
void AppendRunKeys(JsonWriter& w, const MonteCarloConfig& cfg, bool settings) {
    w.Key("games").UInt(cfg.games).Key("spins_per_game").UInt(cfg.spinsPerGame);
    w.Key("seed").UInt(cfg.seed).Key("threads").UInt(cfg.threads);
    if (settings) {
        // Key returns the writer, so the settings object follows its key directly.
        AppendSettings(w.Key("settings"), cfg.settings);
    }
    // A limit of 0 means none was set, and its key is left out.
    if (cfg.limits.bankroll != 0) {
        w.Key("bankroll").Int(cfg.limits.bankroll);
    }
    if (cfg.limits.target != 0) {
        w.Key("target").Int(cfg.limits.target);
    }
}

void AppendMonteCarloJson(std::string& out, const MonteCarloConfig& cfg, const MonteCarloResult& r,
                          std::uint64_t spinsPerHour) {
    // This writer and the one inside AppendResultFigures append to the same string. Neither knows
    // what the other wrote, so the order of the calls matters and the comma between their members
    // is added by hand; w then only has to close the object it opened.
    JsonWriter w(out);
    w.BeginObject();
    AppendRunKeys(w, cfg);
    // The figures as a sweep's results hold them too.
    out += ", ";
    AppendResultFigures(out, r, true, spinsPerHour);
    w.EndObject();
}

} // namespace vostrel::sim
