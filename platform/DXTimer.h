// SPDX-License-Identifier: MIT
#pragma once
// TDXTimer: the idle-loop timer that drives automatic spins. It ticks from the main event loop
// once its interval has passed since the previous tick (on every pass of the loop when the
// interval is 0) and never from a nested loop, such as that of a modal message box.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

class TDXTimer : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Interval READ Interval WRITE SetInterval)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(bool ActiveOnly READ ActiveOnly WRITE SetActiveOnly)

  public:
    // Sender is the timer itself; LagCount the number of whole intervals elapsed (at least 1).
    using TimerEvent = std::function<void(QObject* Sender, int LagCount)>;

    explicit TDXTimer(QObject* parent = nullptr);

    // Milliseconds between ticks; a negative value is stored as 0. A change takes effect from
    // the next check, measured from the previous tick; it does not restart the timer.
    int Interval() const { return interval_; }
    void SetInterval(int ms);

    // Enabling starts the interval afresh from that moment; setting the value it already has
    // changes nothing.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    // When set, ticks only while the application is active. Off by default.
    bool ActiveOnly() const { return activeOnly_; }
    void SetActiveOnly(bool activeOnly) { activeOnly_ = activeOnly; }

    // Called on every tick, before the Timer signal. An error escaping it goes to the error box.
    TimerEvent OnTimer;

    // How long to wait before looking again while ticks are held back by a nested loop.
    static constexpr int kHeldBackPollMs = 15;

  signals:
    void Timer(QObject* Sender, int LagCount);

  private:
    void Check();
    bool HeldBack() const;
    void ArmForNext();

    QTimer pump_;
    QElapsedTimer clock_;
    std::int64_t lastTickNs_ = 0;
    int interval_ = 1000;
    bool enabled_ = false;
    bool activeOnly_ = false;
    bool inTick_ = false;
};
