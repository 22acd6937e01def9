// SPDX-License-Identifier: MIT
// Coverage of the 95% intervals of a Monte Carlo run: for each setting, many runs of the same
// size are played, and the share of runs whose interval holds the true value is counted. The
// true value is estimated from a reference run with another seed, at least twice as large as
// all runs together and of at least 10^10 spins: the mean's heavy tail makes a smaller
// reference itself too high when breakdowns are rare. Runs are also pooled by how many games with a
// breakdown they held, which is what the rule for a trusted mean interval rests on. Last, every
// kind of interval a run reports (means, edge paid, paired differences, breakdown rate, shares,
// the result under a bankroll and its ruin) is counted apart in the runs its rule trusts and in
// those it flags, setting by setting and progression by progression. Usage:
// coverage_study [--quick] [--threads T]

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Intervals.h"
#include "MonteCarlo.h"

using namespace vostrel;
using namespace vostrel::sim;

namespace {

struct Case {
    int startBet, maxBet, repeats;
    std::uint64_t spins, games;
    bool redBlackOnly = false; // the other two pairs unticked: bets and breakdowns rarer
    std::int64_t bankroll = 0; // --bankroll, for the result under the limits and the ruin
};

// Rare and common breakdowns, short and long games, small and large runs.
const Case kCases[] = {
    {1, 32760, 5, 500, 500},
    {1, 32760, 5, 500, 5000},
    {1, 32760, 5, 500, 50000},
    {1, 32760, 3, 500, 500},
    {1, 32760, 3, 2000, 500},
    {1, 32760, 1, 500, 500},
    {1, 32760, 1, 2000, 2000},
    {10, 320, 3, 100, 100},
    {10, 320, 3, 100, 1000},
    {10, 320, 3, 1000, 100},
    {10, 320, 3, 1000, 1000},
    {10, 320, 5, 300, 200},
    {10, 320, 8, 300, 200},
    {10, 320, 8, 300, 2000},
    {10, 2560, 4, 500, 300},
    {10, 2560, 4, 500, 3000},
    {37, 32760, 5, 300, 3000},
    {1, 2, 1, 200, 50},
    {13, 250, 20, 100, 20000},
    {100, 1000, 6, 1000, 400},
    {1, 32760, 5, 500, 15000},
    {1, 32760, 5, 500, 25000},
    {1, 32760, 3, 2000, 1000},
    {1, 32760, 3, 2000, 2000},
    {1, 32760, 1, 500, 2500},
    {1, 32760, 1, 500, 4000},
    {10, 320, 8, 300, 400},
    {10, 320, 8, 300, 600},
    {10, 320, 8, 300, 1000},
    // Rare breakdowns on one pair: the settled mean and the edge paid once held in 30% of runs.
    {1, 32760, 5, 500, 500, true},
    {1, 32760, 5, 500, 5000, true},
    // Bets themselves rare: the flat bet's rule.
    {10, 320, 20, 300, 500},
    {10, 320, 20, 300, 10000},
    {10, 320, 14, 300, 2000},
    // An evening with a bankroll, and rare ruin.
    {10, 320, 3, 300, 500, false, 2000},
    {10, 320, 3, 300, 2000, false, 2000},
    {1, 32760, 5, 500, 500, false, 3000},
    {1, 32760, 5, 500, 5000, false, 3000},
};

std::string SettingName(const Case& c) {
    char name[64];
    std::snprintf(name, sizeof name, "%d/%d/%d%s %llu", c.startBet, c.maxBet, c.repeats,
                  c.redBlackOnly ? " rb" : "", static_cast<unsigned long long>(c.spins));
    std::string text = name;
    if (c.bankroll != 0) {
        text += " b" + std::to_string(c.bankroll);
    }
    return text;
}

// Bins of the number of games with a breakdown in a run.
constexpr std::uint64_t kBins[] = {0, 1, 3, 5, 10, 20, 30, 50, 100, 300, 1000};
// Each entry is the lower end of a bin, so there are as many bins as entries and the last one has
// no upper end.
constexpr std::size_t kBinCount = sizeof kBins / sizeof kBins[0];

// Finds the last bin whose lower end is not above the count: 7 passes 1, 3 and 5, stops before 10
// and gives index 3. The bound on b keeps 1000 and more in the last bin.
std::size_t BinOf(std::uint64_t rare) {
    std::size_t b = 0;
    while (b + 1 < kBinCount && rare >= kBins[b + 1]) {
        ++b;
    }
    return b;
}

// Counts for one progression, by bin: the runs that fell into it, and those among them whose mean
// interval held the true value.
struct Tallies {
    std::uint64_t runs[kBinCount] = {}, covered[kBinCount] = {};
};

std::uint64_t KeyOf(const Case& c) {
    std::uint64_t key = 0;
    for (const std::uint64_t part :
         {std::uint64_t(c.startBet), std::uint64_t(c.maxBet), std::uint64_t(c.repeats), c.spins,
          std::uint64_t(c.redBlackOnly), static_cast<std::uint64_t>(c.bankroll)}) {
        key = key * 100003 + part;
    }
    return key;
}

// An interval without a standard error counts as a miss, not as a run to leave out. Both ends
// belong to the interval.
bool Holds(const Estimate& e, double truth) {
    return e.standardError && e.low <= truth && truth <= e.high;
}

// One run's interval of one kind, as the tables below read it: none, or its ends and whether
// the run's own rule trusts it.
struct Read {
    bool any = false;
    double low = 0, high = 0;
    bool trusted = false;
};
Read Of(const Estimate& e) {
    return {e.standardError.has_value(), e.low, e.high, e.trusted};
}
Read Of(const Share& s) {
    return {s.games != 0, s.low, s.high, s.trusted};
}
const ProgressionFigures& Progression(const MonteCarloResult& r, int m) {
    return m == 0 ? r.martingale : m == 1 ? r.modified : r.flat;
}

// Every kind of interval a run reports: members are the progressions (Martingale, modified,
// flat) or the pairs; the true value is the same figure of the reference run.
struct Kind {
    const char* name;
    int members;
    bool limitsOnly;
    Read (*interval)(const MonteCarloResult&, int);
    double (*truth)(const MonteCarloResult&, int);
};
const Kind kKinds[] = {
    {"final mean", 3, false,
     [](const MonteCarloResult& r, int m) { return Of(Progression(r, m).meanEstimate); },
     [](const MonteCarloResult& r, int m) { return Progression(r, m).mean; }},
    {"settled mean", 3, false,
     [](const MonteCarloResult& r, int m) { return Of(Progression(r, m).settledEstimate); },
     [](const MonteCarloResult& r, int m) { return Progression(r, m).settledMean; }},
    {"edge paid", 3, false,
     [](const MonteCarloResult& r, int m) {
         const ProgressionFigures& f = Progression(r, m);
         return f.edgeLow ? Read{true, *f.edgeLow, *f.edgeHigh, f.edgeTrusted} : Read{};
     },
     [](const MonteCarloResult& r, int m) { return Progression(r, m).edgePaid.value_or(0); }},
    {"paired difference", kPairs, false,
     [](const MonteCarloResult& r, int m) { return Of(r.paired[m].estimate); },
     [](const MonteCarloResult& r, int m) { return r.paired[m].mean; }},
    {"breakdown rate", 2, false,
     [](const MonteCarloResult& r, int m) { return Of(Progression(r, m).ratePer1000Spins); },
     [](const MonteCarloResult& r, int m) { return Progression(r, m).breakdownsPer1000Spins; }},
    {"share ahead", 3, false,
     [](const MonteCarloResult& r, int m) { return Of(Progression(r, m).headline.ahead); },
     [](const MonteCarloResult& r, int m) { return Progression(r, m).headline.ahead.value; }},
    {"share without a breakdown", 2, false,
     [](const MonteCarloResult& r, int m) { return Of(Progression(r, m).withoutBreakdown); },
     [](const MonteCarloResult& r, int m) { return Progression(r, m).withoutBreakdown.value; }},
    {"mean under the limits", 3, true,
     [](const MonteCarloResult& r, int m) { return Of(Progression(r, m).limitedEstimate); },
     [](const MonteCarloResult& r, int m) { return Progression(r, m).limitedMean; }},
    {"share ruined", 3, true,
     [](const MonteCarloResult& r, int m) { return Of(Progression(r, m).ruined); },
     [](const MonteCarloResult& r, int m) { return Progression(r, m).ruined.value; }},
};
constexpr std::size_t kKindCount = sizeof kKinds / sizeof kKinds[0];

// Per kind and setting: runs (times members) whose interval the rule trusts and those it does
// not, and how many of each held the truth; none: runs without the figure (an edge paid from
// too few games with a settled stake).
struct KindTally {
    std::uint64_t trusted = 0, trustedCovered = 0, flagged = 0, flaggedCovered = 0, none = 0;
};

// Settings with fewer trusted (or flagged) runs than this are left out of the worst setting's
// coverage: a handful of runs says little about a rate near 95%.
constexpr std::uint64_t kMinRunsForWorst = 100;

} // namespace

int main(int argc, char** argv) {
    bool quick = false;
    unsigned threads = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            threads = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
        } else {
            std::fprintf(stderr, "usage: coverage_study [--quick] [--threads T]\n");
            return 2;
        }
    }
    const std::uint64_t runs = quick ? 100 : 1000;
    std::printf("Coverage of the 95%% intervals in %llu runs per setting (truth: a reference "
                "run of at least 2x all runs' games and 10^10 spins)\n\n",
                static_cast<unsigned long long>(runs));
    std::printf("%-28s %6s %6s %9s | %8s %8s %8s | %8s %8s\n", "start/max/repeats spins", "games",
                "rare", "truth", "mean M", "mean MM", "trusted", "rate M", "rate MM");
    Tallies byRare[2];
    std::map<std::uint64_t, std::pair<std::uint64_t, MonteCarloResult>> references;
    for (const Case& c : kCases) {
        if (quick && c.games * c.spins > 1'000'000) {
            continue;
        }
        const std::uint64_t games =
            std::max<std::uint64_t>(2 * runs * c.games, (quick ? 1e9 : 1e10) / c.spins);
        std::uint64_t& most = references[KeyOf(c)].first;
        most = std::max(most, games);
    }
    std::uint64_t trustedRuns = 0, trustedCovered = 0, flaggedRuns = 0, flaggedCovered = 0;
    // Per threshold of games with a breakdown: over all runs at or above it, and the lowest
    // coverage of one setting's runs at or above it (settings with at least 100 such runs).
    constexpr std::uint64_t kThresholds[] = {1, 3, 5, 10, 20, 30, 50};
    constexpr std::size_t kThresholdCount = sizeof kThresholds / sizeof kThresholds[0];
    std::uint64_t aboveRuns[kThresholdCount] = {}, aboveCovered[kThresholdCount] = {};
    double worstAbove[kThresholdCount];
    std::fill(std::begin(worstAbove), std::end(worstAbove), 100.0);
    // Per setting played, per kind.
    std::vector<std::array<std::array<KindTally, 3>, kKindCount>> perKindSetting;
    std::vector<const Case*> played;
    for (const Case& c : kCases) {
        MonteCarloConfig cfg;
        cfg.settings.StartBet = static_cast<std::int16_t>(c.startBet);
        cfg.settings.MaxBet = static_cast<std::int16_t>(c.maxBet);
        cfg.settings.Repeats = static_cast<std::int16_t>(c.repeats);
        cfg.spinsPerGame = c.spins;
        cfg.threads = threads;
        cfg.seed = 1;
        cfg.games = c.games;
        cfg.settings.LowHigh = cfg.settings.EvenOdd = !c.redBlackOnly;
        cfg.limits.bankroll = c.bankroll;
        if (quick && c.games * c.spins > 1'000'000) {
            continue;
        }
        // Settings of the same game share one reference, the largest any of them asks for.
        auto known = references.find(KeyOf(c));
        if (known->second.second.martingale.betsOpened == 0 && known->second.first != 0) {
            MonteCarloConfig ref = cfg;
            ref.seed = 2;
            ref.games = known->second.first;
            known->second.second = RunMonteCarlo(ref);
        }
        const MonteCarloResult& truth = known->second.second;
        const double truthMean[2] = {truth.martingale.mean, truth.modified.mean};
        const double truthRate[2] = {truth.martingale.breakdownsPer1000Spins,
                                     truth.modified.breakdownsPer1000Spins};
        std::uint64_t coveredMean[2] = {0, 0}, coveredRate[2] = {0, 0}, rareSum = 0;
        std::uint64_t trustedHere = 0;
        std::array<std::array<KindTally, 3>, kKindCount>& kinds = perKindSetting.emplace_back();
        played.push_back(&c);
        std::uint64_t hereRuns[kThresholdCount] = {}, hereCovered[kThresholdCount] = {};
        for (std::uint64_t r = 0; r < runs; ++r) {
            const MonteCarloResult one =
                Summarize(cfg, PlayMonteCarlo(cfg, r * c.games, (r + 1) * c.games));
            for (std::size_t k = 0; k < kKindCount; ++k) {
                if (kKinds[k].limitsOnly && c.bankroll == 0) {
                    continue;
                }
                for (int m = 0; m < kKinds[k].members; ++m) {
                    const Read i = kKinds[k].interval(one, m);
                    const double t = kKinds[k].truth(truth, m);
                    const bool holds = i.any && i.low <= t && t <= i.high;
                    KindTally& kt = kinds[k][static_cast<std::size_t>(m)];
                    if (!i.any) {
                        ++kt.none;
                    } else if (i.trusted) {
                        ++kt.trusted;
                        kt.trustedCovered += holds;
                    } else {
                        ++kt.flagged;
                        kt.flaggedCovered += holds;
                    }
                }
            }
            const ProgressionFigures* f[2] = {&one.martingale, &one.modified};
            for (int p = 0; p < 2; ++p) {
                const std::uint64_t with = f[p]->gamesWithBreakdown;
                const std::uint64_t rare = with;
                const bool holds = Holds(f[p]->meanEstimate, truthMean[p]);
                coveredMean[p] += holds;
                coveredRate[p] += truthRate[p] >= f[p]->ratePer1000Spins.low &&
                                  truthRate[p] <= f[p]->ratePer1000Spins.high;
                const std::size_t b = BinOf(rare);
                ++byRare[p].runs[b];
                byRare[p].covered[b] += holds;
                for (std::size_t t = 0; t < kThresholdCount; ++t) {
                    if (with >= kThresholds[t]) {
                        ++hereRuns[t];
                        hereCovered[t] += holds;
                    }
                }
                if (MeanIntervalTrusted(c.games, with)) {
                    ++trustedRuns;
                    trustedCovered += holds;
                    trustedHere += p == 0;
                } else {
                    ++flaggedRuns;
                    flaggedCovered += holds;
                }
                if (p == 0) {
                    rareSum += rare;
                }
            }
        }
        for (std::size_t t = 0; t < kThresholdCount; ++t) {
            aboveRuns[t] += hereRuns[t];
            aboveCovered[t] += hereCovered[t];
            if (hereRuns[t] >= 100) {
                worstAbove[t] =
                    std::min(worstAbove[t], 100.0 * static_cast<double>(hereCovered[t]) /
                                                static_cast<double>(hereRuns[t]));
            }
        }
        char name[64];
        std::snprintf(name, sizeof name, "%s", SettingName(c).c_str());
        const auto pct = [&](std::uint64_t k) {
            return 100.0 * static_cast<double>(k) / static_cast<double>(runs);
        };
        std::printf("%-28s %6llu %6.1f %9.2f | %7.1f%% %7.1f%% %7.1f%% | %7.1f%% %7.1f%%\n", name,
                    static_cast<unsigned long long>(c.games),
                    static_cast<double>(rareSum) / static_cast<double>(runs), truthMean[0],
                    pct(coveredMean[0]), pct(coveredMean[1]), pct(trustedHere), pct(coveredRate[0]),
                    pct(coveredRate[1]));
    }
    std::printf("\nrare: mean number of games with a breakdown per "
                "run; trusted: share of runs\nwhose mean interval the rule trusts (at least %llu "
                "of them).\n\n",
                static_cast<unsigned long long>(kMinRareGames));
    std::printf("Coverage of the mean's interval by the games with a breakdown in the run, over "
                "all settings:\n");
    std::printf("%-12s %10s %10s %10s %10s\n", "with a bd.", "runs M", "cover M", "runs MM",
                "cover MM");
    for (std::size_t b = 0; b < kBinCount; ++b) {
        char range[32];
        if (b + 1 < kBinCount) {
            std::snprintf(range, sizeof range, "%llu..%llu",
                          static_cast<unsigned long long>(kBins[b]),
                          static_cast<unsigned long long>(kBins[b + 1] - 1));
        } else {
            std::snprintf(range, sizeof range, "%llu+", static_cast<unsigned long long>(kBins[b]));
        }
        std::printf("%-12s", range);
        for (int p = 0; p < 2; ++p) {
            const std::uint64_t n = byRare[p].runs[b];
            std::printf(" %10llu", static_cast<unsigned long long>(n));
            if (n == 0) {
                std::printf(" %10s", "-");
            } else {
                std::printf(" %9.1f%%", 100.0 * static_cast<double>(byRare[p].covered[b]) /
                                            static_cast<double>(n));
            }
        }
        std::printf("\n");
    }
    const auto share = [](std::uint64_t k, std::uint64_t n) {
        return n == 0 ? 0.0 : 100.0 * static_cast<double>(k) / static_cast<double>(n);
    };
    std::printf("\nRuns with at least T games with a breakdown (both progressions):\n");
    std::printf("%6s %10s %10s %22s\n", "T", "runs", "cover", "worst setting's cover");
    for (std::size_t t = 0; t < kThresholdCount; ++t) {
        std::printf("%6llu %10llu %9.1f%% %21.1f%%\n",
                    static_cast<unsigned long long>(kThresholds[t]),
                    static_cast<unsigned long long>(aboveRuns[t]),
                    share(aboveCovered[t], aboveRuns[t]), worstAbove[t]);
    }
    std::printf(
        "\nIntervals the rule trusts cover the truth in %.1f%% of %llu; the flagged ones in "
        "%.1f%% of %llu.\n",
        share(trustedCovered, trustedRuns), static_cast<unsigned long long>(trustedRuns),
        share(flaggedCovered, flaggedRuns), static_cast<unsigned long long>(flaggedRuns));

    // Every kind of interval, setting by setting and progression (or pair) by progression: how
    // its rule splits the runs and how often each side held the truth.
    std::printf("\nEvery interval by kind, per progression (M, MM, flat) or pair (MM-M, M-flat, "
                "MM-flat): runs whose interval the rule trusts and those it flags, and how often "
                "each held the truth; n/a: runs without the figure.\n");
    const auto cover = [](std::uint64_t covered, std::uint64_t n) {
        char text[64];
        if (n == 0) {
            std::snprintf(text, sizeof text, "%5s %6s", "-", "-");
        } else {
            std::snprintf(text, sizeof text, "%5llu %5.1f%%", static_cast<unsigned long long>(n),
                          100.0 * static_cast<double>(covered) / static_cast<double>(n));
        }
        return std::string(text);
    };
    const auto worst = [](double w) {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f%%", w);
        return w > 100 ? std::string("-") : std::string(text);
    };
    bool allHold = true;
    for (std::size_t k = 0; k < kKindCount; ++k) {
        const bool pairs =
            kKinds[k].members == kPairs && std::string(kKinds[k].name) == "paired difference";
        const char* names[3] = {pairs ? "MM-M" : "M", pairs ? "M-flat" : "MM",
                                pairs ? "MM-flat" : "flat"};
        std::printf("\n%s\n%-26s %6s", kKinds[k].name, "setting", "games");
        for (int m = 0; m < kKinds[k].members; ++m) {
            std::printf(" | %-7s trusted / flagged ", names[m]);
        }
        std::printf(" | %5s\n", "n/a");
        KindTally all;
        // Above 100: no group had runs enough. Groups (a setting's progression) with fewer
        // trusted runs are reported apart: their rate says little.
        double worstTrusted = 101, worstFlagged = 101, worstFew = 101;
        std::uint64_t fewRuns = 0;
        for (std::size_t i = 0; i < played.size(); ++i) {
            std::uint64_t none = 0, any = 0;
            for (const KindTally& t : perKindSetting[i][k]) {
                none += t.none;
                any += t.trusted + t.flagged + t.none;
            }
            if (any == 0) {
                continue;
            }
            std::printf("%-26s %6llu", SettingName(*played[i]).c_str(),
                        static_cast<unsigned long long>(played[i]->games));
            for (int m = 0; m < kKinds[k].members; ++m) {
                const KindTally& t = perKindSetting[i][k][static_cast<std::size_t>(m)];
                std::printf(" | %s %s", cover(t.trustedCovered, t.trusted).c_str(),
                            cover(t.flaggedCovered, t.flagged).c_str());
                all.trusted += t.trusted;
                all.trustedCovered += t.trustedCovered;
                all.flagged += t.flagged;
                all.flaggedCovered += t.flaggedCovered;
                all.none += t.none;
                if (t.trusted >= kMinRunsForWorst) {
                    worstTrusted = std::min(worstTrusted, share(t.trustedCovered, t.trusted));
                } else if (t.trusted != 0) {
                    fewRuns += t.trusted;
                    worstFew = std::min(worstFew, share(t.trustedCovered, t.trusted));
                }
                if (t.flagged >= kMinRunsForWorst) {
                    worstFlagged = std::min(worstFlagged, share(t.flaggedCovered, t.flagged));
                }
            }
            std::printf(" | %5llu\n", static_cast<unsigned long long>(none));
        }
        std::printf("all: trusted %s, flagged %s, n/a %llu\n",
                    cover(all.trustedCovered, all.trusted).c_str(),
                    cover(all.flaggedCovered, all.flagged).c_str(),
                    static_cast<unsigned long long>(all.none));
        std::printf("worst progression of a setting (at least %llu runs): trusted %s, flagged %s; "
                    "trusted in groups of fewer runs (%llu in all): worst %s\n",
                    static_cast<unsigned long long>(kMinRunsForWorst), worst(worstTrusted).c_str(),
                    worst(worstFlagged).c_str(), static_cast<unsigned long long>(fewRuns),
                    worst(worstFew).c_str());
        allHold = allHold && (worstTrusted > 100 || worstTrusted >= 93.0);
    }
    std::printf("\nTrusted intervals of every kind cover at least 93%% in every setting (each "
                "progression with at least %llu trusted runs): %s\n",
                static_cast<unsigned long long>(kMinRunsForWorst), allHold ? "yes" : "no");
    return 0;
}
