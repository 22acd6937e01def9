// SPDX-License-Identifier: MIT
// Speed of vostrel-sim's machinery against the engine's own draw loop, in one run:
// Monte Carlo spins per second on one thread and on all cores, their scaling against the bare
// draw loop's scaling over the same threads, the peak resident memory of Monte Carlo runs of
// 10^4 and 10^7 games, and the trace's spins per second to /dev/null.
// Every speed is measured in rounds (five by default, --runs N for more) that interleave all of
// them, the bare draw beside its Monte Carlo run; each figure is the median over the rounds with
// its spread, and each ratio is taken within a round before its median. One-thread runs are
// pinned to one core (--cpu N, default the core it starts on; --no-pin for none). VOSTREL_KERNEL
// chooses the kernel path as for vostrel-sim.
// Plain figures by default; --json prints one object. --quick runs smaller sizes.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Input.h"
#include "KernelChoice.h"
#include "MonteCarlo.h"
#include "MonteCarloGame.h"
#include "MonteCarloKernel.h"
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
    // play on, so that runs where a lane may stop are often played again with their checks.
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

// Runs f with this thread, and every thread it starts, on core cpu alone (cpu < 0: as it is).
double OnCore(int cpu, const std::function<double()>& f) {
    cpu_set_t before;
    if (cpu < 0 || sched_getaffinity(0, sizeof before, &before) != 0) {
        return f();
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    sched_setaffinity(0, sizeof one, &one);
    const double v = f();
    sched_setaffinity(0, sizeof before, &before);
    return v;
}

struct Figure {
    const char* key;
    std::vector<double> values; // one a round

    double Median() const {
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        const std::size_t n = v.size();
        return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    double Min() const { return *std::min_element(values.begin(), values.end()); }
    double Max() const { return *std::max_element(values.begin(), values.end()); }
};

} // namespace

int main(int argc, char** argv) {
    bool json = false, quick = false, pin = true;
    int cpu = -1;
    unsigned rounds = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (std::strcmp(argv[i], "--quick") == 0) {
            quick = true;
        } else if (std::strcmp(argv[i], "--no-pin") == 0) {
            pin = false;
        } else if (std::strcmp(argv[i], "--cpu") == 0 && i + 1 < argc) {
            cpu = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc &&
                   std::atoi(argv[i + 1]) >= 5) {
            rounds = static_cast<unsigned>(std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: bench_cli [--json] [--quick] [--runs N (at least 5)] "
                                 "[--cpu N | --no-pin]\n");
            return 2;
        }
    }
    // As vostrel-sim does, VOSTREL_KERNEL plays the runs on another path, to compare paths.
    if (const char* name = std::getenv(kKernelVariable)) {
        try {
            ChooseKernel(name);
        } catch (const UsageError& e) {
            std::fprintf(stderr, "bench_cli: %s\n", e.what());
            return 2;
        }
    }
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::uint64_t draws = quick ? 20'000'000 : 200'000'000;
    const std::uint64_t spins = 10'000;
    const std::uint64_t games1 = quick ? 256 : 16'384;
    const std::uint64_t gamesN = games1 * cores;
    const std::uint64_t traceSpins = quick ? 200'000 : 1'000'000;
    if (pin && cpu < 0) {
        cpu = sched_getcpu();
    }
    if (!pin) {
        cpu = -1;
    }

    // Memory first: a forked child starts with the parent's pages, so the runs below would count.
    const std::uint64_t memorySpins = 10;
    const double peak4 = MonteCarloPeakKiB(cores, 10'000, memorySpins);
    const double peak7 = MonteCarloPeakKiB(cores, 10'000'000, memorySpins);
    const LimitsSpeed limits = KernelWithLimits(quick ? 256 : 2048, quick ? 2000 : 20'000);
    const double limitsRatio = limits.with / limits.without;

    Figure draw1{"bare_draws_per_s_1_thread", {}}, drawN{"bare_draws_per_s_all_threads", {}},
        mc1{"monte_carlo_spins_per_s_1_thread", {}}, mcN{"monte_carlo_spins_per_s_all_threads", {}},
        traceJson{"trace_jsonl_spins_per_s", {}}, traceCsv{"trace_csv_spins_per_s", {}};
    // The measurements of a round, each taking one figure; the rounds start each at another one
    // so that none always runs first or always follows the same other.
    const std::vector<std::function<void()>> measures = {
        [&] { draw1.values.push_back(OnCore(cpu, [&] { return BareDraws(1, draws); })); },
        [&] {
            mc1.values.push_back(OnCore(cpu, [&] { return MonteCarloSpins(1, games1, spins); }));
        },
        [&] { drawN.values.push_back(BareDraws(cores, draws)); },
        [&] { mcN.values.push_back(MonteCarloSpins(cores, gamesN, spins)); },
        [&] {
            traceJson.values.push_back(
                OnCore(cpu, [&] { return TraceSpins(TraceFormat::Jsonl, traceSpins); }));
        },
        [&] {
            traceCsv.values.push_back(
                OnCore(cpu, [&] { return TraceSpins(TraceFormat::Csv, traceSpins); }));
        },
    };
    for (unsigned r = 0; r < rounds; ++r) {
        for (std::size_t k = 0; k < measures.size(); ++k) {
            measures[(r + k) % measures.size()]();
        }
    }
    // Ratios within each round, then their medians.
    Figure ratio{"ratio_to_bare_draw_1_thread", {}}, drawScaling{"bare_draw_scaling", {}},
        mcScaling{"monte_carlo_scaling", {}}, scalingShare{"scaling_share_of_bare_draw", {}},
        drawNs{"bare_draw_ns_per_draw_1_thread", {}}, mcNs{"monte_carlo_ns_per_spin_1_thread", {}},
        drawPerThread{"bare_draws_per_s_per_thread_all_threads", {}},
        mcPerThread{"monte_carlo_spins_per_s_per_thread_all_threads", {}};
    for (unsigned r = 0; r < rounds; ++r) {
        ratio.values.push_back(mc1.values[r] / draw1.values[r]);
        drawScaling.values.push_back(drawN.values[r] / draw1.values[r]);
        mcScaling.values.push_back(mcN.values[r] / mc1.values[r]);
        scalingShare.values.push_back(mcScaling.values[r] / drawScaling.values[r]);
        drawNs.values.push_back(1e9 / draw1.values[r]);
        mcNs.values.push_back(1e9 / mc1.values[r]);
        drawPerThread.values.push_back(drawN.values[r] / cores);
        mcPerThread.values.push_back(mcN.values[r] / cores);
    }
    const char* kernel = kernel::PathName(kernel::ChosenPath());

    if (json) {
        const Figure* figures[] = {&draw1,       &drawN,     &mc1,           &mcN,        &ratio,
                                   &drawScaling, &mcScaling, &scalingShare,  &traceJson,  &traceCsv,
                                   &drawNs,      &mcNs,      &drawPerThread, &mcPerThread};
        std::string o = "{\"threads\": ";
        AppendUInt(o, cores);
        o += ", \"rounds\": ";
        AppendUInt(o, rounds);
        o += ", \"pinned_cpu\": ";
        AppendInt(o, cpu);
        o += ", \"kernel\": ";
        AppendJsonText(o, kernel);
        for (const Figure* f : figures) {
            o += ", \"";
            o += f->key;
            o += "\": ";
            AppendDouble(o, f->Median());
        }
        const std::pair<const char*, double> memory[] = {
            {"monte_carlo_peak_rss_kib_10000_games", peak4},
            {"monte_carlo_peak_rss_kib_10000000_games", peak7},
            {"monte_carlo_peak_rss_spins_per_game", static_cast<double>(memorySpins)},
            {"kernel_spins_per_s_1_thread_pinned", limits.without},
            {"kernel_spins_per_s_1_thread_pinned_with_limits", limits.with},
            {"kernel_limits_speed_ratio", limitsRatio},
        };
        for (const auto& [key, value] : memory) {
            o += ", \"";
            o += key;
            o += "\": ";
            AppendDouble(o, value);
        }
        // Each median's spread over the rounds: [smallest, largest].
        o += ", \"spread\": {";
        for (const Figure* f : figures) {
            o += f == figures[0] ? "\"" : ", \"";
            o += f->key;
            o += "\": [";
            AppendDouble(o, f->Min());
            o += ", ";
            AppendDouble(o, f->Max());
            o += "]";
        }
        o += "}}\n";
        std::fputs(o.c_str(), stdout);
    } else {
        const auto range = [](const Figure& f, double scale, const char* format) {
            char low[32], high[32];
            std::snprintf(low, sizeof low, format, f.Min() * scale);
            std::snprintf(high, sizeof high, format, f.Max() * scale);
            return std::string("(") + low + "-" + high + ")";
        };
        std::printf("medians of %u interleaved rounds (min-max); one-thread runs %s; kernel path "
                    "%s\n",
                    rounds,
                    cpu >= 0 ? ("pinned to core " + std::to_string(cpu)).c_str() : "unpinned",
                    kernel);
        std::printf("threads (all cores)                    %u\n", cores);
        std::printf("bare draw loop, 1 thread               %.1f M draws/s %s (%.2f ns a draw)\n",
                    draw1.Median() / 1e6, range(draw1, 1e-6, "%.1f").c_str(), drawNs.Median());
        std::printf("bare draw loop, %u threads             %.1f M draws/s %s (x%.2f)\n", cores,
                    drawN.Median() / 1e6, range(drawN, 1e-6, "%.1f").c_str(), drawScaling.Median());
        std::printf("Monte Carlo, 1 thread                  %.2f M spins/s %s (%.2f ns a spin)\n",
                    mc1.Median() / 1e6, range(mc1, 1e-6, "%.2f").c_str(), mcNs.Median());
        std::printf("  against the bare draw of its round   %.3f %s (goal 0.35)\n", ratio.Median(),
                    range(ratio, 1, "%.3f").c_str());
        std::printf("Monte Carlo, %u threads                %.2f M spins/s %s (x%.2f)\n", cores,
                    mcN.Median() / 1e6, range(mcN, 1e-6, "%.2f").c_str(), mcScaling.Median());
        std::printf("  share of the bare draw's scaling     %.0f%% %s (goal 85%%)\n",
                    scalingShare.Median() * 100, range(scalingShare, 100, "%.0f%%").c_str());
        std::printf("Monte Carlo peak memory, 10^4 games    %.0f KiB (%llu spins a game)\n", peak4,
                    static_cast<unsigned long long>(memorySpins));
        std::printf("Monte Carlo peak memory, 10^7 games    %.0f KiB\n", peak7);
        std::printf("kernel, 1 thread pinned                %.2f M spins/s; with --bankroll and "
                    "--target %.2f M spins/s (%.3f of it; goal 0.8; medians of 5)\n",
                    limits.without / 1e6, limits.with / 1e6, limitsRatio);
        std::printf("trace jsonl to /dev/null               %.2f M spins/s %s (goal 0.5)\n",
                    traceJson.Median() / 1e6, range(traceJson, 1e-6, "%.2f").c_str());
        std::printf("trace csv to /dev/null                 %.2f M spins/s %s\n",
                    traceCsv.Median() / 1e6, range(traceCsv, 1e-6, "%.2f").c_str());
    }
    return 0;
}
