// SPDX-License-Identifier: MIT
#include "Controls.h"

#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

// --- GroupBox -------------------------------------------------------------------------------

namespace {
constexpr int kCaptionLeft = 8;
// Room kept on the right: the gap beside the caption, the frame's line and a pixel of face.
constexpr int kCaptionRightRoom = 6;
} // namespace

QFont GroupBox::CaptionFont() const {
    QFont f = font();
    const QString text = title();
    const int room = width() - kCaptionLeft - kCaptionRightRoom;
    const int spaces = static_cast<int>(text.count(QLatin1Char(' ')));
    const QFontMetrics fm(f);
    const int over = fm.horizontalAdvance(text) - room;
    if (over <= 0 || spaces == 0) {
        return f;
    }
    // Every space a whole pixel narrower, but never gone.
    const int narrower = std::min((over + spaces - 1) / spaces,
                                  std::max(0, fm.horizontalAdvance(QLatin1Char(' ')) - 1));
    f.setWordSpacing(f.wordSpacing() - narrower);
    return f;
}

QRect GroupBox::CaptionRect() const {
    const QFontMetrics fm(CaptionFont());
    return {kCaptionLeft, 0, fm.horizontalAdvance(title()), fm.height()};
}

QRect GroupBox::FrameRect() const {
    const int top = fontMetrics().height() / 2 - 1;
    return {0, top, width(), height() - top};
}

void GroupBox::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    const QColor face = palette().color(QPalette::Window);
    const QRect frame = FrameRect();
    const QRect caption = CaptionRect();
    // The frame is broken where the caption stands, with a little room on either side.
    p.setClipRegion(QRegion(rect()) - QRegion(caption.adjusted(-2, 0, 2, 0)));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(face.darker(101));
    p.drawRoundedRect(QRectF(frame).adjusted(1, 1, -1, -1), 2, 2);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(face.darker(103), 1));
    p.drawRoundedRect(QRectF(frame).adjusted(1.5, 1.5, -1.5, -1.5), 1.5, 1.5);
    p.setPen(QPen(face.darker(111), 1));
    p.drawRoundedRect(QRectF(frame).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    p.setClipping(false);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setFont(CaptionFont());
    style()->drawItemText(&p, caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextHideMnemonic,
                          palette(), isEnabled(), title(), QPalette::WindowText);
}

// --- CheckBox -------------------------------------------------------------------------------

namespace {

// The style's click area of a check box is the whole box: what assistive technology reports
// (it asks the style) is then where the box takes its clicks.
class WholeCheckBoxStyle : public QProxyStyle {
  public:
    QRect subElementRect(SubElement element, const QStyleOption* option,
                         const QWidget* widget) const override {
        if (element == SE_CheckBoxClickRect && option != nullptr) {
            return option->rect;
        }
        return QProxyStyle::subElementRect(element, option, widget);
    }
};

} // namespace

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent) {
    // One for all boxes, kept to the end of the program: a widget holds its style by a plain
    // pointer, also while it is destroyed.
    static QStyle* const style = new WholeCheckBoxStyle;
    setStyle(style);
}

// --- SpeedButton ----------------------------------------------------------------------------

SpeedButton::SpeedButton(QWidget* parent) : QToolButton(parent) {
    setCheckable(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
}

QRect SpeedButton::CaptionRect() const {
    const QFontMetrics fm(font());
    const int textWidth = fm.horizontalAdvance(text());
    const QSize picture = icon().isNull() ? QSize(0, 0) : iconSize();
    const int gap = picture.isEmpty() ? 0 : kSpacing;
    const int left = (width() - (textWidth + gap + picture.width())) / 2;
    return {left, (height() - fm.height()) / 2, textWidth, fm.height()};
}

QRect SpeedButton::PictureRect() const {
    if (icon().isNull()) {
        return {};
    }
    const QRect caption = CaptionRect();
    const QSize picture = iconSize();
    return {caption.right() + 1 + kSpacing, (height() - picture.height()) / 2, picture.width(),
            picture.height()};
}

void SpeedButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    // The picture is scaled smoothly where the screen's scale is not a whole number; at whole
    // scales its pixels stay sharp.
    const qreal scale = p.deviceTransform().m11();
    p.setRenderHint(QPainter::SmoothPixmapTransform, std::abs(scale - std::round(scale)) > 1e-3);
    QStyleOptionButton panel;
    panel.initFrom(this);
    const bool down = isDown() || isChecked();
    panel.state |= down ? QStyle::State_Sunken : QStyle::State_Raised;
    if (isChecked()) {
        panel.state |= QStyle::State_On;
    }
    style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &panel, &p, this);
    if (isChecked() && !isDown()) {
        // Latched down: a dotted face, as a speed button that stays down shows it.
        const QRect face = rect().adjusted(2, 2, -2, -2);
        p.fillRect(face, palette().color(QPalette::Window).darker(125));
        p.fillRect(face, QBrush(palette().color(QPalette::Light), Qt::Dense4Pattern));
        // A shadow along the top and left edges: the face lies below the frame.
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(face.topLeft(), face.topRight());
        p.drawLine(face.topLeft(), face.bottomLeft());
    }
    // Pressed or latched, the caption and the picture move a pixel right and down.
    const QPoint shift = down ? QPoint(1, 1) : QPoint(0, 0);
    style()->drawItemText(&p, CaptionRect().translated(shift), Qt::AlignLeft | Qt::AlignVCenter,
                          palette(), isEnabled(), text(), QPalette::ButtonText);
    if (!icon().isNull()) {
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        icon().paint(&p, PictureRect().translated(shift), Qt::AlignCenter, mode);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}
