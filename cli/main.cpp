// SPDX-License-Identifier: MIT
// vostrel-sim: the game on the command line.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <thread>
#include <unistd.h>

#include "Cpus.h"
#include "Fairness.h"
#include "Input.h"
#include "KernelChoice.h"
#include "MonteCarlo.h"
#include "MonteCarloGame.h"
#include "Options.h"
#include "Output.h"
#include "Partial.h"
#include "Plot.h"
#include "PosixFileSystem.h"
#include "Session.h"
#include "StatisticsFile.h"
#include "Summary.h"
#include "Sweep.h"
#include "TempFiles.h"
#include "TwoPassInput.h"
#include "Version.h"

using namespace vostrel;
using namespace vostrel::sim;

namespace {

// A seed from the clock and the system's entropy, kept below 2^53 so that every JSON reader
// reads it back exactly.
std::uint64_t ClockSeed() {
    std::uint64_t x =
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    try {
        std::random_device rd;
        x ^= (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
    } catch (...) {
        // The clock alone still differs from run to run.
    }
    return GameSeed(x, 0) & ((1ull << 53) - 1);
}

// Descriptors 0, 1 and 2 that are closed are opened on /dev/null the wrong way round: reading
// standard input or writing the output then fails instead of reaching a file that happened to
// get the descriptor.
void HoldClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            if (fd == 0) {
                StandardInputClosed() = true;
            }
            const int got = ::open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
            if (got >= 0 && got != fd) {
                ::dup2(got, fd);
                ::close(got);
            }
        }
    }
}

// The signals that stop a run: an interrupt from the terminal, a request to end, a terminal that
// went away.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

const char* SignalName(int sig) {
    return sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "SIGHUP";
}

// The signal that asked the program to stop, once a game is being played (0: none); before
// and after that, the signal ends the program at once.
std::atomic<int> stopSignal{0};
std::atomic<bool> stopGently{false};

extern "C" void OnStopSignal(int sig) {
    if (stopGently.load()) {
        stopSignal.store(sig);
        return;
    }
    RemoveTempFilesNow();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// A signal that was ignored when the program started (nohup, a scheduler, a shell's background
// job) stays ignored, as whoever started the program arranged.
void CatchStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int sig : kStopSignals) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(sig, &sa, nullptr);
    }
}

// Ends the program by sig with its default action, once everything is cleaned up, so that
// whoever waits for it sees what stopped it (a shell then ends its loop on an interrupt).
[[noreturn]] void DieBy(int sig) {
    RemoveTempFilesNow();
    ::signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(sig);
    std::_Exit(128 + sig); // not reached: the default action of every stop signal ends the program
}

// Spins per second of this machine for the run's settings, found by playing a few short games
// on one thread: the time left is shown from the first moment, before any game is done.
double GuessRate(const MonteCarloConfig& cfg) {
    constexpr std::size_t kGames = 16;
    const std::uint64_t spins = std::min<std::uint64_t>(cfg.spinsPerGame, 4096);
    std::uint64_t seeds[kGames];
    GameOutcome out[kGames];
    for (std::size_t i = 0; i < kGames; ++i) {
        seeds[i] = GameSeed(cfg.seed, i);
    }
    const auto start = std::chrono::steady_clock::now();
    PlayGames(cfg.settings, seeds, spins, out);
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return static_cast<double>(kGames * spins) / std::max(secs, 1e-6) * std::max(1u, cfg.threads);
}

// "1:05", "2:01:05", or days: a time left of any length.
std::string TimeText(double secs) {
    char buf[64];
    if (secs >= 100.0 * 3600) {
        std::snprintf(buf, sizeof buf, "%.0f days", secs / 86400);
        return buf;
    }
    const auto l = static_cast<long long>(secs);
    if (l >= 3600) {
        std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", l / 3600, l / 60 % 60, l % 60);
    } else {
        std::snprintf(buf, sizeof buf, "%lld:%02lld", l / 60, l % 60);
    }
    return buf;
}

// A progress bar on stderr while a Monte Carlo run works, with the rate and the time left:
// only when wanted, stderr is a terminal and the terminal can move the cursor.
class Progress {
  public:
    Progress(std::atomic<std::uint64_t>& done, std::uint64_t total, bool wanted,
             const MonteCarloConfig& cfg)
        : done_(done), total_(total) {
        const char* term = std::getenv("TERM");
        if (wanted && ::isatty(2) == 1 && (term == nullptr || std::strcmp(term, "dumb") != 0)) {
            guess_ = GuessRate(cfg);
            thread_ = std::thread([this] { Loop(); });
        }
    }
    ~Progress() { Stop(); }
    void Stop() {
        if (!thread_.joinable()) {
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }

  private:
    void Loop() {
        const auto start = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(mutex_);
        // Drawn at once, then four times a second.
        do {
            const std::uint64_t done = std::min(done_.load(std::memory_order_relaxed), total_);
            const double secs =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double frac =
                total_ != 0 ? static_cast<double>(done) / static_cast<double>(total_) : 1;
            // Until games are done, the rate of the short games played before the run.
            const double rate = done != 0 && secs > 0 ? static_cast<double>(done) / secs : guess_;
            const double left = rate > 0 ? static_cast<double>(total_ - done) / rate : 0;
            constexpr int kBar = 30;
            const int filled = static_cast<int>(frac * kBar);
            char bar[kBar + 1];
            for (int i = 0; i < kBar; ++i) {
                bar[i] = i < filled ? '#' : '.';
            }
            bar[kBar] = 0;
            std::fprintf(stderr, "\r[%s] %3d%%  %.1f M spins/s  %s left\033[K", bar,
                         static_cast<int>(frac * 100), rate / 1e6, TimeText(left).c_str());
            std::fflush(stderr);
        } while (!cv_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stop_; }));
    }

    std::atomic<std::uint64_t>& done_;
    std::uint64_t total_;
    double guess_ = 0;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::thread thread_;
};

// ", "limits": {...}": where the session limits left each progression of a single game.
void AppendLimitsJson(std::string& out, const SessionLimits& l, const SingleRunResult& r) {
    out += ", \"limits\": {\"bankroll\": ";
    out += l.bankroll != 0 ? std::to_string(l.bankroll) : "null";
    out += ", \"target\": ";
    out += l.target != 0 ? std::to_string(l.target) : "null";
    const char* names[2] = {"martingale", "modified_martingale"};
    for (int i = 0; i < 2; ++i) {
        const LimitState& s = r.limits[i];
        out += std::string(", \"") + names[i] + "\": {\"stopped\": ";
        out += s.stop == StopReason::None     ? "null"
               : s.stop == StopReason::Ruined ? "\"ruined\""
                                              : "\"left winning\"";
        out += ", \"spin\": ";
        out += s.stop == StopReason::None ? "null" : std::to_string(s.spin);
        out += ", \"result\": ";
        AppendInt(out, s.result);
        out += '}';
    }
    out += '}';
}

// The spins a Monte Carlo run plays in all, refused past kMaxSpinsUnasked without --yes.
std::uint64_t CheckedWork(const Options& o, std::uint64_t games, std::uint64_t combinations) {
    std::uint64_t spins = 0;
    const bool over = __builtin_mul_overflow(games, o.spins, &spins) ||
                      __builtin_mul_overflow(spins, combinations, &spins);
    if ((over || spins > kMaxSpinsUnasked) && !o.yes) {
        throw UsageError(
            "the run would play " +
            (over ? std::string("more than 18446744073709551615") : std::to_string(spins)) +
            " spins (" + std::to_string(games) + " games of " + std::to_string(o.spins) + " spins" +
            (combinations > 1 ? " for each of " + std::to_string(combinations) + " combinations"
                              : std::string()) +
            "), more than the 1000000000000 played without asking; give --yes to play them");
    }
    return over ? UINT64_MAX : spins;
}

// Plays the events; a stop signal then ends the run after the event being played.
SingleRunResult Play(Session& session, EventSource& source, OutBuffer& out,
                     const SingleRunOptions& run) {
    stopGently.store(true);
    SingleRunResult result;
    try {
        result = RunSingle(session, source, out, run);
    } catch (...) {
        stopGently.store(false);
        throw;
    }
    stopGently.store(false);
    if (const int sig = stopSignal.load(); sig != 0 && result.stoppedBy == 0) {
        result.stoppedBy = sig; // came after the last event
    }
    return result;
}

// A seed taken from the clock, where no summary or JSON shows it.
void ReportSeed(std::uint64_t seed) {
    std::fprintf(stderr, "vostrel-sim: seed %llu (repeat the run with --seed %llu)\n",
                 static_cast<unsigned long long>(seed), static_cast<unsigned long long>(seed));
}

int RunSingleGame(const Options& o, std::uint64_t runSeed) {
    // Game I of a run draws from the seed the run gave it.
    const std::uint64_t seed = o.gameGiven ? GameSeed(runSeed, o.game) : runSeed;
    Session session(o.settings, seed);
    OutBuffer out(1);
    SeriesRecorder series;
    SingleRunOptions run;
    run.trace = o.trace;
    run.series = o.plot.empty() ? nullptr : &series;
    run.errorLog = o.trace == TraceFormat::None ? stderr : nullptr; // a trace has them already
    run.keepErrors = o.json;
    run.stop = &stopSignal;
    run.limits = o.limits;
    SingleRunResult result;
    bool draws = false;
    std::string xLabel = "Spins played";
    // Only a script can step back, so replays and drawn runs skip the undo ring's copy of the
    // state on every spin.
    if (o.mode != Mode::Script) {
        session.GetEngine().SetUndoEnabled(false);
    }

    if (o.mode == Mode::Spins) {
        draws = true;
        DrawnSpinSource source(o.spins);
        result = Play(session, source, out, run);
    } else if (o.mode == Mode::Numbers && o.numbers[0] != '@') {
        ByteReader check = ByteReader::FromText(o.numbers);
        NumberParser checker(check, "--numbers");
        std::uint32_t n = 0;
        while (checker.Next(n)) {
        }
        ByteReader play = ByteReader::FromText(o.numbers);
        NumberParser parser(play, "--numbers");
        NumberListSource source(parser);
        result = Play(session, source, out, run);
    } else if (o.mode == Mode::Numbers) {
        const std::string path = o.numbers.substr(1);
        if (path.empty()) {
            throw UsageError("--numbers: '@' must be followed by a file name, or by - for "
                             "standard input");
        }
        const std::string name = path == "-" ? "standard input" : Printable(path, 200);
        TwoPassInput input(path, name);
        ByteReader checked = input.First();
        {
            NumberParser checker(checked, name);
            std::uint32_t n = 0;
            while (checker.Next(n)) {
            }
        }
        ByteReader r = input.Second(checked);
        NumberParser parser(r, name);
        NumberListSource source(parser);
        result = Play(session, source, out, run);
    } else {
        const std::string name = o.script == "-" ? "standard input" : Printable(o.script, 200);
        TwoPassInput input(o.script, name);
        ScriptCheck check;
        ByteReader checked = input.First();
        {
            ScriptSource source(checked, name);
            check = CheckScript(source);
        }
        draws = check.drawsNumbers;
        xLabel = "Events played";
        ByteReader r = input.Second(checked);
        ScriptSource source(r, name);
        result = Play(session, source, out, run);
    }

    if (result.stoppedBy != 0) {
        // The record of the last event is whole; nothing that would look like a finished run
        // (summary, final state, picture) follows.
        out.Finish();
        std::fprintf(stderr, "vostrel-sim: stopped by %s after %llu events\n",
                     SignalName(result.stoppedBy), static_cast<unsigned long long>(result.events));
        return 128 + result.stoppedBy;
    }
    if (result.limited && o.trace != TraceFormat::None) {
        // A trace shows the displays, which play on; where the limits stopped goes beside it.
        const char* names[2] = {"Martingale", "Modified Martingale"};
        for (int i = 0; i < 2; ++i) {
            std::fprintf(stderr, "vostrel-sim: %s: %s; result under the limits %lld\n", names[i],
                         LimitStateText(result.limits[i]).c_str(),
                         static_cast<long long>(result.limits[i].result));
        }
    }
    if (draws && !o.seedGiven && (o.trace != TraceFormat::None || o.plot == "-")) {
        ReportSeed(seed);
    }
    const Engine& e = session.GetEngine();
    if (o.json) {
        EventRecord rec;
        if (result.lastText) {
            rec.text = *result.lastText;
        }
        rec.number = result.lastNumber;
        if (result.lastError) {
            rec.error = *result.lastError;
        }
        std::string errors;
        if (o.gameGiven) {
            errors += ", \"game\": " + std::to_string(o.game) +
                      ", \"run_seed\": " + std::to_string(runSeed);
        }
        if (o.fairness) {
            errors += ", \"fairness\": ";
            AppendFairnessJson(errors, FairnessOf(e.Counts(), "--fairness"));
        }
        errors += ", \"errors\": [";
        for (std::size_t i = 0; i < result.errorList.size(); ++i) {
            const EventError& ee = result.errorList[i];
            errors += i == 0 ? "{\"where\": " : ", {\"where\": ";
            AppendJsonText(errors, ee.where);
            errors += ", \"event\": ";
            AppendJsonText(errors, ee.event);
            errors += ", \"message\": ";
            AppendJsonText(errors, ee.message);
            errors += '}';
        }
        errors += ']';
        if (result.limited) {
            AppendLimitsJson(errors, o.limits, result);
        }
        AppendTraceJson(out, e, rec, seed, errors);
    } else if (o.trace == TraceFormat::None && o.plot != "-") {
        std::string text;
        if (o.gameGiven) {
            text += "Game " + std::to_string(o.game) + " of the Monte Carlo run with seed " +
                    std::to_string(runSeed) + '\n';
        }
        AppendGameSummary(text, e, result,
                          draws ? std::optional<std::uint64_t>(seed) : std::nullopt);
        if (o.fairness) {
            text += '\n';
            AppendFairnessText(text, FairnessOf(e.Counts(), "--fairness"));
        }
        out.Append(text);
    }
    out.Finish();
    if (!o.plot.empty()) {
        PlotEnvironment env;
        GamePlot plot;
        const std::string played = o.mode == Mode::Script
                                       ? NumberText(static_cast<double>(result.events), 0) +
                                             (result.events == 1 ? " event" : " events")
                                       : NumberText(static_cast<double>(result.events), 0) +
                                             (result.events == 1 ? " spin" : " spins");
        plot.title = {
            "Actual win of one game over " + played,
            RunSettingsText(o.settings, draws ? std::optional<std::uint64_t>(seed) : std::nullopt) +
                (series.Changes().empty()
                     ? ""
                     : " at the start; changes by the script marked where they happen")};
        if (o.gameGiven) {
            plot.title[0] += ", game " + std::to_string(o.game) + " of the run with seed " +
                             std::to_string(runSeed);
        }
        plot.xLabel = xLabel;
        plot.series = &series;
        WriteGamePlot(o.plot, plot);
    }
    return result.errors != 0 ? 1 : 0;
}

unsigned Threads(const Options& o) {
    return o.threads != 0 ? o.threads : UsableCpus();
}

// The figures of a whole run, as text or JSON, and its picture.
void ReportMonteCarlo(const Options& o, const MonteCarloConfig& cfg,
                      const MonteCarloResult& result) {
    // With the picture on standard output, the figures are left out.
    if (o.plot != "-") {
        OutBuffer out(1);
        std::string text;
        if (o.json) {
            AppendMonteCarloJson(text, cfg, result);
            text += '\n';
        } else {
            AppendMonteCarloSummary(text, cfg, result);
        }
        out.Append(text);
        out.Finish();
    } else if (o.mode != Mode::Merge && !o.seedGiven) {
        ReportSeed(cfg.seed);
    }
    if (!o.plot.empty()) {
        PlotEnvironment env;
        WriteMonteCarloPlot(o.plot, MonteCarloPlotOf(cfg, result));
    }
}

int RunSweepMode(const Options& o, const MonteCarloConfig& cfg) {
    std::atomic<std::uint64_t> done{0};
    std::vector<SweepPoint> points;
    {
        const std::uint64_t total = CheckedWork(o, cfg.games, SweepCombinations(o.sweep));
        Progress progress(done, total, o.progress, cfg);
        points = RunSweep(cfg, o.sweep, &done);
    }
    if (o.plot != "-") {
        OutBuffer out(1);
        std::string text;
        if (o.json) {
            AppendSweepJson(text, cfg, o.sweep, points);
            text += '\n';
        } else {
            AppendSweepTable(text, cfg, o.sweep, points);
        }
        out.Append(text);
        out.Finish();
    } else if (!o.seedGiven) {
        ReportSeed(cfg.seed);
    }
    if (!o.plot.empty()) {
        PlotEnvironment env;
        WriteSweepPlot(o.plot, SweepPlotOf(cfg, o.sweep, points, o.sweepFigure));
    }
    return 0;
}

int RunMonteCarloMode(const Options& o, std::uint64_t seed) {
    MonteCarloConfig cfg;
    cfg.settings = o.settings;
    cfg.games = o.games;
    cfg.spinsPerGame = o.spins;
    cfg.seed = seed;
    cfg.threads = Threads(o);
    cfg.limits = o.limits;
    if (!o.sweep.empty()) {
        return RunSweepMode(o, cfg);
    }
    if (!o.partial.empty()) {
        const auto [first, end] = ShardGames(cfg.games, o.shard, o.shards);
        CheckedWork(o, end - first, 1);
        // Find an unwritable place before the games are played.
        CheckWritable(o.partial, "--partial");
        std::atomic<std::uint64_t> done{0};
        Partial part;
        part.run = cfg;
        part.shard = o.shard;
        part.shards = o.shards;
        {
            Progress progress(done, (end - first) * cfg.spinsPerGame, o.progress, cfg);
            part.counts = PlayMonteCarlo(cfg, first, end, &done);
        }
        WriteFileReplacing(o.partial, PartialJson(part), "--partial");
        return 0;
    }
    std::atomic<std::uint64_t> done{0};
    MonteCarloResult result;
    {
        Progress progress(done, CheckedWork(o, cfg.games, 1), o.progress, cfg);
        result = RunMonteCarlo(cfg, &done);
    }
    ReportMonteCarlo(o, cfg, result);
    return 0;
}

// A partial result, read as it streams in: a regular file, opened so that a FIFO or device
// cannot hold the program, or standard input for "-".
Partial ReadPartialFile(const std::string& path, const std::string& name) {
    if (path == "-" && StandardInputClosed()) {
        throw UsageError("--merge: cannot read standard input: it is closed");
    }
    const Fd fd(path == "-" ? 0 : OpenInputFile(path, "--merge: "));
    try {
        ByteReader in(fd.fd, "'" + name + "'");
        return ReadPartial(in, name);
    } catch (const UsageError& e) {
        // A failed read names the file as ByteReader does; say it is the merge's.
        const std::string what = e.what();
        throw UsageError(what.rfind("--merge", 0) == 0 ? what : "--merge: " + what);
    }
}

int RunMergeMode(const Options& o) {
    std::vector<Partial> parts;
    std::vector<std::string> names;
    for (const std::string& path : o.merge) {
        names.push_back(Printable(path, 200));
        parts.push_back(ReadPartialFile(path, names.back()));
    }
    Partial whole = MergePartials(parts, names);
    MonteCarloConfig cfg = whole.run;
    // The thread count is not part of a run: as a run here would, the result reports
    // --threads, or the CPUs this process may use.
    cfg.threads = Threads(o);
    const MonteCarloResult result = Summarize(cfg, std::move(whole.counts));
    ReportMonteCarlo(o, cfg, result);
    return 0;
}

// The fairness of the counts of a statistics file, read as the statistics window loads one.
int RunCountsMode(const Options& o) {
    const std::string name = "'" + Printable(o.counts, 200) + "'";
    CountRows rows;
    try {
        PosixFileSystem fs;
        LoadStatistics(fs, o.counts, rows);
    } catch (const Error& e) {
        throw UsageError("--counts: cannot read " + name + ": " + e.what());
    }
    const FairnessFigures f = FairnessOf(rows, "--counts: " + name);
    std::string text;
    if (o.json) {
        AppendFairnessJson(text, f);
        text += '\n';
    } else {
        AppendFairnessText(text, f);
    }
    OutBuffer out(1);
    out.Append(text);
    out.Finish();
    return 0;
}

int Run(int argc, char** argv) {
    HoldClosedStandardDescriptors();
    CatchStopSignals();
    const Options o = ParseOptions(argc, argv);
    if (o.mode == Mode::Help) {
        OutBuffer out(1);
        out.Append(HelpText());
        out.Finish();
        return 0;
    }
    if (const char* kernel = std::getenv(kKernelVariable)) {
        ChooseKernel(kernel);
    }
    if (o.mode == Mode::Version) {
        OutBuffer out(1);
        out.Append(o.json ? VersionJson(VOSTREL_VERSION) : "vostrel-sim " VOSTREL_VERSION "\n");
        out.Finish();
        return 0;
    }
    // Where the picture goes is checked before any work is done; the picture itself is written
    // whole or not at all when it is ready.
    if (!o.plot.empty()) {
        if (!PlotsAvailable()) {
            throw UsageError(std::string("--plot: ") + kNoPictures);
        }
        CheckWritable(o.plot, "--plot");
        // A picture's bytes would only garble a terminal.
        if (o.plot == "-" && ::isatty(1) == 1) {
            throw UsageError("--plot -: standard output is a terminal; send the picture to a file "
                             "or a program");
        }
    }
    const std::uint64_t seed = o.seedGiven ? o.seed : ClockSeed();
    if (o.mode == Mode::MonteCarlo) {
        return RunMonteCarloMode(o, seed);
    }
    if (o.mode == Mode::Merge) {
        return RunMergeMode(o);
    }
    if (o.mode == Mode::Counts) {
        return RunCountsMode(o);
    }
    return RunSingleGame(o, seed);
}

} // namespace

int main(int argc, char** argv) {
    try {
        const int status = Run(argc, argv);
        // A game stopped by a signal has written its last record; the program now ends by it.
        if (const int sig = stopSignal.load(); sig != 0 && status == 128 + sig) {
            DieBy(sig);
        }
        return status;
    } catch (const UsageError& e) {
        std::fprintf(stderr, "vostrel-sim: %s\n", e.what());
    } catch (const WriteError& e) {
        std::fprintf(stderr, "vostrel-sim: %s\n", e.what());
        return 1;
    } catch (const std::bad_alloc&) {
        std::fputs("vostrel-sim: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vostrel-sim: %s\n", e.what());
    }
    return 2;
}
