// Engine speed: the bare draw, the spin step as the windows play it (with the undo snapshot)
// and as a Monte Carlo run plays it (no snapshot, no text), a restore, and the statistics file
// in memory. Spin figures are also given as a ratio to the bare draw ("x_draw").

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>

#include "Engine.h"
#include "MemoryFileSystem.h"
#include "StatisticsFile.h"

namespace {

// Counts heap allocations so the common spin path can be shown to make none.
std::atomic<std::uint64_t> g_allocations{0};

double g_drawNs = 0;

void BM_BareDraw(benchmark::State& state) {
    vostrel::Random rng(1);
    std::uint32_t sink = 0;
    for (auto _ : state) {
        sink += rng.DrawNumber();
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations());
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
    const auto t1 = std::chrono::steady_clock::now();
    const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count() /
                      static_cast<double>(state.iterations());
    state.counters["ns_per_spin"] = ns;
    state.counters["x_draw"] = ns / g_drawNs;
    benchmark::DoNotOptimize(e.State());
    state.SetItemsProcessed(state.iterations());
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
    vostrel::Random rng(1);
    std::uint32_t sink = 0;
    const int n = 20'000'000;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
        sink += rng.DrawNumber();
        benchmark::DoNotOptimize(sink);
    }
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / n;
}

BENCHMARK(BM_BareDraw);
BENCHMARK(BM_Spin<true>)->Name("BM_SpinWithSnapshot");
BENCHMARK(BM_Spin<false>)->Name("BM_SpinNoSnapshot");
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
