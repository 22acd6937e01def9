// SPDX-License-Identifier: MIT
#pragma once
// The command line of vostrel-sim.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "GameState.h"
#include "Limits.h"
#include "MonteCarlo.h"
#include "MonteCarloGame.h"
#include "PlotInput.h"
#include "RunSettings.h"
#include "Sweep.h"
#include "Trace.h"

namespace vostrel::sim {

enum class Mode { Help, Version, Numbers, Spins, Script, MonteCarlo, Merge, Counts };

struct Options {
    Mode mode = Mode::Help;
    std::string numbers; // the list, "@FILE" or "@-" (also for "-")
    std::string script;  // a path or "-"
    std::uint64_t spins = 0;
    std::uint64_t games = 0;
    unsigned threads = 0; // 0: all cores
    bool seedGiven = false;
    std::uint64_t seed = 0;
    Settings settings;
    SessionLimits limits; // --bankroll, --target
    TraceFormat trace = TraceFormat::None;
    bool json = false;
    std::string plot;
    std::optional<PlotSize> plotSize;        // --plot-size WxH
    std::vector<MonteCarloPanel> plotPanels; // --plot-panels; empty: the picture's own
    bool progress = true; // the Monte Carlo progress bar, when stderr is a terminal
    bool yes = false;     // a Monte Carlo run past kMaxSpinsUnasked is wanted
    // --spins-per-hour N: the headline's loss per hour at N spins an hour (0: not shown).
    std::uint64_t spinsPerHour = 0;
    // Settings sweep, shards and merging of Monte Carlo runs.
    std::vector<SweepAxis> sweep;
    SweepFigure sweepFigure = SweepFigure::Mean;
    bool sweepFigureGiven = false;
    std::uint64_t shard = 0, shards = 1; // shard K (0-based) of N
    std::string partial;
    std::vector<std::string> merge;
    // --counts FILE: the fairness of the counts of a statistics file; --fairness: of the
    // numbers of a single game, after its summary or in its JSON.
    std::string counts;
    bool fairness = false;
    // --game I: game I of the Monte Carlo run of --seed and --spins, played alone.
    bool gameGiven = false;
    std::uint64_t game = 0;
};

// Throws UsageError for anything malformed or contradictory.
Options ParseOptions(int argc, const char* const* argv);

const char* HelpText();

// The arguments (after the program's name) that play the Monte Carlo run of config again: its
// games, spins, seed, settings and limits, and --yes when the run plays more spins than are
// played without asking. The number of threads is left to the default, as it changes nothing.
std::vector<std::string> MonteCarloArguments(const MonteCarloConfig& config);

// "vostrel-sim" and the arguments as one line for a shell; none of them needs quoting.
std::string CommandLineText(const std::vector<std::string>& args);

} // namespace vostrel::sim
