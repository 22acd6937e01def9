// SPDX-License-Identifier: MIT
#pragma once
// Settings sweeps: every combination of the swept settings played on the same games. Game i
// of every combination draws from the same seed, so the combinations meet the same numbers
// and their differences come from the settings alone.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "GameState.h"
#include "MonteCarlo.h"
#include "Partial.h"

namespace vostrel::sim {

// One swept setting or session limit and its values in the order given.
struct SweepAxis {
    std::string name;                // start-bet, max-bet, repeats, pairs, bankroll or target
    std::vector<std::string> labels; // each value as written in results
    std::vector<std::int16_t> numbers;
    std::vector<Settings> pairs;      // for pairs: only the three pair switches count
    std::vector<std::int64_t> limits; // for bankroll and target, in chips

    std::size_t Size() const { return labels.size(); }
    bool IsLimit() const { return !limits.empty(); }
    void Apply(std::size_t value, Settings& s, SessionLimits& l) const;
    // "NAME=V1,V2,...": the axis as ParseSweepAxis reads it back, value by value.
    std::string Text() const;
};

// What a sweep's picture shows of each combination: the mean final win, the bankroll that held
// in 95% of games, breakdowns per 1,000 spins, the edge paid per chip settled (%), the chips a
// game staked, the share of games ahead (%) and, with a bankroll, the share ruined (%).
enum class SweepFigure { Mean, Bankroll95, Breakdowns, Edge, Staked, Ahead, Ruined };

inline constexpr std::uint64_t kMaxSweepCombinations = 4096;

// "NAME=LIST": a comma list of values and ranges A..B (for pairs, combinations separated by
// ';', each a comma list as --pairs takes or none). Throws UsageError.
SweepAxis ParseSweepAxis(const std::string& text);
SweepFigure ParseSweepFigure(const std::string& text);

// --pairs LIST into s; what names the option in messages.
void ParsePairs(const std::string& list, const std::string& what, Settings& s);

std::uint64_t SweepCombinations(const std::vector<SweepAxis>& axes);

struct SweepPoint {
    std::vector<std::size_t> index; // value index per axis
    Settings settings;
    SessionLimits limits;
    MonteCarloResult result;
};

// Every combination of the axes over base, the first axis changing slowest, without results.
std::vector<SweepPoint> SweepPoints(const MonteCarloConfig& base,
                                    const std::vector<SweepAxis>& axes);

// Every combination, the first axis changing slowest. The limits are read beside the game, so
// the combinations of one setting play the same games whatever their limits.
std::vector<SweepPoint> RunSweep(const MonteCarloConfig& base, const std::vector<SweepAxis>& axes,
                                 std::atomic<std::uint64_t>* spinsDone = nullptr);

// The counts of games [firstGame, endGame) of every point, in the points' order.
std::vector<MonteCarloCounts> PlaySweep(const MonteCarloConfig& base,
                                        const std::vector<SweepPoint>& points,
                                        std::uint64_t firstGame, std::uint64_t endGame,
                                        std::atomic<std::uint64_t>* spinsDone = nullptr);
// Each point's result from its counts (the figures alone are kept).
void SummarizeSweep(const MonteCarloConfig& base, std::vector<SweepPoint>& points,
                    std::vector<MonteCarloCounts> counts);

// A sweep put together from the partial results of its shards.
struct MergedSweep {
    MonteCarloConfig base; // the run: games, spins, seed, the settings not swept
    std::vector<SweepAxis> axes;
    std::vector<SweepPoint> points; // without results
    std::vector<MonteCarloCounts> counts;
};

// Combines the partials of a sweep's shards (each file may give several; names beside each
// part): every combination of the axes is merged from the parts of its settings and limits.
// Throws UsageError naming the files at fault.
MergedSweep MergeSweepPartials(std::vector<Partial> parts, const std::vector<std::string>& names);

// The figure of one progression (0 Martingale, 1 modified, 2 the flat bet) and its name with
// its unit; NaN where the figure has no value (an edge without a settled chip).
double FigureOf(const MonteCarloResult& r, int progression, SweepFigure f);
// Its 95% interval where it has one, in the figure's unit.
std::optional<std::pair<double, double>> FigureInterval(const MonteCarloResult& r, int progression,
                                                        SweepFigure f);
const char* FigureName(SweepFigure f);

} // namespace vostrel::sim
