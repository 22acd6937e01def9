// SPDX-License-Identifier: MIT
// Engine speed: the bare draw, the spin step as the windows play it (with the undo snapshot)
// and without the snapshot, a Monte Carlo game on the engine and on each path of the kernel, a
// restore, and the statistics file in memory. Spin figures are also given as a ratio to the bare
// draw ("x_draw"; below 1 is faster than the draw loop itself).

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

#include <vector>

#include "Engine.h"
#include "MemoryFileSystem.h"
#include "MonteCarloGame.h"
#include "MonteCarloKernel.h"
#include "StatisticsFile.h"

namespace {

// Counts heap allocations so the common spin path can be shown to make none.
std::atomic<std::uint64_t> g_allocations{0};

double g_drawNs = 0;

// The reference: a loop that only draws and keeps the sum, kept once at the end.
std::uint64_t DrawLoop(std::uint64_t seed, std::uint64_t n) {
    vostrel::Random rng(seed);
    std::uint64_t sum = 0;
    for (std::uint64_t i = 0; i < n; ++i) {
        sum += rng.DrawNumber();
    }
    return sum;
}

void BM_BareDraw(benchmark::State& state) {
    constexpr std::uint64_t kDraws = 1'000'000;
    std::uint64_t seed = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(DrawLoop(seed++, kDraws));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kDraws));
}

// Monte Carlo games of 10000 spins: one at a time on the engine, 64 at a time on the kernel's
// given path as a run plays them.
constexpr std::uint64_t kGameSpins = 10'000;
constexpr std::size_t kGames = 64;

void ReportSpins(benchmark::State& state, double seconds, std::uint64_t spins) {
    const double ns = seconds * 1e9 / static_cast<double>(spins);
    state.counters["ns_per_spin"] = ns;
    state.counters["x_draw"] = ns / g_drawNs;
    state.SetItemsProcessed(static_cast<std::int64_t>(spins));
}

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

void BM_MonteCarloKernel(benchmark::State& state) {
    const auto path = static_cast<vostrel::kernel::Path>(state.range(0));
    state.SetLabel(vostrel::kernel::PathName(path));
    if (!vostrel::kernel::PathSupported(path)) {
        state.SkipWithError("not supported by this processor");
        return;
    }
    std::vector<vostrel::Settings> settings(kGames);
    std::vector<std::uint64_t> seeds(kGames);
    std::vector<vostrel::GameOutcome> out(kGames);
    std::uint64_t seed = 1, spins = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (auto& s : seeds) {
            s = seed++;
        }
        vostrel::kernel::PlayLanes(path, settings.data(), seeds.data(), kGames, kGameSpins,
                                   out.data());
        benchmark::DoNotOptimize(out.data());
        spins += kGames * kGameSpins;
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

// Measures the draw once up front so every spin figure can carry its ratio.
double MeasureDrawNs() {
    const std::uint64_t n = 50'000'000;
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(DrawLoop(1, n));
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / static_cast<double>(n);
}

BENCHMARK(BM_BareDraw);
BENCHMARK(BM_Spin<true>)->Name("BM_SpinWithSnapshot");
BENCHMARK(BM_Spin<false>)->Name("BM_SpinNoSnapshot");
BENCHMARK(BM_MonteCarloOnEngine);
BENCHMARK(BM_MonteCarloKernel)
    ->Arg(static_cast<int>(vostrel::kernel::Path::Plain))
    ->Arg(static_cast<int>(vostrel::kernel::Path::Sse42))
    ->Arg(static_cast<int>(vostrel::kernel::Path::Avx2))
    ->Arg(static_cast<int>(vostrel::kernel::Path::Avx512));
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

int main(int argc, char** argv) {
    g_drawNs = MeasureDrawNs();
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("bare_draw_ns", std::to_string(g_drawNs));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
