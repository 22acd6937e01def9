// SPDX-License-Identifier: MIT
// vostrel-sim: the game on the command line.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <random>
#include <span>
#include <thread>
#include <unistd.h>

#include "Input.h"
#include "KernelChoice.h"
#include "Modes.h"
#include "MonteCarlo.h"
#include "MonteCarloGame.h"
#include "Options.h"
#include "Output.h"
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

// The signal that asked the program to stop, once a game is being played (0: none); before
// and after that, the signal ends the program at once.
std::atomic<int> stopSignal{0};
std::atomic<bool> stopGently{false};

// The Monte Carlo run under way, for the message of a signal that ends it: its spins played
// so far and in all, and whether its progress bar is on the terminal's last line.
std::atomic<std::atomic<std::uint64_t>*> runDone{nullptr};
std::atomic<std::uint64_t> runTotal{0};
std::atomic<bool> barShown{false};

// Decimal digits of v at the end of buf; where they start. Safe in a signal handler.
char* Digits(std::uint64_t v, char* end) {
    do {
        *--end = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    return end;
}

// "vostrel-sim: stopped by SIGTERM after 1200 of 50000 spins", on stderr with write() alone, as
// a signal handler may.
void SayRunStopped(int sig) {
    std::atomic<std::uint64_t>* done = runDone.load();
    if (done == nullptr) {
        return;
    }
    const std::uint64_t total = runTotal.load();
    const std::uint64_t played = std::min(done->load(std::memory_order_relaxed), total);
    char text[160];
    char* at = text;
    const auto add = [&at, &text](const char* from, const char* to) {
        while (from != to && at != text + sizeof text) {
            *at++ = *from++;
        }
    };
    const auto addText = [&add](const char* s) { add(s, s + std::strlen(s)); };
    char number[24];
    char* const numberEnd = number + sizeof number;
    if (barShown.load()) {
        addText("\r\033[K");
    }
    addText("vostrel-sim: stopped by ");
    addText(sig == SIGINT ? "SIGINT" : sig == SIGTERM ? "SIGTERM" : "SIGHUP");
    addText(" after ");
    add(Digits(played, numberEnd), numberEnd);
    addText(" of ");
    add(Digits(total, numberEnd), numberEnd);
    addText(" spins\n");
    for (const char* p = text; p < at;) {
        const ssize_t n = ::write(2, p, static_cast<std::size_t>(at - p));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        p += n;
    }
}

extern "C" void OnStopSignal(int sig) {
    if (stopGently.load()) {
        stopSignal.store(sig);
        return;
    }
    const int savedErrno = errno;
    SayRunStopped(sig);
    RemoveTempFilesNow();
    errno = savedErrno;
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
    // As many games side by side as the run gives a thread (one plays the scalar path), on as
    // many threads as the run will use.
    constexpr std::size_t kGames = 16;
    const auto games = static_cast<std::size_t>(std::min<std::uint64_t>(cfg.games, kGames));
    const std::uint64_t spins = std::min<std::uint64_t>(cfg.spinsPerGame, 4096);
    std::uint64_t seeds[kGames];
    GameOutcome out[kGames];
    for (std::size_t i = 0; i < games; ++i) {
        seeds[i] = GameSeed(cfg.seed, i);
    }
    const auto start = std::chrono::steady_clock::now();
    PlayGames(cfg.settings, std::span(seeds, games), spins, std::span(out, games));
    const double secs =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // As many threads as the run plays on: every one given, up to one a game.
    const std::uint64_t threads =
        std::clamp<std::uint64_t>(cfg.games, 1, std::max(1u, cfg.threads));
    return static_cast<double>(games * spins) / std::max(secs, 1e-6) * static_cast<double>(threads);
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
        runTotal.store(total);
        runDone.store(&done);
        const char* term = std::getenv("TERM");
        if (wanted && ::isatty(2) == 1 && (term == nullptr || std::strcmp(term, "dumb") != 0)) {
            guess_ = GuessRate(cfg);
            barShown.store(true);
            thread_ = std::thread([this] { Loop(); });
        }
    }
    ~Progress() {
        Stop();
        runDone.store(nullptr);
    }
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
        barShown.store(false);
    }

  private:
    void Loop() {
        const auto start = std::chrono::steady_clock::now();
        std::unique_lock<std::mutex> lock(mutex_);
        // Drawn at once, then four times a second; games report their spins as they play, and
        // tenths of a percent show that a long run moves.
        do {
            const std::uint64_t done = std::min(done_.load(std::memory_order_relaxed), total_);
            const double secs =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double frac =
                total_ != 0 ? static_cast<double>(done) / static_cast<double>(total_) : 1;
            // For the first half second, the rate of the short games played before the run: the
            // first reports come too soon after the start to give a rate.
            const double rate =
                done != 0 && secs >= 0.5 ? static_cast<double>(done) / secs : guess_;
            const double left = rate > 0 ? static_cast<double>(total_ - done) / rate : 0;
            constexpr int kBar = 30;
            const int filled = static_cast<int>(frac * kBar);
            char bar[kBar + 1];
            for (int i = 0; i < kBar; ++i) {
                bar[i] = i < filled ? '#' : '.';
            }
            bar[kBar] = 0;
            std::fprintf(stderr, "\r[%s] %5.1f%%  %.1f M spins/s  %s left\033[K", bar, frac * 100,
                         rate / 1e6, TimeText(left).c_str());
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
    ModeContext ctx;
    ctx.stopSignal = &stopSignal;
    ctx.stopGently = &stopGently;
    ctx.progress = [](std::atomic<std::uint64_t>& done, std::uint64_t total, bool wanted,
                      const MonteCarloConfig& cfg) -> std::shared_ptr<void> {
        return std::make_shared<Progress>(done, total, wanted, cfg);
    };
    return RunMode(o, o.seedGiven ? o.seed : ClockSeed(), ctx);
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
