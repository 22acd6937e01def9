// SPDX-License-Identifier: MIT
// THotImage from the keyboard: the focus spot, its moves, typed keys, and playing a spot.
#include "HotImage.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QKeyEvent>

#include <cstdlib>

namespace vostrel {

namespace {

using spotgeometry::SpotBox;

// Milliseconds since the first call. Only differences between two readings are used, so the
// starting point doesn't matter, and changes of the system time don't disturb it.
std::int64_t MonotonicMs() {
    static const QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

} // namespace

void THotImage::SetFocusSpot(TSpot* spot) {
    // A spot outside the list is ignored and the focus spot stays; null is accepted and clears it.
    if (spot != nullptr && hotSpots_->IndexOf(spot) < 0) {
        return;
    }
    if (spot == focusSpot_) {
        return;
    }
    if (focusSpot_ != nullptr) {
        // The old frame's area is marked before the pointer changes and the new one after, so the
        // old frame is erased as well as the new one drawn.
        update(FocusFrameArea(focusSpot_));
    }
    focusSpot_ = spot;
    if (focusSpot_ != nullptr) {
        update(FocusFrameArea(focusSpot_));
    }
    AnnounceFocusSpot();
}

void THotImage::ActivateSpot(TSpot* spot) {
    // Readers and other callers may name a spot that is inactive or no longer listed; it must not
    // become hot or raise a click.
    if (spot == nullptr || !spot->IsActive() || hotSpots_->IndexOf(spot) < 0 || !isEnabled()) {
        return;
    }
    // As a click on the spot: hot, highlighted as the button comes up, then Click. The mouse
    // may be elsewhere; its next message finds its own spot again.
    SetHotSpot(spot);
    // Makes the next mouse message hit-test even if the mouse has not moved, since the hot spot no
    // longer matches its position.
    hitPosKnown_ = false;
    HighlightSpot(spot, 0);
    Click();
}

// With no focus spot the direction is ignored and the first active spot is the answer;
// focusInEvent relies on this with (0, 0). Otherwise exactly one of dx and dy should be -1 or 1,
// as (0, 0) puts nothing ahead and gives null.
TSpot* THotImage::SpotToward(int dx, int dy) const {
    if (focusSpot_ == nullptr) {
        for (int i = 0; i < hotSpots_->Count(); ++i) {
            if (hotSpots_->Items(i)->IsActive()) {
                return hotSpots_->Items(i);
            }
        }
        return nullptr;
    }
    const QPoint from = SpotBox(focusSpot_).center();
    TSpot* best = nullptr;
    std::int64_t bestScore = 0;
    for (int i = 0; i < hotSpots_->Count(); ++i) {
        TSpot* spot = hotSpots_->Items(i);
        const QRect box = SpotBox(spot);
        if (spot == focusSpot_ || !spot->IsActive() || box.isEmpty()) {
            continue;
        }
        const QPoint d = box.center() - from;
        // Multiplying by the direction makes the distance positive ahead: going left (dx -1), a
        // centre 30 to the left gives -30 * -1 = 30. Distances are between box centres in picture
        // coordinates, so scaling the widget doesn't change the moves.
        const std::int64_t ahead = dx != 0 ? std::int64_t{d.x()} * dx : std::int64_t{d.y()} * dy;
        const std::int64_t aside = std::abs(dx != 0 ? std::int64_t{d.y()} : std::int64_t{d.x()});
        if (ahead <= 0) {
            continue;
        }
        // Nearest ahead, with a step aside costing twice a step ahead.
        const std::int64_t score = ahead + 2 * aside;
        // Going right, a spot 40 ahead in line scores 40 and beats one 10 ahead and 20 aside,
        // which scores 10 + 2 * 20 = 50. On equal scores the earlier spot in the list stays.
        if (best == nullptr || score < bestScore) {
            best = spot;
            bestScore = score;
        }
    }
    return best;
}

// The first active spot in list order whose key equals key or, with prefix, begins with it. An
// empty prefix matches every active spot, so callers have to guard against it.
TSpot* THotImage::SpotWithKey(const QString& key, bool prefix) const {
    for (int i = 0; i < hotSpots_->Count(); ++i) {
        TSpot* spot = hotSpots_->Items(i);
        if (!spot->IsActive()) {
            continue;
        }
        const QString own = SpotKey(spot);
        if (prefix ? own.startsWith(key) : own == key) {
            return spot;
        }
    }
    return nullptr;
}

void THotImage::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    typed_.clear();
    // As the platform does, the frame shows once the keyboard is in use, not for a focus
    // that merely came with the window.
    focusFrameShown_ = event->reason() == Qt::TabFocusReason ||
                       event->reason() == Qt::BacktabFocusReason ||
                       event->reason() == Qt::ShortcutFocusReason;
    // A focus spot from an earlier visit is kept. It is set directly here, as SetFocusSpot would
    // announce it and the call at the end would do so again.
    if (focusSpot_ == nullptr) {
        TSpot* start = highlightedSpot_ != nullptr && highlightedSpot_->IsActive()
                           ? highlightedSpot_
                           : SpotToward(0, 0);
        focusSpot_ = start;
    }
    if (focusSpot_ != nullptr) {
        update(FocusFrameArea(focusSpot_));
    }
    AnnounceFocusSpot();
}

void THotImage::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    // A half-typed key must not join with what is typed at the next visit. The focus spot itself
    // stays for the return.
    typed_.clear();
    focusFrameShown_ = false;
    if (focusSpot_ != nullptr) {
        update(FocusFrameArea(focusSpot_));
    }
}

void THotImage::Refuse() {
    QApplication::beep();
    if (OnRefuse) {
        OnRefuse(*this);
    }
}

void THotImage::SetKeyClock(KeyClock clock) {
    keyClock_ = std::move(clock);
}

void THotImage::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers mods =
        event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods != Qt::NoModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // As in a list view, keys typed after a pause start a new key.
    const std::int64_t now = keyClock_ ? keyClock_() : MonotonicMs();
    if (now - typedAtMs_ > kTypeAheadMs) {
        typed_.clear();
    }
    typedAtMs_ = now;
    if (!focusFrameShown_ && focusSpot_ != nullptr) {
        focusFrameShown_ = true;
        update(FocusFrameArea(focusSpot_));
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: {
        typed_.clear();
        const int dx = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
        const int dy = event->key() == Qt::Key_Up ? -1 : event->key() == Qt::Key_Down ? 1 : 0;
        if (TSpot* next = SpotToward(dx, dy)) {
            SetFocusSpot(next);
        }
        event->accept();
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: {
        event->accept();
        if (event->isAutoRepeat()) {
            return; // one play per press
        }
        TSpot* target = focusSpot_;
        if (!typed_.isEmpty() && event->key() != Qt::Key_Space) {
            target = SpotWithKey(typed_, false);
        }
        typed_.clear();
        if (target == nullptr) {
            Refuse();
            return;
        }
        SetFocusSpot(target);
        ActivateSpot(target);
        return;
    }
    case Qt::Key_Escape:
        if (!typed_.isEmpty()) {
            typed_.clear();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Backspace:
        if (!typed_.isEmpty()) {
            typed_.chop(1);
            if (TSpot* spot = SpotWithKey(typed_, true); spot != nullptr && !typed_.isEmpty()) {
                SetFocusSpot(spot);
            }
            event->accept();
            return;
        }
        break;
    default: {
        const QString text = event->text();
        if (text.isEmpty() || !text.front().isPrint() || text.front().isSpace()) {
            break;
        }
        event->accept();
        if (!typed_.isEmpty() && SpotWithKey(typed_, true) == nullptr) {
            // Keys that already lead nowhere stay refused until a pause, Escape or Backspace.
            typed_ += text;
            Refuse();
            return;
        }
        if (SpotWithKey(typed_ + text, true) == nullptr) {
            // "37" is no key, and neither "3" nor "7" may be played for it: the frame stays
            // and Enter plays nothing until the keys are forgotten.
            if (!typed_.isEmpty()) {
                typed_ += text;
            }
            Refuse();
            return;
        }
        typed_ += text;
        TSpot* spot = SpotWithKey(typed_, false);
        SetFocusSpot(spot != nullptr ? spot : SpotWithKey(typed_, true));
        return;
    }
    }
    QWidget::keyPressEvent(event);
}

} // namespace vostrel
