// SPDX-License-Identifier: MIT
// The pictures, drawn in the test process: every text inside the picture and clear of every
// other for long labels, one and 64 values, tiny and huge figures; the same layout in PNG, SVG
// and PDF, each read back by a parser.
#include <gtest/gtest.h>

#include <QtCore/QByteArray>
#include <QtCore/QXmlStreamReader>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtSvg/QSvgRenderer>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "MonteCarlo.h"
#include "Plot.h"
#include "PlotCanvas.h"
#include "PlotInput.h"
#include "PlotPainter.h"
#include "SeriesRecorder.h"
#include "Sweep.h"
#include "UsageError.h"

namespace fs = std::filesystem;
using namespace vostrel::sim;

namespace {

// Every TEST_F(Plots, ...) shares one PlotEnvironment, because gtest calls SetUpTestSuite once
// before the first test of the fixture and TearDownTestSuite once after the last. A new test that
// draws gets the environment only by using this fixture; a plain TEST would run without it when
// filtered to run alone.
class Plots : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { env_ = std::make_unique<PlotEnvironment>(); }
    // The reset destroys the environment while the test program is still running, not during
    // static destruction, where the order against other libraries' globals is hard to control.
    static void TearDownTestSuite() { env_.reset(); }
    static std::unique_ptr<PlotEnvironment> env_;
};
std::unique_ptr<PlotEnvironment> Plots::env_;

// With VOSTREL_PLOT_PICTURES set to a folder, every picture checked here is also written there,
// to be looked at.
void Keep(const std::string& what, const std::string& png) {
    // Unset and empty both mean that nothing is written, so an ordinary run leaves no pictures
    // behind and the call costs only this lookup.
    const char* dir = std::getenv("VOSTREL_PLOT_PICTURES");
    if (dir == nullptr || *dir == 0) {
        return;
    }
    std::string name = what;
    for (char& ch : name) {
        // Whatever is not a letter or digit becomes a dash, so "median -0.5" is kept as
        // "median--0-5.png". Two names that differ only in punctuation would land in the same
        // file, the later one winning. The cast matters because isalnum is undefined for a
        // negative char, which a byte above 127 can be.
        ch = std::isalnum(static_cast<unsigned char>(ch)) != 0 ? ch : '-';
    }
    fs::create_directories(dir);
    std::ofstream out(fs::path(dir) / (name + ".png"), std::ios::binary);
    out << png;
    EXPECT_TRUE(out.good()) << "cannot keep the picture in " << dir;
}

// The shared width is the smaller right edge minus the larger left edge, and it is negative when
// the boxes are apart. Both directions must share more than half a unit: boxes at x 0 and x 9.6,
// each 10 wide, share 0.4 and count as merely touching.
bool Overlap(const TextBox& a, const TextBox& b) {
    const double w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const double h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 0.5 && h > 0.5;
}

// The half unit of slack matches the one in Overlap, so a text that sticks out of a legend by a
// rounding error is not reported as cut.
bool Inside(const TextBox& a, const TextBox& box) {
    return a.x >= box.x - 0.5 && a.y >= box.y - 0.5 && a.x + a.width <= box.x + box.width + 0.5 &&
           a.y + a.height <= box.y + box.height + 0.5;
}

// What is wrong with a picture's layout: a text outside the picture or over another, over drawn
// data (a bar, a curve, a marker, a line of a figure), or a legend over data or cutting a text.
std::vector<std::string> LayoutFaults(const PlotLayout& layout) {
    std::vector<std::string> faults;
    for (std::size_t i = 0; i < layout.texts.size(); ++i) {
        const TextBox& a = layout.texts[i];
        // The picture's own edge gets no slack, unlike the comparisons between boxes: a text that
        // starts at -0.1 is already a fault.
        if (a.x < 0 || a.y < 0 || a.x + a.width > layout.width || a.y + a.height > layout.height) {
            faults.push_back("'" + a.text + "' is not inside the picture");
        }
        // Starting at i + 1 visits each pair once and never compares a text with itself, which
        // would always overlap.
        for (std::size_t j = i + 1; j < layout.texts.size(); ++j) {
            if (Overlap(a, layout.texts[j])) {
                faults.push_back("'" + a.text + "' overlaps '" + layout.texts[j].text + "'");
            }
        }
        for (const TextBox& m : layout.marks) {
            if (Overlap(a, m)) {
                faults.push_back("'" + a.text + "' covers a " + m.text);
                // One covered mark is enough to report a text. Without the break, a label lying
                // over many bars would add one fault for each of them and swamp the list.
                break;
            }
        }
    }
    for (const TextBox& legend : layout.legends) {
        for (const TextBox& m : layout.marks) {
            if (Overlap(legend, m)) {
                faults.push_back("a legend covers a " + m.text);
                break;
            }
        }
        for (const TextBox& t : layout.texts) {
            // A legend's own entries lie wholly within its box and are fine. Only a text that
            // shares area with the legend and also reaches out of it is cut by the frame, so both
            // conditions are needed.
            if (Overlap(legend, t) && !Inside(t, legend)) {
                faults.push_back("a legend cuts '" + t.text + "'");
            }
        }
        if (legend.x < 0 || legend.y < 0 || legend.x + legend.width > layout.width ||
            legend.y + legend.height > layout.height) {
            faults.push_back("a legend is not inside the picture");
        }
    }
    return faults;
}

// Every text inside the picture, none over another or over drawn data, no legend over data, no
// negative zero, no other minus sign.
// A heat map's cells are its ground, not marks: its values are printed on them.
void ExpectClean(const PlotLayout& layout, const std::string& what, bool marks = true) {
    // An empty layout would pass every loop below without checking anything, so these come first
    // and are fatal. ASSERT returns from this helper only; the calling test goes on with its next
    // picture.
    ASSERT_GT(layout.width, 0) << what;
    ASSERT_FALSE(layout.texts.empty()) << what;
    // The flag works in both directions: a chart without recorded marks fails, because the overlap
    // checks would then prove nothing, and so does a heat map that did record marks.
    ASSERT_EQ(layout.marks.empty(), !marks) << what << ": data drawn as marks";
    // Finds a zero with a minus sign and nothing but zeros after the point, such as "-0" or
    // "-0.00". "-0.50" and "-0.05" pass, because the digit or point that follows stops the match,
    // and so does a range such as "10-0", because a digit comes before the dash.
    const std::regex negativeZero("(^|[^0-9.,])-0(\\.0+)?($|[^0-9.,])");
    for (const TextBox& a : layout.texts) {
        EXPECT_FALSE(std::regex_search(a.text, negativeZero)) << what << ": '" << a.text << "'";
        EXPECT_EQ(a.text.find("\xe2\x88\x92"), std::string::npos) << what << ": " << a.text;
    }
    const std::vector<std::string> faults = LayoutFaults(layout);
    EXPECT_TRUE(faults.empty()) << what << ": " << faults.size() << " faults, the first "
                                << (faults.empty() ? "" : faults[0]);
}

// Looks for the words within one text box at a time. A phrase that the drawing code wraps or
// splits into two boxes is not found, so callers must pass words that stay together on one line.
bool HasText(const PlotLayout& layout, const std::string& text) {
    for (const TextBox& t : layout.texts) {
        if (t.text.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Keeps the order of the layout, so comparing two of these lists checks both the words and the
// sequence in which they were recorded.
std::vector<std::string> Texts(const PlotLayout& layout) {
    std::vector<std::string> out;
    for (const TextBox& t : layout.texts) {
        out.push_back(t.text);
    }
    return out;
}

// --- Inputs of each kind ---

SeriesRecorder Recorded(const std::vector<std::int64_t>& wins, std::size_t changeEvery = 0,
                        const std::string& change = "") {
    SeriesRecorder r;
    for (std::size_t i = 0; i < wins.size(); ++i) {
        // The second curve is half of the first, so the two differ yet stay in range even for
        // INT64_MIN. Breakdowns fall on indices 5, 102, 199 and so on: a series has one as soon as
        // it holds more than five values, which the legend check in the game test relies on.
        r.Add(wins[i], wins[i] / 2, i % 97 == 5);
        // The test for zero must come first, or the remainder would divide by zero. Index 0 always
        // matches, so a series with changes carries one labelled "... 0", and the game test looks
        // for exactly that label.
        if (changeEvery != 0 && i % changeEvery == 0) {
            r.Mark(change + " " + std::to_string(i));
        }
    }
    return r;
}

std::vector<std::int64_t> Walk(std::size_t n, std::int64_t scale) {
    std::vector<std::int64_t> w;
    std::int64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // A repeatable walk without a random generator. 7919 leaves 2 when divided by 13, so six
        // of every 13 steps go down and seven go up, a net gain of one scale per 13 spins. With
        // scale 10 it begins -10, -20, -30, -20, -10, 0, 10, 0; a negative scale turns it over.
        v += (i * 7919 % 13 < 6 ? -1 : 1) * scale;
        w.push_back(v);
    }
    return w;
}

// The seed is fixed so that a run gives the same figures each time, and the title check for "seed
// 7" depends on it. Settings not named here keep the defaults of MonteCarloConfig, which that same
// check spells out.
MonteCarloConfig Config(std::uint64_t games, std::uint64_t spins) {
    MonteCarloConfig c;
    c.games = games;
    c.spinsPerGame = spins;
    c.seed = 7;
    c.threads = 2;
    return c;
}

// A result of the shape a run reports, with tallies of the given values.
struct Synthetic {
    MonteCarloConfig config = Config(4, 100);
    MonteCarloResult result;
    explicit Synthetic(const std::vector<std::pair<std::int64_t, std::uint64_t>>& finals,
                       const std::vector<std::pair<std::int64_t, std::uint64_t>>& bottoms,
                       const std::vector<std::pair<std::int64_t, std::uint64_t>>& first) {
        // Both systems get the same three tallies, which is why the figures below can be read from
        // the martingale's counts and stored for both.
        for (ProgressionCounts* p : {&result.counts.martingale, &result.counts.modified}) {
            p->finalWin = Tally(finals);
            p->bottom = Tally(bottoms);
            p->firstBreakdownSpin = Tally(first);
        }
        for (ProgressionFigures* f : {&result.martingale, &result.modified}) {
            f->mean = result.counts.martingale.finalWin.Mean();
            f->median = result.counts.martingale.finalWin.Median();
            f->meanEstimate.standardError = 1;
            f->meanEstimate.low = f->mean - 2;
            f->meanEstimate.high = f->mean + 2;
            // Bottoms are the lowest results and so negative or zero; turned positive they are the
            // chips needed to survive them. A bottom of INT64_MIN would have no positive
            // counterpart, so the smallest one used by the tests is INT64_MIN + 1, which becomes
            // INT64_MAX.
            const Tally depth = result.counts.martingale.bottom.Negated();
            for (int k = 0; k < 4; ++k) {
                f->bankrollNeeded[k] = depth.NearestRank(kBankrollShares[k]);
            }
        }
        // The number of games has to agree with the tallies, so it is taken from them and replaces
        // the 4 set above: {INT64_MAX - 10, 3} and {INT64_MAX, 2} make 5 games.
        config.games = result.counts.martingale.finalWin.Count();
    }
};

SweepAxis Axis(const std::string& text) {
    return ParseSweepAxis(text);
}

// A sweep's picture from made-up results: figure values from a formula of the cell.
SweepPlot SweepOf(const std::vector<SweepAxis>& axes, SweepFigure figure, double scale) {
    std::vector<SweepPoint> points;
    // With a single axis the second size is 1, so the inner loop runs once with y = 0 and the y
    // term of the formula drops out.
    const std::size_t nx = axes[0].Size(), ny = axes.size() > 1 ? axes[1].Size() : 1;
    for (std::size_t x = 0; x < nx; ++x) {
        // The second axis runs fastest, giving {0,0}, {0,1} and so on before {1,0}. Each point
        // also carries its own index, of one or two entries to match the number of axes.
        for (std::size_t y = 0; y < ny; ++y) {
            SweepPoint p;
            p.index = axes.size() > 1 ? std::vector<std::size_t>{x, y} : std::vector{x};
            for (ProgressionFigures* f : {&p.result.martingale, &p.result.modified}) {
                // The value rises with x, falls half as fast with y, and is 0.3 steps higher for
                // the modified system so that the difference between the two is not zero. With
                // scale 10, x = 2 and y = 1 the martingale gets 15 and the modified system 18.
                const double v = scale * (static_cast<double>(x) - static_cast<double>(y) * 0.5 +
                                          (f == &p.result.modified ? 0.3 : 0));
                f->mean = v;
                f->meanEstimate = {1.0, v - scale * 0.2, v + scale * 0.2};
                // The value is cast to a 64-bit integer whatever figure is drawn, so it must stay
                // below about 9.22e18. The largest case, scale 1e18 with eight values, reaches
                // 7.3e18; a longer axis at that scale would overflow.
                f->bankrollNeeded[2] = static_cast<std::int64_t>(std::abs(v));
                f->breakdownsPer1000Spins = std::abs(v) / 100;
                f->ratePer1000Spins = {0.1, f->breakdownsPer1000Spins - 0.1,
                                       f->breakdownsPer1000Spins + 0.1};
                // The edge about the house's, staked and shares from the same formula.
                f->edgePaid = kHouseEdge + v * 1e-4;
                f->edgeLow = *f->edgePaid - 0.004;
                f->edgeHigh = *f->edgePaid + 0.004;
                f->stakedMean = 1000 * std::abs(v);
                // tanh stays within -1 and 1, so a quarter of it keeps the share between 0.25 and
                // 0.75 and its bounds between 0.05 and 0.95, whatever the scale. The share of
                // ruined games below is simply constant.
                f->headline.ahead = {
                    10,  20, 0.5 + std::tanh(v) / 4, 0.3 + std::tanh(v) / 4, 0.7 + std::tanh(v) / 4,
                    true};
                f->ruined = {5, 20, 0.25, 0.1, 0.45, true};
            }
            points.push_back(p);
        }
    }
    return SweepPlotOf(Config(2000, 1000), axes, points, figure);
}

} // namespace

TEST_F(Plots, GamePicturesKeepEveryTextInsideAndApart) {
    struct Case {
        std::string what;
        std::vector<std::int64_t> wins;
        std::size_t changeEvery;
        std::string change;
        std::vector<std::string> title;
    };
    // The cases go for what strains a layout: a single point with no line to draw, far more spins
    // than pixels, a jump between both ends of the 64-bit range, 75 change labels crowding one
    // axis, and a 300-letter title with no space to break at.
    const std::vector<Case> cases = {
        {"one spin", {-10}, 0, "", {"Actual win of one game over 1 spin", "seed 1"}},
        {"a long game", Walk(100000, 10), 0, "", {"Actual win of one game over 100,000 spins"}},
        {"huge values",
         {INT64_MAX, INT64_MIN, INT64_MAX - 5, 0},
         0,
         "",
         {"Actual win of one game over 4 spins"}},
        {"many changes", Walk(3000, 5), 40, "set max-bet 32760", {"Actual win"}},
        {"a long title",
         Walk(50, 10),
         7,
         "set repeats",
         {std::string(300, 'x'), "seed 18446744073709551615, start bet 100, maximum 32760, "
                                 "repeats 20, pairs low-high,even-odd,red-black at the start; "
                                 "changes by the script marked where they happen, and more "
                                 "words to make the line wrap over the width of the picture"}},
    };
    for (const Case& c : cases) {
        const SeriesRecorder series = Recorded(c.wins, c.changeEvery, c.change);
        GamePlot plot;
        plot.title = c.title;
        plot.xLabel = "Spins played";
        // The plot holds only a pointer, so the series has to outlive the rendering; both live for
        // one turn of the loop.
        plot.series = &series;
        PlotLayout layout;
        Keep("game " + c.what, RenderGamePlot(plot, PlotFormat::Png, &layout));
        // "many changes", "a long game" and "a long title" have breakdowns; the cases of one and
        // four spins end before index 5, where Recorded sets the first one.
        ExpectClean(layout, c.what);
        // Legend entries only for what is drawn.
        const bool breakdowns = c.wins.size() > 5;
        EXPECT_EQ(HasText(layout, "breakdown"), breakdowns) << c.what;
        EXPECT_EQ(HasText(layout, "changed by the script"), c.changeEvery != 0) << c.what;
        if (c.changeEvery != 0) {
            EXPECT_TRUE(HasText(layout, c.change + " 0")) << c.what;
        }
    }
}

TEST_F(Plots, ExtremeAndFractionalValuesAreLabelledAsTheyAre) {
    // Merged results near both ends of the 64-bit range: no positive tick turns negative.
    const Synthetic high({{INT64_MAX - 10, 3}, {INT64_MAX, 2}}, {{0, 5}}, {{0, 5}});
    PlotLayout layout;
    Keep("largest results", RenderMonteCarloPlot(MonteCarloPlotOf(high.config, high.result),
                                                 PlotFormat::Png, &layout));
    ExpectClean(layout, "largest results");
    for (const std::string& t : Texts(layout)) {
        // This is the beginning of INT64_MIN as printed. It would appear if a tick just above
        // INT64_MAX wrapped round while being turned back into an integer.
        EXPECT_EQ(t.find("-9,223,372,036,85"), std::string::npos) << t;
    }
    // A double near 2^63 moves in steps of 1,024, so the mean of these five results is stored as
    // 2^63 itself, 9,223,372,036,854,775,808. The expected label is that number at sixteen
    // significant digits, not the exact integer mean.
    EXPECT_TRUE(HasText(layout, "mean 9,223,372,036,854,776,000.00")) << "the mean of the values";

    const Synthetic low({{INT64_MIN + 1, 2}, {INT64_MIN + 20, 2}}, {{INT64_MIN + 1, 4}},
                        {{100, 4}});
    Keep("smallest results",
         RenderMonteCarloPlot(MonteCarloPlotOf(low.config, low.result), PlotFormat::Png, &layout));
    ExpectClean(layout, "smallest results");

    // Two games of -1 and 0: the median is -0.5, not -1 and not 0.
    const Synthetic half({{-1, 1}, {0, 1}}, {{-1, 1}, {0, 1}}, {{0, 1}, {3, 1}});
    Keep("median -0.5", RenderMonteCarloPlot(MonteCarloPlotOf(half.config, half.result),
                                             PlotFormat::Png, &layout));
    ExpectClean(layout, "a median of -0.5");
    // The middle of -1 and 0 has to keep both its fraction and its sign, so the label is compared
    // with two decimals. A median rounded to a whole chip would show one of the two results
    // instead.
    EXPECT_TRUE(HasText(layout, "median -0.50")) << ::testing::PrintToString(Texts(layout));
}

TEST_F(Plots, MonteCarloPicturesMarkMeansMediansLevelsAndSurvival) {
    const MonteCarloConfig small = Config(300, 400);
    const MonteCarloResult run = RunMonteCarlo(small);
    const MonteCarloConfig one = Config(1, 1);
    const MonteCarloResult single = RunMonteCarlo(one);
    struct Case {
        std::string what;
        MonteCarloPlot plot;
    };
    // The plots point at the tallies inside run and single, so those results must stay alive until
    // the last case is drawn. Copying a plot, as done for costs below, copies the pointers and not
    // the tallies.
    std::vector<Case> cases = {{"a run", MonteCarloPlotOf(small, run)},
                               {"one game of one spin", MonteCarloPlotOf(one, single)}};
    // More series than a run draws, to crowd the legend: a settled result as a series of its
    // own and a second flat bet beside the run's, with survival without ruin.
    MonteCarloPlot costs = MonteCarloPlotOf(small, run);
    costs.distribution.push_back({"Martingale, open bet settled", Hue::Settled,
                                  &run.counts.martingale.topWin, 12.5, 10.0, Interval{8, 17},
                                  11.0});
    costs.distribution.push_back({"Flat bet", Hue::Flat, &run.counts.modified.topWin, -3.25, -0.5,
                                  Interval{-5, -1.5}, std::nullopt});
    costs.bankroll.push_back(
        {"Flat bet", Hue::Flat, &run.counts.modified.bottom, {100, 200, 300, 400}});
    for (int k = 0; k < 2; ++k) {
        // A copy, not a reference: the push_back below may move the vector's storage, and a
        // reference into it would then dangle.
        SurvivalCurve ruin = costs.survival[static_cast<std::size_t>(k)];
        ruin.name += ", no breakdown and no ruin with 1,000 chips";
        ruin.dashed = true;
        for (auto& [spin, share] : ruin.shares) {
            // Scaling by 0.8 puts the new curve below its model wherever the share is above zero,
            // so the dashed line does not hide under the solid one.
            share *= 0.8;
        }
        costs.survival.push_back(ruin);
    }
    costs.survivalName = "Games without a breakdown or ruin (%)";
    cases.push_back({"with the figures on costs", costs});
    for (const Case& c : cases) {
        PlotLayout layout;
        Keep("monte carlo " + c.what, RenderMonteCarloPlot(c.plot, PlotFormat::Png, &layout));
        ExpectClean(layout, c.what);
        for (const DistributionSeries& d : c.plot.distribution) {
            // Mean and median are dereferenced without a check, so each distribution series in
            // these cases must have both. The hand-made ones above set them for that reason.
            EXPECT_TRUE(HasText(layout, "mean " + NumberText(*d.mean, 2))) << c.what << d.name;
            EXPECT_TRUE(HasText(layout, "median " + NumberText(*d.median, 2))) << c.what;
        }
        for (const BankrollSeries& b : c.plot.bankroll) {
            // The first and the last entry of needed are printed beside 50% and 99%. For the added
            // flat bet, with needs of 100, 200, 300 and 400, the texts are "holds in 50% with 100"
            // and "99% with 400".
            EXPECT_TRUE(HasText(layout, b.name + ": holds in 50% with " +
                                            NumberText(static_cast<double>(b.needed[0]), 0)))
                << c.what;
            EXPECT_TRUE(
                HasText(layout, "99% with " + NumberText(static_cast<double>(b.needed[3]), 0)))
                << c.what;
        }
        for (const SurvivalCurve& s : c.plot.survival) {
            EXPECT_TRUE(HasText(layout, s.name + ": ")) << c.what;
        }
        EXPECT_TRUE(HasText(layout, c.plot.survivalName)) << c.what;
    }
    EXPECT_TRUE(HasText(
        [&] {
            PlotLayout l;
            RenderMonteCarloPlot(cases[0].plot, PlotFormat::Png, &l);
            return l;
        }(),
        "seed 7, start bet 10, maximum 320, repeats 3, pairs low-high,even-odd,red-black"));
}

TEST_F(Plots, MonteCarloPictureOnAPainterIsItsPng) {
    // A window draws the picture with the same code as the file: the same pixels and texts, and
    // at twice the scale the same texts in the same places.
    const MonteCarloConfig cfg = Config(200, 300);
    const MonteCarloResult result = RunMonteCarlo(cfg); // the picture points into it
    const MonteCarloPlot plot = MonteCarloPlotOf(cfg, result);
    PlotLayout fileLayout;
    const std::string png = RenderMonteCarloPlot(plot, PlotFormat::Png, &fileLayout);
    QImage file;
    // fromRawData is not used: the QByteArray takes its own copy of the bytes, with the length
    // passed because a PNG contains zero bytes.
    ASSERT_TRUE(file.loadFromData(QByteArray(png.data(), static_cast<qsizetype>(png.size()))));
    const QSizeF size = MonteCarloPlotSize(plot);
    ASSERT_EQ(file.size(), size.toSize());
    for (const int scale : {1, 2}) {
        QImage drawn(size.toSize() * scale, QImage::Format_RGB32);
        // Red marks what the drawing leaves untouched. Without a fill, a new QImage holds
        // undefined pixels and a gap could go unnoticed.
        drawn.fill(Qt::red);
        // Must be set before the painter begins. The image has twice the pixels at scale 2 but the
        // same logical size, so the layout is expected at the same coordinates and only the
        // sharpness changes.
        drawn.setDevicePixelRatio(scale);
        PlotLayout layout;
        {
            // The inner block ends the painter before the image is read, so that all drawing is
            // finished when the pixels are compared.
            QPainter p(&drawn);
            DrawMonteCarloPlot(p, plot, &layout);
        }
        // Fatal, because the loop below indexes both lists with the same i.
        ASSERT_EQ(layout.texts.size(), fileLayout.texts.size()) << scale;
        for (std::size_t i = 0; i < layout.texts.size(); ++i) {
            EXPECT_EQ(layout.texts[i].text, fileLayout.texts[i].text);
            EXPECT_DOUBLE_EQ(layout.texts[i].x, fileLayout.texts[i].x);
            EXPECT_DOUBLE_EQ(layout.texts[i].y, fileLayout.texts[i].y);
        }
        if (scale == 1) {
            // The loaded PNG may come in another pixel format than the drawn image. Both are
            // converted, so the comparison is about colours and not about how they are stored.
            EXPECT_EQ(drawn.convertToFormat(QImage::Format_RGB32),
                      file.convertToFormat(QImage::Format_RGB32));
        } else {
            // No pixel left undrawn.
            EXPECT_NE(drawn.pixelColor(drawn.width() - 1, drawn.height() - 1), QColor(Qt::red));
        }
    }
}

TEST_F(Plots, SweepPicturesFitLongLabelsAndManyValues) {
    // Semicolons separate the values of the axis and commas the pairs within one value, so this is
    // an axis of eight values, the longest of them naming three pairs.
    const std::string longPairs =
        "pairs=low-high,even-odd,red-black;low-high,even-odd;none;red-black;even-odd,red-black;"
        "low-high,red-black;low-high;even-odd";
    struct Case {
        std::string what;
        std::vector<std::string> axes;
        SweepFigure figure;
        double scale;
    };
    const std::vector<Case> cases = {
        {"one value", {"repeats=3"}, SweepFigure::Mean, 1},
        {"one value of two settings", {"repeats=3", "max-bet=320"}, SweepFigure::Mean, 1},
        {"64 values", {"max-bet=2..65"}, SweepFigure::Breakdowns, 10},
        {"64 by 64 values", {"max-bet=2..65", "start-bet=1..64"}, SweepFigure::Mean, 1000},
        {"long pair labels", {longPairs}, SweepFigure::Bankroll95, 100},
        {"long pair labels of two settings", {longPairs, "repeats=1..4"}, SweepFigure::Mean, 0.1},
        {"long pair labels down the side",
         {"repeats=1..20", longPairs},
         SweepFigure::Breakdowns,
         3},
        {"tiny figures", {"repeats=1..5", "max-bet=2..4"}, SweepFigure::Mean, 1e-4},
        {"huge figures", {"repeats=1..8"}, SweepFigure::Mean, 1e18},
        {"huge figures of two settings", {"repeats=1..8", "max-bet=2..3"}, SweepFigure::Mean, 4e17},
        {"the edge", {"repeats=1..8"}, SweepFigure::Edge, 1},
        {"the edge of two settings",
         {"repeats=1..4", "max-bet=160,320,640,10240"},
         SweepFigure::Edge,
         1},
        {"the edge of 64 by 64", {"max-bet=2..65", "start-bet=1..64"}, SweepFigure::Edge, 3},
        {"chips staked", {"repeats=1..8", "max-bet=160,10240"}, SweepFigure::Staked, 40},
        {"games ahead", {"repeats=1..20"}, SweepFigure::Ahead, 0.3},
        {"games ruined", {"repeats=1..4", "bankroll=500,1000,5000"}, SweepFigure::Ruined, 1},
    };
    for (const Case& c : cases) {
        std::vector<SweepAxis> axes;
        for (const std::string& a : c.axes) {
            axes.push_back(Axis(a));
        }
        SweepPlot plot = SweepOf(axes, c.figure, c.scale);
        PlotLayout layout;
        Keep("sweep " + c.what, RenderSweepPlot(plot, PlotFormat::Png, &layout));
        // One setting gives a chart with marks. Two settings give heat maps without marks, unless
        // the figure is drawn as interval charts, which do record them.
        ExpectClean(layout, c.what, axes.size() == 1 || plot.intervalCharts);
        EXPECT_TRUE(HasText(layout, "swept: " + axes[0].name)) << c.what;
        // Axis titles in words, values grouped in thousands.
        EXPECT_FALSE(HasText(layout, "max-bet (")) << c.what;
        for (const std::string& t : Texts(layout)) {
            // Matches five or more digits in a row that are not part of a longer number with
            // commas or a decimal point: "10240" fails and "10,240" passes. Four bare digits are
            // tolerated, and a text that names the seed is exempt, since a seed is printed
            // ungrouped.
            EXPECT_FALSE(std::regex_search(t, std::regex("(^|[^0-9,.])[0-9]{5,}($|[^0-9,.])")) &&
                         t.find("seed") == std::string::npos)
                << c.what << ": '" << t << "' is not grouped";
        }
        if (c.figure == SweepFigure::Edge) {
            EXPECT_TRUE(HasText(layout, "house edge 2.70% (1/37)")) << c.what;
            std::size_t markers = 0, intervals = 0, lines = 0;
            for (const TextBox& m : layout.marks) {
                markers += m.text == "marker";
                intervals += m.text == "interval";
                lines += m.text == "reference line";
            }
            std::size_t cells = 0; // with an edge: the made-up flat bet has none
            for (const SweepPanel& panel : plot.panels) {
                cells += static_cast<std::size_t>(
                    std::count_if(panel.values.begin(), panel.values.end(),
                                  [](double v) { return std::isfinite(v); }));
            }
            // Two systems times the number of cells: repeats 1 to 4 by four maximum bets gives 2 x
            // 16 = 32. Cells that are not finite were skipped in the count above, as they have
            // nothing to draw.
            EXPECT_EQ(cells, 2 * axes[0].Size() * (axes.size() > 1 ? axes[1].Size() : 1));
            EXPECT_EQ(markers, cells) << c.what << ": every cell's edge as a point";
            EXPECT_EQ(intervals, cells) << c.what << ": with its interval";
            EXPECT_GT(lines, 0u) << c.what;
            // The checks below are about line charts and heat maps. The edge has its own kind of
            // chart with neither a colour bar nor printed cells, so it must not reach them.
            continue;
        }
        if (axes.size() == 1) {
            // A chart with the intervals where the figure has them.
            EXPECT_EQ(HasText(layout, "95% confidence interval"),
                      c.figure != SweepFigure::Bankroll95 && c.figure != SweepFigure::Staked)
                << c.what;
        } else {
            // Every cell's value printed, or none.
            std::set<std::string> texts;
            for (const std::string& t : Texts(layout)) {
                texts.insert(t);
            }
            std::size_t shown = 0, cells = 0;
            for (const SweepPanel& panel : plot.panels) {
                for (const double v : panel.values) {
                    if (std::isfinite(v)) {
                        ++cells;
                        // Counts by cell, not by text: a set answers 0 or 1, so two cells with the
                        // same value both count as printed although the set holds the text once. A
                        // map that printed only the cells with room for a number would give a
                        // count between 0 and the total.
                        shown += texts.count(NumberText(v, plot.decimals));
                    }
                }
            }
            EXPECT_TRUE(shown == 0 || shown == cells)
                << c.what << ": " << shown << " of " << cells << " values printed";
            // Maps with the colour bar's unit and the difference.
            EXPECT_TRUE(HasText(layout, "better")) << c.what;
            EXPECT_TRUE(HasText(layout, "difference, " + plot.unit)) << c.what;
            EXPECT_TRUE(HasText(layout, "Modified Martingale - Martingale")) << c.what;
        }
        // With a flat baseline: its map and the difference against it.
        if (axes.size() == 2 && !plot.intervalCharts) {
            // Copied before the push_back, which may move the panels. The values equal those of
            // the first panel, so the check is about the layout with one more map and not about
            // the figures.
            SweepPanel flat = plot.panels[0];
            flat.name = "Flat bet";
            flat.hue = Hue::Flat;
            plot.panels.push_back(flat);
            Keep("sweep " + c.what + " flat", RenderSweepPlot(plot, PlotFormat::Png, &layout));
            ExpectClean(layout, c.what + " with a flat baseline", false);
            EXPECT_TRUE(HasText(layout, "Modified Martingale - Flat bet")) << c.what;
        }
    }
}

TEST_F(Plots, SvgAndPdfHoldTheSameContentAsThePng) {
    const MonteCarloConfig cfg = Config(200, 300);
    const MonteCarloResult run = RunMonteCarlo(cfg);
    const SeriesRecorder series = Recorded(Walk(500, 10), 100, "set repeats");
    GamePlot game;
    game.title = {"Actual win of one game over 500 spins", "seed 3"};
    game.xLabel = "Spins played";
    game.series = &series;
    const MonteCarloPlot mc = MonteCarloPlotOf(cfg, run);
    const SweepPlot map =
        SweepOf({Axis("repeats=1..3"), Axis("max-bet=160,320")}, SweepFigure::Mean, 10);
    // The three drawing calls differ only in type, so they are wrapped to one signature and tested
    // by one loop. The lambdas capture by reference: game, mc, map and the run and series they
    // point into must outlive the table.
    const std::vector<std::pair<std::string, std::function<std::string(PlotFormat, PlotLayout*)>>>
        pictures = {
            {"game", [&](PlotFormat f, PlotLayout* l) { return RenderGamePlot(game, f, l); }},
            {"monte carlo",
             [&](PlotFormat f, PlotLayout* l) { return RenderMonteCarloPlot(mc, f, l); }},
            {"sweep", [&](PlotFormat f, PlotLayout* l) { return RenderSweepPlot(map, f, l); }},
        };
    const fs::path dir = fs::path(::testing::TempDir()) / "vostrel-plot-formats";
    fs::create_directories(dir);
    // Asks the shell whether both tools are there. Without them the PDFs are still rendered,
    // compared by layout and checked for their opening bytes; only reading them back is left out.
    const bool poppler = std::system("pdfinfo -v >/dev/null 2>&1") == 0 &&
                         std::system("pdftotext -v >/dev/null 2>&1") == 0;
    for (const auto& [name, render] : pictures) {
        PlotLayout png, svg, pdf;
        const std::string pngBytes = render(PlotFormat::Png, &png);
        const std::string svgBytes = render(PlotFormat::Svg, &svg);
        const std::string pdfBytes = render(PlotFormat::Pdf, &pdf);
        // One drawing code: the same texts in the same places.
        EXPECT_EQ(Texts(svg), Texts(png)) << name;
        EXPECT_EQ(Texts(pdf), Texts(png)) << name;
        ASSERT_EQ(svg.texts.size(), png.texts.size());
        for (std::size_t i = 0; i < png.texts.size(); ++i) {
            EXPECT_DOUBLE_EQ(svg.texts[i].x, png.texts[i].x) << name << png.texts[i].text;
            EXPECT_DOUBLE_EQ(pdf.texts[i].y, png.texts[i].y) << name << png.texts[i].text;
        }
        // The same arguments give the same PNG, byte for byte.
        EXPECT_EQ(render(PlotFormat::Png, nullptr), pngBytes) << name;

        QImage image;
        ASSERT_TRUE(image.loadFromData(QByteArray::fromStdString(pngBytes), "PNG")) << name;
        EXPECT_EQ(image.width(), static_cast<int>(png.width));
        EXPECT_EQ(image.height(), static_cast<int>(png.height));

        const QByteArray svgData = QByteArray::fromStdString(svgBytes);
        QSvgRenderer renderer(svgData);
        ASSERT_TRUE(renderer.isValid()) << name;
        EXPECT_EQ(renderer.viewBoxF(), QRectF(0, 0, png.width, png.height)) << name;
        QXmlStreamReader xml(svgData);
        std::string svgText;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::Characters) {
                // Joins all character data of the document, so a text is found even if the reader
                // delivers it in pieces. The reader also resolves entities, so an escaped sign
                // compares equal to the plain one.
                svgText += xml.text().toString().toStdString();
            }
        }
        EXPECT_FALSE(xml.hasError()) << name << xml.errorString().toStdString();
        for (const std::string& t : Texts(png)) {
            EXPECT_NE(svgText.find(t), std::string::npos) << name << ": '" << t << "'";
        }

        EXPECT_EQ(pdfBytes.substr(0, 5), "%PDF-") << name;
        if (!poppler) {
            continue;
        }
        const fs::path file = dir / (name + ".pdf");
        // The stream is a temporary and is destroyed at the end of this statement, which flushes
        // and closes the file before pdfinfo opens it.
        std::ofstream(file, std::ios::binary) << pdfBytes;
        // Returns everything the command prints. The pipe is read until fread gives 0 and only
        // then closed, so the exit status is that of a finished command. If the pipe cannot be
        // opened the result is empty, and the searches on it fail the test.
        auto run = [](const std::string& command) {
            std::string out;
            if (FILE* p = ::popen(command.c_str(), "r")) {
                char buf[4096];
                for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) {
                    out.append(buf, n);
                }
                EXPECT_EQ(::pclose(p), 0) << command;
            }
            return out;
        };
        const std::string info = run("pdfinfo '" + file.string() + "'");
        EXPECT_TRUE(std::regex_search(info, std::regex("\nPages: +1\n"))) << info;
        char size[80];
        // The text is itself a regular expression, in which " +" stands for one or more spaces.
        // One unit of the layout is expected to be one point on the page, so the picture's width
        // and height appear unscaled.
        std::snprintf(size, sizeof size, "\nPage size: +%.0f x %.0f pts\n", png.width, png.height);
        EXPECT_TRUE(std::regex_search(info, std::regex(size))) << info;
        std::string words = run("pdftotext -raw '" + file.string() + "' -");
        // The extractor decides for itself where to put spaces, line ends and page ends, so they
        // are removed here. The spaces of each expected text are removed below in the same way,
        // which leaves the letters and their order to compare.
        std::erase_if(words, [](char ch) { return ch == ' ' || ch == '\n' || ch == '\f'; });
        // The PDF keeps the font's ligatures, which the extracted text shows as such.
        for (const auto& [ligature, letters] :
             {std::pair<std::string, std::string>{"\xef\xac\x80", "ff"},
              {"\xef\xac\x81", "fi"},
              {"\xef\xac\x82", "fl"},
              {"\xef\xac\x83", "ffi"},
              {"\xef\xac\x84", "ffl"}}) {
            // Repeats until no such character is left. It ends because the plain letters put in
            // never contain a ligature.
            for (std::size_t at; (at = words.find(ligature)) != std::string::npos;) {
                words.replace(at, ligature.size(), letters);
            }
        }
        for (const std::string& t : Texts(png)) {
            std::string w = t;
            std::erase_if(w, [](char ch) { return ch == ' '; });
            EXPECT_NE(words.find(w), std::string::npos) << name << ": '" << t << "'";
        }
    }
    if (!poppler) {
        // Comes last so that every check that needs no tool has already run; the skip only makes
        // the missing part visible in the report.
        GTEST_SKIP() << "pdfinfo and pdftotext (poppler-utils) are missing: PDFs not parsed";
    }
}

// The check itself: a legend put over a curve on purpose, a label over bars, and the same chart
// with its legend placed by the drawing code.
TEST_F(Plots, TheLayoutCheckFindsALegendOrLabelOverData) {
    using namespace vostrel::sim::plot;
    const std::vector<LegendItem> items = {{"Martingale", HueColor(Hue::Martingale), Swatch::Line},
                                           {"Flat bet", HueColor(Hue::Flat), Swatch::Line}};
    // A diagonal across the whole plot area and a bar in its lower right quarter.
    auto chart = [&](Canvas& c, const QRectF& panel) {
        const Axes f = DrawAxes(c, panel, Range(0, 100), Range(0, 100), "x", "y", false);
        QPainterPath path;
        path.moveTo(f.X(0), f.Y(0));
        path.lineTo(f.X(100), f.Y(100));
        c.P().drawPath(path);
        // Drawing alone leaves no trace in the layout. MarkPath and Mark record the same shapes as
        // data, and without them LayoutFaults would have nothing to compare a legend or label
        // with.
        c.MarkPath(path, 2, "curve");
        // The corners are given as top left and bottom right: the picture's y grows downwards, so
        // Y(30) lies above Y(0). The bar ends at 30 while the diagonal is at 70 or more over the
        // same x, so the two never touch and a label on the bar covers only the bar.
        const QRectF bar(QPointF(f.X(70), f.Y(30)), QPointF(f.X(80), f.Y(0)));
        c.P().fillRect(bar, Qt::gray);
        c.Mark(bar, "bar");
        return Chart{f.area, items};
    };
    struct Case {
        std::string what;
        std::function<void(Canvas&)> draw;
        std::string fault; // empty: a clean layout
    };
    const std::vector<Case> cases = {
        {"a legend over the curve",
         [&](Canvas& c) {
             const Chart ch = chart(c, QRectF(0, 0, c.Width(), c.Height()));
             const LegendShape shape = ShapeLegend(items, ch.area.width(), ch.area.height(), false);
             // The diagonal runs through the centre of the plot area, so a legend starting 20
             // units up and left of the centre is bound to lie on it.
             DrawLegendAt(c, QRectF(ch.area.center() - QPointF(20, 20), QSizeF(1, 1)), shape,
                          items);
         },
         "a legend covers a curve"},
        {"a label over the bar",
         [&](Canvas& c) {
             const Chart ch = chart(c, QRectF(0, 0, c.Width(), c.Height()));
             // The axis runs from 0 to 100, so the bar takes 70 to 80 per cent of the width. A
             // label starting at 72 per cent, 20 units above the bottom, begins over it.
             c.Text(ch.area.left() + ch.area.width() * 0.72, ch.area.bottom() - 20, "label",
                    LegendFont());
         },
         "'label' covers a bar"},
        {"the legend placed by the drawing code",
         [&](Canvas& c) { ChartWithLegend(c, QRectF(0, 0, c.Width(), c.Height()), chart); }, ""},
    };
    for (const Case& c : cases) {
        PlotLayout layout;
        Keep("layout check " + c.what,
             Render(QSizeF(640, 400), 1, PlotFormat::Png, c.what, c.draw, &layout));
        const std::vector<std::string> faults = LayoutFaults(layout);
        if (c.fault.empty()) {
            EXPECT_TRUE(faults.empty()) << c.what << ": " << ::testing::PrintToString(faults);
            EXPECT_EQ(layout.legends.size(), 1u) << c.what;
        } else {
            // The expected fault has to be in the list but need not be the only one, since a
            // misplaced legend may also run into other things. The clean case above is stricter:
            // no fault, and exactly one legend.
            EXPECT_NE(std::find(faults.begin(), faults.end(), c.fault), faults.end())
                << c.what << ": " << ::testing::PrintToString(faults);
        }
    }
    // A curve that leaves no clear place inside: the legend goes below the chart.
    auto zigzag = [&](Canvas& c, const QRectF& panel) {
        const Axes f = DrawAxes(c, panel, Range(0, 100), Range(0, 100), "x", "y", false);
        QPainterPath path;
        path.moveTo(f.X(0), f.Y(0));
        for (int i = 1; i <= 40; ++i) {
            // Odd steps go to the top and even ones to the bottom, so the curve crosses the full
            // height every 2.5 units from 0 to 100. No gap is wide enough for the legend.
            path.lineTo(f.X(i * 2.5), f.Y(i % 2 == 0 ? 0 : 100));
        }
        c.P().drawPath(path);
        c.MarkPath(path, 2, "curve");
        return Chart{f.area, items};
    };
    PlotLayout layout;
    QRectF area;
    Keep("layout check legend below",
         Render(
             QSizeF(640, 400), 1, PlotFormat::Png, "below",
             [&](Canvas& c) { ChartWithLegend(c, QRectF(0, 0, 640, 400), zigzag); }, &layout));
    ExpectClean(layout, "legend below");
    ASSERT_EQ(layout.legends.size(), 1u);
    double lowestMark = 0;
    for (const TextBox& m : layout.marks) {
        // y grows downwards, so the largest bottom edge is the lowest mark. The legend's top must
        // lie beyond it.
        lowestMark = std::max(lowestMark, m.y + m.height);
    }
    EXPECT_GT(layout.legends[0].y, lowestMark) << "the legend is below the chart";
}

// With limits: the results under them, the limits as lines, ruin read as "not yet ruined", and a
// game's stops marked with the limits in its subtitle.
TEST_F(Plots, LimitsAreDrawnAndSurvivalReadsAsWhatItCounts) {
    MonteCarloConfig cfg = Config(2000, 400);
    cfg.limits.bankroll = 1000;
    cfg.limits.target = 300;
    const MonteCarloResult run = RunMonteCarlo(cfg);
    MonteCarloPlot plot = MonteCarloPlotOf(cfg, run);
    PlotLayout layout;
    Keep("limits monte carlo", RenderMonteCarloPlot(plot, PlotFormat::Png, &layout));
    ExpectClean(layout, "limits");
    EXPECT_TRUE(HasText(layout, "bankroll 1,000, target 300")) << "the title";
    EXPECT_TRUE(HasText(layout, "Result under the limits (chips)"));
    EXPECT_TRUE(HasText(layout, "bankroll 1,000: ruined at -1,000"));
    EXPECT_TRUE(HasText(layout, "target 300"));
    EXPECT_TRUE(HasText(layout, "the run's bankroll, 1,000 chips"));
    // The result holds the share that was ruined, while the picture counts those that were not: a
    // share of 0.25 has to read as 75.00%.
    const double notRuined = 100 * (1 - run.martingale.shareRuined);
    EXPECT_TRUE(HasText(layout, "Martingale: not yet ruined " + NumberText(notRuined, 2) + "%"))
        << ::testing::PrintToString(Texts(layout));
    EXPECT_TRUE(HasText(layout, "Martingale: still without a breakdown "));
    EXPECT_FALSE(HasText(layout, ", ruin:")) << "the old legend, which read backwards";
    // The limited results lie within the limits' reach, and the mean is theirs.
    EXPECT_TRUE(HasText(layout, "mean " + NumberText(run.martingale.limitedMean, 2)));
    // The unlimited results only where asked for.
    EXPECT_FALSE(HasText(layout, "without the limits"));
    // Replaces the default choice of panels. The unlimited results were just shown to be absent by
    // default, so their title and the mean below can only come from naming the panel here.
    plot.panels = {MonteCarloPanel::Results, MonteCarloPanel::Unlimited};
    Keep("limits unlimited", RenderMonteCarloPlot(plot, PlotFormat::Png, &layout));
    ExpectClean(layout, "limits with the unlimited results");
    EXPECT_TRUE(HasText(layout, "Final actual win without the limits (chips)"));
    EXPECT_TRUE(HasText(layout, "mean " + NumberText(run.martingale.mean, 2)));

    const SeriesRecorder series = Recorded(Walk(300, -10));
    GamePlot game;
    game.title = {"Actual win of one game over 300 spins", "seed 1, bankroll 2,000"};
    game.xLabel = "Spins played";
    game.series = &series;
    game.limits.bankroll = 2000;
    // The stops are stated by hand and not derived from the series, which ends at -220. The test
    // is about how a stop is marked and worded; the first number selects the system, 0 for
    // Martingale and 1 for Modified Martingale, as the two texts below show.
    game.stops = {GameStop{0, 120, -1980, 120, true}, GameStop{1, 200, -1990, 200, true}};
    Keep("limits game", RenderGamePlot(game, PlotFormat::Png, &layout));
    ExpectClean(layout, "a game with its stops");
    EXPECT_TRUE(HasText(layout, "Martingale: ruined on spin 120, with -1,980 chips"));
    EXPECT_TRUE(HasText(layout, "Modified Martingale: ruined on spin 200, with -1,990 chips"));
    EXPECT_TRUE(HasText(layout, "bankroll 2,000: ruined near -2,000"));
}

// Results move in whole starting bets: every bar is a whole number of them wide, 1, 2 or 5 times
// a power of ten.
TEST_F(Plots, BarsAreWholeStartingBetsWide) {
    for (const std::int16_t bet : {1, 10, 25}) {
        MonteCarloConfig cfg = Config(500, 300);
        cfg.settings.StartBet = bet;
        cfg.settings.MaxBet = 3000;
        const MonteCarloResult run = RunMonteCarlo(cfg);
        PlotLayout layout;
        RenderMonteCarloPlot(MonteCarloPlotOf(cfg, run), PlotFormat::Png, &layout);
        ExpectClean(layout, "start bet " + std::to_string(bet));
        std::smatch m;
        std::string name;
        for (const std::string& t : Texts(layout)) {
            if (t.find("bars ") != std::string::npos) {
                // Kept outside the loop because the match results below point into this string; it
                // must not change or go out of scope while m is in use.
                name = t;
            }
        }
        // The width is followed by a count of starting bets or, when it is exactly one, by words.
        // The expression accepts both, and only the width in chips is taken from it, so the count
        // is worked out again below.
        ASSERT_TRUE(std::regex_search(name, m,
                                      std::regex("bars ([0-9,]+) chips wide(, ([0-9,]+) "
                                                 "starting bets|, one starting bet)")))
            << name;
        std::string digits = m[1];
        // stol stops at the first character that is not a digit and would read "1,000" as 1.
        std::erase(digits, ',');
        const long width = std::stol(digits);
        EXPECT_EQ(width % bet, 0) << name;
        long per = width / bet;
        while (per % 10 == 0) {
            // Dropping the factors of ten leaves the leading digit: with a starting bet of 25,
            // bars of 500 chips are 20 bets wide, and 20 becomes 2. A width of 75 chips would
            // leave 3 and fail.
            per /= 10;
        }
        EXPECT_TRUE(per == 1 || per == 2 || per == 5) << name;
    }
}

// Every size the option allows holds its layout, at its extremes, with every panel choice.
TEST_F(Plots, PicturesHoldTheirLayoutAtEverySize) {
    MonteCarloConfig cfg = Config(300, 300);
    cfg.limits.bankroll = 500;
    const MonteCarloResult run = RunMonteCarlo(cfg);
    const SeriesRecorder series = Recorded(Walk(2000, 10), 300, "set repeats");
    const SweepPlot chart = SweepOf({Axis("repeats=1..8")}, SweepFigure::Mean, 10);
    const SweepPlot map =
        SweepOf({Axis("max-bet=2..65"), Axis("start-bet=1..64")}, SweepFigure::Mean, 1000);
    struct Case {
        std::vector<MonteCarloPanel> panels;
        PlotSize size;
    };
    const std::vector<Case> cases = {
        {{MonteCarloPanel::Survival}, kSmallestPlot},
        {{MonteCarloPanel::Results}, kSmallestPlot},
        {{MonteCarloPanel::Bankroll}, {kLargestPlotSide, 400}},
        {{MonteCarloPanel::Results, MonteCarloPanel::Bankroll, MonteCarloPanel::Survival},
         {640, static_cast<int>(MinimumPlotHeight(3))}},
        {{MonteCarloPanel::Results, MonteCarloPanel::Unlimited, MonteCarloPanel::Bankroll,
          MonteCarloPanel::Survival},
         {640, kLargestPlotSide}},
        {{MonteCarloPanel::Results, MonteCarloPanel::Bankroll, MonteCarloPanel::Survival},
         {1920, 1080}},
        {{MonteCarloPanel::Results, MonteCarloPanel::Survival}, {7680, 4320}},
        {{MonteCarloPanel::Results, MonteCarloPanel::Survival}, {1920, 1080}},
        {{MonteCarloPanel::Survival, MonteCarloPanel::Bankroll}, {3840, 1000}},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.size.width) + "x" +
                                 std::to_string(c.size.height) + " with " +
                                 std::to_string(c.panels.size()) + " panels";
        MonteCarloPlot plot = MonteCarloPlotOf(cfg, run);
        plot.panels = c.panels;
        plot.size = c.size;
        PlotLayout layout;
        const std::string png = RenderMonteCarloPlot(plot, PlotFormat::Png, &layout);
        Keep("size " + what, png);
        ExpectClean(layout, what);
        QImage image;
        ASSERT_TRUE(image.loadFromData(QByteArray::fromStdString(png), "PNG")) << what;
        // The size asked for is the size in pixels, so the file must match it exactly and not
        // merely in proportion.
        EXPECT_EQ(image.width(), c.size.width) << what;
        EXPECT_EQ(image.height(), c.size.height) << what;

        GamePlot game;
        game.title = {"Actual win of one game over 2,000 spins", "seed 1"};
        game.xLabel = "Spins played";
        game.series = &series;
        game.size = c.size;
        Keep("size game " + what, RenderGamePlot(game, PlotFormat::Png, &layout));
        ExpectClean(layout, "game " + what);
        SweepPlot sized = chart;
        sized.size = c.size;
        Keep("size sweep " + what, RenderSweepPlot(sized, PlotFormat::Png, &layout));
        ExpectClean(layout, "sweep " + what);
        // The map is drawn as more than one panel and needs the height for them. Sizes below that
        // are left out here, while the one-axis chart above is drawn at every size in the table.
        if (c.size.height >= MinimumPlotHeight(2) + 40) {
            sized = map;
            sized.size = c.size;
            Keep("size map " + what, RenderSweepPlot(sized, PlotFormat::Png, &layout));
            ExpectClean(layout, "map " + what, false);
        }
    }
    // Too low for its panels: refused, with what it needs.
    MonteCarloPlot plot = MonteCarloPlotOf(cfg, run);
    // The plot keeps its default panels here. The same size was enough for a single panel in the
    // first two cases, so it is the number of panels that makes it too low.
    plot.size = kSmallestPlot;
    EXPECT_THROW(RenderMonteCarloPlot(plot, PlotFormat::Png), UsageError);
}

// A real sweep of 4 x 4 settings: every combination's edge with its interval, for each system,
// read against the house edge of 1/37.
TEST_F(Plots, TheEdgeOfAFourByFourSweepShowsEveryCellAgainstTheHouseEdge) {
    MonteCarloConfig cfg = Config(400, 300);
    const std::vector<SweepAxis> axes = {Axis("repeats=2..5"), Axis("max-bet=160,320,640,10240")};
    const std::vector<SweepPoint> points = RunSweep(cfg, axes);
    const SweepPlot plot = SweepPlotOf(cfg, axes, points, SweepFigure::Edge);
    ASSERT_TRUE(plot.intervalCharts);
    ASSERT_TRUE(plot.reference);
    // The reference is in per cent, 100/37 or about 2.70, which the label below shows rounded
    // together with the fraction.
    EXPECT_DOUBLE_EQ(*plot.reference, 100.0 / 37);
    PlotLayout layout;
    Keep("sweep edge 4 by 4", RenderSweepPlot(plot, PlotFormat::Png, &layout));
    ExpectClean(layout, "the edge of a 4 x 4 sweep");
    std::size_t markers = 0, intervals = 0, lines = 0;
    for (const TextBox& m : layout.marks) {
        markers += m.text == "marker";
        intervals += m.text == "interval";
        lines += m.text == "reference line";
    }
    for (const SweepPanel& panel : plot.panels) {
        for (std::size_t i = 0; i < panel.values.size(); ++i) {
            EXPECT_TRUE(std::isfinite(panel.values[i])) << panel.name << i;
            // Fatal, because the next two lines dereference the interval. The comparisons are
            // strict, so an interval shrunk to its own value would fail.
            ASSERT_TRUE(panel.ci95[i]) << panel.name << i;
            EXPECT_LT(panel.ci95[i]->low, panel.values[i]);
            EXPECT_GT(panel.ci95[i]->high, panel.values[i]);
        }
    }
    // Three systems by 4 x 4 settings make 48. A real sweep includes the flat bet, unlike the
    // made-up points of SweepOf, whose edge charts hold two systems.
    EXPECT_EQ(markers, 48u);
    EXPECT_EQ(intervals, 48u);
    EXPECT_EQ(lines > 0, true);
    EXPECT_TRUE(HasText(layout, "house edge 2.70% (1/37)"));
    for (const char* name : {"Martingale", "Modified Martingale", "Flat bet"}) {
        EXPECT_TRUE(HasText(layout, name)) << name;
    }
    for (const char* value : {"maximum bet 160", "maximum bet 10,240"}) {
        EXPECT_TRUE(HasText(layout, value)) << value;
    }
    EXPECT_TRUE(HasText(layout, "Repeats before a bet"));
}

// Each number's count against a fair wheel's, with the bands, and the chances: for a fair run,
// a wheel that favours one number, few numbers and none.
TEST_F(Plots, FairnessPicturesDrawEveryCountAgainstItsBand) {
    std::array<std::uint64_t, 37> fair{}, biased{}, few{};
    for (std::size_t n = 0; n < 37; ++n) {
        // 7919 leaves 2 when divided by 21, so the counts step through 90 to 110 without a random
        // generator: number 1 gets 92 and number 11 gets 91.
        fair[n] = 90 + (n * 7919) % 21;
        biased[n] = 100;
        // Only 0, 5, 10 and so on up to 35 came up, once each: eight spins in all, far too few to
        // expect each number even once.
        few[n] = n % 5 == 0 ? 1 : 0;
    }
    biased[17] = 400;
    auto chancesOf = [](const std::array<std::uint64_t, 37>& numbers) {
        std::array<std::uint64_t, 6> chances{};
        // Starts at 1 because zero belongs to none of the six chances. The slots are red, black,
        // even, odd, low and high, and each spin adds to one of each pair: the 400 on 17 go to
        // black, odd and low.
        for (std::uint32_t n = 1; n <= 36; ++n) {
            const bool red = n == 1 || n == 3 || n == 5 || n == 7 || n == 9 || n == 12 || n == 14 ||
                             n == 16 || n == 18 || n == 19 || n == 21 || n == 23 || n == 25 ||
                             n == 27 || n == 30 || n == 32 || n == 34 || n == 36;
            chances[red ? 0 : 1] += numbers[n];
            chances[n % 2 == 0 ? 2 : 3] += numbers[n];
            chances[n < 19 ? 4 : 5] += numbers[n];
        }
        return chances;
    };
    struct Case {
        std::string what;
        std::array<std::uint64_t, 37> numbers;
    };
    const std::vector<Case> cases = {
        {"fair", fair}, {"biased", biased}, {"few", few}, {"none", {}}};
    for (const Case& c : cases) {
        const FairnessFigures f = Fairness(c.numbers, chancesOf(c.numbers));
        FairnessPlot plot = FairnessPlotOf(f, "a test");
        PlotLayout layout;
        Keep("fairness " + c.what, RenderFairnessPlot(plot, PlotFormat::Png, &layout));
        ExpectClean(layout, "fairness " + c.what);
        std::size_t bars = 0;
        for (const TextBox& m : layout.marks) {
            bars += m.text == "bar";
        }
        // A count of zero still has to be recorded as a bar, or the cases with few numbers and
        // with none would come out short of 43.
        EXPECT_EQ(bars, 37u + 6u) << c.what << ": every number and chance";
        EXPECT_TRUE(HasText(layout, "expected " + NumberText(f.expectedNumber, 2))) << c.what;
        // Without spins there is nothing to put a band around, so the legend must not mention one.
        // The bands are optional for the same reason and are tested before use.
        EXPECT_EQ(HasText(layout, "in 95% of runs"), f.spins != 0) << c.what;
        if (plot.bands) {
            EXPECT_TRUE(HasText(
                layout, "one number's count on a fair wheel: " +
                            NumberText(static_cast<double>(plot.bands->number.low), 0) + " to "))
                << c.what;
        }
        for (const char* name : {"Red", "Black", "Even", "Odd", "Low", "High", "36"}) {
            EXPECT_TRUE(HasText(layout, name)) << c.what << name;
        }
        plot.size = PlotSize{640, static_cast<int>(MinimumPlotHeight(2))};
        Keep("fairness small " + c.what, RenderFairnessPlot(plot, PlotFormat::Png, &layout));
        ExpectClean(layout, "fairness at the smallest size " + c.what);
    }
}

// A window draws every picture at its own size with the same code as a file of that size; a
// size smaller than the picture needs is the picture scaled down, its layout held.
TEST_F(Plots, EveryPictureOnAPainterAtAnySizeIsTheFileOfThatSize) {
    MonteCarloConfig cfg = Config(200, 300);
    cfg.limits.bankroll = 400;
    const MonteCarloResult run = RunMonteCarlo(cfg);
    const SeriesRecorder series = Recorded(Walk(500, 10), 100, "set repeats");
    GamePlot game;
    game.title = {"Actual win of one game over 500 spins", "seed 3"};
    game.xLabel = "Spins played";
    game.series = &series;
    const MonteCarloPlot mc = MonteCarloPlotOf(cfg, run);
    const SweepPlot map =
        SweepOf({Axis("repeats=1..3"), Axis("max-bet=160,320")}, SweepFigure::Mean, 10);
    std::array<std::uint64_t, 37> numbers{};
    numbers.fill(10);
    const FairnessPlot fair =
        FairnessPlotOf(Fairness(numbers, {180, 180, 180, 180, 180, 180}), "a test");
    using Draw = std::function<void(QPainter&, QSizeF, PlotLayout*)>;
    using File = std::function<std::string(PlotSize, PlotLayout*)>;
    const std::vector<std::tuple<std::string, Draw, File>> pictures = {
        {"game", [&](QPainter& p, QSizeF s, PlotLayout* l) { DrawGamePlot(p, s, game, l); },
         [&](PlotSize s, PlotLayout* l) {
             // The size is part of the plot for a file but an argument for a painter. Setting it
             // on a copy leaves the shared plot untouched for the sizes that follow.
             GamePlot g = game;
             g.size = s;
             return RenderGamePlot(g, PlotFormat::Png, l);
         }},
        {"monte carlo",
         [&](QPainter& p, QSizeF s, PlotLayout* l) { DrawMonteCarloPlot(p, s, mc, l); },
         [&](PlotSize s, PlotLayout* l) {
             MonteCarloPlot m = mc;
             m.size = s;
             return RenderMonteCarloPlot(m, PlotFormat::Png, l);
         }},
        {"sweep", [&](QPainter& p, QSizeF s, PlotLayout* l) { DrawSweepPlot(p, s, map, l); },
         [&](PlotSize s, PlotLayout* l) {
             SweepPlot m = map;
             m.size = s;
             return RenderSweepPlot(m, PlotFormat::Png, l);
         }},
        {"fairness", [&](QPainter& p, QSizeF s, PlotLayout* l) { DrawFairnessPlot(p, s, fair, l); },
         [&](PlotSize s, PlotLayout* l) {
             FairnessPlot f = fair;
             f.size = s;
             return RenderFairnessPlot(f, PlotFormat::Png, l);
         }},
    };
    for (const auto& [name, draw, file] : pictures) {
        for (const QSize size : {QSize(1920, 1080), QSize(2400, 2400), QSize(320, 200)}) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(Qt::red);
            PlotLayout layout;
            {
                QPainter p(&image);
                draw(p, QSizeF(size), &layout);
            }
            const std::string what =
                name + " at " + std::to_string(size.width()) + "x" + std::to_string(size.height());
            // The sweep here has two settings and is drawn as heat maps, so it is the one picture
            // expected to have no marks.
            ExpectClean(layout, what, name != "sweep");
            EXPECT_NE(image.pixelColor(size.width() - 1, size.height() - 1), QColor(Qt::red))
                << what << ": filled";
            // Of the three sizes only 2400 x 2400 gets this far: 1080 is below 1100, and 320 x 200
            // is the scaled-down case, for which no file of that size is asked. Only the texts and
            // their order are compared, not the pixels.
            if (size.width() >= kSmallestPlot.width && size.height() >= 1100) {
                PlotLayout fileLayout;
                file(PlotSize{size.width(), size.height()}, &fileLayout);
                EXPECT_EQ(Texts(layout), Texts(fileLayout)) << what;
            }
        }
    }
}
