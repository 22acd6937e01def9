// SPDX-License-Identifier: MIT
#include "MonteCarloGame.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "Engine.h"
#include "Limits.h"
#include "MonteCarloKernel.h"

namespace vostrel {

namespace {

// The settings the window's controls allow; the kernel's arithmetic is exact for these. Any
// other settings, or a game longer than the kernel plays, go through the engine.
bool KernelPlays(const Settings& s, std::uint64_t spins) {
    const auto within = [](std::int16_t v, SettingRange r) { return v >= r.min && v <= r.max; };
    return spins <= kernel::kMaxKernelSpins && within(s.StartBet, kStartBetRange) &&
           within(s.MaxBet, kMaxBetRange) && within(s.Repeats, kRepeatsRange);
}

// Lanes are filled from small batches so that no game needs memory of its own.
constexpr std::size_t kBatch = 64;

} // namespace

GameOutcome PlayGameOnEngine(const Settings& settings, std::uint64_t seed, std::uint64_t spins) {
    Engine e(settings, seed);
    e.SetUndoEnabled(false);
    GameOutcome g;
    for (std::uint64_t s = 1; s <= spins; ++s) {
        e.SpinDrawn();
        if (g.martingale.firstBreakdownSpin == 0 && e.State().Martingale.Breakdowns != 0) {
            g.martingale.firstBreakdownSpin = s;
        }
        if (g.modified.firstBreakdownSpin == 0 && e.State().ModifiedMartingale.Breakdowns != 0) {
            g.modified.firstBreakdownSpin = s;
        }
    }
    const Label labels[2][3] = {{Label::ap_d, Label::csp_d, Label::mp_d},
                                {Label::ap_r, Label::csp_r, Label::mp_r}};
    ProgressionOutcome* p[2] = {&g.martingale, &g.modified};
    for (int i = 0; i < 2; ++i) {
        p[i]->finalWin = e.LabelValue(labels[i][0]);
        p[i]->topWin = e.LabelValue(labels[i][1]);
        p[i]->bottom = e.LabelValue(labels[i][2]);
    }
    g.martingale.breakdowns = e.State().Martingale.Breakdowns;
    g.modified.breakdowns = e.State().ModifiedMartingale.Breakdowns;
    g.betsOpened = e.BetsOpened();
    const Label maxima[3] = {Label::maxam, Label::maxpp, Label::maxpf};
    for (int i = 0; i < 3; ++i) {
        g.maxRepetitions[i] = e.LabelValue(maxima[i]);
    }
    return g;
}

GameOutcome PlayGame(const Settings& settings, std::uint64_t seed, std::uint64_t spins) {
    if (!KernelPlays(settings, spins)) {
        return PlayGameOnEngine(settings, seed, spins);
    }
    GameOutcome g;
    kernel::PlayLanes(kernel::Path::Plain, &settings, &seed, 1, spins, &g);
    return g;
}

void PlayGames(const Settings& settings, std::span<const std::uint64_t> seeds, std::uint64_t spins,
               std::span<GameOutcome> out) {
    if (!KernelPlays(settings, spins)) {
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            out[i] = PlayGameOnEngine(settings, seeds[i], spins);
        }
        return;
    }
    std::array<Settings, kBatch> same;
    same.fill(settings);
    for (std::size_t i = 0; i < seeds.size(); i += kBatch) {
        const std::size_t n = std::min(kBatch, seeds.size() - i);
        kernel::PlayLanes(kernel::ChosenPath(), same.data(), seeds.data() + i, n, spins,
                          out.data() + i);
    }
}

std::size_t GamesSideBySide() {
    return kernel::PathLanes(kernel::ChosenPath());
}

void PlaySettings(std::span<const Settings> settings, std::uint64_t seed, std::uint64_t spins,
                  std::span<GameOutcome> out) {
    std::array<std::uint64_t, kBatch> seeds;
    seeds.fill(seed);
    std::array<Settings, kBatch> batch;
    std::array<std::size_t, kBatch> where{};
    std::array<GameOutcome, kBatch> results;
    for (std::size_t i = 0; i < settings.size();) {
        std::size_t n = 0;
        for (; i < settings.size() && n < kBatch; ++i) {
            if (KernelPlays(settings[i], spins)) {
                batch[n] = settings[i];
                where[n++] = i;
            } else {
                out[i] = PlayGameOnEngine(settings[i], seed, spins);
            }
        }
        if (n > 0) {
            kernel::PlayLanes(kernel::ChosenPath(), batch.data(), seeds.data(), n, spins,
                              results.data());
            for (std::size_t k = 0; k < n; ++k) {
                out[where[k]] = results[k];
            }
        }
    }
}

} // namespace vostrel
