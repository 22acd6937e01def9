// SPDX-License-Identifier: MIT
#pragma once
// What the kernel's tests share: games the window allows, and the check that every path the
// processor offers plays them as the engine does.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "MonteCarloGame.h"
#include "MonteCarloKernel.h"
#include "Random.h"

namespace vostrel {

inline void PrintTo(const ProgressionOutcome& p, std::ostream* os) {
    *os << "{final " << p.finalWin << ", top " << p.topWin << ", bottom " << p.bottom
        << ", breakdowns " << p.breakdowns << ", first at " << p.firstBreakdownSpin << ", staked "
        << p.staked << ", on the table " << p.onTable << ", limited " << p.limitedWin
        << ", stopped at " << p.stopSpin << " (" << static_cast<int>(p.stop) << ")}";
}

inline void PrintTo(const GameOutcome& g, std::ostream* os) {
    *os << "{martingale ";
    PrintTo(g.martingale, os);
    *os << ", modified ";
    PrintTo(g.modified, os);
    *os << ", flat ";
    PrintTo(g.flat, os);
    *os << ", bets " << g.betsOpened << ", max repetitions " << g.maxRepetitions[0] << "/"
        << g.maxRepetitions[1] << "/" << g.maxRepetitions[2] << "}";
}

} // namespace vostrel

namespace vostrel::kernel_check {

inline std::vector<kernel::Path> SupportedPaths() {
    std::vector<kernel::Path> paths;
    for (kernel::Path p : kernel::kAllPaths) {
        if (kernel::PathSupported(p)) {
            paths.push_back(p);
        }
    }
    return paths;
}

inline std::string Describe(const Settings& s, std::uint64_t seed, std::uint64_t spins) {
    return "start " + std::to_string(s.StartBet) + ", max " + std::to_string(s.MaxBet) +
           ", repeats " + std::to_string(s.Repeats) + ", pairs " + (s.LowHigh ? "L" : "-") +
           (s.EvenOdd ? "E" : "-") + (s.RedBlack ? "R" : "-") + ", seed " + std::to_string(seed) +
           ", spins " + std::to_string(spins);
}

// Settings the window allows. A third of the maxima lie within a few doublings of the starting
// bet (a breakdown every few bets, some below the starting bet itself), a third up to 1000, a
// third anywhere.
inline Settings RandomSettings(Random& r, unsigned pairs) {
    Settings s;
    s.LowHigh = (pairs & 1u) != 0;
    s.EvenOdd = (pairs & 2u) != 0;
    s.RedBlack = (pairs & 4u) != 0;
    s.Repeats = static_cast<std::int16_t>(1 + r.Below(20));
    s.StartBet = static_cast<std::int16_t>(1 + r.Below(100));
    switch (r.Below(3)) {
    case 0:
        s.MaxBet =
            static_cast<std::int16_t>(2 + r.Below(static_cast<std::uint32_t>(s.StartBet) * 8));
        break;
    case 1:
        s.MaxBet = static_cast<std::int16_t>(2 + r.Below(999));
        break;
    default:
        s.MaxBet = static_cast<std::int16_t>(2 + r.Below(32759));
        break;
    }
    return s;
}

// Plays the games on the engine and on the paths (every supported one by default), and compares
// every figure of every game. Returns the engine's figures.
inline std::vector<GameOutcome>
ExpectSameAsEngine(const std::vector<Settings>& settings, const std::vector<std::uint64_t>& seeds,
                   std::uint64_t spins, const SessionLimits& limits = {},
                   const std::vector<kernel::Path>& paths = SupportedPaths()) {
    std::vector<GameOutcome> expected;
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        expected.push_back(PlayGameOnEngine(settings[i], seeds[i], spins, limits));
    }
    for (kernel::Path p : paths) {
        std::vector<GameOutcome> got(seeds.size());
        kernel::PlayLanes(p, settings.data(), seeds.data(), seeds.size(), spins, got.data(),
                          limits);
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            EXPECT_EQ(got[i], expected[i])
                << kernel::PathName(p) << ", lane " << i << " of " << seeds.size() << ": "
                << Describe(settings[i], seeds[i], spins) << ", bankroll " << limits.bankroll
                << ", target " << limits.target;
        }
    }
    return expected;
}

// No limit, a bankroll, a target or both, from a few chips (ruined on the first placements)
// to more than a long game moves.
inline SessionLimits RandomLimits(Random& r, unsigned group) {
    SessionLimits l;
    const auto chips = [&r] {
        constexpr std::int64_t kScales[] = {20, 700, 20000, 3'000'000};
        return 1 +
               static_cast<std::int64_t>(r.Below(static_cast<std::uint32_t>(kScales[r.Below(4)])));
    };
    if ((group & 1u) != 0) {
        l.bankroll = chips();
    }
    if ((group & 2u) != 0) {
        l.target = chips();
    }
    return l;
}

} // namespace vostrel::kernel_check
