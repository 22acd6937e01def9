// SPDX-License-Identifier: MIT
// Engine speed: the bare draw, the spin step as the windows play it (with the undo snapshot)
// and without the snapshot, a Monte Carlo game on the engine and on each path of the kernel, the
// kernel's draw alone in the same lanes (its floor), one long game against a plain loop, a
// 32-combination sweep on a shared draw against separate draws, a restore, and the statistics
// file in memory. Every benchmark runs in at least five repetitions, interleaved at random, on
// one pinned core; a summary at the end gives each spin figure as the median of its repetitions
// with their spread, its ratio to the bare draw's median ("x_draw"; below 1 is faster than the
// draw loop itself), each kernel path's speed as a share of its floor's, the long game's speed
// as a share of the plain loop's and the sweep's time as a share of separate runs', repetition
// by repetition.
// Options besides Google Benchmark's: --cpu N pins to core N (default: the core it starts on),
// --no-pin leaves the threads where the system puts them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <sched.h>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

#include "Engine.h"
#include "MemoryFileSystem.h"
#include "MonteCarloGame.h"
#include "MonteCarloKernel.h"
#include "Numbers.h"
#include "StatisticsFile.h"

namespace {

// Counts heap allocations so the common spin path can be shown to make none.
std::atomic<std::uint64_t> g_allocations{0};

// The reference: a loop that only draws and keeps the sum, kept once at the end.
std::uint64_t DrawLoop(std::uint64_t seed, std::uint64_t n) {
    vostrel::Random rng(seed);
    std::uint64_t sum = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        sum += rng.DrawNumber();
    }
    return sum;
}

// Every spin figure carries its time a spin; the summary takes its medians from here.
void ReportSpins(benchmark::State& state, double seconds, std::uint64_t spins) {
    state.counters["ns_per_spin"] = seconds * 1e9 / static_cast<double>(spins);
    state.SetItemsProcessed(static_cast<std::int64_t>(spins));
}

void BM_BareDraw(benchmark::State& state) {
    constexpr std::uint64_t kDraws = 1'000'000;
    std::uint64_t seed = 1, draws = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(DrawLoop(seed++, kDraws));
        draws += kDraws;
    }
    ReportSpins(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
                draws);
}

// Monte Carlo games of 10000 spins: one at a time on the engine, 64 at a time on the kernel's
// given path as a run plays them.
constexpr std::uint64_t kGameSpins = 10'000;
constexpr std::size_t kGames = 64;

void BM_MonteCarloOnEngine(benchmark::State& state) {
    std::uint64_t seed = 1, spins = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(vostrel::PlayGameOnEngine({}, seed++, kGameSpins));
        spins += kGameSpins;
    }
    ReportSpins(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
                spins);
}

// A kernel benchmark's label: its path, the spins of its games where they are not kGameSpins,
// and whether they play under session limits.
std::string KernelLabel(vostrel::kernel::Path path, std::uint64_t spins, bool limits,
                        bool wide = false) {
    char label[80];
    std::snprintf(label, sizeof label, spins != kGameSpins ? "%s %llu spins%s%s" : "%s%.0llu%s%s",
                  vostrel::kernel::PathName(path),
                  static_cast<unsigned long long>(spins != kGameSpins ? spins : 0),
                  limits ? " limits" : "", wide ? " 32-bit lanes" : "");
    return label;
}

// The limits of an evening: 2000 chips, and a wish to win 500.
constexpr vostrel::SessionLimits kEveningLimits{2000, 500};

// Arguments: the path, the spins of each game (kGameSpins by default), 1 for the evening's session
// limits, and 1 to keep the games out of 16-bit lanes (which their small stakes would take).
void BM_MonteCarloKernel(benchmark::State& state) {
    const auto path = static_cast<vostrel::kernel::Path>(state.range(0));
    const auto gameSpins =
        state.range(1) > 0 ? static_cast<std::uint64_t>(state.range(1)) : kGameSpins;
    const bool withLimits = state.range(2) != 0;
    const bool wide = state.range(3) != 0;
    state.SetLabel(KernelLabel(path, gameSpins, withLimits, wide));
    vostrel::kernel::testing::UseNarrowLanes(!wide);
    if (!vostrel::kernel::PathSupported(path)) {
        state.SkipWithError("not supported by this processor");
        return;
    }
    const vostrel::SessionLimits limits = withLimits ? kEveningLimits : vostrel::SessionLimits{};
    std::vector<vostrel::Settings> settings(kGames);
    std::vector<std::uint64_t> seeds(kGames);
    std::vector<vostrel::GameOutcome> out(kGames);
    std::uint64_t seed = 1, spins = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (auto& s : seeds) {
            s = seed++;
        }
        vostrel::kernel::PlayLanes(path, settings.data(), seeds.data(), kGames, gameSpins,
                                   out.data(), limits);
        benchmark::DoNotOptimize(out.data());
        spins += kGames * gameSpins;
    }
    vostrel::kernel::testing::UseNarrowLanes(true);
    ReportSpins(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
                spins);
}

// The kernel's floor: its draw alone on the same path, lanes and games as BM_MonteCarloKernel.
void BM_KernelDrawFloor(benchmark::State& state) {
    const auto path = static_cast<vostrel::kernel::Path>(state.range(0));
    const auto gameSpins =
        state.range(1) > 0 ? static_cast<std::uint64_t>(state.range(1)) : kGameSpins;
    state.SetLabel(KernelLabel(path, gameSpins, false));
    if (!vostrel::kernel::PathSupported(path)) {
        state.SkipWithError("not supported by this processor");
        return;
    }
    std::vector<std::uint64_t> seeds(kGames), sums(kGames);
    std::uint64_t seed = 1, spins = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (auto& s : seeds) {
            s = seed++;
        }
        vostrel::kernel::DrawLanes(path, seeds.data(), kGames, gameSpins, sums.data());
        benchmark::DoNotOptimize(sums.data());
        spins += kGames * gameSpins;
    }
    ReportSpins(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
                spins);
}

// One long game as a user would write its loop: plain branches on the number's properties, no
// tables, the figures of a GameOutcome without limits. The reference for the kernel's one game.
vostrel::GameOutcome PlainLoopGame(const vostrel::Settings& s, std::uint64_t seed,
                                   std::uint64_t spins) {
    using namespace vostrel;
    Random rng(seed);
    const std::int64_t start = s.StartBet, hedge = start / 2;
    std::uint32_t previous = 0; // the latest non-zero number, or zero before any
    std::int64_t lowHigh = 1, evenOdd = 1, redBlack = 1;
    std::uint64_t lastZero = 0;
    char bet = 0;
    std::int64_t stake = 0;
    GameOutcome g;
    std::int64_t win[3] = {0, 0, 0};
    std::int64_t staked[3] = {0, 0, 0};
    ProgressionOutcome* p[3] = {&g.martingale, &g.modified, &g.flat};
    for (std::uint64_t spin = 1; spin <= spins; ++spin) {
        const std::uint32_t n = rng.DrawNumber();
        if (spin > 1) {
            if (n == 0) {
                ++lowHigh;
                ++evenOdd;
                ++redBlack;
                lastZero = spin;
            } else {
                lowHigh = IsLowSide(n) == IsLowSide(previous) ? lowHigh + 1 : 1;
                evenOdd = IsOdd(n) == IsOdd(previous) ? evenOdd + 1 : 1;
                redBlack = previous != 0 && IsRed(n) == IsRed(previous) ? redBlack + 1 : 1;
            }
        }
        if (n != 0) {
            previous = n;
        }
        if (bet != 0) {
            bool won = false;
            switch (bet) {
            case 'l':
                won = n != 0 && IsLowSide(n);
                break;
            case 'h':
                won = !IsLowSide(n);
                break;
            case 'o':
                won = IsOdd(n);
                break;
            case 'e':
                won = n != 0 && !IsOdd(n);
                break;
            case 'r':
                won = IsRed(n);
                break;
            default:
                won = IsBlack(n);
                break;
            }
            if (won) {
                win[0] += 2 * stake;
                win[1] += 2 * stake;
                win[2] += 2 * start;
                bet = 0;
            } else {
                if (n != 0) {
                    win[1] += 2 * hedge;
                }
                stake *= 2;
                if (stake > s.MaxBet) {
                    stake = 0;
                    bet = 0;
                    ++g.martingale.breakdowns;
                    if (g.martingale.firstBreakdownSpin == 0) {
                        g.martingale.firstBreakdownSpin = spin;
                    }
                }
            }
        }
        if (bet == 0 && spin >= lastZero + static_cast<std::uint64_t>(s.Repeats)) {
            if (s.LowHigh && lowHigh >= s.Repeats && lowHigh >= evenOdd && lowHigh >= redBlack) {
                bet = IsLowSide(n) ? 'h' : 'l';
            } else if (s.EvenOdd && evenOdd >= s.Repeats && evenOdd >= redBlack) {
                bet = IsOdd(n) ? 'e' : 'o';
            } else if (s.RedBlack && redBlack >= s.Repeats) {
                bet = IsRed(n) ? 'b' : 'r';
            }
            if (bet != 0) {
                stake = start;
                ++g.betsOpened;
            }
        }
        if (bet != 0) {
            const std::int64_t place[3] = {stake, stake + hedge, start};
            for (int k = 0; k < 3; ++k) {
                win[k] -= place[k];
                staked[k] += place[k];
            }
        }
        for (int k = 0; k < 3; ++k) {
            p[k]->topWin = std::max(p[k]->topWin, win[k]);
            p[k]->bottom = std::min(p[k]->bottom, win[k]);
        }
        g.maxRepetitions[0] = std::max(g.maxRepetitions[0], lowHigh);
        g.maxRepetitions[1] = std::max(g.maxRepetitions[1], evenOdd);
        g.maxRepetitions[2] = std::max(g.maxRepetitions[2], redBlack);
    }
    const std::int64_t onTable[3] = {stake, stake + hedge, start};
    for (int k = 0; k < 3; ++k) {
        p[k]->finalWin = p[k]->limitedWin = win[k];
        p[k]->staked = staked[k];
        p[k]->onTable = bet != 0 ? onTable[k] : 0;
    }
    g.modified.breakdowns = g.martingale.breakdowns;
    g.modified.firstBreakdownSpin = g.martingale.firstBreakdownSpin;
    return g;
}

// One long game: the kernel as a run of one game plays it, and the plain loop above.
constexpr std::uint64_t kLongGameSpins = 2'000'000;

template <bool Kernel> void BM_OneLongGame(benchmark::State& state) {
    // The loop must play the kernel's game, or the comparison means nothing.
    if (PlainLoopGame({}, 7, 200'000) != vostrel::PlayGame({}, 7, 200'000)) {
        state.SkipWithError("the plain loop plays another game");
        return;
    }
    std::uint64_t seed = 1, spins = 0;
    vostrel::GameOutcome out;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const std::uint64_t s = seed++;
        if constexpr (Kernel) {
            vostrel::PlayGames({}, std::span(&s, 1), kLongGameSpins, std::span(&out, 1));
        } else {
            out = PlainLoopGame({}, s, kLongGameSpins);
        }
        benchmark::DoNotOptimize(out);
        spins += kLongGameSpins;
    }
    ReportSpins(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
                spins);
}

// A sweep of 32 combinations (starting bets, maxima and repeats) on the chosen path: each game's
// numbers played with all of them at once, the draw shared, against the same combinations
// played as separate runs play them, every game on its own draw. Time a spin of one game with
// one combination.
std::vector<vostrel::Settings> SweepSettings() {
    std::vector<vostrel::Settings> sweep;
    for (std::int16_t start : {1, 5, 10, 25}) {
        for (std::int16_t max : {100, 1000}) {
            for (std::int16_t repeats : {2, 3, 4, 6}) {
                vostrel::Settings s;
                s.StartBet = start;
                s.MaxBet = max;
                s.Repeats = repeats;
                sweep.push_back(s);
            }
        }
    }
    return sweep;
}

template <bool Shared> void BM_Sweep32(benchmark::State& state) {
    const std::vector<vostrel::Settings> sweep = SweepSettings();
    std::vector<std::uint64_t> seeds(sweep.size());
    std::vector<vostrel::GameOutcome> out(sweep.size());
    std::uint64_t seed = 1, spins = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            seeds[i] = Shared ? seed : seed + i;
        }
        seed += seeds.size();
        vostrel::kernel::PlayLanes(vostrel::kernel::ChosenPath(), sweep.data(), seeds.data(),
                                   sweep.size(), kGameSpins, out.data());
        benchmark::DoNotOptimize(out.data());
        spins += sweep.size() * kGameSpins;
    }
    ReportSpins(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
                spins);
}

template <bool Undo> void BM_Spin(benchmark::State& state) {
    vostrel::Engine e({}, 1);
    e.SetUndoEnabled(Undo);
    for (int i = 0; i < 1000; ++i) {
        e.SpinDrawn(); // past the ring's first fill
    }
    const auto allocBefore = g_allocations.load();
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        e.SpinDrawn();
    }
    ReportSpins(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
                static_cast<std::uint64_t>(state.iterations()));
    benchmark::DoNotOptimize(e.State());
    state.counters["allocs_per_spin"] = static_cast<double>(g_allocations.load() - allocBefore) /
                                        static_cast<double>(state.iterations());
}

void BM_Restore(benchmark::State& state) {
    vostrel::Engine e({}, 1);
    for (int i = 0; i < 100; ++i) {
        e.SpinDrawn();
    }
    std::uint32_t slot = 0;
    for (auto _ : state) {
        e.RestoreSnapshot(e.State().SpinCount % 32 == slot ? slot : e.State().SpinCount % 32);
        slot = (slot + 1) % 32;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_StatisticsSaveLoad(benchmark::State& state) {
    vostrel::Engine e({}, 1);
    for (int i = 0; i < 10000; ++i) {
        e.SpinDrawn();
    }
    vostrel::MemoryFileSystem fs;
    vostrel::CountRows rows;
    for (auto _ : state) {
        vostrel::SaveStatistics(fs, "stats.rdat", e.Counts());
        vostrel::LoadStatistics(fs, "stats.rdat", rows);
    }
    benchmark::DoNotOptimize(rows);
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_BareDraw);
BENCHMARK(BM_Spin<true>)->Name("BM_SpinWithSnapshot");
BENCHMARK(BM_Spin<false>)->Name("BM_SpinNoSnapshot");
BENCHMARK(BM_MonteCarloOnEngine);
// Every path on long games; on the two widest, evenings of 300 spins and games of 2000, each with
// and without the evening's limits, against floors of the same games.
// On those two, the kernel also keeps the games in 32-bit lanes, to weigh the 16-bit ones.
void KernelArgs(benchmark::internal::Benchmark* b, bool kernel) {
    for (const vostrel::kernel::Path p : vostrel::kernel::kAllPaths) {
        b->Args({static_cast<int>(p), 0, 0, 0});
        const bool wide = p == vostrel::kernel::Path::Avx2 || p == vostrel::kernel::Path::Avx512;
        for (const int spins : {300, 2000, 0}) {
            if (wide && spins != 0) {
                b->Args({static_cast<int>(p), spins, 0, 0});
            }
            if (wide && kernel) {
                b->Args({static_cast<int>(p), spins, 1, 0});
                if (spins != 2000) {
                    b->Args({static_cast<int>(p), spins, 0, 1});
                }
            }
        }
    }
}
BENCHMARK(BM_MonteCarloKernel)->Apply([](benchmark::internal::Benchmark* b) {
    KernelArgs(b, true);
});
BENCHMARK(BM_KernelDrawFloor)->Apply([](benchmark::internal::Benchmark* b) {
    KernelArgs(b, false);
});
BENCHMARK(BM_OneLongGame<true>)->Name("BM_OneLongGameKernel");
BENCHMARK(BM_OneLongGame<false>)->Name("BM_OneLongGamePlainLoop");
BENCHMARK(BM_Sweep32<true>)->Name("BM_Sweep32SharedDraw");
BENCHMARK(BM_Sweep32<false>)->Name("BM_Sweep32SeparateDraws");
BENCHMARK(BM_Restore);
BENCHMARK(BM_StatisticsSaveLoad);

} // namespace

// The replacements below pair malloc with free; GCC cannot see that and warns on every delete.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

// Passes every run on to the chosen reporter and keeps each repetition's time a spin.
class Collector : public benchmark::BenchmarkReporter {
  public:
    explicit Collector(benchmark::BenchmarkReporter& out) : out_(out) {}

    bool ReportContext(const Context& context) override { return out_.ReportContext(context); }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            const auto ns = r.counters.find("ns_per_spin");
            if (r.run_type == Run::RT_Iteration && !r.error_occurred && ns != r.counters.end()) {
                std::string name = r.run_name.function_name;
                if (!r.report_label.empty()) {
                    name += " " + r.report_label;
                }
                auto& reps = times[name];
                const auto i =
                    static_cast<std::size_t>(std::max<std::int64_t>(0, r.repetition_index));
                reps.resize(std::max(reps.size(), i + 1), 0.0);
                reps[i] = ns->second.value;
            }
        }
        out_.ReportRuns(runs);
    }
    void Finalize() override { out_.Finalize(); }

    // Nanoseconds a spin of each benchmark ("BM_MonteCarloKernel avx2"), by repetition.
    std::map<std::string, std::vector<double>> times;

  private:
    benchmark::BenchmarkReporter& out_;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// "median (min-max, n runs)".
std::string Spread(const std::vector<double>& v, const char* format) {
    char median[32], low[32], high[32];
    std::snprintf(median, sizeof median, format, Median(v));
    std::snprintf(low, sizeof low, format, *std::min_element(v.begin(), v.end()));
    std::snprintf(high, sizeof high, format, *std::max_element(v.begin(), v.end()));
    return std::string(median) + " (" + low + "-" + high + ", " + std::to_string(v.size()) +
           " runs)";
}

void PrintSummary(const Collector& c, int cpu, std::FILE* to) {
    const auto draw = c.times.find("BM_BareDraw");
    if (draw == c.times.end() || draw->second.empty()) {
        return;
    }
    const double drawNs = Median(draw->second);
    std::fprintf(to, "\nMedians of interleaved repetitions (min-max), %s\n",
                 cpu >= 0 ? ("one thread pinned to core " + std::to_string(cpu)).c_str()
                          : "one thread, not pinned");
    std::fprintf(to, "%-36s %-34s %s\n", "benchmark", "ns a spin", "x_draw");
    for (const auto& [name, ns] : c.times) {
        std::fprintf(to, "%-36s %-34s %.3f\n", name.c_str(), Spread(ns, "%.3f").c_str(),
                     Median(ns) / drawNs);
    }
    std::fprintf(to,
                 "\nKernel speed as a share of its floor (floor ns / kernel ns, each "
                 "repetition against its own floor run); runs play %s\n",
                 vostrel::kernel::PathName(vostrel::kernel::ChosenPath()));
    // Repetition by repetition, a over b.
    const auto shares = [&c](const std::string& a, const std::string& b) {
        std::vector<double> v;
        const auto x = c.times.find(a), y = c.times.find(b);
        if (x != c.times.end() && y != c.times.end()) {
            for (std::size_t i = 0; i < std::min(x->second.size(), y->second.size()); ++i) {
                v.push_back(y->second[i] / x->second[i]);
            }
        }
        return v;
    };
    const std::string kernelName = "BM_MonteCarloKernel ";
    for (const auto& [name, ns] : c.times) {
        if (name.rfind(kernelName, 0) != 0 || name.find(" limits") != std::string::npos) {
            continue;
        }
        const std::string label = name.substr(kernelName.size());
        const std::vector<double> v = shares(name, "BM_KernelDrawFloor " + label);
        if (!v.empty()) {
            std::fprintf(to, "  %-22s kernel/floor %s%s\n", label.c_str(),
                         Spread(v, "%.3f").c_str(),
                         label == vostrel::kernel::PathName(vostrel::kernel::ChosenPath())
                             ? "  <- the path runs play"
                             : "");
        }
    }
    // Each kernel figure whose label ends in suffix, against the one without it.
    const auto against = [&](const std::string& suffix, const char* title) {
        std::fprintf(to, "\n%s\n", title);
        for (const auto& [name, ns] : c.times) {
            if (name.rfind(kernelName, 0) == 0 && name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
                const std::string plain = name.substr(0, name.size() - suffix.size());
                const std::vector<double> v = shares(name, plain);
                if (!v.empty()) {
                    std::fprintf(to, "  %-22s %s\n", plain.substr(kernelName.size()).c_str(),
                                 Spread(v, "%.3f").c_str());
                }
            }
        }
    };
    against(" limits", "Session limits (bankroll 2000, target 500): speed with them as a share of "
                       "the speed without (without ns / with ns, repetition by repetition)");
    against(" 32-bit lanes", "Games of small stakes kept in 32-bit lanes: speed as a share of the "
                             "16-bit lanes' (16-bit ns / 32-bit ns, repetition by repetition)");
    const auto shared = c.times.find("BM_Sweep32SharedDraw");
    const auto separate = c.times.find("BM_Sweep32SeparateDraws");
    if (shared != c.times.end() && separate != c.times.end()) {
        std::vector<double> shares;
        for (std::size_t i = 0; i < std::min(shared->second.size(), separate->second.size()); ++i) {
            shares.push_back(shared->second[i] / separate->second[i]);
        }
        std::fprintf(to,
                     "\nA sweep of 32 combinations, CPU against separate runs' (shared ns / "
                     "separate ns, repetition by repetition): %s\n",
                     Spread(shares, "%.3f").c_str());
    }
    const auto game = c.times.find("BM_OneLongGameKernel");
    const auto loop = c.times.find("BM_OneLongGamePlainLoop");
    if (game != c.times.end() && loop != c.times.end()) {
        std::vector<double> shares;
        for (std::size_t i = 0; i < std::min(game->second.size(), loop->second.size()); ++i) {
            shares.push_back(loop->second[i] / game->second[i]);
        }
        std::fprintf(to,
                     "\nOne long game, speed against a plain loop's (loop ns / kernel ns, "
                     "repetition by repetition): %s\n",
                     Spread(shares, "%.3f").c_str());
    }
}

// Pins this thread, and so every thread it starts, to one core; -1 when it stays unpinned.
int Pin(int cpu) {
    if (cpu < 0) {
        cpu = sched_getcpu();
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return cpu >= 0 && sched_setaffinity(0, sizeof set, &set) == 0 ? cpu : -1;
}

} // namespace

int main(int argc, char** argv) {
    // Our own options first; Google Benchmark's go on to it, with repetitions added when none
    // are asked for.
    std::vector<char*> args;
    int cpu = -1;
    bool pin = true, repetitions = false, json = false;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--no-pin") == 0) {
            pin = false;
        } else if (std::strcmp(argv[i], "--cpu") == 0 && i + 1 < argc) {
            cpu = std::atoi(argv[++i]);
        } else {
            repetitions = repetitions || std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
            json = json || std::strcmp(argv[i], "--benchmark_format=json") == 0;
            args.push_back(argv[i]);
        }
    }
    static char kRepetitions[] = "--benchmark_repetitions=5";
    static char kInterleave[] = "--benchmark_enable_random_interleaving=true";
    if (!repetitions) {
        args.push_back(kRepetitions);
        args.push_back(kInterleave);
    }
    const int pinned = pin ? Pin(cpu) : -1;
    int count = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    benchmark::AddCustomContext("pinned_cpu", std::to_string(pinned));
    benchmark::AddCustomContext("kernel_path",
                                vostrel::kernel::PathName(vostrel::kernel::ChosenPath()));
    // Colours only on a terminal, as Google Benchmark's own console reporter would choose.
    benchmark::ConsoleReporter console(::isatty(1) != 0
                                           ? benchmark::ConsoleReporter::OO_ColorTabular
                                           : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::JSONReporter jsonOut;
    Collector collector(json ? static_cast<benchmark::BenchmarkReporter&>(jsonOut) : console);
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();
    // With JSON on standard output the summary goes to standard error.
    PrintSummary(collector, pinned, json ? stderr : stdout);
    return 0;
}
