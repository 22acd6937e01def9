// SPDX-License-Identifier: MIT
#pragma once
// A picture with hot spots (the spot list is in HotSpots.h, the picture mapping in
// PictureMapping.h).
//
// THotImage is a QWidget that paints its Picture, tracks the spot under the mouse (the hot
// spot, shown with HotCursor and the spot's hint), passes clicks on only over a spot while
// HotAreasOnly is set, and highlights one spot at a time with the matching part of its
// MaskPicture. Events are std::function members (OnClick, OnDblClick, OnSelectSpot,
// OnGetHintText, OnPaint), called on the GUI thread; an unset one is skipped.

#include "HotSpots.h"
#include "PictureMapping.h"

#include <QColor>
#include <QCursor>
#include <QImage>
#include <QRegion>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAccessibleEvent;
class QPainter;

namespace vostrel {

class THotImage : public QWidget {
    Q_OBJECT

  public:
    explicit THotImage(QWidget* parent = nullptr);
    ~THotImage() override;

    // The picture; with AutoSize (on by default) the widget takes its size.
    const QImage& Picture() const { return picture_; }
    void SetPicture(const QImage& picture);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);

    // How the picture fills the widget: Stretch scales it to the widget's size, Proportional
    // keeps its shape (shrinking a picture larger than the widget even without Stretch),
    // Center centres it. All off: the picture at the top-left, unscaled.
    bool Stretch() const { return stretch_; }
    void SetStretch(bool on);
    bool Proportional() const { return proportional_; }
    void SetProportional(bool on);
    bool Center() const { return center_; }
    void SetCenter(bool on);
    TPictureMapping GetPictureMapping() const;

    // Transparent: the pixels of the colour of a picture's bottom-left pixel are not drawn (in
    // the picture and in the mask), so the parent shows through; a highlight's box is filled
    // with Color first.
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);
    QColor Color() const { return color_; }
    void SetColor(const QColor& color);

    // Source of the highlight images; a null image means no highlight is ever shown.
    const QImage& MaskPicture() const { return maskPicture_; }
    void SetMaskPicture(const QImage& mask);

    // The picture and the mask drawn anew for a finer screen, at scale times their size with
    // the same layout. Where the screen's scale (times the widget's own mapping) is that scale,
    // they are shown pixel for pixel instead of the picture enlarged, so that they stay sharp;
    // spots, clicks and highlights stay in the pixels of Picture. Setting Picture or
    // MaskPicture drops them.
    void AddScaledPictures(double scale, const QImage& picture, const QImage& mask);
    int ScaledPictureCount() const { return static_cast<int>(scaled_.size()); }
    // The scale of the pictures the latest paint showed: 1 for Picture itself.
    double PaintedScale() const { return paintedScale_; }

    THotSpots& HotSpots() { return *hotSpots_; }
    const THotSpots& HotSpots() const { return *hotSpots_; }
    void SetHotSpots(const THotSpots& spots) { hotSpots_->Assign(spots); }

    // Clicks count only over a hot spot (starts true).
    bool HotAreasOnly() const { return hotAreasOnly_; }
    void SetHotAreasOnly(bool on) { hotAreasOnly_ = on; }

    // Whether the second press of a quick second click is a double click (starts true: it
    // raises DblClick, and its release no Click). Off, it is a press like any other, so every
    // click counts, however quick.
    bool DoubleClicks() const { return doubleClicks_; }
    void SetDoubleClicks(bool on) { doubleClicks_ = on; }

    // Cursor over a spot (starts as the pointing hand) and elsewhere (starts as the arrow).
    QCursor HotCursor() const { return hotCursor_; }
    void SetHotCursor(const QCursor& cursor);
    QCursor Cursor() const { return cursor_; }
    void SetCursor(const QCursor& cursor);

    // Hint shown where no spot is hot; over a spot its HintText shows (through OnGetHintText).
    const QString& Hint() const { return hint_; }
    void SetHint(const QString& hint);

    // The spot under the mouse (not owned), and its index in HotSpots() or -1.
    TSpot* HotSpot() const { return hotSpot_; }
    int HotSpotIndex() const;

    // Highlights spot in state (0 normal, 1 pressed; a spot without a pressed image shows its
    // normal one) or, with none, removes the highlight. Does nothing when spot and state are
    // unchanged. A spot without a mask item (or an empty MaskPicture) becomes the highlighted
    // spot but shows nothing.
    void HighlightSpot(TSpot* spot, std::uint8_t state);
    TSpot* HighlightedSpot() const { return highlightedSpot_; }
    std::uint8_t HighlightState() const { return highlightState_; }
    bool HighlightVisible() const { return highlightVisible_; }
    // The composed highlight (the spot's bounding box) and its place in the picture.
    const QImage& HighlightBitmap() const { return highlightBitmap_; }
    QPoint HighlightOrigin() const { return highlightOrigin_; }
    bool Pressed() const { return pressed_; }

    // --- Keyboard and assistive technology ---------------------------------------------
    // The widget takes the focus from the keyboard (Tab), never from a click, so a mouse user
    // sees nothing of this. With the focus (once the keyboard is used), a dotted frame marks
    // the focus spot; the arrow keys move it to the nearest active spot in their direction,
    // Space or Enter plays it as a click on it would. Typing a spot's key (its ID in decimal
    // unless OnGetSpotKey says otherwise) moves the focus spot to it; Enter then plays it. Keys
    // that make no spot's key are refused with a beep, and Enter after them plays nothing.
    // Every spot is an accessible button named by SpotName, whose press action plays it. The
    // widget's accessible name and value tell the current spot (SetCurrentSpot), its
    // description the spot under the mouse.
    TSpot* FocusSpot() const { return focusSpot_; }
    void SetFocusSpot(TSpot* spot);
    // Plays spot as a click on it would: it becomes the hot and highlighted spot, then Click.
    void ActivateSpot(TSpot* spot);
    QString SpotName(TSpot* spot) const;
    QString SpotKey(TSpot* spot) const;
    // The keys typed so far towards a spot's key; forgotten after kTypeAheadMs without a key,
    // with Escape, and when the focus goes.
    const QString& TypedKey() const { return typed_; }
    static constexpr std::int64_t kTypeAheadMs = 1000;
    // The clock of typed keys, in milliseconds (starts as a monotonic clock; tests set their
    // own).
    using KeyClock = std::function<std::int64_t()>;
    void SetKeyClock(KeyClock clock);
    // The spot the application names as current (a table: the number last played), or none;
    // not owned. Every call announces it to assistive technology, the same spot again too.
    TSpot* CurrentSpot() const { return currentSpot_; }
    void SetCurrentSpot(TSpot* spot);
    // The widget's accessible name: its own, then the current spot's name.
    QString AccessibleText() const;
    // The widget's accessible description: the spot under the mouse (its name, then its hint),
    // else the widget's hint.
    QString AccessibleDescription() const;

    // Sees every accessibility event that the widgets of this class send, whether or not
    // assistive technology is listening (tests install one).
    static std::function<void(const QAccessibleEvent&)>& AccessibleEventObserver();

    // The spot under a widget point (first active spot in list order), or null. The point is
    // taken to the picture through GetPictureMapping.
    TSpot* SpotAtPos(QPoint pos) const;

    QSize sizeHint() const override;

    // Called with a click (button released over the widget) or double click; with
    // HotAreasOnly only while a spot is hot and highlighted. Read HotSpotIndex() inside.
    std::function<void(THotImage&)> OnClick;
    std::function<void(THotImage&)> OnDblClick;
    // Called each time the hot spot changes; spot is null over no spot.
    std::function<void(THotImage&, TSpot* spot)> OnSelectSpot;
    // May change the hint text shown for the hot spot.
    std::function<void(THotImage&, TSpot* spot, QString& text)> OnGetHintText;
    // The name of a spot for assistive technology (starts as its hint, else its ID).
    std::function<void(const THotImage&, TSpot* spot, QString& name)> OnGetSpotName;
    // The text to type to reach a spot (starts as its ID in decimal).
    std::function<void(const THotImage&, TSpot* spot, QString& key)> OnGetSpotKey;
    // Called when a key leads to no spot or Enter finds none to play, as the widget beeps.
    std::function<void(THotImage&)> OnRefuse;
    // Called at the end of every paint with the widget's painter, clipped to the painted area.
    std::function<void(THotImage&, QPainter&)> OnPaint;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

  private:
    friend class THotSpots;

    void HitTest(QPoint pos);
    void SetHotSpot(TSpot* spot);
    // The list is letting go of spot: it stops being hot and highlighted here.
    void SpotRemoved(TSpot* spot);
    // Mask position for spot in state, with state 1 falling back to 0; false for no image.
    bool GetMaskOffset(TSpot* spot, std::uint8_t& state, QPoint& position) const;
    QRect HighlightArea() const { return {highlightOrigin_, highlightBitmap_.size()}; }
    // Composes the highlight of the highlighted spot again (after a change of what it is
    // drawn from or where).
    void RecomposeHighlight();
    // An image as it is drawn: without its transparent colour when Transparent is on.
    QImage Drawn(const QImage& image) const;
    // The picture and the mask as drawn, both anew (Transparent changed).
    void UpdateDrawnPictures();
    void MappingChanged();
    // Sets one of Stretch, Proportional and Center; a change maps the picture anew.
    void SetMappingFlag(bool& flag, bool on);
    // The left button went down over the picture; armsClick: its release may raise Click.
    void LeftPressed(bool armsClick);
    // The widget area of a spot's bounding box, with a pixel around it for the focus frame.
    QRect FocusFrameArea(TSpot* spot) const;
    // The nearest active spot from the focus spot in a direction (dx, dy), or null.
    TSpot* SpotToward(int dx, int dy) const;
    TSpot* SpotWithKey(const QString& key, bool prefix) const;
    void EndDeferredLeave();
    // Beeps for a key that plays nothing.
    void Refuse();
    void AnnounceFocusSpot();
    void Click();
    void DblClick();
    void UpdateAccessibleText();
    void Announce(QAccessibleEvent& event);

    struct ScaledPictures {
        double scale = 1;
        QImage picture, mask;           // as given
        QImage drawnPicture, drawnMask; // as drawn (Transparent)
        QImage highlight;               // the highlight at this scale, composed when first shown
        QRect highlightBox;             // its place, in pixels of these pictures
    };
    // The pictures for a device scale, or null.
    ScaledPictures* ScaledFor(double sx, double sy);
    void ComposeScaledHighlight(ScaledPictures& scaled) const;

    QImage picture_;
    QImage drawnPicture_;
    std::vector<ScaledPictures> scaled_;
    double paintedScale_ = 1;
    // Of the highlight shown: its shape and where the mask's top-left corner lies, in picture
    // pixels (for composing it at another scale).
    QRegion highlightRegion_;
    bool highlightIsRectangle_ = true;
    QPoint highlightMaskOrigin_;
    bool autoSize_ = true;
    bool stretch_ = false;
    bool proportional_ = false;
    bool center_ = false;
    bool transparent_ = false;
    QColor color_;
    std::unique_ptr<THotSpots> hotSpots_;
    QImage maskPicture_;
    QImage drawnMask_;
    QImage highlightBitmap_;
    QPoint highlightOrigin_;
    bool highlightVisible_ = false;
    TSpot* hotSpot_ = nullptr;
    QPoint lastHitPos_{0, 0};
    TSpot* highlightedSpot_ = nullptr;
    std::uint8_t highlightState_ = 0;
    bool pressed_ = false;
    bool mouseInside_ = false; // the mouse is over the widget (for the description)
    bool clickArmed_ = false;
    bool hitPosKnown_ = true; // false after a keyboard play: the next mouse message hit-tests
    TSpot* focusSpot_ = nullptr;
    bool focusFrameShown_ = false;
    bool leaveDeferred_ = false; // a leave while a modal window blocked ours, not acted on yet
    TSpot* currentSpot_ = nullptr;
    QString typed_;
    std::int64_t typedAtMs_ = 0; // when the last key was typed
    KeyClock keyClock_;
    QString hint_;
    bool hotAreasOnly_ = true;
    bool doubleClicks_ = true;
    QCursor hotCursor_{Qt::PointingHandCursor};
    QCursor cursor_{Qt::ArrowCursor};
};

} // namespace vostrel
