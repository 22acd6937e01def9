// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>
#include <vector>

#include "DXTimer.h"
#include "ErrorHandler.h"
#include "Errors.h"

namespace {

// Runs an event loop, as the main loop does, until done() holds or maxMs have passed. The limit
// only ends a failing run; no test asserts how long anything took at most.
void SpinUntil(const std::function<bool()>& done, int maxMs) {
    // The loop and both timers live in this frame, so done() and the lambda's references stay
    // valid until exec() returns.
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(maxMs);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    // done() is looked at every 5 ms, and ticks go on between two looks. A test may therefore find
    // more ticks than it waited for, which is why the counts are mostly checked as lower bounds.
    poll.start(5);
    // Checked once before the loop starts: a condition that already holds returns without
    // processing an event.
    if (!done()) {
        loop.exec();
    }
}

// The condition is constantly false, so the limit timer ends the loop and events are processed for
// the full time.
void SpinFor(int ms) {
    SpinUntil([] { return false; }, ms);
}

// One call of the handler: lag is the count the timer passes in, and atMs is read from the
// fixture's clock, which starts in SetUp.
struct Tick {
    QObject* sender;
    int lag;
    qint64 atMs;
};

class DXTimerTest : public testing::Test {
  protected:
    // The default handler just records. A test that assigns its own OnTimer replaces this one and
    // has to push into ticks itself, or Count() stays at 0.
    void SetUp() override {
        clock.start();
        timer.OnTimer = [this](QObject* sender, int lag) {
            ticks.push_back({sender, lag, clock.elapsed()});
        };
    }
    void TearDown() override { ErrorBox::SetRecorder({}); }
    int Count() const { return static_cast<int>(ticks.size()); }

    QElapsedTimer clock;
    TDXTimer timer;
    std::vector<Tick> ticks;
};

class PaintCounter : public QWidget {
  public:
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

} // namespace

TEST_F(DXTimerTest, IntervalZeroTicksOnEveryPassWhileInputAndPaintingGoOn) {
    PaintCounter widget;
    QLineEdit edit;
    widget.show();
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    // Each tick asks for a repaint, so paints can rise only if paint events get their turn between
    // the ticks.
    timer.OnTimer = [&](QObject* sender, int lag) {
        ticks.push_back({sender, lag, clock.elapsed()});
        widget.update();
    };
    timer.SetInterval(0);
    timer.SetEnabled(true);
    EXPECT_EQ(Count(), 0); // ticks come from the event loop, not from the setter

    // The paints of the first showing are dropped; the two awaited below must come while the timer
    // ticks.
    widget.paints = 0;
    for (const char c : {'4', '2'}) {
        // Posted rather than sent, so the keys wait in the same event queue that the ticks run
        // beside. '4' gives Qt::Key_0 + 4, which is Qt::Key_4. The queue takes ownership of the
        // event.
        QCoreApplication::postEvent(&edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_0 + (c - '0'),
                                                         Qt::NoModifier, QString(QChar(c))));
    }
    SpinUntil([&] { return Count() >= 200 && widget.paints >= 2; }, 5000);
    EXPECT_GE(Count(), 200);
    EXPECT_GE(widget.paints, 2);
    EXPECT_EQ(edit.text(), QStringLiteral("42"));
    for (const Tick& t : ticks) {
        EXPECT_EQ(t.sender, &timer);
        // With interval 0 there are no whole intervals to count, and the lag is 1.
        EXPECT_EQ(t.lag, 1);
    }
}

TEST_F(DXTimerTest, NegativeIntervalIsStoredAsZero) {
    timer.SetInterval(-250);
    EXPECT_EQ(timer.Interval(), 0);
    timer.SetEnabled(true);
    // 100 ticks show that the stored zero also behaves as interval 0, not just that the getter
    // returns it.
    SpinUntil([&] { return Count() >= 100; }, 5000);
    EXPECT_GE(Count(), 100);
}

TEST_F(DXTimerTest, DisabledNeverTicksAndSignalCarriesTheSameTick) {
    std::vector<int> signalled;
    // The signal is watched beside the fixture's OnTimer recorder, so the two counts can be
    // compared at the end.
    QObject::connect(&timer, &TDXTimer::Timer, [&](QObject* sender, int lag) {
        EXPECT_EQ(sender, &timer);
        signalled.push_back(lag);
    });
    timer.SetInterval(0);
    EXPECT_FALSE(timer.Enabled());
    // At interval 0 an enabled timer would tick many times in 50 ms, so a count of 0 shows that it
    // is really off.
    SpinFor(50);
    EXPECT_EQ(Count(), 0);
    timer.SetEnabled(true);
    SpinUntil([&] { return Count() >= 3; }, 5000);
    timer.SetEnabled(false);
    const int stopped = Count();
    ASSERT_GE(stopped, 3);
    SpinFor(50);
    EXPECT_EQ(Count(), stopped);
    EXPECT_EQ(static_cast<int>(signalled.size()), stopped);
}

TEST_F(DXTimerTest, PositiveIntervalTicksAfterItAndCountsWholeIntervals) {
    timer.SetInterval(50);
    timer.SetEnabled(true);
    const qint64 enabledAt = clock.elapsed();
    // No event processing for a while: the first check then finds five intervals gone.
    QThread::msleep(260);
    SpinUntil([&] { return Count() >= 3; }, 5000);
    // The checks below read ticks 0 to 2. With lags of 5, 1 and 1 the last one asks for the third
    // tick no earlier than 50 * 7 - 1 = 349 ms after enabling; the 1 allows for whole-millisecond
    // rounding.
    ASSERT_GE(Count(), 3);
    EXPECT_GE(ticks[0].lag, 5);
    EXPECT_GE(ticks[0].atMs - enabledAt, 250);
    for (const Tick& t : ticks) {
        EXPECT_GE(t.lag, 1);
        EXPECT_EQ(t.sender, &timer);
    }
    // Each later tick comes at least one interval after the schedule point of the one before.
    EXPECT_GE(ticks[2].atMs - enabledAt, 50 * (ticks[0].lag + ticks[1].lag + ticks[2].lag) - 1);
}

TEST_F(DXTimerTest, EnablingStartsTheIntervalAfresh) {
    timer.SetInterval(200);
    timer.SetEnabled(true);
    // Had the first 150 ms counted, the tick would be due about 50 ms after the restart and miss
    // the 199 ms asked for below.
    QThread::msleep(150);
    timer.SetEnabled(false);
    timer.SetEnabled(true);
    const qint64 restartedAt = clock.elapsed();
    SpinUntil([&] { return Count() >= 1; }, 5000);
    ASSERT_GE(Count(), 1);
    EXPECT_GE(ticks[0].atMs - restartedAt, 199);
}

TEST_F(DXTimerTest, SettingTheSameEnabledChangesNothing) {
    timer.SetInterval(100);
    timer.SetEnabled(true);
    // 350 ms hold three whole intervals of 100. A restart by the next call would lose them, and
    // the first lag would fall below 3.
    QThread::msleep(350);
    timer.SetEnabled(true); // already enabled: the interval is not restarted
    SpinUntil([&] { return Count() >= 1; }, 5000);
    ASSERT_GE(Count(), 1);
    EXPECT_GE(ticks[0].lag, 3);

    timer.SetEnabled(false);
    timer.SetEnabled(false);
    const int stopped = Count();
    SpinFor(150);
    EXPECT_EQ(Count(), stopped);
}

TEST_F(DXTimerTest, ChangedIntervalTakesEffectWithoutRestart) {
    timer.SetInterval(10000);
    timer.SetEnabled(true);
    QThread::msleep(350);
    timer.SetInterval(100); // measured from the enabling, so three intervals are already gone
    SpinUntil([&] { return Count() >= 1; }, 5000);
    ASSERT_GE(Count(), 1);
    EXPECT_GE(ticks[0].lag, 3);
}

TEST_F(DXTimerTest, NoTickInsideAModalBox) {
    timer.SetInterval(0);
    timer.SetEnabled(true);
    // The timer has to be ticking before the box opens, or a standstill inside it would prove
    // nothing.
    SpinUntil([&] { return Count() >= 5; }, 5000);
    ASSERT_GE(Count(), 5);

    QMessageBox box(QMessageBox::Information, QStringLiteral("Vostrel"), QStringLiteral("Wait"),
                    QMessageBox::Ok);
    const int atOpen = Count();
    // Stays -1 if the closing lambda does not run, which then fails the comparison with atOpen.
    int atClose = -1;
    // Fires inside the box's own event loop. The count is read before accept(), while the box is
    // still modal.
    QTimer::singleShot(200, &box, [&] {
        atClose = Count();
        box.accept();
    });
    box.exec();
    EXPECT_EQ(atClose, atOpen);

    // Back in the main loop the ticks go on.
    SpinUntil([&] { return Count() > atOpen + 5; }, 5000);
    EXPECT_GT(Count(), atOpen + 5);
}

TEST_F(DXTimerTest, ErrorInATickShowsOneBoxAndTicksWaitForIt) {
    int ticksWhileOpen = -1;
    bool boxSeen = false;
    timer.OnTimer = [&](QObject* sender, int lag) {
        ticks.push_back({sender, lag, clock.elapsed()});
        if (Count() == 1) {
            // Armed before the throw, since nothing after it in this handler runs. It fires in the
            // box's event loop, where it reads the state and closes the box so that exec() can
            // return.
            QTimer::singleShot(150, &timer, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                boxSeen = box != nullptr && box->icon() == QMessageBox::Critical &&
                          box->text() == QStringLiteral("'x' is not a valid integer value.");
                ticksWhileOpen = Count();
                if (box != nullptr) {
                    box->accept();
                }
            });
            throw vostrel::ConversionError("x");
        }
    };
    timer.SetInterval(0);
    timer.SetEnabled(true);
    SpinUntil([&] { return Count() >= 10; }, 5000);
    EXPECT_TRUE(boxSeen);
    EXPECT_EQ(ticksWhileOpen, 1);
    EXPECT_GE(Count(), 10); // the timer goes on after the box
    EXPECT_TRUE(timer.Enabled());
}

TEST_F(DXTimerTest, LongIntervalLetsTheLoopSleep) {
    // Count passes of the event loop: a spinning loop makes thousands in the time a waiting one
    // makes a handful.
    int passes = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &timer,
                     [&] { ++passes; });
    timer.SetInterval(1000);
    timer.SetEnabled(true);
    SpinFor(300);
    const int waiting = passes;
    EXPECT_EQ(Count(), 0);
    // The 5 ms poll in SpinUntil alone wakes the loop about 300 / 5 = 60 times, so the bound
    // leaves room above that.
    EXPECT_LT(waiting, 200);

    passes = 0;
    timer.SetInterval(0);
    SpinFor(300);
    // Measured against the waiting run: with 70 passes there, this one needs more than 340.
    EXPECT_GT(passes, 2 * waiting + 200);
    EXPECT_GT(Count(), 100);
}

TEST_F(DXTimerTest, HandlerMayDisableTheTimer) {
    timer.OnTimer = [&](QObject* sender, int lag) {
        ticks.push_back({sender, lag, clock.elapsed()});
        // Switches the timer off from inside its own tick; no further tick may follow, even at
        // interval 0.
        timer.SetEnabled(false);
    };
    timer.SetInterval(0);
    timer.SetEnabled(true);
    SpinFor(100);
    EXPECT_EQ(Count(), 1);
    timer.SetEnabled(true);
    SpinUntil([&] { return Count() >= 2; }, 5000);
    // Exactly 2, because the handler disables the timer again in the second tick.
    EXPECT_EQ(Count(), 2);
}
