// SPDX-License-Identifier: MIT
#include "UpDown.h"

#include <QAccessible>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>
#include <optional>

#include "QtConvert.h"

namespace {

std::int16_t To16(int value) {
    return static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
}

// A typed number: optional blanks, an optional sign, digits with ',' between groups of three,
// optional blanks. Magnitudes are capped far beyond any 16-bit range, so nothing overflows.
std::optional<std::int64_t> ParseNumber(const QString& text) {
    constexpr std::int64_t kCap = 1'000'000'000'000LL;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto blank = [&](qsizetype k) { return text[k] == QLatin1Char(' ') || text[k] == '\t'; };
    auto digit = [&](qsizetype k) { return k < n && text[k] >= '0' && text[k] <= '9'; };
    while (i < n && blank(i)) {
        ++i;
    }
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (!digit(i)) {
        return std::nullopt;
    }
    std::int64_t mag = 0;
    int group = 0;        // digits in the current group
    bool grouped = false; // a separator has been seen
    while (i < n) {
        if (digit(i)) {
            mag = std::min(kCap, mag * 10 + (text[i].unicode() - '0'));
            ++group;
            if (grouped && group > 3) {
                return std::nullopt;
            }
        } else if (text[i] == ',') {
            // The first group has 1 to 3 digits, every later one exactly 3.
            if ((grouped && group != 3) || (!grouped && group > 3) || !digit(i + 1)) {
                return std::nullopt;
            }
            grouped = true;
            group = 0;
        } else {
            break;
        }
        ++i;
    }
    if (grouped && group != 3) {
        return std::nullopt;
    }
    while (i < n && blank(i)) {
        ++i;
    }
    if (i != n) {
        return std::nullopt;
    }
    return negative ? -mag : mag;
}

} // namespace

UpDown::UpDown(QWidget* parent)
    : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    // A screen reader hears the bound edit box's new value as it changes.
    connect(this, &UpDown::PositionChanged, this, [this](int position) {
        if (edit_ == nullptr) {
            return;
        }
        QAccessibleValueChangeEvent event(edit_.data(), position);
        if (const auto& observer = AccessibleEventObserver()) {
            observer(event);
        }
        // Passed on only while assistive technology listens.
        QAccessible::updateAccessibility(&event);
    });
    const struct {
        QToolButton* button;
        Qt::ArrowType arrow;
        const char* name;
        int direction;
    } arrows[] = {{up_, Qt::UpArrow, "Up", +1}, {down_, Qt::DownArrow, "Down", -1}};
    for (const auto& a : arrows) {
        a.button->setArrowType(a.arrow);
        a.button->setAutoRepeat(true);
        // The keyboard reaches the control through its edit box's Up/Down keys.
        a.button->setFocusPolicy(Qt::NoFocus);
        a.button->setObjectName(QString::fromLatin1(a.name));
        a.button->setAccessibleName(QString::fromLatin1(a.name));
        const int direction = a.direction;
        connect(a.button, &QToolButton::clicked, this, [this, direction] { Step(direction); });
    }
    resize(16, 21);
    LayOutArrows();
}

namespace {

// The edit box's property that names its up-down control.
constexpr char kBoundUpDown[] = "vostrelUpDown";

} // namespace

UpDown::~UpDown() {
    if (edit_ != nullptr) {
        edit_->removeEventFilter(this);
        edit_->setProperty(kBoundUpDown, QVariant());
    }
}

std::function<void(const QAccessibleEvent&)>& UpDown::AccessibleEventObserver() {
    static std::function<void(const QAccessibleEvent&)> observer;
    return observer;
}

UpDown* UpDown::BoundTo(const QWidget* edit) {
    if (edit == nullptr) {
        return nullptr;
    }
    auto* upDown = qobject_cast<UpDown*>(edit->property(kBoundUpDown).value<QObject*>());
    return upDown != nullptr && upDown->edit_ == edit ? upDown : nullptr;
}

void UpDown::SetMin(int value) {
    min_ = To16(value);
}

void UpDown::SetMax(int value) {
    max_ = To16(value);
}

std::int16_t UpDown::Held(std::int64_t value) const {
    const std::int64_t lo = std::min(min_, max_);
    const std::int64_t hi = std::max(min_, max_);
    return static_cast<std::int16_t>(std::clamp(value, lo, hi));
}

std::int16_t UpDown::Position() const {
    ResolveAssociate();
    if (edit_ != nullptr) {
        if (const auto typed = ParseNumber(edit_->text())) {
            position_ = Held(*typed);
        }
    }
    return Held(position_);
}

void UpDown::SetPosition(int value) {
    const std::int16_t old = Position();
    position_ = To16(value);
    WriteText();
    const std::int16_t now = Held(position_);
    if (now != old) {
        emit PositionChanged(now);
    }
}

void UpDown::SetThousands(bool value) {
    thousands_ = value;
    if (edit_ != nullptr) {
        WriteText();
    }
}

QString UpDown::PositionText(int value) const {
    return thousands_ ? IntToQStrThousands(value) : IntToQStr(value);
}

void UpDown::Step(int direction) {
    if (!isEnabled()) {
        return;
    }
    const std::int16_t old = Position();
    const std::int64_t lo = std::min(min_, max_);
    const std::int64_t hi = std::max(min_, max_);
    std::int64_t next = old + direction * static_cast<std::int64_t>(increment_);
    if (next > hi) {
        next = wrap_ ? lo : hi;
    } else if (next < lo) {
        next = wrap_ ? hi : lo;
    }
    position_ = static_cast<std::int16_t>(next);
    // Written even when the position stays, so the edit box shows what the program reads.
    WriteText();
    if (position_ != old) {
        emit PositionChanged(position_);
    }
}

void UpDown::WriteText() {
    if (edit_ == nullptr) {
        return;
    }
    const QString text = PositionText(Held(position_));
    if (edit_->text() != text) {
        edit_->setText(text); // fires the edit box's change handler
    }
}

QLineEdit* UpDown::Associate() const {
    ResolveAssociate();
    return edit_;
}

void UpDown::SetAssociate(QLineEdit* edit) {
    associateName_ = edit != nullptr ? edit->objectName() : QString();
    Bind(edit);
}

void UpDown::SetAssociateName(const QString& name) {
    associateName_ = name;
    // Bound on first use: a stored layout may create the edit box after this control, and the
    // position may not be set yet.
    Bind(nullptr);
}

void UpDown::ResolveAssociate() const {
    if (edit_ != nullptr || associateName_.isEmpty()) {
        return;
    }
    if (auto* edit = window()->findChild<QLineEdit*>(associateName_)) {
        const_cast<UpDown*>(this)->Bind(edit);
    }
}

void UpDown::Bind(QLineEdit* edit) {
    if (edit_ == edit) {
        return;
    }
    if (edit_ != nullptr) {
        edit_->removeEventFilter(this);
        edit_->setProperty(kBoundUpDown, QVariant());
        disconnect(edit_, nullptr, this, nullptr);
    }
    edit_ = edit;
    editObject_ = edit;
    if (edit != nullptr) {
        edit->installEventFilter(this);
        edit->setProperty(kBoundUpDown, QVariant::fromValue<QObject*>(this));
        connect(edit, &QLineEdit::textChanged, this, &UpDown::EditTextChanged);
        WriteText();
    }
}

void UpDown::EditTextChanged() {
    const auto typed = ParseNumber(edit_->text());
    if (!typed) {
        return;
    }
    const std::int16_t old = Held(position_);
    position_ = Held(*typed);
    if (position_ != old) {
        emit PositionChanged(position_);
    }
}

bool UpDown::eventFilter(QObject* watched, QEvent* event) {
    // Only key presses are looked at, and before the edit box pointer is touched: the edit box
    // also gets events while it is being destroyed, when it is no longer a QLineEdit.
    if (event->type() == QEvent::KeyPress && watched == editObject_ && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? +1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool UpDown::event(QEvent* event) {
    if (event->type() == QEvent::Polish) {
        ResolveAssociate();
    }
    return QWidget::event(event);
}

void UpDown::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOutArrows();
}

void UpDown::LayOutArrows() {
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
}
