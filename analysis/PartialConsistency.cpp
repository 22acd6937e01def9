// SPDX-License-Identifier: MIT
#include "PartialConsistency.h"

#include <algorithm>

#include "PartialFields.h"

namespace vostrel::sim::partial {

namespace {

// The lists hold only how many games gave each value, not which games: a relation that holds
// game by game (a >= b in every game) is checked as what it means for the counts: the k-th
// smallest value of a is at least the k-th smallest of b, for every k. Games can be paired so
// that a >= b in each exactly when that holds.
bool AtLeast(const Tally& a, const Tally& b) {
    const auto& x = a.Sorted();
    const auto& y = b.Sorted();
    std::size_t i = 0, j = 0;
    std::uint64_t left = x.empty() ? 0 : x[0].second, right = y.empty() ? 0 : y[0].second;
    while (i < x.size() && j < y.size()) {
        if (x[i].first < y[j].first) {
            return false;
        }
        const std::uint64_t step = std::min(left, right);
        left -= step;
        right -= step;
        if (left == 0 && ++i < x.size()) {
            left = x[i].second;
        }
        if (right == 0 && ++j < y.size()) {
            right = y[j].second;
        }
    }
    return true;
}

__extension__ typedef __int128 Wide; // GCC's and Clang's 128-bit integer

// The sum of every game's value: |value| < 2^48 and at most 10^8 games, so it fits.
Wide Sum(const Tally& t) {
    Wide s = 0;
    for (const auto& [v, c] : t.Sorted()) {
        s += static_cast<Wide>(v) * static_cast<Wide>(c);
    }
    return s;
}

// Games whose value is not 0, above 0.
std::uint64_t NotZero(const Tally& t) {
    return t.Count() - t.CountOf(0);
}

bool AllZero(const Tally& t) {
    return t.CountOf(0) == t.Count();
}

// "\"list\" of \"progression\"", built piece by piece: GCC 12 warns of an overlap (falsely) when
// it is one expression.
std::string Name(const char* list, const char* progression) {
    std::string name = "\"";
    name.append(list).append("\" of \"").append(progression).push_back('"');
    return name;
}

} // namespace

bool Consistent(const Partial& p, std::string& what) {
    const auto out = [&what](std::string reason) {
        what = std::move(reason);
        return false;
    };
    const MonteCarloCounts& counts = p.counts;
    const auto both = [](const std::string& a, const std::string& b) {
        return a + " and " + b + " cannot come from the same games: ";
    };
    const Settings& s = p.run.settings;
    if (!s.LowHigh && !s.EvenOdd && !s.RedBlack && counts.betsOpened != 0) {
        return out("\"bets_opened\" is " + std::to_string(counts.betsOpened) +
                   " with \"pairs\" \"none\": no bet opens without a pair to play");
    }
    const std::uint64_t games = counts.endGame - counts.firstGame;
    for (int i = 0; i < kProgressionCount; ++i) {
        const char* name = kProgressionNames[i];
        const ProgressionCounts& c = counts.*kProgressions[i];
        const std::string finalWin = Name("final_win", name), top = Name("top_win", name),
                          bottom = Name("bottom", name), staked = Name("staked", name),
                          breakdowns = Name("breakdowns", name),
                          first = Name("first_breakdown_spin", name);
        if (!AtLeast(c.topWin, c.finalWin)) {
            return out(both(top, finalWin) + "a game's top win is never below its final result");
        }
        if (!AtLeast(c.finalWin, c.bottom)) {
            return out(both(finalWin, bottom) + "a game's final result is never below its bottom");
        }
        // Each spin moves a result by at most what was placed on it.
        if (!AtLeast(c.staked, c.bottom.Negated())) {
            return out(both(staked, bottom) + "a game never loses more than it staked");
        }
        if (!AtLeast(c.staked, c.topWin)) {
            return out(both(staked, top) + "a game never wins more than it staked");
        }
        if (NotZero(c.staked) > counts.betsOpened) {
            return out(both(staked, "\"bets_opened\"") + "a game stakes only on the bets it opens");
        }
        if (c.lowestBottom.value != c.bottom.Sorted().front().first) {
            return out(both(Name("lowest_bottom_game", name), bottom) +
                       "the marked game's value is the lowest bottom");
        }
        if (c.highestFinal.value != c.finalWin.Sorted().back().first) {
            return out(both(Name("highest_final_game", name), finalWin) +
                       "the marked game's value is the highest final result");
        }
        // Settled: the stakes still on the table handed back, so win + staked is the same
        // before and after that in each game.
        const std::string settledWin = Name("settled_win", name),
                          settledStaked = Name("settled_staked", name),
                          settledReturn = Name("settled_return", name);
        if (!AtLeast(c.staked, c.settledStaked)) {
            return out(both(staked, settledStaked) + "no game settles more than it staked");
        }
        if (!AtLeast(c.settledWin, c.finalWin)) {
            return out(both(settledWin, finalWin) +
                       "handing back the stakes on the table never lowers a result");
        }
        const Wide returned = Sum(c.settledReturn);
        if (returned != Sum(c.finalWin) + Sum(c.staked) ||
            returned != Sum(c.settledWin) + Sum(c.settledStaked)) {
            return out(both(settledReturn,
                            finalWin + ", " + staked + ", " + settledWin + ", " + settledStaked) +
                       "a game's settlements pay back its final result and its stakes, which "
                       "are its settled result and settled stakes");
        }
        if (NotZero(c.breakdowns) != NotZero(c.firstBreakdownSpin)) {
            return out(both(breakdowns, first) +
                       "the games with a breakdown are the games with a first breakdown spin");
        }
        if (i == 2 && !AllZero(c.breakdowns)) {
            return out(breakdowns + " is not all 0: the flat bet never breaks down");
        }
        if (Sum(c.breakdowns) > static_cast<Wide>(counts.betsOpened)) {
            return out(both(breakdowns, "\"bets_opened\"") + "a breakdown ends the bet it is of");
        }
        const std::string ruin = Name("ruin_spin", name), target = Name("target_spin", name);
        if (p.run.limits.bankroll == 0 && !AllZero(c.ruinSpin)) {
            return out(ruin + " is not all 0 without a bankroll: no game is ruined without one");
        }
        if (p.run.limits.target == 0 && !AllZero(c.targetSpin)) {
            return out(target + " is not all 0 without a target: no game reaches none");
        }
        if (NotZero(c.ruinSpin) + NotZero(c.targetSpin) > games) {
            return out(both(ruin, target) + "a game stops at most once");
        }
        if (!p.run.limits.Any() && c.limitedWin.Sorted() != c.finalWin.Sorted()) {
            return out(both(Name("limited_win", name), finalWin) +
                       "without limits a game's limited result is its final result");
        }
    }
    // The bets are the game's: the same for every progression while no limit stops one.
    if (!p.run.limits.Any()) {
        for (int i = 1; i < kProgressionCount; ++i) {
            const ProgressionCounts& c = counts.*kProgressions[i];
            if (NotZero(c.staked) != NotZero(counts.martingale.staked)) {
                return out(both(Name("staked", kProgressionNames[i]),
                                Name("staked", kProgressionNames[0])) +
                           "every progression stakes on the game's bets");
            }
        }
    }
    // The progressions that the pairs compare, game by game: the first minus the second.
    constexpr int kFirst[kPairs] = {1, 0, 1}, kSecond[kPairs] = {0, 2, 2};
    for (int k = 0; k < kPairs; ++k) {
        const Tally& a = (counts.*kProgressions[kFirst[k]]).finalWin;
        const Tally& b = (counts.*kProgressions[kSecond[k]]).finalWin;
        const Tally& d = counts.difference[k];
        const std::string pair = Name(kPairNames[k], "paired");
        const std::string lists = Name("final_win", kProgressionNames[kFirst[k]]) + " and " +
                                  Name("final_win", kProgressionNames[kSecond[k]]);
        if (Sum(d) != Sum(a) - Sum(b)) {
            return out(pair + " and " + lists +
                       " cannot come from the same games: the paired differences add up to "
                       "the difference of the two results' sums");
        }
        if (d.Sorted().front().first < a.Sorted().front().first - b.Sorted().back().first ||
            d.Sorted().back().first > a.Sorted().back().first - b.Sorted().front().first) {
            return out(pair + " and " + lists +
                       " cannot come from the same games: a difference lies between the lowest "
                       "first result less the highest second and the highest less the lowest");
        }
    }
    return true;
}

} // namespace vostrel::sim::partial
