// SPDX-License-Identifier: MIT
// How long Cancel takes to stop a long study of the Study window and hand the window back for
// the next one, under the offscreen platform: the time of a click on "Cancel" until the study's
// threads have ended and "Run" takes a click again, for many short evenings and for a few long
// ones (whose games learn of the cancel only where they report their spins). The reference is a
// click on "New seed" in the same window, measured in turn with each Cancel. Prints its figures
// (--json for one JSON object). Not a test: it never fails on a time.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "StudyWindow.h"

namespace {

template <class T> T* In(QWidget* w, const char* name) {
    return w->findChild<T*>(QString::fromLatin1(name));
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Shape {
    const char* name;
    const char* games;
    const char* spins;
};

struct Figures {
    std::vector<double> cancelMs, referenceMs;
    int notStopped = 0;
};

double ClickMs(QPushButton* button) {
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(button, Qt::LeftButton);
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    bool json = false;
    int rounds = 9;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--json") == 0) {
            json = true;
        } else if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(5, std::atoi(argv[++i]));
        }
    }
    QApplication app(argc, argv);
    StudyWindow study;
    study.show();
    if (!QTest::qWaitForWindowExposed(&study)) {
        std::fprintf(stderr, "bench_study: the window was not shown\n");
        return 1;
    }
    const Shape shapes[] = {{"short evenings", "1000000", "1000000"},
                            {"long evenings", "1000", "1000000000"}};
    Figures figures[2];
    auto* run = In<QPushButton>(&study, "run");
    auto* cancel = In<QPushButton>(&study, "cancel");
    auto* newSeed = In<QPushButton>(&study, "newSeed");
    auto* progress = In<QProgressBar>(&study, "progress");
    for (int round = 0; round < rounds; ++round) {
        for (int s = 0; s < 2; ++s) {
            In<QLineEdit>(&study, "games")->setText(QLatin1String(shapes[s].games));
            In<QLineEdit>(&study, "spins")->setText(QLatin1String(shapes[s].spins));
            figures[s].referenceMs.push_back(ClickMs(newSeed));
            QTest::mouseClick(run, Qt::LeftButton);
            // Cancelled at a different point of the study in each round, once it plays.
            if (!QTest::qWaitFor([&] { return progress->value() > 0; }, 30000)) {
                std::fprintf(stderr, "bench_study: the study did not start\n");
                return 1;
            }
            QTest::qWait(20 + 37 * round);
            figures[s].cancelMs.push_back(ClickMs(cancel));
            if (study.Running() || !run->isEnabled()) {
                ++figures[s].notStopped;
            }
        }
    }
    if (json) {
        std::printf("{");
    }
    for (int s = 0; s < 2; ++s) {
        const Figures& f = figures[s];
        const double worst = *std::max_element(f.cancelMs.begin(), f.cancelMs.end());
        if (json) {
            std::printf("%s\"%s\": {\"rounds\": %d, \"cancel_ms_median\": %.3f, "
                        "\"cancel_ms_max\": %.3f, \"reference_click_ms_median\": %.3f, "
                        "\"not_stopped\": %d}",
                        s == 0 ? "" : ", ", shapes[s].name, rounds, Median(f.cancelMs), worst,
                        Median(f.referenceMs), f.notStopped);
        } else {
            std::printf("%-15s (%s evenings of %s spins): Cancel %.2f ms median, %.2f ms at "
                        "most over %d rounds; a click on New seed %.2f ms; %d not stopped\n",
                        shapes[s].name, shapes[s].games, shapes[s].spins, Median(f.cancelMs), worst,
                        rounds, Median(f.referenceMs), f.notStopped);
        }
    }
    if (json) {
        std::printf("}\n");
    }
    return 0;
}
