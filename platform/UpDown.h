// SPDX-License-Identifier: MIT
#pragma once
// UpDown: an up-down control bound to an edit box. It keeps a signed 16-bit position within a
// minimum and maximum, writes the position into the edit box (optionally with thousands
// separators), steps it by its arrow buttons and by the Up/Down keys in the edit box, and follows
// a number typed into the edit box.
//
// Reading the position reads the edit box: a number there (',' separators allowed) is the
// position, held within the range; any other text leaves the position as it was. The edit box's
// text is never changed by typing elsewhere, so its own change handler sees every change, typed
// or set by the arrows.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QAccessibleEvent;
class QLineEdit;
class QToolButton;

class UpDown : public QWidget {
    Q_OBJECT
    // For stored layouts: give each property with stdset="0" (the setters are not setFoo).
    Q_PROPERTY(int Min READ Min WRITE SetMin)
    Q_PROPERTY(int Max READ Max WRITE SetMax)
    Q_PROPERTY(int Position READ Position WRITE SetPosition NOTIFY PositionChanged)
    Q_PROPERTY(int Increment READ Increment WRITE SetIncrement)
    Q_PROPERTY(bool Wrap READ Wrap WRITE SetWrap)
    Q_PROPERTY(bool Thousands READ Thousands WRITE SetThousands)
    // Object name of the edit box in the same window; bound once both exist.
    Q_PROPERTY(QString Associate READ AssociateName WRITE SetAssociateName)

  public:
    explicit UpDown(QWidget* parent = nullptr);
    ~UpDown() override;

    std::int16_t Min() const { return min_; }
    void SetMin(int value);
    std::int16_t Max() const { return max_; }
    void SetMax(int value);

    // The position, read from the bound edit box when it holds a number.
    std::int16_t Position() const;
    // Sets the position (held within the range) and writes it into the edit box.
    void SetPosition(int value);

    // Step of one arrow click or key press.
    int Increment() const { return increment_; }
    void SetIncrement(int value) { increment_ = value; }

    // Stepping past one end goes to the other end instead of stopping.
    bool Wrap() const { return wrap_; }
    void SetWrap(bool value) { wrap_ = value; }

    // Writes the position as "1,000" rather than "1000" once it reaches 1,000.
    bool Thousands() const { return thousands_; }
    void SetThousands(bool value);

    QLineEdit* Associate() const;
    // Binds the edit box and writes the position into it; null unbinds.
    void SetAssociate(QLineEdit* edit);
    QString AssociateName() const { return associateName_; }
    void SetAssociateName(const QString& name);

    // One step up, as a click on the up arrow does. Nothing happens while disabled.
    void StepUp() { Step(+1); }

    // The text the control writes for a position.
    QString PositionText(int value) const;

    // The control bound to an edit box, or null.
    static UpDown* BoundTo(const QWidget* edit);
    // Sees every accessibility event the controls send (a new value of the bound edit box),
    // whether or not assistive technology is listening (tests install one).
    static std::function<void(const QAccessibleEvent&)>& AccessibleEventObserver();

    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }

  signals:
    // The position changed: by an arrow, a key, SetPosition or a number typed into the edit box.
    void PositionChanged(int position);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void Step(int direction);
    void Bind(QLineEdit* edit);
    void ResolveAssociate() const;
    void EditTextChanged();
    std::int16_t Held(std::int64_t value) const;
    void WriteText();
    void LayOutArrows();

    QToolButton* up_;
    QToolButton* down_;
    QPointer<QLineEdit> edit_;
    const QObject* editObject_ = nullptr; // for comparing only
    QString associateName_;
    std::int16_t min_ = 0;
    std::int16_t max_ = 100;
    // Last known position, not yet held within the range, so that the range and the position
    // may be set in any order.
    mutable std::int16_t position_ = 0;
    int increment_ = 1;
    bool wrap_ = false;
    bool thousands_ = true;
};
