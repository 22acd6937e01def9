#include "MonteCarlo.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <span>
#include <stdexcept>
#include <thread>

#include "MonteCarloGame.h"
#include "Output.h"
#include "Random.h"

namespace vostrel::sim {

std::uint64_t GameSeed(std::uint64_t seed, std::uint64_t index) {
    return SplitMix64(seed, index);
}

std::int64_t NearestRank(const std::vector<std::int64_t>& sorted, unsigned p) {
    if (sorted.empty()) {
        return 0;
    }
    const std::uint64_t n = sorted.size();
    // rank = ceil(p / 100 * n), at least 1
    std::uint64_t rank = (static_cast<std::uint64_t>(p) * n + 99) / 100;
    rank = std::clamp<std::uint64_t>(rank, 1, n);
    return sorted[rank - 1];
}

namespace {

struct Totals {
    std::uint64_t gamesWithBreakdown[2] = {0, 0};
    std::uint64_t breakdowns[2] = {0, 0};
    std::uint64_t betsOpened = 0;
    std::int64_t maxRep[3] = {0, 0, 0};
};

double Median(const std::vector<std::int64_t>& s) {
    const std::size_t n = s.size();
    if (n == 0) {
        return 0;
    }
    if (n % 2 == 1) {
        return static_cast<double>(s[n / 2]);
    }
    const long double a = static_cast<long double>(s[n / 2 - 1]);
    const long double b = static_cast<long double>(s[n / 2]);
    return static_cast<double>((a + b) / 2);
}

double Mean(const std::vector<std::int64_t>& s) {
    if (s.empty()) {
        return 0;
    }
    long double sum = 0;
    for (std::int64_t v : s) {
        sum += static_cast<long double>(v);
    }
    return static_cast<double>(sum / static_cast<long double>(s.size()));
}

} // namespace

MonteCarloResult RunMonteCarlo(const MonteCarloConfig& cfg, std::atomic<std::uint64_t>* spinsDone) {
    MonteCarloResult result;
    const std::uint64_t games = cfg.games;
    result.finalMartingale.assign(games, 0);
    result.finalModified.assign(games, 0);

    const unsigned threads = static_cast<unsigned>(
        std::clamp<std::uint64_t>(cfg.threads, 1, std::max<std::uint64_t>(games, 1)));
    // Games are handed out in small chunks so that threads finish together.
    const std::uint64_t chunk =
        std::clamp<std::uint64_t>(games / (static_cast<std::uint64_t>(threads) * 32), 1, 256);
    std::atomic<std::uint64_t> next{0};
    std::mutex mutex;
    Totals totals;
    std::exception_ptr failure;
    std::atomic<bool> stop{false};

    auto worker = [&] {
        Totals local;
        std::vector<std::uint64_t> seeds(chunk);
        std::vector<GameOutcome> outcomes(chunk);
        try {
            for (;;) {
                const std::uint64_t start = next.fetch_add(chunk, std::memory_order_relaxed);
                if (start >= games || stop.load(std::memory_order_relaxed)) {
                    break;
                }
                const std::uint64_t end = std::min(games, start + chunk);
                for (std::uint64_t i = start; i < end; ++i) {
                    seeds[i - start] = GameSeed(cfg.seed, i);
                }
                const std::size_t n = static_cast<std::size_t>(end - start);
                PlayGames(cfg.settings, std::span(seeds.data(), n), cfg.spinsPerGame,
                          std::span(outcomes.data(), n));
                if (spinsDone != nullptr) {
                    spinsDone->fetch_add(n * cfg.spinsPerGame, std::memory_order_relaxed);
                }
                for (std::uint64_t i = start; i < end; ++i) {
                    const GameOutcome& g = outcomes[i - start];
                    result.finalMartingale[i] = g.martingale.finalWin;
                    result.finalModified[i] = g.modified.finalWin;
                    const std::uint32_t bd[2] = {g.martingale.breakdowns, g.modified.breakdowns};
                    for (int p = 0; p < 2; ++p) {
                        local.breakdowns[p] += bd[p];
                        local.gamesWithBreakdown[p] += bd[p] != 0 ? 1 : 0;
                    }
                    local.betsOpened += g.betsOpened;
                    for (int p = 0; p < 3; ++p) {
                        local.maxRep[p] = std::max(local.maxRep[p], g.maxRepetitions[p]);
                    }
                }
            }
        } catch (...) {
            stop = true;
            const std::lock_guard<std::mutex> lock(mutex);
            if (!failure) {
                failure = std::current_exception();
            }
        }
        const std::lock_guard<std::mutex> lock(mutex);
        for (int p = 0; p < 2; ++p) {
            totals.breakdowns[p] += local.breakdowns[p];
            totals.gamesWithBreakdown[p] += local.gamesWithBreakdown[p];
        }
        totals.betsOpened += local.betsOpened;
        for (int p = 0; p < 3; ++p) {
            totals.maxRep[p] = std::max(totals.maxRep[p], local.maxRep[p]);
        }
    };

    if (threads == 1) {
        worker();
    } else {
        std::vector<std::thread> pool;
        pool.reserve(threads);
        for (unsigned t = 0; t < threads; ++t) {
            pool.emplace_back(worker);
        }
        for (std::thread& t : pool) {
            t.join();
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }

    std::sort(result.finalMartingale.begin(), result.finalMartingale.end());
    std::sort(result.finalModified.begin(), result.finalModified.end());
    const long double spins =
        static_cast<long double>(games) * static_cast<long double>(cfg.spinsPerGame);
    ProgressionFigures* figs[2] = {&result.martingale, &result.modified};
    const std::vector<std::int64_t>* finals[2] = {&result.finalMartingale, &result.finalModified};
    for (int p = 0; p < 2; ++p) {
        ProgressionFigures& f = *figs[p];
        f.mean = Mean(*finals[p]);
        f.median = Median(*finals[p]);
        f.p5 = NearestRank(*finals[p], 5);
        f.p95 = NearestRank(*finals[p], 95);
        f.gamesWithBreakdown = totals.gamesWithBreakdown[p];
        f.breakdowns = totals.breakdowns[p];
        f.breakdownsPer1000Spins =
            spins > 0 ? static_cast<double>(static_cast<long double>(f.breakdowns) * 1000 / spins)
                      : 0.0;
        f.betsOpened = totals.betsOpened;
    }
    for (int p = 0; p < 3; ++p) {
        result.maxRepetitions[p] = totals.maxRep[p];
    }
    return result;
}

namespace {
void AppendFigures(std::string& out, const ProgressionFigures& f) {
    out += "{\"mean\": ";
    AppendDouble(out, f.mean);
    out += ", \"median\": ";
    AppendDouble(out, f.median);
    out += ", \"p5\": ";
    AppendInt(out, f.p5);
    out += ", \"p95\": ";
    AppendInt(out, f.p95);
    out += ", \"games_with_breakdown\": ";
    AppendUInt(out, f.gamesWithBreakdown);
    out += ", \"breakdowns\": ";
    AppendUInt(out, f.breakdowns);
    out += ", \"breakdowns_per_1000_spins\": ";
    AppendDouble(out, f.breakdownsPer1000Spins);
    out += ", \"bets_opened\": ";
    AppendUInt(out, f.betsOpened);
    out += '}';
}
} // namespace

void AppendMonteCarloJson(std::string& out, const MonteCarloConfig& cfg,
                          const MonteCarloResult& r) {
    out += "{\"games\": ";
    AppendUInt(out, cfg.games);
    out += ", \"spins_per_game\": ";
    AppendUInt(out, cfg.spinsPerGame);
    out += ", \"seed\": ";
    AppendUInt(out, cfg.seed);
    out += ", \"threads\": ";
    AppendUInt(out, cfg.threads);
    out += ", \"martingale\": ";
    AppendFigures(out, r.martingale);
    out += ", \"modified_martingale\": ";
    AppendFigures(out, r.modified);
    out += ", \"max_repetitions\": {\"low_high\": ";
    AppendInt(out, r.maxRepetitions[0]);
    out += ", \"even_odd\": ";
    AppendInt(out, r.maxRepetitions[1]);
    out += ", \"red_black\": ";
    AppendInt(out, r.maxRepetitions[2]);
    out += "}}";
}

} // namespace vostrel::sim
