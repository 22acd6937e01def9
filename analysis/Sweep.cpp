// SPDX-License-Identifier: MIT
#include "Sweep.h"

#include <limits>

#include <cstdio>

#include "Output.h"
#include "Partial.h"
#include "RunSettings.h"

namespace vostrel::sim {

namespace {

// Turns option texts into axes of values, expands the axes into one point per combination, and
// plays, summarizes or merges the counts of those points. RunSweep chains SweepPoints, PlaySweep
// and SummarizeSweep, while MergeSweepPartials reads the axes out of the first partial, rebuilds
// the points and sorts the parts into them. Points and counts are matched by position alone, so
// neither may be reordered between the steps. Input that cannot be used ends in a UsageError.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(sep, start);
        // Empty parts are kept: "a,,b" gives "a", "" and "b", and an empty text gives one empty
        // part. Callers thus see a stray separator as an empty item.
        parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) {
            return parts;
        }
        start = at + 1;
    }
}

} // namespace

// Overwrites what this axis sweeps and leaves the rest of s and l as the caller set it, so several
// axes can be applied in turn. The value lists run parallel to labels, so value must be below
// Size().
void SweepAxis::Apply(std::size_t value, Settings& s, SessionLimits& l) const {
    if (const NumericSetting* n = FindNumericSetting(name)) {
        s.*(n->field) = numbers[value];
    } else if (IsLimit()) {
        (name == "bankroll" ? l.bankroll : l.target) = limits[value];
    } else {
        // Copies the pair switches one by one: the stored Settings holds defaults elsewhere, and
        // assigning it whole would undo the base settings and the axes applied before.
        for (const PairSetting& p : kPairSettings) {
            s.*p.field = pairs[value].*p.field;
        }
    }
}

std::string SweepAxis::Text() const {
    std::string text = name + "=";
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // A pairs value can contain commas itself, so its values are joined by ';', the separator
        // ParseSweepAxis splits them at.
        text += (i == 0 ? "" : name == "pairs" ? ";" : ",") + labels[i];
    }
    return text;
}

void ParsePairs(const std::string& value, const std::string& what, Settings& s) {
    // Clearing the switches first makes the list replace what s held instead of adding to it. On a
    // bad item the exception leaves s with the switches set so far.
    for (const PairSetting& p : kPairSettings) {
        s.*p.field = false;
    }
    if (value == "none") {
        return;
    }
    for (const std::string& item : Split(value, ',')) {
        const PairSetting* pair = nullptr;
        for (const PairSetting& p : kPairSettings) {
            pair = item == p.name ? &p : pair;
        }
        if (pair != nullptr) {
            // Naming a pair twice in one list is harmless, as the switch is just set again.
            s.*pair->field = true;
        } else {
            throw UsageError(what + ": '" + Printable(item) +
                             "' is not a pair (allowed: a comma list of low-high, even-odd, "
                             "red-black, or none)");
        }
    }
}

SweepAxis ParseSweepAxis(const std::string& text) {
    const std::size_t eq = text.find('=');
    SweepAxis a;
    a.name = text.substr(0, eq);
    const bool limit = a.name == "bankroll" || a.name == "target";
    // This test must come before the list is cut out: without '=', eq is npos, eq + 1 wraps to 0
    // and the whole text would pass for the list.
    if (eq == std::string::npos ||
        (FindNumericSetting(a.name) == nullptr && a.name != "pairs" && !limit)) {
        std::string names;
        for (const NumericSetting& n : kNumericSettings) {
            names += std::string(n.name) + ", ";
        }
        throw UsageError("--sweep: '" + Printable(text) + "' is not NAME=LIST (NAME: " + names +
                         "pairs, bankroll or target)");
    }
    const std::string list = text.substr(eq + 1);
    const std::string what = "--sweep " + a.name;
    if (list.empty()) {
        throw UsageError(what + ": the list is empty");
    }
    // Checks a label and appends it; the caller pushes the matching value right after, which keeps
    // labels and values the same length. Labels are compared in their normalized form, so
    // "low-high,even-odd;even-odd,low-high" is refused as a repeat: both set the same switches and
    // give the same text.
    auto add = [&](const std::string& label) {
        for (const std::string& l : a.labels) {
            if (l == label) {
                throw UsageError(what + ": " + Printable(label) + " is given twice");
            }
        }
        // Tested before the push, so an axis holds at most kMaxSweepCombinations values. A huge
        // range stops here instead of filling memory.
        if (a.labels.size() >= kMaxSweepCombinations) {
            throw UsageError(what + ": more than " + std::to_string(kMaxSweepCombinations) +
                             " values");
        }
        a.labels.push_back(label);
    };
    if (a.name == "pairs") {
        for (const std::string& combination : Split(list, ';')) {
            // A fresh Settings for each combination; ParsePairs decides its pair switches and
            // nothing else in it is read later.
            Settings s;
            ParsePairs(combination, what, s);
            add(PairsText(s));
            a.pairs.push_back(s);
        }
        return a;
    }
    // Limits take the range of --bankroll and --target.
    const std::uint64_t min =
        limit ? 1 : static_cast<std::uint64_t>(FindNumericSetting(a.name)->range.min);
    // The lookup cannot give null here: pairs has returned above, and any other name that is not a
    // limit was found by the check on the name.
    const std::uint64_t max =
        limit ? static_cast<std::uint64_t>(kMaxLimit)
              : static_cast<std::uint64_t>(FindNumericSetting(a.name)->range.max);
    for (const std::string& item : Split(list, ',')) {
        const std::size_t dots = item.find("..");
        // Without "..", the substr covers the whole item and hi becomes lo, so "5" is treated as
        // 5..5. Both ends are included: "1..3,5" gives 1, 2, 3 and 5, while "1..3,2" is refused by
        // add because 2 comes twice.
        const std::uint64_t lo = ParseUnsigned(item.substr(0, dots), min, max, what);
        const std::uint64_t hi =
            dots == std::string::npos ? lo : ParseUnsigned(item.substr(dots + 2), min, max, what);
        if (hi < lo) {
            throw UsageError(what + ": the range '" + Printable(item) + "' runs downwards");
        }
        // A range of limits is at most kMaxSweepCombinations values: add refuses more before
        // the count passes it.
        for (std::uint64_t v = lo; v <= hi; ++v) {
            add(std::to_string(v));
            if (limit) {
                a.limits.push_back(static_cast<std::int64_t>(v));
            } else {
                a.numbers.push_back(static_cast<std::int16_t>(v));
            }
        }
    }
    return a;
}

SweepFigure ParseSweepFigure(const std::string& text) {
    if (text == "mean") {
        return SweepFigure::Mean;
    }
    if (text == "bankroll-95") {
        return SweepFigure::Bankroll95;
    }
    constexpr std::pair<const char*, SweepFigure> kMore[] = {
        {"breakdowns", SweepFigure::Breakdowns},
        {"edge", SweepFigure::Edge},
        {"staked", SweepFigure::Staked},
        {"ahead", SweepFigure::Ahead},
        {"ruined", SweepFigure::Ruined}};
    for (const auto& [name, figure] : kMore) {
        if (text == name) {
            return figure;
        }
    }
    throw UsageError("--sweep-figure: '" + Printable(text) +
                     "' is not a figure (allowed: mean, bankroll-95, breakdowns, edge, staked, "
                     "ahead, ruined)");
}

std::uint64_t SweepCombinations(const std::vector<SweepAxis>& axes) {
    // Starting at 1 makes an empty list of axes count as one combination, matching the single
    // point SweepPoints returns for it.
    std::uint64_t n = 1;
    for (const SweepAxis& a : axes) {
        // At most four axes of at most kMaxSweepCombinations values each: the product fits.
        n *= a.Size();
    }
    return n;
}

std::vector<SweepPoint> SweepPoints(const MonteCarloConfig& base,
                                    const std::vector<SweepAxis>& axes) {
    std::vector<SweepPoint> points;
    // Holds the current value index of each axis and is advanced like an odometer. Every axis
    // needs at least one value, because index 0 is applied before any size is looked at.
    std::vector<std::size_t> index(axes.size(), 0);
    for (bool more = true; more;) {
        SweepPoint p;
        p.index = index;
        p.settings = base.settings;
        p.limits = base.limits;
        for (std::size_t a = 0; a < axes.size(); ++a) {
            axes[a].Apply(index[a], p.settings, p.limits);
        }
        points.push_back(std::move(p));
        more = false;
        // Advances the last axis; one that runs out returns to 0 and carries to the axis before
        // it. Sizes 2 and 3 give (0,0), (0,1), (0,2), (1,0), (1,1), (1,2). When the first axis
        // runs out too, more stays false and the outer loop ends.
        for (std::size_t a = axes.size(); a > 0 && !more;) {
            // Decremented inside the body because a is unsigned: it starts one past the last axis
            // and the loop stops at 0 without wrapping.
            --a;
            more = ++index[a] < axes[a].Size();
            index[a] = more ? index[a] : 0;
        }
    }
    return points;
}

std::vector<MonteCarloCounts> PlaySweep(const MonteCarloConfig& base,
                                        const std::vector<SweepPoint>& points,
                                        std::uint64_t firstGame, std::uint64_t endGame,
                                        std::atomic<std::uint64_t>* spinsDone) {
    // Every combination of one set of limits plays the same games, so each game's numbers are
    // drawn once for all of them; each set of limits plays them again.
    std::vector<MonteCarloCounts> counts(points.size());
    std::vector<bool> played(points.size(), false);
    // Each unplayed point opens a group and draws in the later points with equal limits. For
    // points with limits A, B, A, B the groups are {0, 2} and {1, 3}. A point always matches
    // itself, so none is left unplayed.
    for (std::size_t first = 0; first < points.size(); ++first) {
        if (played[first]) {
            continue;
        }
        std::vector<std::size_t> group;
        std::vector<Settings> settings;
        for (std::size_t k = first; k < points.size(); ++k) {
            if (!played[k] && points[k].limits == points[first].limits) {
                played[k] = true;
                group.push_back(k);
                settings.push_back(points[k].settings);
            }
        }
        MonteCarloConfig cfg = base;
        cfg.limits = points[first].limits;
        std::vector<MonteCarloCounts> c =
            PlayMonteCarloSettings(cfg, settings, firstGame, endGame, spinsDone);
        for (std::size_t i = 0; i < group.size(); ++i) {
            // group, settings and c share one order, so this puts each result back at the position
            // of its point.
            counts[group[i]] = std::move(c[i]);
        }
    }
    return counts;
}

// Expects one entry in counts for each point, in the same order, and consumes them. The result is
// written into the points themselves.
void SummarizeSweep(const MonteCarloConfig& base, std::vector<SweepPoint>& points,
                    std::vector<MonteCarloCounts> counts) {
    for (std::size_t k = 0; k < points.size(); ++k) {
        MonteCarloConfig cfg = base;
        cfg.settings = points[k].settings;
        cfg.limits = points[k].limits;
        points[k].result = Summarize(cfg, std::move(counts[k]));
        // The figures are all a sweep reports: its memory follows its combinations, not the
        // distinct results of their games.
        MonteCarloCounts& kept = points[k].result.counts;
        kept.martingale = kept.modified = kept.flat = {};
        for (Tally& d : kept.difference) {
            d = {};
        }
        // Releases whatever the call above left in this entry before the next point is summarized.
        counts[k] = {};
    }
}

std::vector<SweepPoint> RunSweep(const MonteCarloConfig& base, const std::vector<SweepAxis>& axes,
                                 std::atomic<std::uint64_t>* spinsDone) {
    std::vector<SweepPoint> points = SweepPoints(base, axes);
    // PlaySweep runs as an argument, so it has finished reading points before SummarizeSweep
    // starts to write to them.
    SummarizeSweep(base, points, PlaySweep(base, points, 0, base.games, spinsDone));
    return points;
}

// Any progression other than 0 or 1 selects the flat bet. Shares and the edge are stored as
// fractions and scaled to percent here, so 0.05 is returned as 5; FigureInterval has to scale the
// same way.
double FigureOf(const MonteCarloResult& r, int progression, SweepFigure f) {
    const ProgressionFigures& p = progression == 0   ? r.martingale
                                  : progression == 1 ? r.modified
                                                     : r.flat;
    switch (f) {
    case SweepFigure::Mean:
        return p.mean;
    case SweepFigure::Bankroll95:
        return static_cast<double>(p.bankrollNeeded[2]);
    case SweepFigure::Breakdowns:
        return p.breakdownsPer1000Spins;
    case SweepFigure::Edge:
        // NaN marks a missing edge, since 0 would read as a real value.
        return p.edgePaid ? 100 * *p.edgePaid : std::numeric_limits<double>::quiet_NaN();
    case SweepFigure::Staked:
        return p.stakedMean;
    case SweepFigure::Ahead:
        return 100 * p.headline.ahead.value;
    case SweepFigure::Ruined:
        return 100 * p.ruined.value;
    }
    return 0;
}

std::optional<std::pair<double, double>> FigureInterval(const MonteCarloResult& r, int progression,
                                                        SweepFigure f) {
    const ProgressionFigures& p = progression == 0   ? r.martingale
                                  : progression == 1 ? r.modified
                                                     : r.flat;
    // Without a standard error the bounds are not used and no interval is given. The bounds go out
    // unscaled, as FigureOf returns the mean and the breakdown rate unscaled too.
    const auto estimate = [](const Estimate& e) -> std::optional<std::pair<double, double>> {
        if (!e.standardError) {
            return std::nullopt;
        }
        return std::pair(e.low, e.high);
    };
    const auto share = [](const Share& s) -> std::optional<std::pair<double, double>> {
        // A share of no games has no interval, whatever its bounds hold.
        if (s.games == 0) {
            return std::nullopt;
        }
        return std::pair(100 * s.low, 100 * s.high);
    };
    switch (f) {
    case SweepFigure::Mean:
        return estimate(p.meanEstimate);
    case SweepFigure::Breakdowns:
        return estimate(p.ratePer1000Spins);
    case SweepFigure::Edge:
        // An interval needs both bounds as well as the edge itself, so that none is given where
        // FigureOf returns NaN.
        if (p.edgePaid && p.edgeLow && p.edgeHigh) {
            return std::pair(100 * *p.edgeLow, 100 * *p.edgeHigh);
        }
        return std::nullopt;
    case SweepFigure::Ahead:
        return share(p.headline.ahead);
    case SweepFigure::Ruined:
        return share(p.ruined);
    case SweepFigure::Bankroll95:
    case SweepFigure::Staked:
        break;
    }
    return std::nullopt;
}

const char* FigureName(SweepFigure f) {
    constexpr const char* kNames[] = {"mean final actual win (chips)",
                                      "bankroll that held in 95% of games (chips)",
                                      "breakdowns per 1,000 spins",
                                      "edge paid per chip settled (%)",
                                      "chips staked per game",
                                      "games ahead at the end (%)",
                                      "games ruined (%)"};
    // The names are looked up by enumerator value, so their order must follow SweepFigure:
    // Bankroll95 is 1 and takes the second name. A new figure needs its name at the same position.
    return kNames[static_cast<int>(f)];
}

// Sorts the parts by combination and merges each group. names[i] must belong to parts[i], as the
// messages rely on it. The returned points carry no results; counts[k] belongs to points[k], the
// form SummarizeSweep takes.
MergedSweep MergeSweepPartials(std::vector<Partial> parts, const std::vector<std::string>& names) {
    MergedSweep m;
    // The first file names the sweep and the run; parts are moved into their groups below.
    const std::vector<std::string> sweep = parts.at(0).sweep;
    const MonteCarloConfig run = parts[0].run;
    for (const std::string& text : sweep) {
        try {
            m.axes.push_back(ParseSweepAxis(text));
        } catch (const UsageError& e) {
            throw UsageError("--merge: '" + names[0] + "' holds a sweep that cannot be played (" +
                             e.what() + ")");
        }
    }
    // Checked before SweepPoints, which would otherwise build every combination in memory first.
    if (SweepCombinations(m.axes) > kMaxSweepCombinations) {
        throw UsageError("--merge: '" + names[0] + "' holds a sweep of more than " +
                         std::to_string(kMaxSweepCombinations) + " combinations");
    }
    // The run as it was given: a swept setting at its default (giving it as well is refused),
    // a swept limit at none.
    m.base = run;
    // The first part's run carries the values of its own combination. Resetting them affects
    // m.base alone: SweepPoints overwrites the swept fields in every point anyway.
    const Settings defaults;
    for (const SweepAxis& a : m.axes) {
        if (const NumericSetting* n = FindNumericSetting(a.name)) {
            m.base.settings.*n->field = defaults.*n->field;
        } else if (a.IsLimit()) {
            (a.name == "bankroll" ? m.base.limits.bankroll : m.base.limits.target) = 0;
        } else {
            for (const PairSetting& p : kPairSettings) {
                m.base.settings.*p.field = defaults.*p.field;
            }
        }
    }
    m.points = SweepPoints(m.base, m.axes);
    std::vector<std::vector<Partial>> groups(m.points.size());
    std::vector<std::vector<std::string>> groupNames(m.points.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        Partial& p = parts[i];
        // The axis texts are compared as they stand, order included, so "repeats=1,2" and
        // "repeats=2,1" count as different sweeps.
        if (p.sweep != sweep) {
            throw UsageError("--merge: '" + names[i] + "' is " +
                             (p.sweep.empty() ? std::string("no sweep's") : "another sweep's") +
                             " partial result, unlike '" + names[0] + "'");
        }
        // Settings and limits are left out here because they differ between the combinations of
        // one sweep; the search below matches them.
        if (p.run.games != run.games || p.run.spinsPerGame != run.spinsPerGame ||
            p.run.seed != run.seed) {
            throw UsageError("--merge: '" + names[i] + "' belongs to another run than '" +
                             names[0] + "' (other games, spins or seed)");
        }
        std::size_t k = 0;
        // Settings and limits must both be equal. If k reaches the end, the part fits no
        // combination and is refused rather than dropped.
        while (k < m.points.size() &&
               !(m.points[k].settings == p.run.settings && m.points[k].limits == p.run.limits)) {
            ++k;
        }
        if (k == m.points.size()) {
            throw UsageError("--merge: '" + names[i] + "' holds " + SettingsText(p.run.settings) +
                             ", pairs " + PairsText(p.run.settings) +
                             (p.run.limits.Any() ? ", " + LimitsText(p.run.limits) : "") +
                             ": no combination of the sweep of '" + names[0] + "'");
        }
        // The move comes last because the checks and messages above still read p. After it
        // parts[i] must not be used, and this includes parts[0].
        groups[k].push_back(std::move(p));
        groupNames[k].push_back(names[i]);
    }
    for (std::size_t k = 0; k < m.points.size(); ++k) {
        const SweepPoint& point = m.points[k];
        // Every combination needs at least one part; a gap would otherwise leave a point without
        // counts.
        if (groups[k].empty()) {
            throw UsageError("--merge: no partial result holds the combination " +
                             SettingsText(point.settings) + ", pairs " + PairsText(point.settings) +
                             (point.limits.Any() ? ", " + LimitsText(point.limits) : "") +
                             " of the sweep");
        }
        // Pushed in the order of the points, which keeps counts[k] with points[k].
        m.counts.push_back(MergePartials(groups[k], groupNames[k]).counts);
        // Frees the parts of this combination before the next is merged, so their counts are not
        // held twice for the whole sweep.
        groups[k].clear();
    }
    return m;
}

} // namespace vostrel::sim
