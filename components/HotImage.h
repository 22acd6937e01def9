// SPDX-License-Identifier: MIT
#pragma once
// A picture with hot spots, and the spot list it holds.
//
// THotSpots is an ordered list of areas of a picture (in the picture's own pixels): rectangles,
// even-odd polygons and ellipses, each with an ID, an active flag, a hint and optionally a mask
// item saying where its highlight image lies in the mask picture. It is stored as two byte
// blocks, "Spots" and "MaskItems" (WriteSpots/ReadSpots, WriteMaskItems/ReadMaskItems); the
// readers throw StreamReadError or ListError (hotparse.h) for damaged blocks.
//
// THotImage is a QWidget that paints its Picture, tracks the spot under the mouse (the hot
// spot, shown with HotCursor and the spot's hint), passes clicks on only over a spot while
// HotAreasOnly is set, and highlights one spot at a time with the matching part of its
// MaskPicture. Events are std::function members (OnClick, OnDblClick, OnSelectSpot,
// OnGetHintText, OnPaint), called on the GUI thread; an unset one is skipped.

#include "hotparse.h"

#include <QColor>
#include <QCursor>
#include <QImage>
#include <QRegion>
#include <QTransform>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QAccessibleEvent;
class QByteArray;
class QPainter;

namespace vostrel {

class THotImage;
class THotSpots;

// a * b / c with a 64-bit product, rounded to the nearest integer, halves away from zero; none
// when c is 0 or the result does not fit 32 bits.
std::optional<std::int32_t> MulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

// Where the picture lies in a THotImage: the picture's size (Wp, Hp), the window origin (always
// 0, 0), and the rectangle the picture is drawn into (size Wd, Hd at Ld, Td in the widget).
struct TPictureMapping {
    std::int32_t Wp = 0, Hp = 0;
    std::int32_t Wx = 0, Wy = 0;
    std::int32_t Wd = 0, Hd = 0;
    std::int32_t Ld = 0, Td = 0;

    bool Scaled() const { return Wd != Wp || Hd != Hp; }
    // The picture point under a widget point; none where the drawn picture has no size.
    std::optional<QPoint> ToPicture(QPoint client) const;
    // A picture area in widget pixels: Outer takes every pixel the area touches, Inner only
    // the pixels it covers whole.
    enum class Round { Outer, Inner };
    QRect ToClient(const QRect& picture, Round round = Round::Outer) const;
    // The smallest picture area whose pixels cover the widget rectangle.
    QRect ToPictureBox(const QRect& client) const;
    // Picture coordinates to widget coordinates, for drawing.
    QTransform Transform() const;
};

// Where a spot's highlight images lie in the mask picture: bit n of States says state n
// (0 normal, 1 pressed) has an image, whose top-left is Position[n]. Stored as 17 bytes:
// States, then X0, Y0, X1, Y1.
struct TSpotMaskItem {
    struct TMaskPosition {
        std::int32_t X = 0;
        std::int32_t Y = 0;
        bool operator==(const TMaskPosition&) const = default;
    };

    static constexpr std::size_t kStoredSize = 17;

    std::uint8_t States = 0;
    std::array<TMaskPosition, 2> Position{};

    bool HasState(int state) const { return state >= 0 && state < 8 && (States >> state) & 1; }
    bool operator==(const TSpotMaskItem&) const = default;
};

class TSpot {
  public:
    enum Shapes : std::uint8_t { kPolygon = 0, kRectangle = 1, kEllipse = 2 };

    // A polygon starts with no points, every other shape with four coordinates of 0. Active,
    // ID 0, empty hint, no mask item, in no list.
    explicit TSpot(std::uint8_t shape = kRectangle);
    // Takes itself out of its list (as Remove does) if it is still in one.
    ~TSpot();
    TSpot(const TSpot&) = delete;
    TSpot& operator=(const TSpot&) = delete;

    std::int32_t ID = 0;
    std::uint8_t Active = 1; // 0 false, anything else true
    std::string HintText;    // single-byte characters (shown as Latin-1)

    std::uint8_t Shape() const { return shape_; }
    bool IsActive() const { return Active != 0; }

    // Polygon: x0, y0, x1, y1, ...; other shapes: Left, Top, Right, Bottom.
    const std::vector<std::int32_t>& Coords() const { return coords_; }
    // Replaces the coordinates (the cached region goes). Other shapes than polygons keep
    // exactly four coordinates: missing ones become 0, extra ones are dropped.
    void SetCoords(std::vector<std::int32_t> coords);
    void SetRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    void SetPoints(std::span<const QPoint> points); // polygon points
    int PointCount() const { return static_cast<int>(coords_.size() / 2); }
    // Left, Top, Right, Bottom of a rectangle or ellipse spot (right and bottom outside).
    QRect Rect() const;

    // Copies coordinates, shape, hint, Active and ID; not the mask item nor the list.
    void AssignSpot(const TSpot& source);

    const TSpotMaskItem* MaskItem() const { return maskItem_.get(); }
    // Keeps a copy of item; an item with no States removes the spot's item.
    void SetMaskItem(const TSpotMaskItem& item);

    // A new region of the spot's area: even-odd polygon, rectangle, or the ellipse inscribed
    // in the rectangle; none for an unknown shape code.
    std::optional<QRegion> CreateRegion() const;
    // The cached region, built on first use; null for an unknown shape code.
    const QRegion* GetRegion() const;
    void FreeRegion() const { region_.reset(); }
    bool HasCachedRegion() const { return region_.has_value(); }

    // Rectangles arithmetically (Left <= x < Right, Top <= y < Bottom); polygons and ellipses
    // through the cached region, which is given up when the point lies outside.
    bool ContainsPoint(QPoint p) const;

    THotSpots* OwnerList() const { return owner_; }

  private:
    friend class THotSpots;

    // False when p lies outside the box of every point the shape can hold.
    bool MayContain(QPoint p) const;

    std::vector<std::int32_t> coords_;
    THotSpots* owner_ = nullptr;
    mutable std::optional<QRegion> region_;
    std::uint8_t shape_;
    std::unique_ptr<TSpotMaskItem> maskItem_;
};

class THotSpots {
  public:
    // image is the picture the list belongs to (not owned; may be none).
    explicit THotSpots(THotImage* image = nullptr);
    ~THotSpots();
    THotSpots(const THotSpots&) = delete;
    THotSpots& operator=(const THotSpots&) = delete;

    THotImage* Image() const { return image_; }

    int Count() const { return static_cast<int>(spots_.size()); }
    // Throws ListError "List index out of bounds (%d)" outside 0..Count-1.
    TSpot* Items(int index) const;
    int IndexOf(const TSpot* spot) const; // -1 when not in this list

    // Appends the spot (taking it out of another list first) and returns it.
    TSpot* Add(std::unique_ptr<TSpot> spot);
    // Takes the spot out of the list and hands it back; if it was the image's hot or
    // highlighted spot, the image lets go of it first. Null if the spot is not in this list.
    std::unique_ptr<TSpot> Remove(TSpot* spot);
    // Frees the spots, always the last one first.
    void Clear();

    // First active spot in list order containing p (picture pixels), or -1 / null.
    int IndexAt(QPoint p) const;
    TSpot* SpotAt(QPoint p) const;
    // First spot in list order with this ID, active or not.
    TSpot* FindByID(std::int32_t id) const;
    bool HasMaskItems() const;

    // Replaces this list with copies of source's spots, each with its own copy of its mask
    // item. Assigning a list to itself changes nothing.
    void Assign(const THotSpots& source);

    // The stored blocks. "Spots" is stored only when Count() > 0 and "MaskItems" only when
    // HasMaskItems(); read "Spots" first, since mask items refer to spots by index.
    bool StoresSpots() const { return Count() > 0; }
    bool StoresMaskItems() const { return HasMaskItems(); }
    std::vector<std::uint8_t> WriteSpots() const;
    std::vector<std::uint8_t> WriteMaskItems() const;
    // Clears the list, then reads the spots; on a damaged block the spots read so far (the
    // last one possibly incomplete) stay and StreamReadError or ListError is thrown.
    void ReadSpots(std::span<const std::uint8_t> block);
    // Applies the items to the spots at their indices (an index beyond the list is ignored, an
    // item with no States removes the spot's item); does not clear other items.
    void ReadMaskItems(std::span<const std::uint8_t> block);
    void ReadSpots(const QByteArray& block);
    void ReadMaskItems(const QByteArray& block);

  private:
    friend class TSpot;
    void Unlink(TSpot* spot); // out of the list without handing ownership anywhere

    THotImage* image_;
    std::vector<TSpot*> spots_; // owned
};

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
    // unless OnGetSpotKey says otherwise) moves the focus spot to it; Enter then plays it.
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
    void AnnounceFocusSpot();
    void Click();
    void DblClick();
    void UpdateAccessibleText();
    void Announce(QAccessibleEvent& event);

    QImage picture_;
    QImage drawnPicture_;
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
