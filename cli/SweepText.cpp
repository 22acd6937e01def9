// SPDX-License-Identifier: MIT
#include "SweepText.h"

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
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> head;
    for (const SweepAxis& a : axes) {
        head.push_back(a.name);
    }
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
    for (std::size_t c = axes.size(); c < axes.size() + 3; ++c) {
        groupWidth += width[c] + 2;
    }
    std::size_t secondWidth = 0;
    for (std::size_t c = axes.size() + 3; c < axes.size() + 6; ++c) {
        secondWidth += width[c] + 2;
    }
    std::string group = std::string(settingsWidth, ' ') + "Martingale";
    group.append(
        settingsWidth + groupWidth > group.size() ? settingsWidth + groupWidth - group.size() : 1,
        ' ');
    group += "Modified Martingale";
    const std::size_t flatAt = settingsWidth + groupWidth + secondWidth;
    group.append(flatAt > group.size() ? flatAt - group.size() : 1, ' ');
    group += "Flat bet";
    const std::size_t pairedAt = flatAt + width[axes.size() + 6] + width[axes.size() + 7] + 4;
    group.append(pairedAt > group.size() ? pairedAt - group.size() : 1, ' ');
    out += group + "Paired, mean difference\n";
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t c = 0; c < row.size(); ++c) {
            const std::string pad(width[c] - row[c].size(), ' ');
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
