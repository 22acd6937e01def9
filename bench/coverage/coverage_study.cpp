// SPDX-License-Identifier: MIT
// Coverage of the 95% intervals of a Monte Carlo run: for each setting, many runs of the same
// size are played, and the share of runs whose interval holds the true value is counted. The
// true value is estimated from a reference run twice as large as all runs together, with
// another seed. Runs are also pooled by how many games with a breakdown they held, which is
// what the rule for a trusted mean interval rests on.
// Usage: coverage_study [--quick] [--threads T]

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
};

// Rare and common breakdowns, short and long games, small and large runs.
const Case kCases[] = {
    {1, 32760, 5, 500, 500},   {1, 32760, 5, 500, 5000},  {1, 32760, 5, 500, 50000},
    {1, 32760, 3, 500, 500},   {1, 32760, 3, 2000, 500},  {1, 32760, 1, 500, 500},
    {1, 32760, 1, 2000, 2000}, {10, 320, 3, 100, 100},    {10, 320, 3, 100, 1000},
    {10, 320, 3, 1000, 100},   {10, 320, 3, 1000, 1000},  {10, 320, 5, 300, 200},
    {10, 320, 8, 300, 200},    {10, 320, 8, 300, 2000},   {10, 2560, 4, 500, 300},
    {10, 2560, 4, 500, 3000},  {37, 32760, 5, 300, 3000}, {1, 2, 1, 200, 50},
    {13, 250, 20, 100, 20000}, {100, 1000, 6, 1000, 400}, {1, 32760, 5, 500, 15000},
    {1, 32760, 5, 500, 25000}, {1, 32760, 3, 2000, 1000}, {1, 32760, 3, 2000, 2000},
    {1, 32760, 1, 500, 2500},  {1, 32760, 1, 500, 4000},  {10, 320, 8, 300, 400},
    {10, 320, 8, 300, 600},    {10, 320, 8, 300, 1000},
};

// Bins of the number of games with a breakdown in a run.
constexpr std::uint64_t kBins[] = {0, 1, 3, 5, 10, 20, 30, 50, 100, 300, 1000};
constexpr std::size_t kBinCount = sizeof kBins / sizeof kBins[0];

std::size_t BinOf(std::uint64_t rare) {
    std::size_t b = 0;
    while (b + 1 < kBinCount && rare >= kBins[b + 1]) {
        ++b;
    }
    return b;
}

struct Tallies {
    std::uint64_t runs[kBinCount] = {}, covered[kBinCount] = {};
};

bool Holds(const Estimate& e, double truth) {
    return e.standardError && e.low <= truth && truth <= e.high;
}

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
                "run of 2x all runs' games)\n\n",
                static_cast<unsigned long long>(runs));
    std::printf("%-28s %6s %6s %9s | %8s %8s %8s | %8s %8s\n", "start/max/repeats spins", "games",
                "rare", "truth", "mean M", "mean MM", "trusted", "rate M", "rate MM");
    Tallies byRare[2];
    std::uint64_t trustedRuns = 0, trustedCovered = 0, flaggedRuns = 0, flaggedCovered = 0;
    for (const Case& c : kCases) {
        MonteCarloConfig cfg;
        cfg.settings.StartBet = static_cast<std::int16_t>(c.startBet);
        cfg.settings.MaxBet = static_cast<std::int16_t>(c.maxBet);
        cfg.settings.Repeats = static_cast<std::int16_t>(c.repeats);
        cfg.spinsPerGame = c.spins;
        cfg.threads = threads;
        cfg.seed = 1;
        cfg.games = c.games;
        if (quick && c.games * c.spins > 1'000'000) {
            continue;
        }
        MonteCarloConfig ref = cfg;
        ref.seed = 2;
        ref.games = 2 * runs * c.games;
        const MonteCarloResult truth = RunMonteCarlo(ref);
        const double truthMean[2] = {truth.martingale.mean, truth.modified.mean};
        const double truthRate[2] = {truth.martingale.breakdownsPer1000Spins,
                                     truth.modified.breakdownsPer1000Spins};
        std::uint64_t coveredMean[2] = {0, 0}, coveredRate[2] = {0, 0}, rareSum = 0;
        std::uint64_t trustedHere = 0;
        for (std::uint64_t r = 0; r < runs; ++r) {
            const MonteCarloResult one =
                Summarize(cfg, PlayMonteCarlo(cfg, r * c.games, (r + 1) * c.games));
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
        char name[64];
        std::snprintf(name, sizeof name, "%d/%d/%d %llu", c.startBet, c.maxBet, c.repeats,
                      static_cast<unsigned long long>(c.spins));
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
    std::printf(
        "\nIntervals the rule trusts cover the truth in %.1f%% of %llu; the flagged ones in "
        "%.1f%% of %llu.\n",
        share(trustedCovered, trustedRuns), static_cast<unsigned long long>(trustedRuns),
        share(flaggedCovered, flaggedRuns), static_cast<unsigned long long>(flaggedRuns));
    return 0;
}
