// SPDX-License-Identifier: MIT
// Soak: 10 million engine spins with the undo ring, then 1 million spins in the real main window
// at delay 0 with Back and Forward clicked now and then, watching resident memory.

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Engine.h"
#include "Unit1.h"
#include "Unit2.h"
#include "soak_common.h"

namespace {

// Result of one soak run. Everything starts at zero, so a run that returns early still prints.
struct Run {
    std::uint64_t spins = 0;
    double seconds = 0;
    // The peak is the highest of the periodic readings, so a rise between two of them goes unseen.
    // The start and end readings are not folded into it.
    double startMiB = 0, endMiB = 0, peakMiB = 0;
    std::vector<double> perMillion; // resident memory after each million spins
    double GrowthPerMillion() const {
        // Growth after the first million, when every buffer has reached its size.
        if (perMillion.size() < 2) {
            return 0;
        }
        // Divides by the intervals between samples, not by the samples: ten readings going from 50
        // to 59 MiB give 9 / 9 = 1.0. A single sample, as the engine run leaves under --quick, has
        // no interval and reports 0.
        return (perMillion.back() - perMillion.front()) /
               static_cast<double>(perMillion.size() - 1);
    }
};

// Plays on a bare engine with no event loop. The start reading comes before the engine is built,
// so its buffers count towards the difference between start and end.
Run SoakEngine(std::uint64_t spins) {
    Run run;
    run.startMiB = vostrel::soak::ResidentMiB();
    vostrel::Engine e({}, 12345);
    QElapsedTimer t;
    t.start();
    for (std::uint64_t i = 1; i <= spins; ++i) {
        e.SpinDrawn();
        if (i % 100000 == 0) {
            // Now and then a step back and forward, as a user would.
            e.Back();
            e.Forward();
        }
        if (i % 1000000 == 0) {
            const double mib = vostrel::soak::ResidentMiB();
            run.perMillion.push_back(mib);
            run.peakMiB = std::max(run.peakMiB, mib);
        }
    }
    run.seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
    run.spins = spins;
    run.endMiB = vostrel::soak::ResidentMiB();
    return run;
}

// Plays through the real widgets, so it needs a live QApplication. Start memory is read before the
// forms exist and end memory while they are still alive.
Run SoakWindow(std::uint64_t spins) {
    Run run;
    run.startMiB = vostrel::soak::ResidentMiB();
    TForm1 form1;
    TForm2 form2(&form1);
    form1.SetForm2(&form2);
    form1.show();
    (void)QTest::qWaitForWindowExposed(&form1);
    // findChild matches on object name and type and gives null when either differs, hence the
    // check before any control is used.
    auto* delay = form1.findChild<QLineEdit*>("Edit1");
    auto* back = form1.findChild<QPushButton*>("Button3");
    auto* forward = form1.findChild<QPushButton*>("Button4");
    auto* autoButton = form1.findChild<QAbstractButton*>("SpeedButton1");
    if (!delay || !back || !forward || !autoButton) {
        std::fprintf(stderr, "bench_soak: main window controls not found\n");
        return run;
    }
    // Selecting the old text lets the typed 0 replace it instead of being added to it.
    delay->selectAll();
    QTest::keyClicks(delay, "0");
    QTest::mouseClick(autoButton, Qt::LeftButton);

    QElapsedTimer t;
    t.start();
    // Back and Forward by real clicks between spins.
    QTimer nav;
    int navCount = 0;
    // The count is raised before the test, so odd clicks go Back and even ones Forward, starting
    // with Back. The timer fires only while the loop below processes events.
    QObject::connect(&nav, &QTimer::timeout,
                     [&] { QTest::mouseClick(++navCount % 2 ? back : forward, Qt::LeftButton); });
    nav.start(50);
    std::uint64_t nextMark = 100000;
    const std::uint64_t startSpin = form1.Game().State().SpinCount;
    std::uint64_t played = 0;
    while (played < spins) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Progress is read from the game's own counter, so one pass may advance it by several
        // spins and the total may end above the target.
        played = form1.Game().State().SpinCount - startSpin;
        if (played >= nextMark) {
            const double mib = vostrel::soak::ResidentMiB();
            run.peakMiB = std::max(run.peakMiB, mib);
            // The early mark at 100,000 gives a run of one million spins a first sample to measure
            // growth from. Other marks only feed the peak.
            if (nextMark % 1000000 == 0 || nextMark == 100000) {
                run.perMillion.push_back(mib);
            }
            // Moves on one mark a pass; if a pass crosses several, the following passes catch up.
            nextMark += 100000;
        }
        // Milliseconds. A stopped run reports the spins it really played, not the target.
        if (t.elapsed() > 600000) {
            std::fprintf(stderr, "bench_soak: window run stopped after 10 minutes\n");
            break;
        }
    }
    nav.stop();
    QTest::mouseClick(autoButton, Qt::LeftButton);
    run.seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
    run.spins = played;
    run.endMiB = vostrel::soak::ResidentMiB();
    std::fprintf(stderr, "bench_soak: window run: %d Back/Forward clicks\n", navCount);
    return run;
}

// In JSON this writes one member without the enclosing braces, which main adds; last only decides
// on the separating comma. The rate falls back to 0 when no time was recorded.
void Print(const char* name, const Run& r, bool json, bool last) {
    if (json) {
        std::printf("\"%s\": {\"spins\": %llu, \"seconds\": %.3f, \"spins_per_second\": %.0f, "
                    "\"rss_start_mib\": %.1f, \"rss_end_mib\": %.1f, \"rss_peak_mib\": %.1f, "
                    "\"growth_mib_per_million_spins\": %.3f}%s",
                    name, static_cast<unsigned long long>(r.spins), r.seconds,
                    r.seconds > 0 ? static_cast<double>(r.spins) / r.seconds : 0.0, r.startMiB,
                    r.endMiB, r.peakMiB, r.GrowthPerMillion(), last ? "" : ", ");
    } else {
        std::printf("%-8s %llu spins in %.1f s (%.0f spins/s); resident %.1f MiB at start, %.1f "
                    "at end, %.1f peak; growth %.3f MiB per million spins\n",
                    name, static_cast<unsigned long long>(r.spins), r.seconds,
                    r.seconds > 0 ? static_cast<double>(r.spins) / r.seconds : 0.0, r.startMiB,
                    r.endMiB, r.peakMiB, r.GrowthPerMillion());
    }
}

} // namespace

int main(int argc, char** argv) {
    bool json = false;
    std::uint64_t engineSpins = 10'000'000, windowSpins = 1'000'000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (std::strcmp(argv[i], "--quick") == 0) {
            engineSpins = 1'000'000;
            windowSpins = 100'000;
        } else {
            std::fprintf(stderr, "usage: bench_soak [--json] [--quick]\n");
            return 2;
        }
    }
    // Must come before QApplication, which picks its platform plugin when constructed. A value
    // already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const Run engine = SoakEngine(engineSpins);
    const Run window = SoakWindow(windowSpins);
    if (json) {
        std::printf("{");
        Print("engine", engine, true, false);
        Print("window", window, true, true);
        std::printf("}\n");
    } else {
        Print("engine", engine, false, true);
        Print("window", window, false, true);
    }
    return 0;
}
