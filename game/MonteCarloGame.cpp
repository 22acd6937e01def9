#include "MonteCarloGame.h"

#include <cstddef>

#include "Engine.h"

namespace vostrel {

GameOutcome PlayGame(const Settings& settings, std::uint64_t seed, std::uint64_t spins) {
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

void PlayGames(const Settings& settings, std::span<const std::uint64_t> seeds, std::uint64_t spins,
               std::span<GameOutcome> out) {
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        out[i] = PlayGame(settings, seeds[i], spins);
    }
}

} // namespace vostrel
