// SPDX-License-Identifier: MIT
#include "Sweep.h"

#include <cstdio>

#include "Input.h"
#include "Json.h"
#include "Options.h"
#include "Output.h"
#include "Partial.h"

namespace vostrel::sim {

namespace {

// Empty parts are kept: "a,,b" gives three parts and an empty string gives one empty part. A stray
// separator thus reaches the caller as an empty item and can be reported instead of vanishing.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) {
            return parts;
        }
        start = at + 1;
    }
}

std::string JsonKey(const std::string& name) {
    std::string k = name;
    for (char& c : k) {
        c = c == '-' ? '_' : c;
    }
    return k;
}

} // namespace

// The value is an index into the axis, not the setting itself, and must be below its size. The
// name decides which of the parallel lists it points into.
void SweepAxis::Apply(std::size_t value, Settings& s) const {
    if (const NumericSetting* n = FindNumericSetting(name)) {
        s.*(n->field) = numbers[value];
    } else {
        // Just the pair fields are copied. Each entry of pairs is a whole Settings whose other
        // fields hold defaults, and assigning it entirely would wipe out the base settings and
        // what other axes have applied.
        for (const PairSetting& p : kPairSettings) {
            s.*p.field = pairs[value].*p.field;
        }
    }
}

void ParsePairs(const std::string& value, const std::string& what, Settings& s) {
    // All pairs are switched off first, so the list replaces the earlier choice and does not add
    // to it. As this happens before parsing, s is already changed when an item throws.
    for (const PairSetting& p : kPairSettings) {
        s.*p.field = false;
    }
    // The word works only on its own: in "none,low-high" it is looked up as a pair name, is not
    // found and raises the error.
    if (value == "none") {
        return;
    }
    for (const std::string& item : Split(value, ',')) {
        const PairSetting* pair = nullptr;
        for (const PairSetting& p : kPairSettings) {
            pair = item == p.name ? &p : pair;
        }
        if (pair != nullptr) {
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
    // Without an equals sign the name is the whole text, so this test must come before the list is
    // cut out. The pairs axis needs its own exception because it is not a numeric setting.
    if (eq == std::string::npos || (FindNumericSetting(a.name) == nullptr && a.name != "pairs")) {
        std::string names;
        for (const NumericSetting& n : kNumericSettings) {
            names += std::string(n.name) + ", ";
        }
        // Takes off the last comma and blank. This relies on kNumericSettings having at least one
        // entry, otherwise the size would wrap below zero.
        names.resize(names.size() - 2);
        throw UsageError("--sweep: '" + Printable(text) + "' is not NAME=LIST (NAME: " + names +
                         " or pairs)");
    }
    const std::string list = text.substr(eq + 1);
    const std::string what = "--sweep " + a.name;
    if (list.empty()) {
        throw UsageError(what + ": the list is empty");
    }
    // Checks a label before it is stored; the caller then stores the matching value, which keeps
    // labels in step with numbers or pairs. Since the limit is tested for each value, a long range
    // stops as soon as it passes the limit and is not expanded first.
    auto add = [&](const std::string& label) {
        for (const std::string& l : a.labels) {
            if (l == label) {
                throw UsageError(what + ": " + Printable(label) + " is given twice");
            }
        }
        if (a.labels.size() >= kMaxSweepCombinations) {
            throw UsageError(what + ": more than " + std::to_string(kMaxSweepCombinations) +
                             " values");
        }
        a.labels.push_back(label);
    };
    if (a.name == "pairs") {
        for (const std::string& combination : Split(list, ';')) {
            Settings s;
            ParsePairs(combination, what, s);
            // The label is made from the parsed flags, not from the typed text.
            // "low-high,even-odd" and "even-odd,low-high" set the same flags and so are caught as
            // the same value given twice.
            add(PairsText(s));
            a.pairs.push_back(s);
        }
        return a;
    }
    const SettingRange r = FindNumericSetting(a.name)->range;
    for (const std::string& item : Split(list, ',')) {
        // An item is one number or a range with both ends included: "5..8" adds 5, 6, 7 and 8, and
        // a plain "5" uses the same loop with equal ends. Overlaps such as "1..3,2" are refused by
        // add.
        const std::size_t dots = item.find("..");
        const std::uint64_t lo =
            ParseUnsigned(item.substr(0, dots), static_cast<std::uint64_t>(r.min),
                          static_cast<std::uint64_t>(r.max), what);
        const std::uint64_t hi =
            dots == std::string::npos
                ? lo
                : ParseUnsigned(item.substr(dots + 2), static_cast<std::uint64_t>(r.min),
                                static_cast<std::uint64_t>(r.max), what);
        if (hi < lo) {
            throw UsageError(what + ": the range '" + Printable(item) + "' runs downwards");
        }
        for (std::uint64_t v = lo; v <= hi; ++v) {
            add(std::to_string(v));
            // The narrowing keeps the value only because ParseUnsigned was given the setting's
            // range; a setting whose maximum does not fit in 16 bits would need a wider type here.
            a.numbers.push_back(static_cast<std::int16_t>(v));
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
    if (text == "breakdowns") {
        return SweepFigure::Breakdowns;
    }
    throw UsageError("--sweep-figure: '" + Printable(text) +
                     "' is not a figure (allowed: mean, bankroll-95, breakdowns)");
}

std::uint64_t SweepCombinations(const std::vector<SweepAxis>& axes) {
    // Starting from 1 makes a sweep without axes count as one combination, which agrees with
    // RunSweep: it then returns a single point with the base settings.
    std::uint64_t n = 1;
    for (const SweepAxis& a : axes) {
        // At most four axes of at most kMaxSweepCombinations values each: the product fits.
        n *= a.Size();
    }
    return n;
}

std::vector<SweepPoint> RunSweep(const MonteCarloConfig& base, const std::vector<SweepAxis>& axes,
                                 std::atomic<std::uint64_t>* spinsDone) {
    std::vector<SweepPoint> points;
    std::vector<std::size_t> index(axes.size(), 0);
    for (bool more = true; more;) {
        SweepPoint p;
        p.index = index;
        // Each point starts again from the base, so settings without an axis keep their base value
        // and nothing is carried over from the point before.
        p.settings = base.settings;
        for (std::size_t a = 0; a < axes.size(); ++a) {
            axes[a].Apply(index[a], p.settings);
        }
        points.push_back(std::move(p));
        more = false;
        // Counts like an odometer, with the last axis fastest. For sizes 2 and 3, index (0,2)
        // resets the last place and carries to give (1,0); after (1,2) both places reset, more
        // stays false and the loop ends after six points. The first point is taken untested, so
        // every axis needs at least one value.
        for (std::size_t a = axes.size(); a > 0 && !more;) {
            --a;
            more = ++index[a] < axes[a].Size();
            index[a] = more ? index[a] : 0;
        }
    }
    // Every combination plays the same games, so each game's numbers are drawn once for all.
    std::vector<Settings> settings;
    for (const SweepPoint& p : points) {
        settings.push_back(p.settings);
    }
    std::vector<MonteCarloCounts> counts =
        PlayMonteCarloSettings(base, settings, 0, base.games, spinsDone);
    // The results are matched to the points by position alone, so settings and points must keep
    // the same order between the two loops.
    for (std::size_t k = 0; k < points.size(); ++k) {
        MonteCarloConfig cfg = base;
        cfg.settings = points[k].settings;
        points[k].result = Summarize(cfg, std::move(counts[k]));
        // The figures are all a sweep reports: its memory follows its combinations, not the
        // distinct results of their games.
        MonteCarloCounts& kept = points[k].result.counts;
        // This has to follow Summarize, which works the figures out of these tallies. Code that
        // later needs the distribution of a sweep's games will not find it in the result.
        kept.martingale = kept.modified = kept.flat = {};
        for (Tally& d : kept.difference) {
            d = {};
        }
        counts[k] = {};
    }
    return points;
}

double FigureOf(const MonteCarloResult& r, int progression, SweepFigure f) {
    const ProgressionFigures& p = progression == 0   ? r.martingale
                                  : progression == 1 ? r.modified
                                                     : r.flat;
    switch (f) {
    case SweepFigure::Mean:
        return p.mean;
    case SweepFigure::Bankroll95:
        // Index 2 has to be the 95% entry of kBankrollShares, as the name of the figure and the
        // table head both promise.
        return static_cast<double>(p.bankrollNeeded[2]);
    case SweepFigure::Breakdowns:
        return p.breakdownsPer1000Spins;
    }
    return 0;
}

const char* FigureName(SweepFigure f) {
    // The enumerator's value is used as the index, so the texts must stand in the order in which
    // SweepFigure declares its figures.
    constexpr const char* kNames[] = {"mean final actual win (chips)",
                                      "bankroll that held in 95% of games (chips)",
                                      "breakdowns per 1,000 spins"};
    return kNames[static_cast<int>(f)];
}

void AppendSweepJson(std::string& out, const MonteCarloConfig& base,
                     const std::vector<SweepAxis>& axes, const std::vector<SweepPoint>& points) {
    JsonWriter w(out);
    w.BeginObject();
    AppendRunKeys(w, base);
    w.Key("sweep").BeginArray();
    for (const SweepAxis& a : axes) {
        w.Text(JsonKey(a.name));
    }
    w.EndArray();
    w.Key("results").BeginArray(true);
    for (const SweepPoint& p : points) {
        w.BeginObject();
        // Each result lists all numeric settings and the pairs, swept or not, so it can be read
        // without the base settings.
        for (const NumericSetting& n : kNumericSettings) {
            w.Key(n.jsonName).Int(p.settings.*n.field);
        }
        w.Key("pairs").Text(PairsText(p.settings));
        // A curve per combination would outweigh everything else a sweep reports.
        out += ", ";
        // The figures are appended straight to the string and not through the writer, which is why
        // the separator before them is written by hand.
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
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> head;
    for (const SweepAxis& a : axes) {
        head.push_back(a.name);
    }
    // The columns after the axes are three for each of the two progressions, two for the flat bet
    // and three for the pairs. The rows below fill them in this order, and the offsets of the
    // group line count on it too.
    for (int k = 0; k < 2; ++k) {
        for (const char* h : {"mean", "bankroll 95%", "per 1,000"}) {
            head.push_back(h);
        }
    }
    // The flat baseline never breaks down.
    for (const char* h : {"mean", "bankroll 95%"}) {
        head.push_back(h);
    }
    for (const char* h : {"mod-mart", "mart-flat", "mod-flat"}) {
        head.push_back(h);
    }
    rows.push_back(head);
    for (const SweepPoint& p : points) {
        std::vector<std::string> row;
        for (std::size_t a = 0; a < axes.size(); ++a) {
            row.push_back(axes[a].labels[p.index[a]]);
        }
        for (int k = 0; k < 2; ++k) {
            for (SweepFigure f :
                 {SweepFigure::Mean, SweepFigure::Bankroll95, SweepFigure::Breakdowns}) {
                row.push_back(Fixed(FigureOf(p.result, k, f), 2));
            }
        }
        for (SweepFigure f : {SweepFigure::Mean, SweepFigure::Bankroll95}) {
            row.push_back(Fixed(FigureOf(p.result, 2, f), 2));
        }
        for (const PairedFigures& d : p.result.paired) {
            row.push_back(Fixed(d.mean, 2));
        }

        rows.push_back(row);
    }
    std::vector<std::size_t> width(head.size(), 0);
    // The heads are the first row, so a column is at least as wide as its head. Each row must have
    // as many cells as the head, because width has one entry for each head.
    for (const auto& row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            width[c] = std::max(width[c], row[c].size());
        }
    }
    // Above the figures: which progression they belong to.
    std::size_t settingsWidth = 0;
    for (std::size_t c = 0; c < axes.size(); ++c) {
        settingsWidth += width[c] + 2;
    }
    std::size_t groupWidth = 0;
    // The 2 is the gap after each column. The heads alone make a group 6 + 14 + 11 = 31 wide,
    // which leaves room for either progression's name above it.
    for (std::size_t c = axes.size(); c < axes.size() + 3; ++c) {
        groupWidth += width[c] + 2;
    }
    std::size_t secondWidth = 0;
    for (std::size_t c = axes.size() + 3; c < axes.size() + 6; ++c) {
        secondWidth += width[c] + 2;
    }
    std::string group = std::string(settingsWidth, ' ') + "Martingale";
    // The lengths are unsigned, so they are compared before they are subtracted. With a settings
    // width of 6 and a group width of 31, the text is 16 long after "Martingale" and gets 21
    // blanks, so the next title starts at 37.
    group.append(
        settingsWidth + groupWidth > group.size() ? settingsWidth + groupWidth - group.size() : 1,
        ' ');
    group += "Modified Martingale";
    const std::size_t flatAt = settingsWidth + groupWidth + secondWidth;
    group.append(flatAt > group.size() ? flatAt - group.size() : 1, ' ');
    group += "Flat bet";
    // The 4 stands for the gaps after the two flat columns.
    const std::size_t pairedAt = flatAt + width[axes.size() + 6] + width[axes.size() + 7] + 4;
    group.append(pairedAt > group.size() ? pairedAt - group.size() : 1, ' ');
    out += group + "Paired, mean difference\n";
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::string pad(width[c] - row[c].size(), ' ');
            // Settings are aligned left and figures right. The pad cannot wrap, since no cell is
            // wider than the width measured above.
            line += c < axes.size() ? row[c] + pad : pad + row[c];
            line += c + 1 < row.size() ? "  " : "";
        }
        out += line + '\n';
    }
    out += "\nmean: mean final actual win; bankroll 95%: the bankroll that held in 95% of games; "
           "per 1,000: breakdowns per 1,000 spins (all in chips but the last); the flat bet plays "
           "the same bets with the starting bet and never breaks down; mod-mart, mart-flat, "
           "mod-flat: the mean of the final results' differences game by game (modified "
           "Martingale minus Martingale, and so on).\n";
}

} // namespace vostrel::sim
