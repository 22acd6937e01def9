// SPDX-License-Identifier: MIT
// Speed of vostrel-sim's machinery against the engine's own draw loop, in one run:
// Monte Carlo spins per second on one thread and on all cores, their scaling against the bare
// draw loop's scaling over the same threads, the peak resident memory of Monte Carlo runs of
// 10^4 and 10^7 games, and the trace's spins per second to /dev/null.
// Plain figures by default; --json prints one object. --quick runs smaller sizes.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "MonteCarlo.h"
#include "MonteCarloGame.h"
#include "Output.h"
#include "Random.h"
#include "Session.h"

using namespace vostrel;
using namespace vostrel::sim;

namespace {

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Draws per second of the bare draw loop, each thread with its own generator.
double BareDraws(unsigned threads, std::uint64_t perThread) {
    std::atomic<std::uint64_t> sink{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            Random r(1000 + t);
            std::uint64_t sum = 0;
            for (std::uint64_t i = 0; i < perThread; ++i) {
                sum += r.DrawNumber();
            }
            sink += sum;
        });
    }
    for (auto& th : pool) {
        th.join();
    }
    const double s = Seconds(start);
    if (sink.load() == 0) {
        std::puts("");
    }
    return static_cast<double>(threads) * static_cast<double>(perThread) / s;
}

MonteCarloConfig Config(unsigned threads, std::uint64_t games, std::uint64_t spins) {
    MonteCarloConfig cfg;
    cfg.games = games;
    cfg.spinsPerGame = spins;
    cfg.seed = 7;
    cfg.threads = threads;
    return cfg;
}

double MonteCarloSpins(unsigned threads, std::uint64_t games, std::uint64_t spins) {
    const MonteCarloConfig cfg = Config(threads, games, spins);
    const auto start = std::chrono::steady_clock::now();
    const MonteCarloResult r = RunMonteCarlo(cfg);
    const double s = Seconds(start);
    if (r.martingale.betsOpened == 0) {
        std::puts("");
    }
    return static_cast<double>(games) * static_cast<double>(spins) / s;
}

// Peak resident memory in KiB of a Monte Carlo run of games games played in a child process of
// its own (which starts with this process's pages); -1 when the child fails.
double MonteCarloPeakKiB(unsigned threads, std::uint64_t games, std::uint64_t spins) {
    std::fflush(stdout);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const MonteCarloResult r = RunMonteCarlo(Config(threads, games, spins));
        ::_exit(r.martingale.betsOpened > 0 ? 0 : 1);
    }
    if (pid < 0) {
        return -1;
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return -1;
    }
    return static_cast<double>(usage.ru_maxrss);
}

// Spins per second of the kernel alone on one thread, for games with and without limits.
double KernelSpins(const SessionLimits& limits, std::uint64_t games, std::uint64_t spins) {
    std::vector<std::uint64_t> seeds(games);
    for (std::uint64_t i = 0; i < games; ++i) {
        seeds[i] = GameSeed(7, i);
    }
    std::vector<GameOutcome> out(games);
    const auto start = std::chrono::steady_clock::now();
    PlayGames(Settings{}, seeds, spins, out, limits);
    const double s = Seconds(start);
    if (out[0].betsOpened == 0) {
        std::puts("");
    }
    return static_cast<double>(games) * static_cast<double>(spins) / s;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The kernel's speed with --bankroll and --target against its speed without them: the medians
// of five runs each, interleaved, on one thread pinned to the core it started on.
struct LimitsSpeed {
    double without = 0, with = 0;
};
LimitsSpeed KernelWithLimits(std::uint64_t games, std::uint64_t spins) {
    cpu_set_t before, one;
    const bool pinned = ::sched_getaffinity(0, sizeof before, &before) == 0;
    CPU_ZERO(&one);
    CPU_SET(std::max(0, ::sched_getcpu()), &one);
    if (pinned) {
        ::sched_setaffinity(0, sizeof one, &one);
    }
    // Limits that stop about half the games in the middle of their spins and let the others
    // play on, so that the lanes check every spin of the run.
    const SessionLimits limits{3000, 600};
    std::vector<double> without, with;
    for (int run = 0; run < 5; ++run) {
        without.push_back(KernelSpins({}, games, spins));
        with.push_back(KernelSpins(limits, games, spins));
    }
    if (pinned) {
        ::sched_setaffinity(0, sizeof before, &before);
    }
    return {Median(without), Median(with)};
}

double TraceSpins(TraceFormat format, std::uint64_t spins) {
    const int fd = ::open("/dev/null", O_WRONLY);
    Session session(Settings{}, 7);
    DrawnSpinSource source(spins);
    SingleRunOptions options;
    options.trace = format;
    const auto start = std::chrono::steady_clock::now();
    {
        OutBuffer out(fd);
        RunSingle(session, source, out, options);
    }
    const double s = Seconds(start);
    ::close(fd);
    return static_cast<double>(spins) / s;
}

} // namespace

int main(int argc, char** argv) {
    bool json = false, quick = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else {
            std::fprintf(stderr, "usage: bench_cli [--json] [--quick]\n");
            return 2;
        }
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::uint64_t draws = quick ? 20'000'000 : 200'000'000;
    const std::uint64_t spins = 10'000;
    const std::uint64_t games1 = quick ? 256 : 16'384;
    const std::uint64_t gamesN = games1 * cores;
    const std::uint64_t traceSpins = quick ? 200'000 : 1'000'000;

    // Memory first: a forked child starts with the parent's pages, so the runs below would count.
    const std::uint64_t memorySpins = 10;
    const double peak4 = MonteCarloPeakKiB(cores, 10'000, memorySpins);
    const double peak7 = MonteCarloPeakKiB(cores, 10'000'000, memorySpins);
    const double draw1 = BareDraws(1, draws);
    const double drawN = BareDraws(cores, draws);
    const double mc1 = MonteCarloSpins(1, games1, spins);
    const double mcN = MonteCarloSpins(cores, gamesN, spins);
    const LimitsSpeed limits = KernelWithLimits(quick ? 256 : 2048, quick ? 2000 : 20'000);
    const double limitsRatio = limits.with / limits.without;
    const double traceJson = TraceSpins(TraceFormat::Jsonl, traceSpins);
    const double traceCsv = TraceSpins(TraceFormat::Csv, traceSpins);

    const double ratio = mc1 / draw1;
    const double drawScaling = drawN / draw1;
    const double mcScaling = mcN / mc1;
    const double scalingShare = mcScaling / drawScaling;
    if (json) {
        const std::pair<const char*, double> figures[] = {
            {"bare_draws_per_s_1_thread", draw1},
            {"bare_draws_per_s_all_threads", drawN},
            {"monte_carlo_spins_per_s_1_thread", mc1},
            {"monte_carlo_spins_per_s_all_threads", mcN},
            {"ratio_to_bare_draw_1_thread", ratio},
            {"bare_draw_scaling", drawScaling},
            {"monte_carlo_scaling", mcScaling},
            {"scaling_share_of_bare_draw", scalingShare},
            {"trace_jsonl_spins_per_s", traceJson},
            {"trace_csv_spins_per_s", traceCsv},
            {"bare_draw_ns_per_draw_1_thread", 1e9 / draw1},
            {"monte_carlo_ns_per_spin_1_thread", 1e9 / mc1},
            {"bare_draws_per_s_per_thread_all_threads", drawN / cores},
            {"monte_carlo_spins_per_s_per_thread_all_threads", mcN / cores},
            {"monte_carlo_peak_rss_kib_10000_games", peak4},
            {"monte_carlo_peak_rss_kib_10000000_games", peak7},
            {"monte_carlo_peak_rss_spins_per_game", static_cast<double>(memorySpins)},
            {"kernel_spins_per_s_1_thread_pinned", limits.without},
            {"kernel_spins_per_s_1_thread_pinned_with_limits", limits.with},
            {"kernel_limits_speed_ratio", limitsRatio},
        };
        std::string o = "{\"threads\": ";
        AppendUInt(o, cores);
        for (const auto& [key, value] : figures) {
            o += ", \"";
            o += key;
            o += "\": ";
            AppendDouble(o, value);
        }
        o += "}\n";
        std::fputs(o.c_str(), stdout);
    } else {
        std::printf("threads (all cores)                    %u\n", cores);
        std::printf("bare draw loop, 1 thread               %.1f M draws/s (%.2f ns a draw)\n",
                    draw1 / 1e6, 1e9 / draw1);
        std::printf("bare draw loop, %u threads             %.1f M draws/s (x%.2f)\n", cores,
                    drawN / 1e6, drawScaling);
        std::printf(
            "Monte Carlo, 1 thread                  %.2f M spins/s (%.2f ns a spin, %.3f of "
            "bare draw; goal 0.35)\n",
            mc1 / 1e6, 1e9 / mc1, ratio);
        std::printf("Monte Carlo, %u threads                %.2f M spins/s (x%.2f, %.0f%% of the "
                    "bare draw's scaling; goal 85%%)\n",
                    cores, mcN / 1e6, mcScaling, scalingShare * 100);
        std::printf("Monte Carlo peak memory, 10^4 games    %.0f KiB (%llu spins a game)\n", peak4,
                    static_cast<unsigned long long>(memorySpins));
        std::printf("Monte Carlo peak memory, 10^7 games    %.0f KiB\n", peak7);
        std::printf("kernel, 1 thread pinned                %.2f M spins/s; with --bankroll and "
                    "--target %.2f M spins/s (%.3f of it; goal 0.8; medians of 5)\n",
                    limits.without / 1e6, limits.with / 1e6, limitsRatio);
        std::printf("trace jsonl to /dev/null               %.2f M spins/s (goal 0.5)\n",
                    traceJson / 1e6);
        std::printf("trace csv to /dev/null                 %.2f M spins/s\n", traceCsv / 1e6);
    }
    return 0;
}
