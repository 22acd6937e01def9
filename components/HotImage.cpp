// SPDX-License-Identifier: MIT
#include "HotImage.h"

#include "HotImageAccessible.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace vostrel {

namespace {

using spotgeometry::Clamped;
using spotgeometry::SpotBox;

// A copy of image whose pixels of the colour of its bottom-left pixel are clear.
QImage WithoutTransparentColour(const QImage& image) {
    if (image.isNull()) {
        return image;
    }
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb clear = out.pixel(0, out.height() - 1) | 0xFF000000u;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if ((line[x] | 0xFF000000u) == clear) {
                line[x] = 0;
            }
        }
    }
    return out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

THotImage::THotImage(QWidget* parent)
    : QWidget((InstallHotImageAccessibleFactory(), parent)),
      hotSpots_(std::make_unique<THotSpots>(this)) {
    setMouseTracking(true);
    QWidget::setCursor(cursor_);
    color_ = palette().color(QPalette::Button);
    setAccessibleName(tr("Picture with hot spots"));
    // Keyboard focus from Tab only: a click must not change what a mouse user sees.
    setFocusPolicy(Qt::TabFocus);
}

THotImage::~THotImage() {
    // The spots go with the widget; nothing is announced for them any more.
    hotSpot_ = nullptr;
    highlightedSpot_ = nullptr;
    focusSpot_ = nullptr;
    currentSpot_ = nullptr;
    OnSelectSpot = nullptr;
    highlightBitmap_ = QImage();
    hotSpots_.reset();
}

void THotImage::SetPicture(const QImage& picture) {
    picture_ = picture;
    scaled_.clear();
    drawnPicture_ = Drawn(picture_);
    if (autoSize_ && !picture_.isNull()) {
        resize(picture_.size());
    }
    updateGeometry();
    MappingChanged();
}

QImage THotImage::Drawn(const QImage& image) const {
    return transparent_ ? WithoutTransparentColour(image) : image;
}

void THotImage::UpdateDrawnPictures() {
    drawnPicture_ = Drawn(picture_);
    drawnMask_ = Drawn(maskPicture_);
    for (ScaledPictures& scaled : scaled_) {
        scaled.drawnPicture = Drawn(scaled.picture);
        scaled.drawnMask = Drawn(scaled.mask);
        scaled.highlight = QImage();
    }
}

void THotImage::AddScaledPictures(double scale, const QImage& picture, const QImage& mask) {
    if (!(scale > 0) || picture.isNull()) {
        return;
    }
    ScaledPictures scaled;
    scaled.scale = scale;
    scaled.picture = picture;
    scaled.mask = mask;
    scaled.drawnPicture = Drawn(picture);
    scaled.drawnMask = Drawn(mask);
    scaled_.push_back(std::move(scaled));
    update();
}

THotImage::ScaledPictures* THotImage::ScaledFor(double sx, double sy) {
    for (ScaledPictures& scaled : scaled_) {
        if (std::abs(scaled.scale - sx) < 1e-3 && std::abs(scaled.scale - sy) < 1e-3) {
            return &scaled;
        }
    }
    return nullptr;
}

namespace {

// The pixels that a rectangle of picture pixels covers at a scale, rounded as the pictures
// for that scale were drawn.
QRect ScaledBox(const QRect& r, double s) {
    const auto at = [s](int v) { return static_cast<int>(std::lround(v * s)); };
    return QRect(QPoint(at(r.left()), at(r.top())),
                 QPoint(at(r.right() + 1) - 1, at(r.bottom() + 1) - 1));
}

} // namespace

void THotImage::ComposeScaledHighlight(ScaledPictures& scaled) const {
    const double s = scaled.scale;
    const QRect box = ScaledBox(HighlightArea(), s);
    QImage bitmap(box.size(), QImage::Format_ARGB32_Premultiplied);
    bitmap.fill(transparent_ ? color_ : QColor(Qt::transparent));
    if (!bitmap.isNull()) {
        QPainter painter(&bitmap);
        QRegion local;
        for (const QRect& r : highlightRegion_) {
            local += ScaledBox(r, s);
        }
        local.translate(-box.topLeft());
        if (!highlightIsRectangle_) {
            painter.setClipRegion(QRegion(bitmap.rect()) - local);
            painter.drawImage(-box.topLeft(), scaled.drawnPicture);
        }
        painter.setClipRegion(local);
        if (scaled.drawnMask.isNull()) {
            // No mask for this scale: the highlight of the picture's own pixels, enlarged.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(QRectF(QPointF(0, 0), QSizeF(HighlightArea().size()) * s),
                              highlightBitmap_);
            painter.end();
            scaled.highlight = std::move(bitmap);
            scaled.highlightBox = box;
            return;
        }
        const QPoint maskAt(static_cast<int>(std::lround(highlightMaskOrigin_.x() * s)),
                            static_cast<int>(std::lround(highlightMaskOrigin_.y() * s)));
        painter.drawImage(maskAt - box.topLeft(), scaled.drawnMask);
    }
    scaled.highlight = std::move(bitmap);
    scaled.highlightBox = box;
}

void THotImage::MappingChanged() {
    // The highlight is kept in picture pixels; only the part that can be on the widget is
    // composed, and that part follows the mapping.
    RecomposeHighlight();
    update();
}

void THotImage::RecomposeHighlight() {
    TSpot* spot = highlightedSpot_;
    const std::uint8_t state = highlightState_;
    if (spot == nullptr) {
        return;
    }
    highlightedSpot_ = nullptr; // so that the same spot and state compose anew
    HighlightSpot(spot, state);
}

void THotImage::SetMappingFlag(bool& flag, bool on) {
    if (flag != on) {
        flag = on;
        MappingChanged();
    }
}

void THotImage::SetStretch(bool on) {
    SetMappingFlag(stretch_, on);
}

void THotImage::SetProportional(bool on) {
    SetMappingFlag(proportional_, on);
}

void THotImage::SetCenter(bool on) {
    SetMappingFlag(center_, on);
}

void THotImage::SetTransparent(bool on) {
    if (transparent_ != on) {
        transparent_ = on;
        UpdateDrawnPictures();
        MappingChanged();
    }
}

void THotImage::SetColor(const QColor& color) {
    if (color_ != color) {
        color_ = color;
        if (transparent_) {
            MappingChanged();
        }
    }
}

TPictureMapping THotImage::GetPictureMapping() const {
    TPictureMapping m;
    m.Wp = picture_.width();
    m.Hp = picture_.height();
    const int cw = width();
    const int ch = height();
    std::int64_t w = m.Wp;
    std::int64_t h = m.Hp;
    if (stretch_ || (proportional_ && (w > cw || h > ch))) {
        if (proportional_ && w > 0 && h > 0) {
            // As large as fits with the picture's own shape.
            if (w * ch >= h * cw) {
                h = h * cw / w;
                w = cw;
            } else {
                w = w * ch / h;
                h = ch;
            }
        } else {
            w = cw;
            h = ch;
        }
    }
    m.Wd = static_cast<std::int32_t>(w);
    m.Hd = static_cast<std::int32_t>(h);
    if (center_) {
        m.Ld = static_cast<std::int32_t>((cw - w) / 2);
        m.Td = static_cast<std::int32_t>((ch - h) / 2);
    }
    return m;
}

void THotImage::SetAutoSize(bool on) {
    autoSize_ = on;
    if (autoSize_ && !picture_.isNull()) {
        resize(picture_.size());
    }
}

void THotImage::SetMaskPicture(const QImage& mask) {
    maskPicture_ = mask;
    scaled_.clear();
    drawnMask_ = Drawn(maskPicture_);
}

void THotImage::SetHotCursor(const QCursor& cursor) {
    hotCursor_ = cursor;
}

void THotImage::SetCursor(const QCursor& cursor) {
    cursor_ = cursor;
    if (hotSpot_ == nullptr) {
        QWidget::setCursor(cursor_);
    }
}

void THotImage::SetHint(const QString& hint) {
    hint_ = hint;
    if (hotSpot_ == nullptr) {
        setToolTip(hint_);
        UpdateAccessibleText();
    }
}

int THotImage::HotSpotIndex() const {
    return hotSpot_ == nullptr ? -1 : hotSpots_->IndexOf(hotSpot_);
}

QSize THotImage::sizeHint() const {
    return picture_.isNull() ? QWidget::sizeHint() : picture_.size();
}

TSpot* THotImage::SpotAtPos(QPoint pos) const {
    const std::optional<QPoint> p = GetPictureMapping().ToPicture(pos);
    return p ? hotSpots_->SpotAt(*p) : nullptr;
}

void THotImage::HitTest(QPoint pos) {
    if (hitPosKnown_ && pos == lastHitPos_) {
        return;
    }
    hitPosKnown_ = true;
    lastHitPos_ = pos;
    // A pressed spot keeps the mouse even where it overlaps a spot earlier in the list.
    TSpot* spot = nullptr;
    const std::optional<QPoint> p = GetPictureMapping().ToPicture(pos);
    if (pressed_ && highlightedSpot_ != nullptr && p && highlightedSpot_->ContainsPoint(*p)) {
        spot = highlightedSpot_;
    } else {
        spot = p ? hotSpots_->SpotAt(*p) : nullptr;
    }
    SetHotSpot(spot);
}

void THotImage::SetHotSpot(TSpot* spot) {
    if (spot == hotSpot_) {
        return;
    }
    hotSpot_ = spot;
    if (QToolTip::isVisible()) {
        QToolTip::hideText(); // the next hint belongs to the new spot
    }
    QWidget::setCursor(spot != nullptr ? hotCursor_ : cursor_);
    UpdateAccessibleText();
    if (OnSelectSpot) {
        OnSelectSpot(*this, spot);
    }
}

void THotImage::SpotRemoved(TSpot* spot) {
    if (spot == hotSpot_) {
        SetHotSpot(nullptr);
    }
    // Never keep a spot that may be freed next.
    if (spot == highlightedSpot_) {
        HighlightSpot(nullptr, 0);
        highlightedSpot_ = nullptr;
    }
    if (spot == focusSpot_) {
        update(FocusFrameArea(spot));
        focusSpot_ = nullptr;
    }
    if (spot == currentSpot_) {
        currentSpot_ = nullptr;
    }
}

bool THotImage::GetMaskOffset(TSpot* spot, std::uint8_t& state, QPoint& position) const {
    if (maskPicture_.isNull() || spot == nullptr || spot->MaskItem() == nullptr) {
        return false;
    }
    const TSpotMaskItem& item = *spot->MaskItem();
    if (state > 1) {
        return false;
    }
    if (!item.HasState(state)) {
        if (state == 1 && item.HasState(0)) {
            state = 0; // no pressed image: the normal one shows
        } else {
            return false;
        }
    }
    const auto& pos = item.Position[state];
    position = QPoint(Clamped(pos.X), Clamped(pos.Y));
    return true;
}

void THotImage::HighlightSpot(TSpot* spot, std::uint8_t state) {
    QPoint position;
    bool image = GetMaskOffset(spot, state, position);
    if (spot == highlightedSpot_ && state == highlightState_) {
        return;
    }
    highlightState_ = state;
    highlightedSpot_ = spot;
    for (ScaledPictures& scaled : scaled_) {
        scaled.highlight = QImage();
    }

    const bool wasVisible = highlightVisible_;
    const QRect oldArea = highlightBitmap_.isNull() ? QRect() : HighlightArea();

    const TPictureMapping mapping = GetPictureMapping();
    QRect box;
    if (image) {
        const std::optional<QRegion> region = spot->CreateRegion();
        if (region) {
            // Only what can be on the widget is composed.
            const QRect drawable =
                QRect(QPoint(0, 0), picture_.size()) | mapping.ToPictureBox(rect());
            box = region->boundingRect() & drawable;
        }
        if (box.isEmpty()) {
            image = false;
        } else {
            highlightOrigin_ = box.topLeft();
            QImage bitmap(box.size(), QImage::Format_ARGB32_Premultiplied);
            bitmap.fill(transparent_ ? color_ : QColor(Qt::transparent));
            QPainter painter(&bitmap);
            const QRegion local = region->translated(-box.topLeft());
            if (spot->Shape() != TSpot::kRectangle) {
                // Outside the spot's shape the box shows the ordinary picture.
                painter.setClipRegion(QRegion(bitmap.rect()) - local);
                painter.drawImage(-box.topLeft(), drawnPicture_);
            }
            painter.setClipRegion(local);
            // The mask point at the mask position lands on the box's top-left corner.
            painter.drawImage(-position, drawnMask_);
            painter.end();
            highlightBitmap_ = std::move(bitmap);
            highlightRegion_ = *region & box;
            highlightIsRectangle_ = spot->Shape() == TSpot::kRectangle;
            highlightMaskOrigin_ = box.topLeft() - position;
        }
    }
    if (!image) {
        highlightBitmap_ = QImage();
    }
    // Through the same mapping as the painting, every pixel the areas touch.
    if (wasVisible && !oldArea.isEmpty()) {
        update(mapping.ToClient(oldArea));
    }
    if (image) {
        update(mapping.ToClient(box));
    }
    highlightVisible_ = image;
}

void THotImage::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // At a fractional scale of the screen whole picture pixels cannot all become the same
    // number of screen pixels: the picture is drawn smoothly there, so that every line of it
    // keeps one width. At whole scales (and within the widget's own mapping) pixels stay sharp.
    const qreal dpr = painter.deviceTransform().m11(); // the screen's scale, also when rendered
    painter.setRenderHint(QPainter::SmoothPixmapTransform, std::abs(dpr - std::round(dpr)) > 1e-3);
    const TPictureMapping mapping = GetPictureMapping();
    const QTransform toClient = mapping.Transform();
    const bool drawPicture = !drawnPicture_.isNull() && mapping.Wd > 0 && mapping.Hd > 0;
    ScaledPictures* scaled =
        drawPicture ? ScaledFor(dpr * mapping.Wd / mapping.Wp, dpr * mapping.Hd / mapping.Hp)
                    : nullptr;
    paintedScale_ = scaled != nullptr ? scaled->scale : 1.0;
    if (scaled != nullptr) {
        // Pictures drawn for this scale: one of their pixels to each pixel of the screen.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        const QTransform toScreen =
            QTransform::fromScale(1 / scaled->scale, 1 / scaled->scale) * toClient;
        if (highlightVisible_) {
            if (scaled->highlight.isNull()) {
                ComposeScaledHighlight(*scaled);
            }
            const QRect area = HighlightArea();
            const QRect whole = mapping.ToClient(area, TPictureMapping::Round::Inner);
            painter.setClipRegion(event->region() - QRegion(whole));
            painter.setTransform(toScreen);
            painter.drawImage(QPoint(0, 0), scaled->drawnPicture);
            painter.resetTransform();
            painter.setClipRegion(event->region() & mapping.ToClient(area));
            painter.setTransform(toScreen);
            painter.drawImage(scaled->highlightBox.topLeft(), scaled->highlight);
            painter.resetTransform();
        } else {
            painter.setTransform(toScreen);
            painter.drawImage(QPoint(0, 0), scaled->drawnPicture);
            painter.resetTransform();
        }
    } else if (highlightVisible_) {
        // The picture and the highlight go through the same mapping, so a scaled highlight
        // covers exactly the pixels of the picture it stands for. The picture leaves out the
        // pixels the highlight covers whole; only the edge pixels that the two share are
        // painted twice, the highlight last.
        const QRect area = HighlightArea();
        const QRect whole = mapping.ToClient(area, TPictureMapping::Round::Inner);
        if (drawPicture) {
            painter.setClipRegion(event->region() - QRegion(whole));
            painter.setTransform(toClient);
            painter.drawImage(QPoint(0, 0), drawnPicture_);
            painter.resetTransform();
        }
        painter.setClipRegion(event->region() & mapping.ToClient(area));
        painter.setTransform(toClient);
        painter.drawImage(area.topLeft(), highlightBitmap_);
        painter.resetTransform();
    } else if (drawPicture) {
        painter.setTransform(toClient);
        painter.drawImage(QPoint(0, 0), drawnPicture_);
        painter.resetTransform();
    }
    if (hasFocus() && focusFrameShown_ && focusSpot_ != nullptr) {
        // A dotted frame, black under white, that shows on any picture.
        const QRect frame = mapping.ToClient(SpotBox(focusSpot_)).adjusted(0, 0, -1, -1);
        if (frame.isValid()) {
            painter.setClipRegion(event->region());
            painter.setPen(QPen(Qt::black, 1));
            painter.drawRect(frame);
            painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
            painter.drawRect(frame);
        }
    }
    if (OnPaint) {
        painter.setClipRegion(event->region());
        OnPaint(*this, painter);
    }
}

void THotImage::mousePressEvent(QMouseEvent* event) {
    HitTest(event->position().toPoint());
    QWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) {
        LeftPressed(true);
    }
}

void THotImage::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!doubleClicks_) {
        mousePressEvent(event); // a press like any other
        return;
    }
    HitTest(event->position().toPoint());
    QWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) {
        // The second press of a double click raises DblClick; its release raises no Click.
        LeftPressed(false);
        DblClick();
    }
}

void THotImage::LeftPressed(bool armsClick) {
    pressed_ = true;
    clickArmed_ = armsClick;
    HighlightSpot(hotSpot_, 1);
}

void THotImage::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The widget holds the mouse while the button is down: the hot spot is the one the last
    // move found, not looked up again here.
    pressed_ = false;
    HighlightSpot(hotSpot_, 0);
    QWidget::mouseReleaseEvent(event);
    const bool armed = clickArmed_;
    clickArmed_ = false;
    if (armed && rect().contains(event->position().toPoint())) {
        Click();
    }
}

void THotImage::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    mouseInside_ = rect().contains(pos);
    if (pressed_) {
        if (rect().contains(pos)) {
            HitTest(pos);
        } else {
            SetHotSpot(nullptr);
        }
        // The spot pressed stays highlighted: pressed while the mouse is on it.
        HighlightSpot(highlightedSpot_, highlightedSpot_ == hotSpot_ ? 1 : 0);
    } else {
        HitTest(pos);
        HighlightSpot(hotSpot_, 0);
    }
    QWidget::mouseMoveEvent(event);
}

void THotImage::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    mouseInside_ = false;
    UpdateAccessibleText();
    // A modal window that opens over this one (an error box raised by a click here) takes the
    // mouse from it while the mouse stays where it was: the highlight stays as the click's
    // handler set it.
    const QWidget* modal = QApplication::activeModalWidget();
    const bool blocked = (modal != nullptr && modal != window() && !modal->isAncestorOf(this)) ||
                         rect().contains(mapFromGlobal(QCursor::pos()));
    if (pressed_) {
        return;
    }
    if (!blocked) {
        HighlightSpot(nullptr, 0);
    } else if (!leaveDeferred_) {
        // Once the box has gone, a mouse that is then elsewhere has left.
        leaveDeferred_ = true;
        window()->installEventFilter(this);
    }
}

void THotImage::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    mouseInside_ = true;
    EndDeferredLeave();
}

void THotImage::EndDeferredLeave() {
    if (leaveDeferred_) {
        leaveDeferred_ = false;
        window()->removeEventFilter(this);
    }
}

bool THotImage::eventFilter(QObject* watched, QEvent* event) {
    if (leaveDeferred_ && watched == window() && event->type() == QEvent::WindowUnblocked) {
        EndDeferredLeave();
        if (!pressed_ && !rect().contains(mapFromGlobal(QCursor::pos()))) {
            HighlightSpot(nullptr, 0);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void THotImage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        pressed_ = false;
        clickArmed_ = false;
        HighlightSpot(nullptr, 0);
        if (isVisible()) {
            repaint();
        }
    }
}

void THotImage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (stretch_ || proportional_ || center_ || highlightVisible_) {
        MappingChanged();
    }
}

bool THotImage::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        QString text = hint_;
        if (hotSpot_ != nullptr) {
            text = QString::fromLatin1(hotSpot_->HintText);
            if (OnGetHintText) {
                OnGetHintText(*this, hotSpot_, text);
            }
        }
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    return QWidget::event(event);
}

QRect THotImage::FocusFrameArea(TSpot* spot) const {
    return GetPictureMapping().ToClient(SpotBox(spot)).adjusted(-1, -1, 1, 1);
}

void THotImage::Click() {
    if (hotAreasOnly_ && (hotSpot_ == nullptr || hotSpot_ != highlightedSpot_)) {
        return;
    }
    if (OnClick) {
        OnClick(*this);
    }
}

void THotImage::DblClick() {
    if (hotAreasOnly_ && (hotSpot_ == nullptr || hotSpot_ != highlightedSpot_)) {
        return;
    }
    if (OnDblClick) {
        OnDblClick(*this);
    }
}
} // namespace vostrel
