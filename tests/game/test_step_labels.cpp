// SPDX-License-Identifier: MIT
// The labels that mirror the state are shown as the last spin left them, even when operations
// outside the spin step change the state afterwards.

#include <gtest/gtest.h>

#include "Engine.h"
#include "Play.h"

using namespace vostrel;
using vostrel::test::Labels;
using vostrel::test::Play;

namespace {
// A game with a Low/High bet open after 1, 2, 3 (r = 3, bet on High).
Engine WithOpenBet() {
    Engine e({}, 1);
    e.Reset(Engine::Reseed::Keep);
    Play(e, {1, 2, 3});
    EXPECT_TRUE(e.State().BetOpen);
    return e;
}
} // namespace

TEST(StepLabels, OperationsOutsideTheStepLeaveTheShownValues) {
    const struct {
        const char* name;
        void (*op)(Engine&);
    } cases[] = {
        {"maximum changed without its handler", [](Engine& e) { e.Settings().MaxBet = 100; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e = WithOpenBet();
        const auto before = Labels(e);
        c.op(e);
        EXPECT_EQ(Labels(e), before);
        // The next spin shows the changed state.
        Engine fresh = WithOpenBet();
        c.op(fresh);
        fresh.SpinNumber(20);
        e.SpinNumber(20);
        EXPECT_EQ(Labels(e), Labels(fresh));
    }
}

TEST(StepLabels, ResetsClearOnlyTheirOwnLabels) {
    Engine e = WithOpenBet();
    const auto before = Labels(e);
    e.ResetProgressions();
    auto after = Labels(e);
    for (const char* name : {"ap_d", "ap_r", "buk_d", "buk_r", "csp_d", "csp_r", "mp_d", "mp_r"}) {
        EXPECT_EQ(after[name], "0") << name;
        after[name] = before.at(name);
    }
    EXPECT_EQ(after, before);
    EXPECT_EQ(Labels(e)["am"], "3");
    EXPECT_EQ(Labels(e)["porsz"], "3");

    Engine g = WithOpenBet();
    EXPECT_EQ(Labels(g)["ap_d"], "-10");
    g.ResetGameState();
    EXPECT_EQ(Labels(g)["am"], "0");
    EXPECT_EQ(Labels(g)["porsz"], "0");
    EXPECT_EQ(Labels(g)["ap_d"], "-10");
}
