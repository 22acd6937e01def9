// SPDX-License-Identifier: MIT
// What the pictures show, without drawing them: the number format, picture formats, survival
// curves and titles.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <sched.h>
#include <string>
#include <vector>

#include "MonteCarlo.h"
#include "Partial.h"
#include "PlotInput.h"
#include "Sweep.h"
#include "UsageError.h"

using namespace vostrel::sim;

// Checks the data behind the plots against exact expected values, from the formatting of single
// numbers up to whole plot descriptions built from simulation runs. Small hand-made inputs pin
// down the helpers for numbers, file names, survival shares, picture sizes and frames. Two tests
// go end to end: a seeded configuration is run or swept, the result goes to the plot builder, and
// the plot's fields are compared with the figures it was built from. The tests share no state, so
// they can run in any order.
TEST(PlotInput, OneNumberFormatForEveryValue) {
    // A null text marks a value whose string is too long to spell out, so its length and digits
    // are checked instead. For very large values the expected text holds the digits that identify
    // the double, then zeros, not its full binary expansion: 2^63 ends in 776,000 rather than
    // 775,808.
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {0, 0, "0"},
        {-0.19, 0, "0"}, // never "-0"
        {-0.004, 2, "0.00"},
        {-0.0, 2, "0.00"},
        {-0.5, 2, "-0.50"},
        {-0.5, 1, "-0.5"},
        {0.25, 2, "0.25"},
        {-560.087, 2, "-560.09"},
        {1234567.5, 1, "1,234,567.5"},
        {-1000, 0, "-1,000"},
        {999, 0, "999"},
        {9223372036854775807.0, 0, "9,223,372,036,854,776,000"}, // the double nearest 2^63 - 1
        {-9223372036854775808.0, 2, "-9,223,372,036,854,776,000.00"},
        {9223372036854760000.0, 0, "9,223,372,036,854,760,000"},
        {1.8446744073709552e19, 0, "18,446,744,073,709,552,000"},
        {99999999999999984.0, 0, "99,999,999,999,999,984"}, // below 10^17: every digit
        {1e17, 0, "100,000,000,000,000,000"},
        {1e300, 0, nullptr},
        {std::nan(""), 2, "n/a"},
        {INFINITY, 0, "n/a"},
    };
    for (const auto& c : cases) {
        const std::string t = NumberText(c.value, c.decimals);
        if (c.text != nullptr) {
            EXPECT_EQ(t, c.text) << c.value;
        } else {
            // 301 digits and 100 separators: the one digit that names the double nearest
            // 10^300, then zeros.
            EXPECT_EQ(t.size(), 301u + 100u) << t;
            // The digits are stripped in a copy because t is const and the size check above needs
            // its separators.
            std::string digits = t;
            std::erase(digits, ',');
            EXPECT_EQ(digits, "1" + std::string(300, '0'));
        }
    }
    // Each step is paired with the decimals needed to write it exactly, so 0.25 needs 2. A step of
    // 0 gives 0, and 1e-12 shows the count stopping at 9.
    const struct {
        double step;
        int decimals;
    } steps[] = {{1, 0}, {5e18, 0}, {0.5, 1}, {0.25, 2}, {0.2, 1}, {0.001, 3}, {0, 0}, {1e-12, 9}};
    for (const auto& s : steps) {
        EXPECT_EQ(DecimalsOf(s.step), s.decimals) << s.step;
    }
}

TEST(PlotInput, PictureFormatsByTheirExtensionInAnyCase) {
    // Only the last extension counts, so x.tar.pdf is a PDF while x.png.gz has no format. A name
    // that is nothing but a dot and letters, such as .png, has no extension, even behind a
    // directory.
    const struct {
        const char* file;
        std::optional<PlotFormat> format;
    } cases[] = {
        {"x.png", PlotFormat::Png}, {"x.PNG", PlotFormat::Png},     {"a/b.Png", PlotFormat::Png},
        {"x.svg", PlotFormat::Svg}, {"X.SVG", PlotFormat::Svg},     {"x.pdf", PlotFormat::Pdf},
        {"x.PdF", PlotFormat::Pdf}, {"x.tar.pdf", PlotFormat::Pdf}, {".png", std::nullopt},
        {"d/.svg", std::nullopt},   {"x.jpg", std::nullopt},        {"png", std::nullopt},
        {"x.png.gz", std::nullopt}, {"x.", std::nullopt},           {"x.svgz", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlotFormatOf(c.file), c.format) << c.file;
    }
}

TEST(PlotInput, SurvivalOverSpinsFromTheFirstBreakdowns) {
    // 10 games: 4 without a breakdown, the others first broke down on spins 3, 3, 5, 9, 9, 9.
    const Tally first({{0, 4}, {3, 2}, {5, 1}, {9, 3}});
    // Key 0 holds the games that never broke down, so it adds to the total of 10 but causes no
    // drop. After spin 3 the share is 8/10, after spin 5 it is 7/10, after spin 9 it is 4/10, and
    // a closing point carries 0.4 to spin 20. The doubles are compared exactly: reaching 0.7 by
    // subtracting 0.1 from 0.8 would miss it by a rounding error.
    const std::vector<std::pair<std::uint64_t, double>> expect = {
        {0, 1.0}, {3, 0.8}, {5, 0.7}, {9, 0.4}, {20, 0.4}};
    EXPECT_EQ(SharesWithout(first, 20), expect);
    // The last spin itself: no point is added after it; a spin past the last is not drawn.
    EXPECT_EQ(SharesWithout(Tally({{9, 1}, {0, 1}}), 9),
              (std::vector<std::pair<std::uint64_t, double>>{{0, 1.0}, {9, 0.5}}));
    // A breakdown on spin 50 lies beyond the 9 spins drawn, so that game still counts as surviving
    // and the curve stays at 1.0.
    EXPECT_EQ(SharesWithout(Tally({{50, 1}, {0, 1}}), 9),
              (std::vector<std::pair<std::uint64_t, double>>{{0, 1.0}, {9, 1.0}}));
    // With no games there is no total to divide by, so the curve has no points at all, not even
    // the one at spin 0.
    EXPECT_TRUE(SharesWithout(Tally(), 9).empty());

    // From a real run: the share after the last spin is the share of games without any.
    MonteCarloConfig cfg;
    cfg.games = 400;
    cfg.spinsPerGame = 300;
    cfg.seed = 12;
    cfg.threads = 2;
    const MonteCarloResult r = RunMonteCarlo(cfg);
    const MonteCarloPlot plot = MonteCarloPlotOf(cfg, r);
    // Without a bankroll there are no ruin curves, only one breakdown curve per progression. The
    // assertion ends the test before the loop could index a missing curve.
    ASSERT_EQ(plot.survival.size(), 2u);
    for (int k = 0; k < 2; ++k) {
        const ProgressionFigures& f = k == 0 ? r.martingale : r.modified;
        const auto& shares = plot.survival[static_cast<std::size_t>(k)].shares;
        EXPECT_EQ(shares.back().first, 300u);
        EXPECT_DOUBLE_EQ(shares.back().second, f.shareWithoutBreakdown);
        // The order demands that spins never go backwards and that, where two points share a spin,
        // the higher share comes first, as in a downward step.
        EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end(), [](auto& a, auto& b) {
            return a.first < b.first || (a.first == b.first && a.second > b.second);
        }));
        const DistributionSeries& d = plot.distribution[static_cast<std::size_t>(k)];
        EXPECT_EQ(*d.mean, f.mean);
        EXPECT_EQ(*d.median, f.median);
        ASSERT_TRUE(d.settledMean);
        EXPECT_EQ(*d.settledMean, f.settledMean);
        ASSERT_TRUE(d.mean95);
        EXPECT_EQ(d.mean95->low, f.meanEstimate.low);
        EXPECT_EQ(plot.bankroll[static_cast<std::size_t>(k)].needed[3], f.bankrollNeeded[3]);
    }
    // With a bankroll, ruin is drawn dashed beside the breakdowns, for the flat bet too.
    MonteCarloConfig limited = cfg;
    limited.limits.bankroll = 400;
    const MonteCarloResult rl = RunMonteCarlo(limited);
    const MonteCarloPlot pl = MonteCarloPlotOf(limited, rl);
    // Two breakdown curves come first, then three ruin curves, which is why the loop below reads
    // from index 2 + k.
    ASSERT_EQ(pl.survival.size(), 5u);
    const ProgressionCounts* ruins[3] = {&rl.counts.martingale, &rl.counts.modified,
                                         &rl.counts.flat};
    for (int k = 0; k < 3; ++k) {
        const SurvivalCurve& s = pl.survival[static_cast<std::size_t>(2 + k)];
        EXPECT_TRUE(s.dashed);
        EXPECT_EQ(s.shares, SharesWithout(ruins[k]->ruinSpin, 300));
    }
    // Without a ruined game the ruin curve would stay flat at 1.0, and the comparison above would
    // show little.
    EXPECT_LT(pl.survival[2].shares.back().second, 1.0); // some Martingale games were ruined
    EXPECT_EQ(pl.title[1], "seed 12, start bet 10, maximum 320, repeats 3, pairs "
                           "low-high,even-odd,red-black, bankroll 400");
    EXPECT_EQ(plot.distribution.size(), 3u);
    EXPECT_EQ(plot.distribution[2].name, "Flat bet");
    EXPECT_EQ(plot.title[0], "Final results of 400 games of 300 spins");
    EXPECT_EQ(plot.title[1],
              "seed 12, start bet 10, maximum 320, repeats 3, pairs low-high,even-odd,red-black");
}

TEST(PlotInput, SweepTitlesNameTheSweptAndTheFixedSettings) {
    MonteCarloConfig cfg;
    cfg.games = 20;
    cfg.spinsPerGame = 100;
    cfg.seed = 4;
    // Values of the pairs axis are separated by semicolons because a comma belongs to a single
    // value. Eight repeats times two pair settings give the 16 combinations in the title.
    const std::vector<SweepAxis> axes = {ParseSweepAxis("repeats=1..8"),
                                         ParseSweepAxis("pairs=none;even-odd,red-black")};
    const std::vector<SweepPoint> points = RunSweep(cfg, axes);
    const SweepPlot mean = SweepPlotOf(cfg, axes, points, SweepFigure::Mean);
    EXPECT_EQ(mean.title[0], "Sweep of 16 combinations, 20 games of 100 spins each");
    EXPECT_EQ(mean.title[1], "seed 4; swept: repeats 1 to 8 (8 values); pairs none; "
                             "even-odd,red-black; fixed: start bet 10, maximum 320");
    EXPECT_TRUE(mean.higherIsBetter);
    EXPECT_EQ(mean.yLabels, (std::vector<std::string>{"none", "even-odd,red-black"}));
    ASSERT_EQ(mean.panels.size(), 3u); // the two progressions and the flat bet
    for (const SweepPoint& p : points) {
        // Cells are stored row by row with the first axis running fastest. Index 2 on repeats and
        // index 1 on pairs give cell 1 * 8 + 2 = 10.
        const std::size_t cell = p.index[1] * 8 + p.index[0];
        EXPECT_EQ(mean.panels[1].values[cell], p.result.modified.mean);
        EXPECT_EQ(mean.panels[2].values[cell], p.result.flat.mean);
        EXPECT_EQ(mean.panels[0].ci95[cell].has_value(),
                  p.result.martingale.meanEstimate.standardError.has_value());
    }
    // With one axis there are no rows to label, and pairs moves from the swept settings to the
    // fixed ones in the title.
    const SweepPlot bankroll =
        SweepPlotOf(cfg, {axes[0]}, RunSweep(cfg, {axes[0]}), SweepFigure::Bankroll95);
    EXPECT_FALSE(bankroll.higherIsBetter); // less bankroll needed is better
    EXPECT_TRUE(bankroll.yLabels.empty());
    EXPECT_EQ(bankroll.decimals, 0);
    EXPECT_FALSE(bankroll.panels[0].ci95[0].has_value());
    EXPECT_EQ(bankroll.title[1], "seed 4; swept: repeats 1 to 8 (8 values); fixed: start bet 10, "
                                 "maximum 320, pairs low-high,even-odd,red-black");
}

TEST(PlotSizes, SizesAndPanelsAreReadOrRefusedWithTheirBounds) {
    struct Case {
        std::string text;
        int width, height; // 0: refused
    };
    // The sides and the pixel count are bounded separately. 7680x4320 is exactly the 33,177,600
    // pixels allowed, while 7680x7680 keeps to the side limit but has too many pixels. A number
    // too large for an int must be refused rather than wrap round to a valid size.
    const std::vector<Case> cases = {
        {"1920x1080", 1920, 1080}, {"640x400", 640, 400}, {"2480X3508", 2480, 3508},
        {"7680x4320", 7680, 4320}, {"639x400", 0, 0},     {"640x399", 0, 0},
        {"7681x400", 0, 0},        {"7680x7680", 0, 0},   {"1920", 0, 0},
        {"x1080", 0, 0},           {"1920x", 0, 0},       {"-640x400", 0, 0},
        {"+640x400", 0, 0},        {"1920x1080x2", 0, 0}, {"99999999999x400", 0, 0},
    };
    for (const Case& c : cases) {
        if (c.width == 0) {
            EXPECT_THROW(ParsePlotSize(c.text), UsageError) << c.text;
            continue;
        }
        const PlotSize s = ParsePlotSize(c.text);
        EXPECT_EQ(s.width, c.width) << c.text;
        EXPECT_EQ(s.height, c.height) << c.text;
    }
    try {
        ParsePlotSize("100x100");
        // Reached only if nothing was thrown; without it, an accepted size would pass the test
        // silently.
        ADD_FAILURE() << "a tiny size is refused";
    } catch (const UsageError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "--plot-size: 100x100 is outside the sizes a picture can have, from 640x400 to "
                  "7680 on a side and 33,177,600 pixels");
    }
    EXPECT_EQ(ParsePlotPanels("survival,results"),
              (std::vector<MonteCarloPanel>{MonteCarloPanel::Survival, MonteCarloPanel::Results}));
    // In turn: an empty list, an empty last entry, a repeated panel and an unknown name.
    for (const char* bad : {"", "results,", "results,results", "distribution"}) {
        EXPECT_THROW(ParsePlotPanels(bad), UsageError) << bad;
    }
}

TEST(PlotSizes, AFrameFillsTheSizeAskedForAtItsOwnScale) {
    const double least = MinimumPlotHeight(3);
    EXPECT_EQ(least, 1000);
    struct Case {
        std::optional<PlotSize> asked;
        double width, height, scale;
    };
    // Width normally sets the scale: 2480 / 1200 = 2.0667, and 3508 / 2.0667 gives a height of
    // 1697.42. For 7680x4320 that rule would give a scale of 6.4 and a height of only 675, so the
    // height is held at 1000, the scale becomes 4.32 and the width grows to 7680 / 4.32 = 1777.78.
    const std::vector<Case> cases = {
        {std::nullopt, 1200, 1500, 1},
        {PlotSize{1000, 1200}, 1000, 1200, 1},       // smaller than 1,200: drawn as it is
        {PlotSize{2400, 2000}, 1200, 1000, 2},       // twice the width, as tall as the least height
        {PlotSize{7680, 4320}, 1777.78, 1000, 4.32}, // wide: held to the least height
        {PlotSize{2480, 3508}, 1200, 1697.42, 2.0667},
    };
    for (const Case& c : cases) {
        const PlotFrame f = FrameFor(c.asked, 1500, least);
        EXPECT_NEAR(f.width, c.width, 0.01) << c.width;
        EXPECT_NEAR(f.height, c.height, 0.01) << c.width;
        EXPECT_NEAR(f.scale, c.scale, 0.001) << c.width;
        if (c.asked) {
            // The table's numbers are rounded, so they get loose tolerances; frame times scale
            // must return the requested pixels almost exactly.
            EXPECT_NEAR(f.width * f.scale, c.asked->width, 1e-6);
            EXPECT_NEAR(f.height * f.scale, c.asked->height, 1e-6);
        }
    }
    // One pixel below the least height is refused rather than scaled down, although ParsePlotSize
    // itself accepts heights from 400.
    EXPECT_THROW(FrameFor(PlotSize{1920, 999}, 1500, least), UsageError);
}
