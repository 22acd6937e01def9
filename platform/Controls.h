// SPDX-License-Identifier: MIT
#pragma once
// The group box, check box and toggle button of the windows, drawn and hit as the layouts were
// made for: a group's frame line through the middle of its caption, a check box that takes a
// click anywhere in its rectangle, a toggle button with its caption and picture centred together
// and a down state that stands out.

#include <QCheckBox>
#include <QGroupBox>
#include <QToolButton>

class GroupBox : public QGroupBox {
    Q_OBJECT

  public:
    using QGroupBox::QGroupBox;
    // The caption's rectangle: at the top, 8 pixels in, ending clear of the right edge.
    QRect CaptionRect() const;
    // The caption's font: the group's, with its spaces narrowed as far as the caption needs
    // to fit the frame (captions that place words over columns with runs of spaces).
    QFont CaptionFont() const;
    // The frame's rectangle: its top line halfway down the caption.
    QRect FrameRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};

class CheckBox : public QCheckBox {
    Q_OBJECT

  public:
    explicit CheckBox(QWidget* parent = nullptr);

  protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// A button that stays down when clicked and comes up on the next click (checkable), showing
// its caption and, to the right of it, its picture.
class SpeedButton : public QToolButton {
    Q_OBJECT

  public:
    explicit SpeedButton(QWidget* parent = nullptr);
    static constexpr int kSpacing = 4; // between caption and picture
    // Where the caption and the picture go when the button is up.
    QRect CaptionRect() const;
    QRect PictureRect() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
};
