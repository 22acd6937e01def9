// SPDX-License-Identifier: MIT
// bench_window: the spin rate of the real main window under the offscreen platform.
//
// Runs automatic spins at delay 0 through the real event loop, first with the displays following
// the engine at most once a frame, then with a full refresh and repaint after every spin; then
// measures how long a click on Auto waits behind the spins, and the CPU the program uses while
// idle and between slow ticks. Prints the figures; with --json, one JSON object instead.

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "DXTimer.h"
#include "ErrorHandler.h"
#include "Unit1.h"
#include "Unit2.h"

namespace {

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Runs the application's own event loop for ms milliseconds.
void RunLoop(int ms) {
    QTimer::singleShot(ms, qApp, [] { QCoreApplication::exit(0); });
    QApplication::exec();
}

struct SpinRun {
    double spinsPerSecond = 0;
    double refreshesPerSecond = 0;
    bool currentAfterStop = false;
};

class Bench {
  public:
    Bench() : form2_(&form_) {
        form_.SetForm2(&form2_);
        form_.show();
        if (!QTest::qWaitForWindowExposed(&form_)) {
            std::fprintf(stderr, "bench_window: the window was not shown\n");
        }
        edit1_ = form_.findChild<QLineEdit*>(QStringLiteral("Edit1"));
        auto_ = form_.findChild<QToolButton*>(QStringLiteral("SpeedButton1"));
    }

    void SetDelay(const char* text) { edit1_->setText(QString::fromLatin1(text)); }
    void ClickAuto() { QTest::mouseClick(auto_, Qt::LeftButton); }
    bool AutoDown() const { return auto_->isChecked(); }

    SpinRun Spins(TForm1::RefreshMode mode, int ms) {
        form_.SetRefreshMode(mode);
        SetDelay("0");
        const std::uint32_t spins0 = form_.Game().State().SpinCount;
        const std::uint64_t refreshes0 = form_.RefreshCount();
        QElapsedTimer clock;
        clock.start();
        ClickAuto();
        RunLoop(ms);
        ClickAuto();
        const double seconds = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
        SpinRun run;
        run.spinsPerSecond = (form_.Game().State().SpinCount - spins0) / seconds;
        run.refreshesPerSecond = static_cast<double>(form_.RefreshCount() - refreshes0) / seconds;
        run.currentAfterStop = form_.DisplaysCurrent();
        form_.SetRefreshMode(TForm1::RefreshMode::Coalesced);
        return run;
    }

    // A click on Auto (up) posted into the running loop, as input arrives: how long it waits
    // before the button takes it, and when the last spin ran relative to the click.
    struct ClickRun {
        double clickToHandledMs = 0;
        double clickToLastSpinMs = 0;
        std::uint64_t spinsAfterClick = 0;
        bool currentAtOnce = false;
    };
    ClickRun ClickLatency() {
        SetDelay("0");
        ClickAuto();
        QElapsedTimer clock;
        clock.start();
        std::int64_t posted = -1;
        std::int64_t handled = -1;
        std::int64_t lastSpin = -1;
        std::uint32_t spinsAtClick = 0;
        bool current = false;
        const auto tick = QObject::connect(form_.DXTimer1, &TDXTimer::Timer, qApp,
                                           [&] { lastSpin = clock.nsecsElapsed(); });
        const auto toggled = QObject::connect(auto_, &QToolButton::toggled, qApp, [&](bool down) {
            if (!down) {
                handled = clock.nsecsElapsed();
            }
        });
        const auto clicked = QObject::connect(auto_, &QToolButton::clicked, qApp, [&] {
            current = form_.DisplaysCurrent();
            QTimer::singleShot(50, qApp, [] { QCoreApplication::exit(0); });
        });
        QTimer::singleShot(500, qApp, [&] {
            const QPointF at(auto_->width() / 2.0, auto_->height() / 2.0);
            const QPointF global = auto_->mapToGlobal(at);
            spinsAtClick = form_.Game().State().SpinCount;
            posted = clock.nsecsElapsed();
            QCoreApplication::postEvent(auto_, new QMouseEvent(QEvent::MouseButtonPress, at, global,
                                                               Qt::LeftButton, Qt::LeftButton, {}));
            QCoreApplication::postEvent(auto_,
                                        new QMouseEvent(QEvent::MouseButtonRelease, at, global,
                                                        Qt::LeftButton, Qt::NoButton, {}));
        });
        QApplication::exec();
        QObject::disconnect(tick);
        QObject::disconnect(toggled);
        QObject::disconnect(clicked);
        if (AutoDown()) {
            ClickAuto();
        }
        ClickRun run;
        run.clickToHandledMs = static_cast<double>(handled - posted) * 1e-6;
        run.clickToLastSpinMs = static_cast<double>(lastSpin - posted) * 1e-6;
        run.spinsAfterClick = form_.Game().State().SpinCount - spinsAtClick;
        run.currentAtOnce = current;
        return run;
    }

    // "Back" held down with the left button for ms milliseconds while Auto spins at delay 0: the
    // repeat steps (one per tick of the repeat timer), when the first came after the press, the
    // largest gap between two steps, and the spins played in between.
    struct HoldRun {
        int steps = 0;
        double firstStepMs = 0;
        double largestGapMs = 0;
        std::uint64_t spins = 0;
        bool currentAfterRelease = false;
    };
    HoldRun HoldBack(int ms) {
        auto* back = form_.findChild<QPushButton*>(QStringLiteral("Button3"));
        SetDelay("0");
        ClickAuto();
        RunLoop(200);
        std::vector<std::int64_t> ticks;
        QElapsedTimer clock;
        const auto tick = QObject::connect(form_.Timer1, &QTimer::timeout, qApp,
                                           [&] { ticks.push_back(clock.nsecsElapsed()); });
        std::uint64_t spins = 0;
        const auto spin =
            QObject::connect(form_.DXTimer1, &TDXTimer::Timer, qApp, [&] { ++spins; });
        clock.start();
        QTest::mousePress(back, Qt::LeftButton);
        RunLoop(ms);
        // Released outside the button: no click's step, only the repeat's.
        QTest::mouseMove(back, QPoint(-20, -20));
        QTest::mouseRelease(back, Qt::LeftButton, {}, QPoint(-20, -20));
        QObject::disconnect(tick);
        QObject::disconnect(spin);
        ClickAuto();
        HoldRun run;
        run.steps = static_cast<int>(ticks.size());
        run.firstStepMs = ticks.empty() ? 0 : static_cast<double>(ticks.front()) * 1e-6;
        for (std::size_t i = 1; i < ticks.size(); ++i) {
            run.largestGapMs =
                std::max(run.largestGapMs, static_cast<double>(ticks[i] - ticks[i - 1]) * 1e-6);
        }
        run.spins = spins;
        run.currentAfterRelease = form_.DisplaysCurrent();
        return run;
    }

    // CPU use of the whole process over ms milliseconds of the event loop, in percent of a core.
    double CpuPercent(int ms) {
        const double cpu0 = CpuSeconds();
        QElapsedTimer clock;
        clock.start();
        RunLoop(ms);
        return 100.0 * (CpuSeconds() - cpu0) / (static_cast<double>(clock.nsecsElapsed()) * 1e-9);
    }

    TForm1& Form() { return form_; }

  private:
    TForm1 form_;
    TForm2 form2_;
    QLineEdit* edit1_ = nullptr;
    QToolButton* auto_ = nullptr;
};

} // namespace

int main(int argc, char** argv) {
    bool json = false;
    int seconds = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (std::strncmp(argv[i], "--seconds=", 10) == 0) {
            seconds = std::max(1, std::atoi(argv[i] + 10));
        }
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // A failing spin would show a box nobody closes; count it instead.
    int errors = 0;
    ErrorBox::SetRecorder([&](const QString&, const QString&) { ++errors; });

    Bench bench;
    const SpinRun coalesced = bench.Spins(TForm1::RefreshMode::Coalesced, seconds * 1000);
    const SpinRun everySpin = bench.Spins(TForm1::RefreshMode::EverySpin, seconds * 1000);
    const auto click = bench.ClickLatency();
    const auto hold = bench.HoldBack(2000);

    const double idleCpu = bench.CpuPercent(1000);
    bench.SetDelay("1000");
    bench.ClickAuto();
    const double slowCpu = bench.CpuPercent(2500);
    bench.ClickAuto();

    const double ratio =
        everySpin.spinsPerSecond > 0 ? coalesced.spinsPerSecond / everySpin.spinsPerSecond : 0;
    if (json) {
        std::printf("{\"spins_per_second_coalesced\": %.0f, \"refreshes_per_second_coalesced\": "
                    "%.1f, \"spins_per_second_refresh_every_spin\": %.0f, \"ratio\": %.1f, "
                    "\"click_to_handled_ms\": %.3f, \"click_to_last_spin_ms\": %.3f, "
                    "\"spins_after_click\": %llu, \"displays_current_after_click\": %s, "
                    "\"idle_cpu_percent_auto_up\": %.2f, \"cpu_percent_auto_down_delay_1000\": "
                    "%.2f, \"hold_back_steps\": %d, \"hold_back_first_step_ms\": %.1f, "
                    "\"hold_back_largest_gap_ms\": %.1f, \"hold_back_spins\": %llu, "
                    "\"errors\": %d}\n",
                    coalesced.spinsPerSecond, coalesced.refreshesPerSecond,
                    everySpin.spinsPerSecond, ratio, click.clickToHandledMs,
                    click.clickToLastSpinMs, static_cast<unsigned long long>(click.spinsAfterClick),
                    click.currentAtOnce ? "true" : "false", idleCpu, slowCpu, hold.steps,
                    hold.firstStepMs, hold.largestGapMs,
                    static_cast<unsigned long long>(hold.spins), errors);
    } else {
        std::printf("spins per second, delay 0, coalesced refresh: %12.0f (%.1f refreshes/s)\n",
                    coalesced.spinsPerSecond, coalesced.refreshesPerSecond);
        std::printf("spins per second, delay 0, refresh every spin: %11.0f\n",
                    everySpin.spinsPerSecond);
        std::printf("ratio coalesced / every spin:                  %11.1f\n", ratio);
        std::printf("click on Auto (up): handled after %.3f ms, last spin at %+.3f ms, %llu spins "
                    "after the click was posted; displays current at once: %s\n",
                    click.clickToHandledMs, click.clickToLastSpinMs,
                    static_cast<unsigned long long>(click.spinsAfterClick),
                    click.currentAtOnce ? "yes" : "no");
        std::printf("Back held 2 s under Auto, delay 0: %d steps, the first after %.1f ms, largest "
                    "gap %.1f ms, %llu spins meanwhile; displays current after release: %s\n",
                    hold.steps, hold.firstStepMs, hold.largestGapMs,
                    static_cast<unsigned long long>(hold.spins),
                    hold.currentAfterRelease ? "yes" : "no");
        std::printf("CPU with Auto up (idle):          %6.2f %% of a core\n", idleCpu);
        std::printf("CPU with Auto down, delay 1000 ms: %6.2f %% of a core\n", slowCpu);
        if (errors != 0) {
            std::printf("errors shown: %d\n", errors);
        }
    }
    return 0;
}
