// SPDX-License-Identifier: MIT
// The small pieces of the analysis whose faults would hide in whole runs: JSON text escaping,
// percentiles, tallies, the figures of money and risk, the bucketing of a long game for its
// picture, partial results, and the CPUs a run may use.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <sched.h>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Cpus.h"
#include "Engine.h"
#include "Json.h"
#include "Limits.h"
#include "MonteCarlo.h"
#include "Output.h"
#include "Partial.h"
#include "PartialMerge.h"
#include "Random.h"
#include "RunSettings.h"
#include "SeriesRecorder.h"
#include "Sweep.h"

using namespace vostrel::sim;

// The nearest-rank percentile of a tally that holds each value once.
std::int64_t NearestRank(const std::vector<std::int64_t>& sorted, unsigned p) {
    std::vector<std::pair<std::int64_t, std::uint64_t>> pairs;
    // A value that occurs twice in the list goes in as two pairs of count 1. Tally adds up the
    // counts of equal values, so repeated values keep all their ranks.
    for (std::int64_t v : sorted) {
        pairs.emplace_back(v, 1);
    }
    return Tally(std::move(pairs)).NearestRank(p);
}

TEST(Percentiles, NearestRank) {
    // With ten values the rank of p is p / 10 rounded up, so 10 still gives rank 1 while 11
    // already gives rank 2. The two ends, -5 and 100, lie far from the rest, so that a rank off by
    // one at either end shows.
    const std::vector<std::int64_t> v = {-5, 1, 2, 3, 4, 5, 6, 7, 8, 100};
    EXPECT_EQ(NearestRank(v, 5), -5);   // rank ceil(0.5) = 1
    EXPECT_EQ(NearestRank(v, 10), -5);  // rank 1
    EXPECT_EQ(NearestRank(v, 11), 1);   // rank 2
    EXPECT_EQ(NearestRank(v, 50), 4);   // rank 5
    EXPECT_EQ(NearestRank(v, 95), 100); // rank 10
    // With a single value every percentile falls on rank 1: 0.05 and 0.95 both round up to 1.
    EXPECT_EQ(NearestRank({42}, 5), 42);
    EXPECT_EQ(NearestRank({42}, 95), 42);
}

TEST(MonteCarlo, MedianAndMeanOfAnEvenCount) {
    MonteCarloConfig cfg;
    // The smallest even count whose two middle values are not also its ends: the median must
    // average ranks 2 and 3 and leave ranks 1 and 4 out.
    cfg.games = 4;
    cfg.spinsPerGame = 300;
    cfg.seed = 11;
    const MonteCarloResult r = RunMonteCarlo(cfg);
    const Tally& t = r.counts.martingale.finalWin;
    ASSERT_EQ(t.Count(), 4u);
    std::vector<double> f;
    // Ranks start at 1 and f starts at 0, so rank 2 lands in f[1] and rank 3 in f[2], the two
    // values the median averages below.
    for (std::uint64_t rank = 1; rank <= 4; ++rank) {
        f.push_back(static_cast<double>(t.ValueAt(rank)));
    }
    EXPECT_DOUBLE_EQ(r.martingale.median, (f[1] + f[2]) / 2);
    EXPECT_DOUBLE_EQ(r.martingale.mean, (f[0] + f[1] + f[2] + f[3]) / 4);
    EXPECT_TRUE(std::is_sorted(f.begin(), f.end()));
}

namespace {
// The figures of a list of values as the sorted list gives them.
double VectorMedian(const std::vector<std::int64_t>& s) {
    // Needs a sorted list that is not empty; with n = 0 the index n / 2 - 1 would wrap round. For
    // n = 4 it averages s[1] and s[2], for n = 3 it takes s[1]. The two middle values are added as
    // long double because their sum as 64-bit integers could overflow.
    const std::size_t n = s.size();
    return n % 2 == 1 ? static_cast<double>(s[n / 2])
                      : static_cast<double>((static_cast<long double>(s[n / 2 - 1]) +
                                             static_cast<long double>(s[n / 2])) /
                                            2);
}
double VectorMean(const std::vector<std::int64_t>& s) {
    // The tests compare this mean with the tally's using EXPECT_EQ, without a tolerance. Summing
    // in long double and rounding to double once, at the end, keeps the rounding comparable; a
    // running sum in double could differ in the last digit. The list must not be empty, but its
    // order does not matter beyond rounding.
    long double sum = 0;
    for (std::int64_t v : s) {
        sum += static_cast<long double>(v);
    }
    return static_cast<double>(sum / static_cast<long double>(s.size()));
}
} // namespace

TEST(Tally, FiguresEqualThoseOfTheSortedList) {
    std::mt19937_64 rng(77);
    // The sizes cover a single value, odd and even counts, and counts on both sides of 100, where
    // p * n / 100 goes from fractions to whole ranks. The spreads go from lists full of repeats to
    // lists with hardly one.
    for (const std::size_t n : {1u, 2u, 3u, 10u, 99u, 100u, 1001u, 4096u}) {
        for (const std::int64_t spread : {1, 7, 1000, 1000000000}) {
            std::vector<std::int64_t> values;
            TallyBuilder a, b; // two halves merged, as threads or shards merge
            // The range leans to the negative side, so that the mean and the median are seldom
            // near 0. For a spread of 1 it is -1 to 0, as 1 / 2 is 0 in integers, and the values
            // are just -5 and 0; for 7 it is -7 to 3, giving -35 to 15.
            std::uniform_int_distribution<std::int64_t> pick(-spread, spread / 2);
            for (std::size_t i = 0; i < n; ++i) {
                const std::int64_t v = pick(rng) * 5;
                values.push_back(v);
                (i % 3 == 0 ? a : b).Add(v);
            }
            // A third of the values are in a and the others in b. With n = 1 the only value is in
            // a, so this also merges an empty builder.
            a.Merge(b);
            const Tally t(a);
            std::sort(values.begin(), values.end());
            ASSERT_EQ(t.Count(), n);
            for (unsigned p : {1u, 5u, 10u, 33u, 50u, 90u, 95u, 99u, 100u}) {
                // Both sides pass through Tally::NearestRank. This compares a tally built by two
                // merged builders with one built from single pairs; the rank rule itself is pinned
                // by the written-out values of Percentiles.NearestRank and by RankOf further down.
                EXPECT_EQ(t.NearestRank(p), NearestRank(values, p)) << n << " " << p;
            }
            EXPECT_EQ(t.Median(), VectorMedian(values)) << n;
            EXPECT_EQ(t.Mean(), VectorMean(values)) << n;
            EXPECT_EQ(t.ValueAt(1), values.front());
            EXPECT_EQ(t.ValueAt(n), values.back());
            // Negating turns the order round: the highest of the negated values is minus the
            // lowest of the originals. A list that kept its old order after the change of sign
            // would fail here.
            EXPECT_EQ(t.Negated().NearestRank(100), -values.front());
        }
    }
    // Pairs given in any order, repeated values and zero counts.
    const Tally t({{5, 2}, {-3, 1}, {5, 1}, {9, 0}});
    // The two pairs of 5 become one with count 2 + 1 = 3, and 9 with count 0 leaves no pair at
    // all. The total count is then 1 + 3 = 4.
    EXPECT_EQ(t.Sorted(), (std::vector<std::pair<std::int64_t, std::uint64_t>>{{-3, 1}, {5, 3}}));
    EXPECT_EQ(t.Count(), 4u);
    EXPECT_EQ(t.CountOf(5), 3u);
    EXPECT_EQ(t.CountOf(9), 0u);
    // The sample deviation divides by n - 1, so one value has none. For 1 and 3 the mean is 2, the
    // squares add up to 1 + 1 = 2, and 2 / 1 gives the square root of 2.
    EXPECT_FALSE(Tally({{4, 1}}).SampleStdDev().has_value());
    EXPECT_DOUBLE_EQ(*Tally({{1, 1}, {3, 1}}).SampleStdDev(), std::sqrt(2.0));
}

TEST(Tally, BuilderCountsEveryValueOnceWhereverItLies) {
    // Sequences that grow the flat window both ways, spill past its limit, come back inside a
    // widened window, and sit at the ends of the range of values.
    constexpr std::int64_t kMin = INT64_MIN, kMax = INT64_MAX;
    // The cases are measured in this limit, so they still reach past the flat window when its size
    // is changed. Near INT64_MIN and INT64_MAX the distance between two values may not fit in a
    // signed 64-bit integer, which is why the ends have cases of their own.
    constexpr auto kWide = static_cast<std::int64_t>(TallyBuilder::kDenseLimit);
    const std::vector<std::vector<std::int64_t>> cases = {
        {5, 5, 5},
        {0, 1, -1, 2, -2, 1000, -1000, 0},
        {0, kWide * 3, 1, kWide, kWide - 1, 2, -kWide, kWide * 3}, // spilled both ways
        {kMax, kMax - 1, kMax - kWide, kMax, kMax - 5000},
        {kMin, kMin + 1, kMin + kWide, kMin, kMin + 7},
        {kMin, kMax, 0, kMin, kMax, -1},
        {kMax - 2, kMax - 4, kMax - 3, kMax - 1, kMax}, // doubling stops at the top
        {kMin + 2, kMin + 1, kMin},                     // growing down at the bottom
    };
    for (const auto& values : cases) {
        TallyBuilder whole, a, b;
        std::map<std::int64_t, std::uint64_t> expected;
        // Each position adds a different count, so a value lost, counted twice or credited to its
        // neighbour changes the totals. For {5, 5, 5} the counts are 1, 2 and 3: whole holds 6, a
        // holds 1 + 3 = 4 and b holds 2 until they merge.
        for (std::size_t i = 0; i < values.size(); ++i) {
            whole.Add(values[i], i + 1);
            (i % 2 == 0 ? a : b).Add(values[i], i + 1);
            expected[values[i]] += i + 1;
        }
        a.Merge(b);
        // After the merge a must hold what whole holds, though its window grew in another order
        // and from half of the values.
        for (const TallyBuilder* t : {&whole, &a}) {
            // The pairs are sorted first, so their order is left open; the map lists its values in
            // ascending order. Each value has to come back in exactly one pair: a value counted
            // partly in the window and partly outside it would give two and fail.
            auto pairs = t->Pairs();
            std::sort(pairs.begin(), pairs.end());
            EXPECT_EQ(pairs, (std::vector<std::pair<std::int64_t, std::uint64_t>>(expected.begin(),
                                                                                  expected.end())))
                << values.front();
        }
    }
}

TEST(MonteCarlo, RiskFiguresAreThoseOfTheGamesPlayedOneByOne) {
    // The games played again on the Engine, spin by spin, give the reference figures.
    for (const std::uint64_t spins : {1u, 40u, 900u}) {
        MonteCarloConfig cfg;
        // Nine games make the reference figures easy to form: the standard error divides by the
        // square root of 9, which is 3, and the sample variance by 8. The literals 9, 8 and 3
        // below depend on this number and must change with it.
        cfg.games = 9;
        cfg.spinsPerGame = spins;
        cfg.seed = 2024;
        cfg.threads = 3;
        cfg.settings.MaxBet = 160;
        const MonteCarloResult r = RunMonteCarlo(cfg);
        const vostrel::Label labels[2][3] = {
            {vostrel::Label::martingaleActualWin, vostrel::Label::martingaleTopWin,
             vostrel::Label::martingaleBottom},
            {vostrel::Label::modifiedActualWin, vostrel::Label::modifiedTopWin,
             vostrel::Label::modifiedBottom}};
        std::vector<std::int64_t> top[2], bottom[2], depth[2], first[2];
        std::vector<double> breakdowns[2];
        for (std::uint64_t g = 0; g < cfg.games; ++g) {
            // The seed depends only on the run's seed and the game's index, so this loop plays the
            // same games as the three threads did, whatever order they took them in.
            vostrel::Engine e(cfg.settings, GameSeed(cfg.seed, g));
            // 0 means no breakdown so far. Spins are counted from 1 here, so 0 can never be the
            // spin of a real breakdown.
            std::int64_t firstSpin[2] = {0, 0};
            for (std::uint64_t s = 1; s <= spins; ++s) {
                e.SpinDrawn();
                const std::uint32_t bd[2] = {e.State().MartingaleRecord().Breakdowns,
                                             e.State().ModifiedMartingaleRecord().Breakdowns};
                for (int p = 0; p < 2; ++p) {
                    // The first spin after which the count is no longer 0 is the first breakdown;
                    // the test of firstSpin keeps later spins from overwriting it.
                    if (firstSpin[p] == 0 && bd[p] != 0) {
                        firstSpin[p] = static_cast<std::int64_t>(s);
                    }
                }
            }
            const std::uint32_t bd[2] = {e.State().MartingaleRecord().Breakdowns,
                                         e.State().ModifiedMartingaleRecord().Breakdowns};
            for (int p = 0; p < 2; ++p) {
                top[p].push_back(e.LabelValue(labels[p][1]));
                bottom[p].push_back(e.LabelValue(labels[p][2]));
                // The bankroll a game needs is how far it fell: a bottom of -320 takes 320 to sit
                // through. Keeping it as a positive number lets the check below ask simply for d
                // <= bankroll.
                depth[p].push_back(-e.LabelValue(labels[p][2]));
                breakdowns[p].push_back(static_cast<double>(bd[p]));
                // Games without a breakdown add nothing, so the median and the 95th percentile of
                // the first breakdown are over the games that had one, and 9 minus the size of
                // this list is the number of games without.
                if (firstSpin[p] != 0) {
                    first[p].push_back(firstSpin[p]);
                }
            }
        }
        const ProgressionFigures* f[2] = {&r.martingale, &r.modified};
        for (int p = 0; p < 2; ++p) {
            // VectorMedian needs sorted lists. The game order is lost here, which does no harm, as
            // none of these lists is matched with another after this point; breakdowns stays in
            // game order.
            for (auto* v : {&top[p], &bottom[p], &depth[p], &first[p]}) {
                std::sort(v->begin(), v->end());
            }
            EXPECT_EQ(f[p]->topMean, VectorMean(top[p]));
            EXPECT_EQ(f[p]->topMedian, VectorMedian(top[p]));
            EXPECT_EQ(f[p]->topP95, NearestRank(top[p], 95));
            EXPECT_EQ(f[p]->bottomMean, VectorMean(bottom[p]));
            EXPECT_EQ(f[p]->bottomMedian, VectorMedian(bottom[p]));
            EXPECT_EQ(f[p]->bottomP5, NearestRank(bottom[p], 5));
            EXPECT_EQ(f[p]->bottomP95, NearestRank(bottom[p], 95));
            EXPECT_EQ(f[p]->bottomP99, NearestRank(bottom[p], 99));
            // The bankroll held in at least the share of games, and no smaller one does.
            for (int k = 0; k < 4; ++k) {
                const std::int64_t b = f[p]->bankrollNeeded[k];
                // Counts the games that a bankroll survives. The two checks below multiply out
                // held / 9 >= share / 100 to stay in whole numbers: a share of 50 would need 5 of
                // the 9 games, because 4 * 100 is less than 50 * 9 = 450. The second check, one
                // unit lower, proves that the bankroll is the smallest that will do.
                auto held = [&](std::int64_t bankroll) {
                    return std::count_if(depth[p].begin(), depth[p].end(),
                                         [&](std::int64_t d) { return d <= bankroll; });
                };
                EXPECT_GE(held(b) * 100, kBankrollShares[k] * 9) << spins << " " << k;
                EXPECT_LT(held(b - 1) * 100, kBankrollShares[k] * 9) << spins << " " << k;
            }
            EXPECT_EQ(f[p]->shareWithoutBreakdown, static_cast<double>(9 - first[p].size()) / 9.0);
            // If no game broke down there is no value to take a median or percentile of, and the
            // figures must be empty rather than 0, which would read as a spin.
            if (first[p].empty()) {
                EXPECT_FALSE(f[p]->firstBreakdownMedian.has_value());
                EXPECT_FALSE(f[p]->firstBreakdownP95.has_value());
            } else {
                EXPECT_EQ(f[p]->firstBreakdownMedian, VectorMedian(first[p]));
                EXPECT_EQ(f[p]->firstBreakdownP95, NearestRank(first[p], 95));
            }
            // Standard error of the rate: the sample deviation of breakdowns per game.
            double mean = 0, sq = 0;
            // Each game's count is divided before it is added, so this mean may differ from the
            // run's own in the last digits. That is why the standard error is compared with a
            // tolerance, which grows with the error but never falls below 1e-9.
            for (double b : breakdowns[p]) {
                mean += b / 9;
            }
            for (double b : breakdowns[p]) {
                sq += (b - mean) * (b - mean);
            }
            // sq / 8 is the sample variance of breakdowns per game, and dividing its root by 3
            // gives the standard error of their mean over nine games. The factor 1000 / spins then
            // turns breakdowns per game into breakdowns per 1000 spins.
            const double se = std::sqrt(sq / 8) / 3 * 1000 / static_cast<double>(spins);
            ASSERT_TRUE(f[p]->ratePer1000Spins.standardError.has_value());
            EXPECT_NEAR(*f[p]->ratePer1000Spins.standardError, se, 1e-9 * (1 + se));
            // The rate's interval is the exact Poisson interval of all breakdowns (its own test).
            EXPECT_LE(f[p]->ratePer1000Spins.low, f[p]->breakdownsPer1000Spins);
            EXPECT_GE(f[p]->ratePer1000Spins.high, f[p]->breakdownsPer1000Spins);
            // The interval of the mean lies evenly about it, so its two ends add up to twice the
            // mean.
            EXPECT_NEAR(f[p]->meanEstimate.high + f[p]->meanEstimate.low, 2 * f[p]->mean, 1e-6);
        }
        // Without this the longest run could pass with no breakdown at all, and the figures of the
        // first breakdown would go unchecked for the martingale.
        if (spins == 900) {
            EXPECT_FALSE(first[0].empty()); // the run does reach breakdowns
        }
    }
}

TEST(GameSeeds, DifferPerGameAndFollowFromSeedAndIndexOnly) {
    // The tests that play games one by one and those that cut a run into shares rely on this: the
    // same seed and index must give the same game wherever it is played.
    EXPECT_EQ(GameSeed(5, 3), GameSeed(5, 3));
    EXPECT_NE(GameSeed(5, 3), GameSeed(5, 4));
    EXPECT_NE(GameSeed(5, 3), GameSeed(6, 3));
    // S + i alone would make game 1 of seed 5 the same as game 0 of seed 6.
    EXPECT_NE(GameSeed(5, 1), GameSeed(6, 0));
}

TEST(SeriesRecorder, KeepsExtremesWhenBucketsMerge) {
    SeriesRecorder s(4);
    // One low value, one high value and one breakdown, each at a place of its own inside the
    // series, so that merging buckets has to carry all three along. The second series is the first
    // with its sign changed, which gives each bucket a relation to check.
    for (int i = 0; i < 100; ++i) {
        const std::int64_t v = i == 37 ? -1000 : i == 71 ? 900 : i;
        s.Add(v, -v, i == 55);
    }
    const auto b = s.Buckets();
    ASSERT_LE(b.size(), 9u);
    // The loop below reads b[0] and b[1] to get the width of a bucket, so it needs at least two of
    // them.
    ASSERT_GE(b.size(), 4u);
    std::int64_t lo = 0, hi = 0;
    int breakdowns = 0;
    std::uint64_t expectedFirst = 0;
    for (const auto& k : b) {
        EXPECT_EQ(k.first, expectedFirst);
        // Every bucket must start where the one before it ends, all with the width of the first:
        // if they were 16 spins wide, they would start at 0, 16, 32 and so on. A gap, an overlap
        // or an uneven merge breaks the chain.
        expectedFirst = k.first + (b[1].first - b[0].first);
        lo = std::min(lo, k.minD);
        hi = std::max(hi, k.maxD);
        EXPECT_EQ(k.minR, -k.maxD);
        breakdowns += k.breakdown ? 1 : 0;
    }
    EXPECT_EQ(lo, -1000);
    EXPECT_EQ(hi, 900);
    // The mark of spin 55 has to survive the merging and stay in its one bucket, neither lost nor
    // spread to a neighbour.
    EXPECT_EQ(breakdowns, 1);
    // The last value added, and not the last one of a full bucket: the final bucket counts even
    // when the series ends partway through it.
    EXPECT_EQ(b.back().lastD, 99);
    EXPECT_EQ(s.Count(), 100u);
}

namespace {

// Gives each test a temporary folder that stands in for the root of the file system. Put writes
// controller files into it, and SystemdLayout or Table makes a mount table whose mount points lie
// inside it, so that no result depends on the cgroups of the machine running the tests.
class CgroupTree : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so this has to be an array that can be
        // changed, not a pointer to a literal.
        char tmpl[] = "/tmp/vostrel-cgroup-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(root_); }
    void Put(const std::string& file, const std::string& text) {
        // The leading slash must go: joining a path with an absolute one drops the left side, and
        // "/job/cpu.max" would then be written at the real root instead of under the test's
        // folder. The stream below is a temporary, closed at the end of its statement, so the file
        // is complete when Put returns.
        const std::filesystem::path p = root_ / file.substr(1);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    // The mount table systemd makes, under the test's folder: version 2 at the top, each
    // version 1 hierarchy of the list of cgroups in a folder named after its controllers.
    std::string SystemdLayout(const std::string& self) const {
        std::string table = "30 1 0:26 / " + root_.string() +
                            " rw,nosuid shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
        std::istringstream in(self);
        int id = 31;
        // For the line "3:cpu,cpuacct:/job" the text between the two colons is "cpu,cpuacct",
        // which becomes both the folder and the mount's options. The version 2 line "0::/job" has
        // nothing there and is passed over, as its mount already heads the table.
        for (std::string line; std::getline(in, line);) {
            const std::size_t a = line.find(':'), b = line.find(':', a + 1);
            const std::string controllers = line.substr(a + 1, b - a - 1);
            if (!controllers.empty()) {
                table += std::to_string(id) + " 1 0:" + std::to_string(id) + " / " +
                         root_.string() + "/" + controllers +
                         " rw,nosuid shared:" + std::to_string(id) + " - cgroup cgroup rw," +
                         controllers + "\n";
                ++id;
            }
        }
        return table;
    }
    // A mount table written with @ for the test's folder.
    std::string Table(const std::string& text) const {
        return std::regex_replace(text, std::regex("@"), root_.string());
    }
    std::filesystem::path root_;
};

} // namespace

TEST_F(CgroupTree, QuotaInWholeCpusOfTheCgroupAndItsAncestors) {
    struct File {
        std::string path, text;
    };
    struct Case {
        const char* what;
        std::vector<File> files;
        std::string self; // /proc/self/cgroup
        // The expected limit, where 0 means that there is none. It is the quota divided by the
        // period, rounded up: 250000 / 100000 = 2.5 gives 3, and 10000 / 100000 = 0.1 gives 1.
        // Where a cgroup and its parent both have a limit the smaller counts, and "max" or -1 sets
        // none.
        unsigned cpus;
    } cases[] = {
        {"v2 without a limit", {{"/job/cpu.max", "max 100000\n"}}, "0::/job\n", 0},
        {"v2 two CPUs", {{"/job/cpu.max", "200000 100000\n"}}, "0::/job\n", 2},
        {"v2 one and a half CPUs round up", {{"/job/cpu.max", "150000 100000\n"}}, "0::/job\n", 2},
        {"v2 a tenth of a CPU is one", {{"/job/cpu.max", "10000 100000\n"}}, "0::/job\n", 1},
        {"v2 the parent's limit is smaller",
         {{"/pod/cpu.max", "300000 100000\n"}, {"/pod/c1/cpu.max", "max 100000\n"}},
         "0::/pod/c1\n",
         3},
        {"v2 the child's limit is smaller",
         {{"/pod/cpu.max", "800000 100000\n"}, {"/pod/c1/cpu.max", "400000 100000\n"}},
         "0::/pod/c1/\n",
         4},
        {"v2 in a container: the path is not mounted, its root is",
         {{"/cpu.max", "200000 100000\n"}},
         "0::/kubepods/burstable/pod1/c1\n",
         2},
        {"v2 no controller files", {}, "0::/job\n", 0},
        {"v2 a damaged file", {{"/job/cpu.max", "lots 0\n"}}, "0::/job\n", 0},
        {"v2 a zero period", {{"/job/cpu.max", "100000 0\n"}}, "0::/job\n", 0},
        {"v1 no quota",
         {{"/cpu,cpuacct/job/cpu.cfs_quota_us", "-1\n"},
          {"/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}},
         "4:memory:/job\n3:cpu,cpuacct:/job\n",
         0},
        {"v1 a quota",
         {{"/cpu,cpuacct/job/cpu.cfs_quota_us", "250000\n"},
          {"/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}},
         "4:memory:/job\n3:cpu,cpuacct:/job\n",
         3},
        {"v1 mounted as cpu only",
         {{"/cpu/cpu.cfs_quota_us", "50000\n"}, {"/cpu/cpu.cfs_period_us", "100000\n"}},
         "1:cpu:/\n",
         1},
        {"v1 another controller's files count for nothing",
         {{"/cpuacct/job/cpu.cfs_quota_us", "100000\n"},
          {"/cpuacct/job/cpu.cfs_period_us", "100000\n"}},
         "2:cpuacct:/job\n",
         0},
        {"both versions: the smaller counts",
         {{"/job/cpu.max", "600000 100000\n"},
          {"/cpu/job/cpu.cfs_quota_us", "200000\n"},
          {"/cpu/job/cpu.cfs_period_us", "100000\n"}},
         "1:cpu:/job\n0::/job\n",
         2},
        {"an empty list of cgroups", {{"/cpu.max", "100000 100000\n"}}, "", 0},
    };
    for (const Case& c : cases) {
        // The folder is emptied for each case, since a cpu.max left by the case before could lower
        // or supply a limit.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directory(root_);
        for (const File& f : c.files) {
            Put(f.path, f.text);
        }
        // The mount table is made from the case's own list of cgroups, so each version 1 hierarchy
        // named in the list is also mounted. The cases where the two disagree are in the next
        // test.
        EXPECT_EQ(CgroupCpuLimit(CgroupMounts(SystemdLayout(c.self)), c.self), c.cpus) << c.what;
    }
}

// The cgroups are where the mount table says, in either version or both, wherever mounted.
TEST_F(CgroupTree, QuotaWhereTheMountTablePutsTheCgroups) {
    struct File {
        std::string path, text;
    };
    struct Case {
        const char* what;
        // Each line names a root, which is a path among the cgroups, and a mount point, which is a
        // folder. The cgroup's path loses the root and the rest is added to the point: with the
        // root /kubepods/pod1/c1 at @/sys, the cgroup /kubepods/pod1/c1/sub is @/sys/sub. That one
        // says "max", so its parent's 150000 / 100000 counts and gives 2.
        std::string table; // /proc/self/mountinfo, @ for the test's folder
        // Files that must not be read hold a limit that would show. If the root /job were taken as
        // a mere start of the text /jobs/x, the rest s/x would lead to /a/s/x and a limit of 1
        // instead of 4. Likewise the mounts on damaged lines hold 1 and the sound one 5, so
        // accepting a damaged line would give 1.
        std::vector<File> files;
        std::string self;
        unsigned cpus;
    } cases[] = {
        {"v2 mounted elsewhere",
         "30 1 0:26 / @/cg2 rw,nosuid,nodev shared:4 - cgroup2 cgroup2 rw,nsdelegate\n",
         {{"/cg2/job/cpu.max", "200000 100000\n"}},
         "0::/job\n",
         2},
        {"v2 where nothing is mounted counts for nothing",
         "30 1 0:26 / @/cg2 rw - cgroup2 cgroup2 rw\n",
         {{"/job/cpu.max", "200000 100000\n"}},
         "0::/job\n",
         0},
        {"a mount point with a blank, escaped in the table",
         "30 1 0:26 / @/my\\040cgroups rw - cgroup2 cgroup2 rw\n",
         {{"/my cgroups/job/cpu.max", "300000 100000\n"}},
         "0::/job\n",
         3},
        {"a container without a cgroup namespace: its cgroup is the mount's root",
         "40 30 0:26 /kubepods/pod1/c1 @/sys rw - cgroup2 cgroup2 rw\n",
         {{"/sys/cpu.max", "150000 100000\n"}, {"/sys/sub/cpu.max", "max 100000\n"}},
         "0::/kubepods/pod1/c1/sub\n",
         2},
        {"a root that only starts the cgroup's name is not its ancestor",
         "30 1 0:26 /job @/a rw - cgroup2 cgroup2 rw\n"
         "31 1 0:26 / @/b rw - cgroup2 cgroup2 rw\n",
         {{"/a/s/x/cpu.max", "100000 100000\n"}, {"/b/jobs/x/cpu.max", "400000 100000\n"}},
         "0::/jobs/x\n",
         4},
        {"a cgroup outside every mount: the mount's own cgroup",
         "30 1 0:26 /ns @/c rw - cgroup2 cgroup2 rw\n",
         {{"/c/cpu.max", "200000 100000\n"}},
         "0::/other\n",
         2},
        {"hybrid: version 2 without the cpu controller, the quota in version 1",
         "30 1 0:26 / @/unified rw,nosuid shared:4 - cgroup2 cgroup2 rw,nsdelegate\n"
         "31 1 0:27 / @/cpu,cpuacct rw,nosuid shared:5 - cgroup cgroup rw,cpu,cpuacct\n"
         "32 1 0:28 / @/memory rw,nosuid shared:6 - cgroup cgroup rw,memory\n",
         {{"/cpu,cpuacct/job/cpu.cfs_quota_us", "300000\n"},
          {"/cpu,cpuacct/job/cpu.cfs_period_us", "100000\n"}},
         "2:memory:/job\n1:cpu,cpuacct:/job\n0::/job\n",
         3},
        {"v1 controllers in another order, beside a named hierarchy",
         "31 1 0:27 / @/x rw - cgroup cgroup rw,nosuid,nodev,noexec,relatime,cpuacct,cpu\n"
         "32 1 0:28 / @/systemd rw - cgroup cgroup rw,xattr,name=systemd\n",
         {{"/x/job/cpu.cfs_quota_us", "100000\n"},
          {"/x/job/cpu.cfs_period_us", "100000\n"},
          {"/systemd/job/cpu.cfs_quota_us", "100000\n"}},
         "3:cpuacct,cpu:/job\n1:name=systemd:/job\n",
         1},
        {"v1 in a container: the hierarchy's root is the container's cgroup",
         "50 40 0:27 /docker/abc @/cpu ro,nosuid - cgroup cgroup rw,cpu,cpuacct\n",
         {{"/cpu/cpu.cfs_quota_us", "200000\n"}, {"/cpu/cpu.cfs_period_us", "100000\n"}},
         "3:cpu,cpuacct:/docker/abc\n",
         2},
        {"other file systems count for nothing",
         "30 1 0:26 / @ rw - tmpfs cgroup2 rw\n",
         {{"/job/cpu.max", "100000 100000\n"}},
         "0::/job\n",
         0},
        {"damaged lines are passed over",
         "30 1 0:26 / @/d rw cgroup2 cgroup2 rw\n"
         "31 1 - cgroup2 cgroup2 rw\n"
         "32 1 0:26 / @/e rw -\n"
         "\n"
         "33 1 0:26 relative @/f rw - cgroup2 cgroup2 rw\n"
         "34 1 0:26 / @/g rw - cgroup2 cgroup2 rw\n",
         {{"/d/job/cpu.max", "100000 100000\n"},
          {"/e/job/cpu.max", "100000 100000\n"},
          {"/f/job/cpu.max", "100000 100000\n"},
          {"/g/job/cpu.max", "500000 100000\n"}},
         "0::/job\n",
         5},
        {"no mount table", "", {{"/job/cpu.max", "100000 100000\n"}}, "0::/job\n", 0},
    };
    for (const Case& c : cases) {
        // As above, nothing of the case before may remain: several cases use the same paths with
        // other limits.
        std::filesystem::remove_all(root_);
        std::filesystem::create_directory(root_);
        for (const File& f : c.files) {
            Put(f.path, f.text);
        }
        EXPECT_EQ(CgroupCpuLimit(CgroupMounts(Table(c.table)), c.self), c.cpus) << c.what;
    }
}

TEST(CgroupMounts, ReadFromAMountTable) {
    const std::vector<CgroupMount> m = CgroupMounts(
        "22 1 0:21 / /proc rw,nosuid shared:12 - proc proc rw\n"
        "25 1 0:22 / /sys/fs/cgroup ro,nosuid shared:9 - tmpfs tmpfs ro,mode=755\n"
        "26 25 0:23 / /sys/fs/cgroup/unified rw,nosuid shared:10 - cgroup2 cgroup2 rw\n"
        "27 25 0:24 / /sys/fs/cgroup/cpu,cpuacct rw shared:11 master:2 - cgroup cgroup "
        "rw,cpu,cpuacct\n"
        "28 25 0:25 /a\\134x2db /sys/fs/cgroup/odd\\011name/ rw - cgroup cgroup rw,pids\n"
        "29 1 0:26 / / rw - cgroup2 none rw\n");
    // Must stop the test when it fails, as the checks below index up to m[3]. The proc and tmpfs
    // lines drop out; the file system's type is what follows the lone "-", and the number of
    // fields before it varies: the fifth line has both shared and master, the sixth has neither.
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].point, "/sys/fs/cgroup/unified");
    EXPECT_EQ(m[0].root, "/");
    EXPECT_TRUE(m[0].unified);
    EXPECT_EQ(m[1].point, "/sys/fs/cgroup/cpu,cpuacct");
    EXPECT_FALSE(m[1].unified);
    // These are the options at the end of the line, where version 1 names its controllers, and not
    // the mount's own options, which are just "rw" on this line.
    EXPECT_EQ(m[1].options, (std::vector<std::string>{"rw", "cpu", "cpuacct"}));
    // Backslashes and tabs stand as octal escapes; a folder's own name keeps its \x2d.
    EXPECT_EQ(m[2].root, "/a\\x2db");
    // The escape \011 has become a tab and the slash at the end is gone, so that a cgroup's path,
    // which starts with a slash, can be added without doubling it.
    EXPECT_EQ(m[2].point, "/sys/fs/cgroup/odd\tname");
    EXPECT_EQ(m[3].point, ""); // the root folder, joined with a cgroup's path by one slash
}

TEST(UsableCpus, AtLeastOneAndNoMoreThanTheAffinityMask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    // Process 0 means the calling thread. If the call fails, the set says nothing about the CPUs,
    // so the test stops here.
    ASSERT_EQ(::sched_getaffinity(0, sizeof set, &set), 0);
    const unsigned mask = static_cast<unsigned>(CPU_COUNT(&set));
    EXPECT_GE(UsableCpus(), 1u);
    // Not an equality, because a cgroup's quota may allow fewer CPUs than the mask does.
    EXPECT_LE(UsableCpus(), mask);
}

namespace {

// The nearest-rank percentile of a list of values.
std::int64_t RankOf(std::vector<std::int64_t> v, unsigned p) {
    // The list is taken by value, so sorting it leaves the caller's in game order, which the test
    // still needs. Adding 99 before the division rounds the rank up: for p = 5 and 257 values,
    // (1285 + 99) / 100 = 13, as 12.85 rounds up to 13. The list must not be empty. No Tally is
    // involved, which makes this an independent check.
    std::sort(v.begin(), v.end());
    const std::size_t rank = std::max<std::size_t>(1, (p * v.size() + 99) / 100);
    return v[rank - 1];
}

double MeanOf(const std::vector<std::int64_t>& v) {
    long double s = 0;
    for (const std::int64_t x : v) {
        s += static_cast<long double>(x);
    }
    return static_cast<double>(s / static_cast<long double>(v.size()));
}

} // namespace

TEST(MonteCarloMoney, EveryNewFigureIsThatOfThePlainGames) {
    // Each game played alone through the engine, and the figures computed from the lists of
    // their outcomes in the plainest way.
    MonteCarloConfig cfg;
    cfg.settings.StartBet = 5;
    cfg.settings.MaxBet = 160;
    cfg.settings.Repeats = 2;
    // 257 games do not divide evenly among three threads, so shares of unequal size are covered
    // too.
    cfg.games = 257;
    cfg.spinsPerGame = 700;
    cfg.seed = 9;
    cfg.threads = 3;
    cfg.limits = {500, 120};
    const MonteCarloResult r = RunMonteCarlo(cfg);
    std::vector<vostrel::GameOutcome> games;
    for (std::uint64_t i = 0; i < cfg.games; ++i) {
        // The same seeds and limits as in the run, one game after another, so games[i] is the
        // run's game i and the marked games can be compared by index.
        games.push_back(vostrel::PlayGameOnEngine(cfg.settings, GameSeed(cfg.seed, i),
                                                  cfg.spinsPerGame, cfg.limits));
    }
    const auto n = static_cast<double>(cfg.games);
    using Outcome = vostrel::ProgressionOutcome;
    // Pairs each progression's figures with the member of GameOutcome that holds its outcomes, so
    // that one loop body checks all three and games[i].*member picks the right one.
    const std::pair<const ProgressionFigures*, Outcome vostrel::GameOutcome::*> progressions[] = {
        {&r.martingale, &vostrel::GameOutcome::martingale},
        {&r.modified, &vostrel::GameOutcome::modified},
        {&r.flat, &vostrel::GameOutcome::flat}};
    int stopsSeen = 0;
    for (const auto& [f, member] : progressions) {
        std::vector<std::int64_t> staked, settled, settledStaked, limited;
        double ruined = 0, left = 0;
        std::uint64_t lowest = 0, highest = 0;
        for (std::size_t i = 0; i < games.size(); ++i) {
            const Outcome& o = games[i].*member;
            staked.push_back(o.staked);
            settled.push_back(o.SettledWin());
            settledStaked.push_back(o.SettledStaked());
            limited.push_back(o.limitedWin);
            ruined += o.stop == vostrel::StopReason::Ruined ? 1 : 0;
            left += o.stop == vostrel::StopReason::Target ? 1 : 0;
            // The strict comparison keeps the earliest game when several share the lowest bottom,
            // and the one below does the same for the highest final win. The run has to settle
            // ties the same way, whichever thread finishes first.
            if (o.bottom < (games[lowest].*member).bottom) {
                lowest = i;
            }
            if (o.finalWin > (games[highest].*member).finalWin) {
                highest = i;
            }
        }
        stopsSeen += static_cast<int>(ruined + left);
        EXPECT_DOUBLE_EQ(f->stakedMean, MeanOf(staked));
        EXPECT_EQ(f->stakedP5, RankOf(staked, 5));
        EXPECT_EQ(f->stakedP95, RankOf(staked, 95));
        EXPECT_DOUBLE_EQ(f->settledMean, MeanOf(settled));
        EXPECT_DOUBLE_EQ(f->lossPerSpin, -MeanOf(settled) / 700);
        // The edge and its interval from the residuals themselves.
        const double ratio = MeanOf(settled) / MeanOf(settledStaked);
        double squares = 0;
        for (std::size_t i = 0; i < games.size(); ++i) {
            // What the game won beyond its stake times the common ratio. In the example above the
            // residuals are -7.5 and 7.5, their squares add up to 112.5, and the standard error is
            // sqrt(112.5 / 2) / 200 = 0.0375.
            const double e =
                static_cast<double>(settled[i]) - ratio * static_cast<double>(settledStaked[i]);
            squares += e * e;
        }
        const double se = std::sqrt(squares / (n * (n - 1))) / MeanOf(settledStaked);
        ASSERT_TRUE(f->edgePaid && f->edgeLow && f->edgeHigh);
        EXPECT_NEAR(*f->edgePaid, -ratio, 1e-12);
        // The ratio is negative when the player loses, while the edge is counted as a positive
        // loss, hence the minus. 1.96 standard errors to each side make the 95% interval.
        EXPECT_NEAR(*f->edgeLow, -ratio - 1.96 * se, 1e-9);
        EXPECT_NEAR(*f->edgeHigh, -ratio + 1.96 * se, 1e-9);
        EXPECT_DOUBLE_EQ(f->shareRuined, ruined / n);
        EXPECT_DOUBLE_EQ(f->shareLeftWinning, left / n);
        // A game has a single stop reason, so it is ruined, has left at its target, or is still
        // playing, and the last share is what the other two leave.
        EXPECT_DOUBLE_EQ(f->shareStillPlaying, (n - ruined - left) / n);
        EXPECT_DOUBLE_EQ(f->limitedMean, MeanOf(limited));
        EXPECT_EQ(f->limitedP5, RankOf(limited, 5));
        EXPECT_EQ(f->lowestBottom.game, lowest);
        EXPECT_EQ(f->lowestBottom.value, (games[lowest].*member).bottom);
        EXPECT_EQ(f->highestFinal.game, highest);
        EXPECT_EQ(f->highestFinal.value, (games[highest].*member).finalWin);
        // Survival, spin by spin.
        for (const bool ruin : {false, true}) {
            const ProgressionFigures::Survival& s = ruin ? f->ruinSurvival : f->breakdownSurvival;
            // An entry stays empty when too few games reach the event by the last spin; the run's
            // figure must then be empty as well.
            std::optional<std::uint64_t> by[3];
            for (std::uint64_t spin = 1; spin <= cfg.spinsPerGame; ++spin) {
                double had = 0;
                for (const auto& g : games) {
                    const Outcome& o = g.*member;
                    const std::uint64_t at =
                        ruin ? (o.stop == vostrel::StopReason::Ruined ? o.stopSpin : 0)
                             : o.firstBreakdownSpin;
                    // 0 stands for an event that never came. Without the first test it would count
                    // as having come before spin 1, and every game would seem to have had it.
                    had += at != 0 && at <= spin ? 1 : 0;
                }
                ASSERT_DOUBLE_EQ(s.ShareWithoutAfter(spin), (n - had) / n) << spin;
                for (int k = 0; k < 3; ++k) {
                    // Takes the first spin by which the share was reached and then leaves it
                    // alone, as had can only grow. With 257 games a share of 50 would need 128.5,
                    // so the 129th game decides.
                    if (!by[k] && had >= kSurvivalShares[k] * n / 100) {
                        by[k] = spin;
                    }
                }
            }
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(s.by[k], by[k]) << ruin << " " << kSurvivalShares[k];
            }
        }
    }
    // Shows that the limits do stop games. With few or no stops, the shares, the limited results
    // and the ruin survival above would agree without having been put to the test.
    EXPECT_GT(stopsSeen, 100);
    // Paired differences of the final results, game by game.
    const std::pair<Outcome vostrel::GameOutcome::*, Outcome vostrel::GameOutcome::*> pairs[] = {
        {&vostrel::GameOutcome::modified, &vostrel::GameOutcome::martingale},
        {&vostrel::GameOutcome::martingale, &vostrel::GameOutcome::flat},
        {&vostrel::GameOutcome::modified, &vostrel::GameOutcome::flat}};
    // The order of pairs has to follow that of r.paired and kPairNames, as only the index k ties
    // them together.
    for (int k = 0; k < kPairs; ++k) {
        std::vector<std::int64_t> d;
        double better = 0, worse = 0;
        for (const auto& g : games) {
            d.push_back((g.*pairs[k].first).finalWin - (g.*pairs[k].second).finalWin);
            // A difference of 0 counts for neither side, so the two shares may add up to less than
            // 1.
            better += d.back() > 0 ? 1 : 0;
            worse += d.back() < 0 ? 1 : 0;
        }
        EXPECT_DOUBLE_EQ(r.paired[k].mean, MeanOf(d)) << kPairNames[k];
        EXPECT_DOUBLE_EQ(r.paired[k].shareFirstBetter, better / n) << kPairNames[k];
        EXPECT_DOUBLE_EQ(r.paired[k].shareSecondBetter, worse / n) << kPairNames[k];
        ASSERT_TRUE(r.paired[k].estimate.standardError);
    }
}

TEST(MonteCarloMoney, TheEdgePaidConvergesToTheHouseEdge) {
    // Every chip settled on an even chance loses 1/37 of itself on average, whatever the
    // progression: over a long run each edge paid lies within its interval of 1/37, and the
    // interval is narrow. (A fixed seed: the intervals are 95% ones.)
    MonteCarloConfig cfg;
    cfg.games = 10000;
    cfg.spinsPerGame = 5000;
    cfg.seed = 2026;
    cfg.threads = 4;
    const MonteCarloResult r = RunMonteCarlo(cfg);
    // Another way of seeding or drawing gives other games, and a correct 95% interval still misses
    // its value about once in twenty times. After such a change a miss here alone does not prove
    // the figures wrong.
    for (const ProgressionFigures* f : {&r.martingale, &r.modified, &r.flat}) {
        ASSERT_TRUE(f->edgeLow && f->edgeHigh);
        EXPECT_LE(*f->edgeLow, kHouseEdge);
        EXPECT_GE(*f->edgeHigh, kHouseEdge);
        // A very wide interval would contain the house edge whatever the figures were, so its
        // width is bounded too.
        EXPECT_LT(*f->edgeHigh - *f->edgeLow, 0.0025);
        std::printf("edge paid %.5f (%.5f to %.5f)\n", *f->edgePaid, *f->edgeLow, *f->edgeHigh);
    }
}

// --- What the pictures show ----------------------------------------------------------------

TEST(PartialResults, DistinctValuesAreLimitedAndReadWithoutTheWholeFile) {
    vostrel::sim::MonteCarloConfig cfg;
    cfg.games = 40;
    cfg.spinsPerGame = 50;
    cfg.seed = 3;
    vostrel::sim::Partial p;
    p.run = cfg;
    p.counts = vostrel::sim::PlayMonteCarlo(cfg, 0, cfg.games);
    const std::string bytes = vostrel::sim::PartialJson(p);
    std::uint64_t values = 0;
    for (const vostrel::sim::ProgressionCounts* c :
         {&p.counts.martingale, &p.counts.modified, &p.counts.flat}) {
        // The limit counts the distinct values of each list and adds them up, so a value found in
        // two lists counts twice. This must name every list that the file holds: one left out here
        // makes values too small, and the read at exactly the limit would then be refused.
        for (const vostrel::sim::Tally* t :
             {&c->finalWin, &c->topWin, &c->bottom, &c->breakdowns, &c->firstBreakdownSpin,
              &c->staked, &c->settledWin, &c->settledStaked, &c->settledReturn, &c->limitedWin,
              &c->ruinSpin, &c->targetSpin}) {
            values += t->Sorted().size();
        }
    }
    for (const vostrel::sim::Tally& t : p.counts.difference) {
        values += t.Sorted().size();
    }
    ASSERT_GT(values, 10u);
    // Exactly at the limit it reads (and writes back the same bytes); one below, it is refused.
    EXPECT_EQ(vostrel::sim::PartialJson(vostrel::sim::ReadPartial(bytes, "p", values)), bytes);
    try {
        vostrel::sim::ReadPartial(bytes, "p", values - 1);
        // Reached only when the read returns normally; without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "read past the limit";
    } catch (const vostrel::sim::UsageError& e) {
        // The text is compared only up to the byte's number, which depends on the data.
        EXPECT_NE(std::string(e.what()).find("(more than " + std::to_string(values - 1) +
                                             " distinct values at byte "),
                  std::string::npos)
            << e.what();
    }
}

namespace {

using vostrel::sim::Partial;

// A draw of 64 bits from a fixed sequence.
struct Draws {
    // The sequence is a counter put through SplitMix64, so it is the same on every platform, which
    // the standard library's distributions do not promise. Each draw depends on how many came
    // before it: a draw added anywhere below changes every later set. n must not be 0, since it is
    // a divisor.
    std::uint64_t next = 0;
    std::uint64_t operator()(std::uint64_t n) { return vostrel::SplitMix64(2027, next++) % n; }
};

// How many random shard sets the property test makes: a few in the suite, more when asked for
// (VOSTREL_SHARD_SETS=1000).
int ShardSets() {
    const char* n = std::getenv("VOSTREL_SHARD_SETS");
    // atoi gives 0 for text that does not start with a number, so an unset, unreadable, zero or
    // negative value all end in the 120 sets of a plain run.
    const int sets = n != nullptr ? std::atoi(n) : 0;
    return sets > 0 ? sets : 120;
}

// The message of the UsageError that reading bytes raises, or "".
std::string ReadError(const std::string& bytes) {
    try {
        // Only a UsageError becomes text; any other exception leaves this function and fails the
        // test that called it. The name "p" is the one that the expected messages quote.
        vostrel::sim::ReadPartial(bytes, "p");
    } catch (const vostrel::sim::UsageError& e) {
        return e.what();
    }
    return "";
}

} // namespace

// Random runs (settings, limits, games, spins) cut into random shares: each share's file is
// read back (every relation between its lists holds for real games) and the shares merge to
// exactly the counts of the whole run.
TEST(PartialResults, RandomRealShardSetsReadAndMergeToTheirRun) {
    Draws draw;
    const int sets = ShardSets();
    for (int set = 0; set < sets; ++set) {
        vostrel::sim::MonteCarloConfig cfg;
        cfg.games = 1 + draw(40);
        // One set in four may have up to 3000 spins, the others up to 300, which keeps the suite
        // quick while some games are long. MaxBet and Repeats below are drawn in the same way,
        // mostly small and now and then large.
        cfg.spinsPerGame = 1 + draw(draw(4) == 0 ? 3000 : 300);
        cfg.seed = draw(1000);
        cfg.threads = 2;
        vostrel::Settings& s = cfg.settings;
        s.StartBet = static_cast<std::int16_t>(1 + draw(100));
        // At most 2 + 32758 = 32760, which still fits in 16 bits. The start bet is drawn on its
        // own, so it may lie above this maximum.
        s.MaxBet = static_cast<std::int16_t>(2 + draw(draw(3) == 0 ? 32759 : 400));
        s.Repeats = static_cast<std::int16_t>(1 + draw(draw(2) == 0 ? 4 : 20));
        // Each bit switches one pair on: 5 is 101 in binary and plays LowHigh and RedBlack. 0
        // plays none, so runs that never open a bet are covered as well.
        const std::uint64_t pairs = draw(8);
        s.LowHigh = (pairs & 1) != 0;
        s.EvenOdd = (pairs & 2) != 0;
        s.RedBlack = (pairs & 4) != 0;
        if (draw(3) == 0) {
            cfg.limits.bankroll = static_cast<std::int64_t>(draw(3000));
            cfg.limits.target = static_cast<std::int64_t>(draw(600));
        }
        // Never more shares than games, so there is a game for each share.
        const std::uint64_t shards = 1 + draw(std::min<std::uint64_t>(cfg.games, 6));
        std::vector<Partial> parts;
        std::vector<std::string> names;
        vostrel::sim::PartialMerge merge;
        // Built piece by piece: GCC 12 warns of an overlap (falsely) in one long expression.
        std::string run = "set " + std::to_string(set) + ": ";
        run += std::to_string(cfg.games) + " games of " + std::to_string(cfg.spinsPerGame);
        run += " spins, " + vostrel::sim::SettingsText(s);
        run += ", pairs " + vostrel::sim::PairsText(s);
        run += ", bankroll " + std::to_string(cfg.limits.bankroll);
        run += ", target " + std::to_string(cfg.limits.target);
        // The shares are made from last to first, so neither way of merging may count on getting
        // them in order. Testing k before lowering it lets the unsigned counter end at 0 without
        // wrapping.
        for (std::uint64_t k = shards; k-- > 0;) {
            Partial p;
            p.run = cfg;
            p.shard = k;
            p.shards = shards;
            const auto [first, end] = vostrel::sim::ShardGames(cfg.games, k, shards);
            p.counts = vostrel::sim::PlayMonteCarlo(cfg, first, end);
            names.push_back(std::to_string(k));
            const std::string bytes = vostrel::sim::PartialJson(p);
            // Reading the bytes through ReadError first turns a refusal into its message, printed
            // with the settings of the run, instead of an exception that would end the test
            // without them.
            ASSERT_EQ(ReadError(bytes), "") << run;
            parts.push_back(vostrel::sim::ReadPartial(bytes, names.back()));
            vostrel::sim::ByteReader in = vostrel::sim::ByteReader::FromText(bytes);
            merge.Add(in, names.back());
        }
        Partial whole;
        whole.run = cfg;
        whole.counts = vostrel::sim::PlayMonteCarlo(cfg, 0, cfg.games);
        // Comparing the written bytes checks all that the file holds at once: every list, the
        // marked games and the run's settings. The merged result must also be written as a whole
        // run and not as one of its shares.
        const std::string expected = vostrel::sim::PartialJson(whole);
        // All files held at once, and each added to the others as it is read.
        EXPECT_EQ(vostrel::sim::PartialJson(vostrel::sim::MergePartials(parts, names)), expected)
            << run;
        EXPECT_EQ(vostrel::sim::PartialJson(merge.Finish()), expected) << run;
    }
}

// Partials whose every list is possible on its own, but whose lists no run's games can give
// together: each is refused, naming the relation that does not hold.
TEST(PartialResults, ListsThatNoGamesGiveTogetherAreRefused) {
    using vostrel::sim::Tally;
    const auto play = [](const vostrel::Settings& s, std::uint64_t seed) {
        Partial p;
        p.run.settings = s;
        p.run.games = 60;
        p.run.spinsPerGame = 300;
        p.run.seed = seed;
        p.counts = vostrel::sim::PlayMonteCarlo(p.run, 0, p.run.games);
        return p;
    };
    const Partial real = play({}, 5);
    ASSERT_EQ(ReadError(vostrel::sim::PartialJson(real)), "");
    // The edits below need a game with a breakdown; without one, the breakdowns copied to the flat
    // bet would be all 0 and quite possible.
    ASSERT_GT(real.counts.martingale.breakdowns.Count() -
                  real.counts.martingale.breakdowns.CountOf(0),
              0u);
    // The same counts with every value moved by by.
    const auto shifted = [](const Tally& t, std::int64_t by) {
        // The counts stay as they are, so the list still covers the same number of games and only
        // its relation to other lists changes.
        std::vector<std::pair<std::int64_t, std::uint64_t>> v = t.Sorted();
        for (auto& [value, count] : v) {
            value += by;
        }
        return Tally(std::move(v));
    };
    // Every game at value.
    const auto all = [](std::int64_t value, std::uint64_t games) {
        return Tally(std::vector<std::pair<std::int64_t, std::uint64_t>>{{value, games}});
    };
    const std::string cannot = " cannot come from the same games: ";
    struct Case {
        const char* name;
        std::function<void(Partial&)> edit;
        std::string reason;
    };
    const Case cases[] = {
        {"a flat bet with breakdowns",
         [](Partial& p) {
             // Both lists are copied together, so they still agree with each other, and the rule
             // for the flat bet is the one that is broken.
             p.counts.flat.breakdowns = p.counts.martingale.breakdowns;
             p.counts.flat.firstBreakdownSpin = p.counts.martingale.firstBreakdownSpin;
         },
         "\"breakdowns\" of \"flat\" is not all 0: the flat bet never breaks down"},
        {"bets without pairs",
         [&](Partial& p) {
             // Starts from a real run without pairs, whose lists are all possible, and then
             // changes the number of bets alone.
             vostrel::Settings none;
             none.LowHigh = none.EvenOdd = none.RedBlack = false;
             p = play(none, 5);
             p.counts.betsOpened = 130;
         },
         "\"bets_opened\" is 130 with \"pairs\" \"none\": no bet opens without a pair to play"},
        {"more games with a breakdown than first breakdowns",
         [](Partial& p) {
             // The new counts, none - 1 and 61 - none, still add up to 60 games, but one more of
             // them has a breakdown than has a first breakdown spin.
             const std::uint64_t none = p.counts.martingale.breakdowns.CountOf(0);
             p.counts.martingale.breakdowns =
                 Tally(std::vector<std::pair<std::int64_t, std::uint64_t>>{{0, none - 1},
                                                                           {1, 61 - none}});
         },
         "\"breakdowns\" of \"martingale\" and \"first_breakdown_spin\" of \"martingale\"" +
             cannot + "the games with a breakdown are the games with a first breakdown spin"},
        {"a median top win below the median final result",
         [&](Partial& p) {
             // A win below each game's final win where that is above 0.
             std::vector<std::pair<std::int64_t, std::uint64_t>> v =
                 p.counts.martingale.finalWin.Sorted();
             for (auto& [value, count] : v) {
                 // 40 becomes 39, while 0 and the losses become 0, so no top win is negative and
                 // the list is still possible by itself. Values that become equal are added up by
                 // Tally.
                 value = std::max<std::int64_t>(0, value - 1);
             }
             p.counts.martingale.topWin = Tally(std::move(v));
         },
         "\"top_win\" of \"martingale\" and \"final_win\" of \"martingale\"" + cannot +
             "a game's top win is never below its final result"},
        {"a bottom above a final result",
         [&](Partial& p) { p.counts.modified.bottom = all(0, 60); },
         "\"final_win\" of \"modified_martingale\" and \"bottom\" of \"modified_martingale\"" +
             cannot + "a game's final result is never below its bottom"},
        {"a marked game not in its list",
         [](Partial& p) { p.counts.martingale.lowestBottom.value -= 10; },
         "\"lowest_bottom_game\" of \"martingale\" and \"bottom\" of \"martingale\"" + cannot +
             "the marked game's value is the lowest bottom"},
        {"a paired difference far from the means' difference",
         [&](Partial& p) { p.counts.difference[1] = shifted(p.counts.difference[1], 5); },
         "\"martingale_minus_flat\" of \"paired\" and \"final_win\" of \"martingale\" and "
         "\"final_win\" of \"flat\"" +
             cannot + "the paired differences add up to the difference of the two results' sums"},
        {"nothing staked in games that lost",
         [&](Partial& p) {
             // Both lists go to 0 together, so the settled stakes do not exceed the stakes, and it
             // is the losses that nothing staked can explain.
             p.counts.flat.staked = all(0, 60);
             p.counts.flat.settledStaked = all(0, 60);
         },
         "\"staked\" of \"flat\" and \"bottom\" of \"flat\"" + cannot +
             "a game never loses more than it staked"},
        {"ruins without a bankroll",
         [&](Partial& p) { p.counts.modified.ruinSpin = shifted(all(0, 60), 7); },
         "\"ruin_spin\" of \"modified_martingale\" is not all 0 without a bankroll: no game is "
         "ruined without one"},
        {"a limited result other than the final without limits",
         [&](Partial& p) {
             p.counts.martingale.limitedWin = shifted(p.counts.martingale.finalWin, 1);
         },
         "\"limited_win\" of \"martingale\" and \"final_win\" of \"martingale\"" + cannot +
             "without limits a game's limited result is its final result"},
        {"fewer bets than games that staked", [](Partial& p) { p.counts.betsOpened = 3; },
         "\"staked\" of \"martingale\" and \"bets_opened\"" + cannot +
             "a game stakes only on the bets it opens"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each edit works on a fresh copy, so the faults do not add up. The whole message is
        // compared: where an edit breaks more than one relation, the order in which they are
        // tested decides which is named.
        Partial p = real;
        c.edit(p);
        // Each list alone stays possible: only the relation between them is at fault.
        EXPECT_EQ(ReadError(vostrel::sim::PartialJson(p)),
                  "--merge: 'p' is damaged or not a partial result (" + c.reason + ")");
    }
}

TEST(MonteCarloCancel, StopsEveryThreadAndKeepsNothing) {
    MonteCarloConfig cfg;
    cfg.games = 64;
    cfg.spinsPerGame = 20000;
    cfg.seed = 9;
    cfg.threads = 4;
    cfg.limits.bankroll = 500;
    // A flag that stays down changes no figure.
    const std::atomic<bool> down{false};
    std::atomic<std::uint64_t> spins{0};
    const MonteCarloCounts plain = PlayMonteCarlo(cfg, 0, cfg.games);
    const MonteCarloCounts watched = PlayMonteCarlo(cfg, 0, cfg.games, &spins, &down);
    EXPECT_EQ(watched.martingale.finalWin.Sorted(), plain.martingale.finalWin.Sorted());
    EXPECT_EQ(watched.flat.limitedWin.Sorted(), plain.flat.limitedWin.Sorted());
    // Every spin is counted, 64 * 20000 = 1,280,000 in all, also for games whose bankroll runs out
    // early: they are played on to their full length.
    EXPECT_EQ(spins.load(), cfg.games * cfg.spinsPerGame);

    // Raised before the start, with and without a progress counter: no game is played to its
    // end.
    const std::atomic<bool> up{true};
    spins = 0;
    EXPECT_THROW(RunMonteCarlo(cfg, &spins, &up), vostrel::RunCancelled);
    // The flag is up from the start, but a thread may play some spins before it looks at it, so
    // the count need not be 0, only well below the full run.
    EXPECT_LT(spins.load(), cfg.games * cfg.spinsPerGame / 2);
    EXPECT_THROW(PlayMonteCarlo(cfg, 0, cfg.games, nullptr, &up), vostrel::RunCancelled);

    // Raised from another thread while the games play: the run ends early with the exception.
    cfg.games = 4096;
    cfg.spinsPerGame = 100000;
    std::atomic<bool> cancel{false};
    spins = 0;
    std::thread canceller([&] {
        // Waits for the first spins to be reported, so that the flag goes up while games are being
        // played and not before. This relies on the run adding to the counter as it plays; if it
        // never did, the loop would not end.
        while (spins.load() == 0) {
            std::this_thread::yield();
        }
        cancel = true;
    });
    EXPECT_THROW(RunMonteCarlo(cfg, &spins, &cancel), vostrel::RunCancelled);
    // The thread uses cancel and spins by reference and must end before they do; destroying a
    // std::thread that was not joined would also end the program. The check above is an EXPECT, so
    // that a failure still gets here.
    canceller.join();
    EXPECT_LT(spins.load(), cfg.games * cfg.spinsPerGame);
}

// A merge holds the distinct values of all its files together, each file's lists added to the
// others' as it is read: shares of one run repeat each other's values and merge under a bound
// that their lists one by one would pass many times over; past it the merge is refused.
TEST(PartialResults, AMergeIsBoundedByTheDistinctValuesOfAllItsFiles) {
    vostrel::sim::MonteCarloConfig cfg;
    cfg.games = 400;
    cfg.spinsPerGame = 30;
    cfg.seed = 8;
    constexpr std::uint64_t kShards = 20;
    std::vector<std::string> files;
    std::uint64_t listed = 0; // pairs in all files
    vostrel::sim::PartialMerge all;
    for (std::uint64_t k = 0; k < kShards; ++k) {
        Partial p;
        p.run = cfg;
        p.shard = k;
        p.shards = kShards;
        const auto [first, end] = vostrel::sim::ShardGames(cfg.games, k, kShards);
        p.counts = vostrel::sim::PlayMonteCarlo(cfg, first, end);
        files.push_back(vostrel::sim::PartialJson(p));
        // A merge of one file holds just that file's distinct values, so listed adds up what the
        // files hold one by one. The flat bet's breakdowns are all 0, for example: that list adds
        // 1 for each of the 20 files here, but only 1 in all to the joint merge.
        vostrel::sim::PartialMerge one;
        one.Add(p, "count");
        listed += one.Values();
        vostrel::sim::ByteReader in = vostrel::sim::ByteReader::FromText(files[k]);
        all.Add(in, std::to_string(k));
    }
    Partial whole;
    whole.run = cfg;
    whole.counts = vostrel::sim::PlayMonteCarlo(cfg, 0, cfg.games);
    const std::uint64_t distinct = all.Values();
    // Makes the bound below mean something: it is less than half of what the files list one by
    // one, so a merge that simply added up their pairs would be refused at it.
    ASSERT_LT(2 * distinct, listed);
    EXPECT_EQ(vostrel::sim::PartialJson(all.Finish()), vostrel::sim::PartialJson(whole));
    // Exactly at the bound the merge goes through; one below, it is refused at the file that
    // passes it.
    for (const std::uint64_t bound : {distinct, distinct - 1}) {
        vostrel::sim::PartialMerge merge(bound);
        std::string error;
        try {
            for (std::uint64_t k = 0; k < kShards; ++k) {
                vostrel::sim::ByteReader in = vostrel::sim::ByteReader::FromText(files[k]);
                merge.Add(in, std::to_string(k));
            }
            // Reached only when no file was refused; otherwise the exception skips it and error
            // holds the message. The checks below then tell which of the two had to happen.
            EXPECT_EQ(vostrel::sim::PartialJson(merge.Finish()), vostrel::sim::PartialJson(whole));
        } catch (const vostrel::sim::UsageError& e) {
            error = e.what();
        }
        if (bound == distinct) {
            EXPECT_EQ(error, "");
        } else {
            // The name of the refused file is left out of the comparison, as the file that passes
            // the bound depends on the values drawn.
            EXPECT_NE(error.find("' and the files before it hold more than " +
                                 std::to_string(bound) +
                                 " distinct values together, more than one merge holds"),
                      std::string::npos)
                << error;
            EXPECT_LE(merge.Values(), bound); // refused before the file was added
        }
    }
}
