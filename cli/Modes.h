// SPDX-License-Identifier: MIT
#pragma once
// The modes of vostrel-sim as functions: a replay, a script, a drawn game, a Monte Carlo run, a
// sweep, a merge of partial results and the fairness of a statistics file. The program around
// them (signals, the progress bar, the clock's seed, the version) stays in main.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "MonteCarlo.h"
#include "Options.h"

namespace vostrel::sim {

// What the program lends the modes.
struct ModeContext {
    int out = 1; // the descriptor that takes the output
    // The signal that asked a single game to stop, and the flag that says one is being played
    // (a signal then waits for the event to end); null: no signals are caught.
    std::atomic<int>* stopSignal = nullptr;
    std::atomic<bool>* stopGently = nullptr;
    // Shows the progress of a Monte Carlo run of total spins while the returned holder lives;
    // empty: no progress is shown.
    std::function<std::shared_ptr<void>(std::atomic<std::uint64_t>& done, std::uint64_t total,
                                        bool wanted, const MonteCarloConfig& cfg)>
        progress;
};

// Each returns the program's exit status; UsageError and WriteError pass through.
int RunSingleGame(const Options& o, std::uint64_t runSeed, const ModeContext& ctx);
int RunMonteCarloMode(const Options& o, std::uint64_t seed, const ModeContext& ctx);
int RunMergeMode(const Options& o, const ModeContext& ctx);
int RunCountsMode(const Options& o, const ModeContext& ctx);

// The mode o asks for, after the picture's place is checked; seed stands where o gives none.
// Help and the version are the program's own.
int RunMode(const Options& o, std::uint64_t seed, const ModeContext& ctx);

// The spins a Monte Carlo run plays in all, refused past kMaxSpinsUnasked without --yes.
std::uint64_t CheckedWork(const Options& o, std::uint64_t games, std::uint64_t combinations);

} // namespace vostrel::sim
