// SPDX-License-Identifier: MIT
#include "DXTimer.h"

#include <QApplication>
#include <QPointer>
#include <QThread>

#include <climits>

#include "ErrorHandler.h"

namespace {
constexpr std::int64_t kNsPerMs = 1'000'000;
}

TDXTimer::TDXTimer(QObject* parent) : QObject(parent), pump_(this) {
    // One shot at a time: the next check is armed after a tick has run, so a tick never
    // overlaps itself and a zero wait gives one tick per pass of the event loop, with painting
    // and input handled in between.
    pump_.setSingleShot(true);
    pump_.setTimerType(Qt::PreciseTimer);
    connect(&pump_, &QTimer::timeout, this, &TDXTimer::Check);
    clock_.start();
}

void TDXTimer::SetInterval(int ms) {
    interval_ = ms < 0 ? 0 : ms;
    if (enabled_ && !inTick_) {
        ArmForNext();
    }
}

void TDXTimer::SetEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    if (enabled) {
        lastTickNs_ = clock_.nsecsElapsed();
        if (!inTick_) {
            ArmForNext();
        }
    } else {
        pump_.stop();
    }
}

bool TDXTimer::HeldBack() const {
    // Ticks belong to the main loop: not while a modal box or any other nested loop runs.
    if (QThread::currentThread()->loopLevel() > 1 || QApplication::activeModalWidget() != nullptr) {
        return true;
    }
    return activeOnly_ && QGuiApplication::applicationState() != Qt::ApplicationActive;
}

void TDXTimer::ArmForNext() {
    const std::int64_t intervalNs = interval_ * kNsPerMs;
    const std::int64_t waitNs = lastTickNs_ + intervalNs - clock_.nsecsElapsed();
    if (waitNs <= 0) {
        pump_.start(0);
        return;
    }
    const std::int64_t waitMs = (waitNs + kNsPerMs - 1) / kNsPerMs;
    pump_.start(static_cast<int>(std::min<std::int64_t>(waitMs, INT_MAX)));
}

void TDXTimer::Check() {
    if (!enabled_ || inTick_) {
        return;
    }
    if (HeldBack()) {
        pump_.start(kHeldBackPollMs);
        return;
    }
    const std::int64_t now = clock_.nsecsElapsed();
    const std::int64_t intervalNs = interval_ * kNsPerMs;
    const std::int64_t elapsed = now - lastTickNs_;
    if (elapsed < intervalNs) {
        ArmForNext();
        return;
    }
    int lag = 1;
    if (intervalNs == 0) {
        lastTickNs_ = now;
    } else {
        const std::int64_t whole = elapsed / intervalNs;
        lag = static_cast<int>(std::min<std::int64_t>(whole, INT_MAX));
        // Keep to the schedule: the next tick is due a whole interval after this one was.
        lastTickNs_ += whole * intervalNs;
    }

    QPointer<TDXTimer> self(this);
    // A copy, so that the handler may replace OnTimer while it runs.
    const TimerEvent handler = OnTimer;
    inTick_ = true;
    RunHandler([&] {
        if (handler) {
            handler(this, lag);
        }
        if (self != nullptr) {
            emit Timer(this, lag);
        }
    });
    if (self == nullptr) {
        return;
    }
    inTick_ = false;
    if (enabled_) {
        ArmForNext();
    }
}
