// SPDX-License-Identifier: MIT
#include "HotImage.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QEvent>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QPolygon>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace vostrel {

namespace {

using hotparse::ByteReader;
using hotparse::ByteWriter;

// Region and drawing coordinates are kept inside this range, so that stored coordinates from
// a damaged block cannot overflow the region or drawing arithmetic, nor make a polygon region
// costly: Qt's polygon regions take time growing with the square of their height, and it builds
// none taller than about 100000 lines (leaking its edge table when asked to). No picture that
// this widget shows is this large.
constexpr std::int32_t kCoordLimit = 1 << 12;

int Clamped(std::int32_t v) {
    return std::clamp(v, -kCoordLimit, kCoordLimit);
}

std::span<const std::uint8_t> AsBytes(const QByteArray& block) {
    return {reinterpret_cast<const std::uint8_t*>(block.constData()),
            static_cast<std::size_t>(block.size())};
}

std::int64_t MonotonicMs() {
    static const QElapsedTimer clock = [] {
        QElapsedTimer c;
        c.start();
        return c;
    }();
    return clock.elapsed();
}

std::int32_t LoadI32(const std::uint8_t* p) {
    const std::uint32_t bits = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                               std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    return static_cast<std::int32_t>(bits);
}

// x * num / den rounded down or up, in 64 bits, kept inside int.
int ScaledFloor(std::int64_t x, std::int64_t num, std::int64_t den) {
    const std::int64_t p = x * num;
    std::int64_t q = p / den;
    if ((p % den != 0) && ((p < 0) != (den < 0))) {
        --q;
    }
    return static_cast<int>(std::clamp<std::int64_t>(q, std::numeric_limits<int>::min() / 2,
                                                     std::numeric_limits<int>::max() / 2));
}

int ScaledCeil(std::int64_t x, std::int64_t num, std::int64_t den) {
    return -ScaledFloor(-x, num, den);
}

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

std::optional<std::int32_t> MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
    if (c == 0) {
        return std::nullopt;
    }
    const std::int64_t product = std::int64_t{a} * b;
    const bool negative = (product < 0) != (c < 0);
    // Magnitudes as unsigned: |a * b| <= 2^62, so twice it plus |c| still fits.
    const std::uint64_t p =
        product < 0 ? 0 - static_cast<std::uint64_t>(product) : static_cast<std::uint64_t>(product);
    const std::uint64_t d =
        c < 0 ? 0 - static_cast<std::uint64_t>(std::int64_t{c}) : static_cast<std::uint64_t>(c);
    const std::uint64_t q = (2 * p + d) / (2 * d);
    const std::uint64_t limit = negative ? std::uint64_t{1} << 31 : (std::uint64_t{1} << 31) - 1;
    if (q > limit) {
        return std::nullopt;
    }
    return negative ? static_cast<std::int32_t>(0 - static_cast<std::int64_t>(q))
                    : static_cast<std::int32_t>(q);
}

std::optional<QPoint> TPictureMapping::ToPicture(QPoint client) const {
    const std::int64_t dx = std::int64_t{client.x()} - Ld;
    const std::int64_t dy = std::int64_t{client.y()} - Td;
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    if (dx < lo || dx > hi || dy < lo || dy > hi) {
        return std::nullopt;
    }
    if (!Scaled()) {
        // Unscaled the mapping is a shift, also for a picture without size.
        return QPoint(static_cast<int>(dx), static_cast<int>(dy));
    }
    const auto x = MulDiv(static_cast<std::int32_t>(dx), Wp, Wd);
    const auto y = MulDiv(static_cast<std::int32_t>(dy), Hp, Hd);
    if (!x || !y) {
        return std::nullopt;
    }
    return QPoint(*x, *y);
}

QRect TPictureMapping::ToClient(const QRect& picture, Round round) const {
    if (picture.isEmpty()) {
        return {};
    }
    const std::int64_t l = picture.left();
    const std::int64_t t = picture.top();
    const std::int64_t r = l + picture.width();
    const std::int64_t b = t + picture.height();
    if (!Scaled() || Wp == 0 || Hp == 0) {
        return picture.translated(Ld, Td);
    }
    int left, top, right, bottom;
    if (round == Round::Outer) {
        left = ScaledFloor(l, Wd, Wp);
        top = ScaledFloor(t, Hd, Hp);
        right = ScaledCeil(r, Wd, Wp);
        bottom = ScaledCeil(b, Hd, Hp);
    } else {
        left = ScaledCeil(l, Wd, Wp);
        top = ScaledCeil(t, Hd, Hp);
        right = ScaledFloor(r, Wd, Wp);
        bottom = ScaledFloor(b, Hd, Hp);
    }
    if (right <= left || bottom <= top) {
        return {};
    }
    return QRect(left + Ld, top + Td, right - left, bottom - top);
}

QRect TPictureMapping::ToPictureBox(const QRect& client) const {
    if (!Scaled()) {
        return client.translated(-Ld, -Td);
    }
    if (Wd <= 0 || Hd <= 0 || Wp <= 0 || Hp <= 0) {
        return {};
    }
    const std::int64_t l = std::int64_t{client.left()} - Ld;
    const std::int64_t t = std::int64_t{client.top()} - Td;
    const int left = ScaledFloor(l, Wp, Wd);
    const int top = ScaledFloor(t, Hp, Hd);
    const int right = ScaledCeil(l + client.width(), Wp, Wd);
    const int bottom = ScaledCeil(t + client.height(), Hp, Hd);
    return QRect(left, top, right - left, bottom - top);
}

QTransform TPictureMapping::Transform() const {
    QTransform t;
    t.translate(Ld, Td);
    if (Scaled() && Wp > 0 && Hp > 0) {
        t.scale(static_cast<double>(Wd) / Wp, static_cast<double>(Hd) / Hp);
    }
    return t;
}

// ---------------------------------------------------------------------------------------------
// TSpot

TSpot::TSpot(std::uint8_t shape) : shape_(shape) {
    if (shape_ != kPolygon) {
        coords_.assign(4, 0);
    }
}

TSpot::~TSpot() {
    if (owner_ != nullptr) {
        owner_->Unlink(this);
    }
}

void TSpot::SetCoords(std::vector<std::int32_t> coords) {
    FreeRegion();
    if (shape_ != kPolygon) {
        coords.resize(4, 0);
    }
    coords_ = std::move(coords);
}

void TSpot::SetRect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    SetCoords({left, top, right, bottom});
}

void TSpot::SetPoints(std::span<const QPoint> points) {
    std::vector<std::int32_t> coords;
    coords.reserve(points.size() * 2);
    for (const QPoint& p : points) {
        coords.push_back(p.x());
        coords.push_back(p.y());
    }
    SetCoords(std::move(coords));
}

QRect TSpot::Rect() const {
    if (coords_.size() < 4) {
        return {};
    }
    const int l = Clamped(coords_[0]);
    const int t = Clamped(coords_[1]);
    return {l, t, Clamped(coords_[2]) - l, Clamped(coords_[3]) - t};
}

void TSpot::AssignSpot(const TSpot& source) {
    if (&source == this) {
        return;
    }
    FreeRegion();
    coords_ = source.coords_;
    shape_ = source.shape_;
    HintText = source.HintText;
    Active = source.Active;
    ID = source.ID;
}

void TSpot::SetMaskItem(const TSpotMaskItem& item) {
    if (item.States == 0) {
        maskItem_.reset();
    } else if (maskItem_) {
        *maskItem_ = item;
    } else {
        maskItem_ = std::make_unique<TSpotMaskItem>(item);
    }
}

std::optional<QRegion> TSpot::CreateRegion() const {
    switch (shape_) {
    case kPolygon: {
        QPolygon polygon;
        polygon.reserve(PointCount());
        for (int i = 0; i < PointCount(); ++i) {
            polygon.append(QPoint(Clamped(coords_[2 * i]), Clamped(coords_[2 * i + 1])));
        }
        return QRegion(polygon, Qt::OddEvenFill);
    }
    case kRectangle:
        return QRegion(Rect());
    case kEllipse:
        return QRegion(Rect(), QRegion::Ellipse);
    default:
        return std::nullopt;
    }
}

const QRegion* TSpot::GetRegion() const {
    if (!region_) {
        region_ = CreateRegion();
    }
    return region_ ? &*region_ : nullptr;
}

bool TSpot::MayContain(QPoint p) const {
    if (shape_ != kPolygon) {
        const QRect r = Rect();
        return r.left() <= p.x() && p.x() <= r.right() && r.top() <= p.y() && p.y() <= r.bottom();
    }
    if (coords_.size() < 2) {
        return false;
    }
    int left = kCoordLimit, top = kCoordLimit, right = -kCoordLimit, bottom = -kCoordLimit;
    for (int i = 0; i < PointCount(); ++i) {
        const int x = Clamped(coords_[2 * i]);
        const int y = Clamped(coords_[2 * i + 1]);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    return left <= p.x() && p.x() <= right && top <= p.y() && p.y() <= bottom;
}

bool TSpot::ContainsPoint(QPoint p) const {
    if (shape_ == kRectangle) {
        return coords_[0] <= p.x() && p.x() < coords_[2] && coords_[1] <= p.y() &&
               p.y() < coords_[3];
    }
    if (!region_ && !MayContain(p)) {
        return false; // outside the shape's box: no region needs building to know
    }
    const QRegion* region = GetRegion();
    if (region == nullptr) {
        return false;
    }
    if (region->contains(p)) {
        return true;
    }
    // Only the spots under the last point tested keep a region.
    FreeRegion();
    return false;
}

// ---------------------------------------------------------------------------------------------
// THotSpots

THotSpots::THotSpots(THotImage* image) : image_(image) {}

THotSpots::~THotSpots() {
    Clear();
}

TSpot* THotSpots::Items(int index) const {
    if (index < 0 || index >= Count()) {
        throw ListError::IndexOutOfBounds(index);
    }
    return spots_[static_cast<std::size_t>(index)];
}

int THotSpots::IndexOf(const TSpot* spot) const {
    const auto it = std::find(spots_.begin(), spots_.end(), spot);
    return it == spots_.end() ? -1 : static_cast<int>(it - spots_.begin());
}

TSpot* THotSpots::Add(std::unique_ptr<TSpot> spot) {
    if (!spot) {
        return nullptr;
    }
    if (spot->owner_ != nullptr) {
        spot->owner_->Unlink(spot.get());
    }
    spots_.push_back(spot.get());
    spot->owner_ = this;
    return spot.release();
}

std::unique_ptr<TSpot> THotSpots::Remove(TSpot* spot) {
    if (spot == nullptr || spot->owner_ != this) {
        return nullptr;
    }
    Unlink(spot);
    return std::unique_ptr<TSpot>(spot);
}

void THotSpots::Unlink(TSpot* spot) {
    if (image_ != nullptr) {
        image_->SpotRemoved(spot);
    }
    const auto it = std::find(spots_.begin(), spots_.end(), spot);
    if (it != spots_.end()) {
        spots_.erase(it);
    }
    spot->owner_ = nullptr;
}

void THotSpots::Clear() {
    // Each spot takes itself out of the list as it is freed.
    while (!spots_.empty()) {
        delete spots_.back();
    }
}

int THotSpots::IndexAt(QPoint p) const {
    for (std::size_t i = 0; i < spots_.size(); ++i) {
        const TSpot* spot = spots_[i];
        if (spot->IsActive() && spot->ContainsPoint(p)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

TSpot* THotSpots::SpotAt(QPoint p) const {
    const int index = IndexAt(p);
    return index < 0 ? nullptr : spots_[static_cast<std::size_t>(index)];
}

TSpot* THotSpots::FindByID(std::int32_t id) const {
    for (TSpot* spot : spots_) {
        if (spot->ID == id) {
            return spot;
        }
    }
    return nullptr;
}

bool THotSpots::HasMaskItems() const {
    return std::any_of(spots_.begin(), spots_.end(),
                       [](const TSpot* s) { return s->MaskItem() != nullptr; });
}

void THotSpots::Assign(const THotSpots& source) {
    if (&source == this) {
        return;
    }
    Clear();
    for (const TSpot* from : source.spots_) {
        TSpot* spot = Add(std::make_unique<TSpot>(TSpot::kPolygon));
        spot->AssignSpot(*from);
        if (from->MaskItem() != nullptr) {
            spot->SetMaskItem(*from->MaskItem());
        }
    }
}

std::vector<std::uint8_t> THotSpots::WriteSpots() const {
    ByteWriter w;
    w.WriteI32(0);
    w.WriteI32(Count());
    for (const TSpot* spot : spots_) {
        if (spot->HintText.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
            throw HotSpotsError("Hint text too long to store");
        }
        w.WriteU8(spot->Shape());
        w.WriteI32(spot->ID);
        w.WriteU8(spot->Active);
        w.WriteI32(static_cast<std::int32_t>(spot->HintText.size()));
        w.WriteBytes(spot->HintText.data(), spot->HintText.size());
        if (spot->Shape() == TSpot::kPolygon) {
            const int k = spot->PointCount();
            w.WriteI32(k);
            for (int i = 0; i < 2 * k; ++i) {
                w.WriteI32(spot->Coords()[static_cast<std::size_t>(i)]);
            }
        } else {
            for (int i = 0; i < 4; ++i) {
                w.WriteI32(spot->Coords()[static_cast<std::size_t>(i)]);
            }
        }
    }
    return w.Take();
}

std::vector<std::uint8_t> THotSpots::WriteMaskItems() const {
    ByteWriter w;
    w.WriteI32(16);
    const auto withItem = std::count_if(spots_.begin(), spots_.end(),
                                        [](const TSpot* s) { return s->MaskItem() != nullptr; });
    w.WriteI32(static_cast<std::int32_t>(withItem));
    for (std::size_t i = 0; i < spots_.size(); ++i) {
        const TSpotMaskItem* item = spots_[i]->MaskItem();
        if (item == nullptr) {
            continue;
        }
        w.WriteI32(static_cast<std::int32_t>(i));
        w.WriteU8(item->States);
        for (const auto& pos : item->Position) {
            w.WriteI32(pos.X);
            w.WriteI32(pos.Y);
        }
    }
    return w.Take();
}

void THotSpots::ReadSpots(std::span<const std::uint8_t> block) {
    Clear();
    ByteReader r(block);
    const std::int32_t first = r.ReadI32();
    // The older form starts with the count and has only polygons, without shape bytes.
    const bool withShapes = first == 0;
    const std::int32_t count = withShapes ? r.ReadI32() : first;
    // Every record takes bytes of the block, so a huge count ends in a read error, not in a
    // long loop or an allocation.
    for (std::int32_t n = 0; n < count; ++n) {
        std::uint8_t shape = TSpot::kPolygon;
        if (withShapes) {
            r.ReadU8Into(shape);
        }
        // In the list before its fields are read: a damaged block leaves it there.
        TSpot* spot = Add(std::make_unique<TSpot>(shape));
        r.ReadI32Into(spot->ID);
        r.ReadU8Into(spot->Active);
        const std::int32_t hintLength = r.ReadI32();
        if (hintLength < 0 || static_cast<std::size_t>(hintLength) > r.Remaining()) {
            throw StreamReadError();
        }
        spot->HintText.resize(static_cast<std::size_t>(hintLength));
        r.ReadInto(spot->HintText.data(), spot->HintText.size());
        if (shape == TSpot::kPolygon) {
            const std::int32_t points = r.ReadI32();
            const std::int64_t entries = 2 * std::int64_t{points};
            if (entries < 0 || entries > hotparse::kMaxListSize) {
                throw ListError::CountOutOfBounds(entries);
            }
            if (static_cast<std::uint64_t>(entries) * 4 > r.Remaining()) {
                throw StreamReadError();
            }
            spot->coords_.assign(static_cast<std::size_t>(entries), 0);
            for (auto& c : spot->coords_) {
                r.ReadI32Into(c);
            }
        } else {
            for (auto& c : spot->coords_) {
                r.ReadI32Into(c);
            }
        }
    }
}

void THotSpots::ReadMaskItems(std::span<const std::uint8_t> block) {
    ByteReader r(block);
    const std::int32_t itemSize = r.ReadI32();
    const std::int32_t items = r.ReadI32();
    for (std::int32_t n = 0; n < items; ++n) {
        const std::int32_t index = r.ReadI32();
        if (index < 0) {
            continue; // nothing more belongs to this item
        }
        TSpotMaskItem item;
        item.States = r.ReadU8() & 0x03;
        std::uint8_t positions[16] = {};
        if (itemSize < 0) {
            throw StreamReadError();
        }
        if (itemSize > 16) {
            r.ReadInto(positions, 16);
            r.Skip(static_cast<std::size_t>(itemSize) - 16);
        } else {
            r.ReadInto(positions, static_cast<std::size_t>(itemSize));
        }
        item.Position[0] = {LoadI32(positions), LoadI32(positions + 4)};
        item.Position[1] = {LoadI32(positions + 8), LoadI32(positions + 12)};
        if (index < Count()) {
            spots_[static_cast<std::size_t>(index)]->SetMaskItem(item);
        }
    }
}

void THotSpots::ReadSpots(const QByteArray& block) {
    ReadSpots(AsBytes(block));
}

void THotSpots::ReadMaskItems(const QByteArray& block) {
    ReadMaskItems(AsBytes(block));
}

// ---------------------------------------------------------------------------------------------
// THotImage for assistive technology: the widget, and one button for each of its spots.

namespace {

QRect SpotBox(const TSpot* spot) {
    const QRegion* region = spot == nullptr ? nullptr : spot->GetRegion();
    return region == nullptr ? QRect() : region->boundingRect();
}

class SpotAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    SpotAccessible(THotImage* image, int index) : image_(image), index_(index) {}

    bool isValid() const override {
        return image_ != nullptr && index_ < image_->HotSpots().Count();
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        return image_ == nullptr ? nullptr : image_->window()->windowHandle();
    }
    QAccessibleInterface* parent() const override {
        return image_ == nullptr ? nullptr : QAccessible::queryAccessibleInterface(image_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        TSpot* spot = Spot();
        if (spot == nullptr) {
            return {};
        }
        switch (t) {
        case QAccessible::Name:
            return image_->SpotName(spot);
        case QAccessible::Description:
            return QString::fromLatin1(spot->HintText);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        TSpot* spot = Spot();
        if (spot == nullptr) {
            return {};
        }
        const QRect r = image_->GetPictureMapping().ToClient(SpotBox(spot));
        return QRect(image_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override {
        QAccessible::State s;
        TSpot* spot = Spot();
        if (spot == nullptr) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.focused = image_->hasFocus() && image_->FocusSpot() == spot;
        s.invisible = !image_->isVisible();
        s.disabled = !image_->isEnabled() || !spot->IsActive();
        s.hotTracked = image_->HotSpot() == spot;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                 : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && Spot() != nullptr) {
            image_->ActivateSpot(Spot());
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    int Index() const { return index_; }
    const THotImage* Image() const { return image_.data(); }

  private:
    TSpot* Spot() const { return isValid() ? image_->HotSpots().Items(index_) : nullptr; }

    QPointer<THotImage> image_;
    int index_;
};

class HotImageAccessible : public QAccessibleWidget {
  public:
    explicit HotImageAccessible(THotImage* image)
        : QAccessibleWidget(image, QAccessible::Grouping) {}
    ~HotImageAccessible() override {
        for (QAccessible::Id id : ids_) {
            if (id != 0) {
                QAccessible::deleteAccessibleInterface(id);
            }
        }
    }
    HotImageAccessible(const HotImageAccessible&) = delete;
    HotImageAccessible& operator=(const HotImageAccessible&) = delete;

    THotImage* Image() const { return static_cast<THotImage*>(widget()); }

    int childCount() const override { return Image()->HotSpots().Count(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        if (ids_.size() <= static_cast<std::size_t>(index)) {
            ids_.resize(static_cast<std::size_t>(index) + 1, 0);
        }
        QAccessible::Id& id = ids_[static_cast<std::size_t>(index)];
        if (id == 0) {
            id = QAccessible::registerAccessibleInterface(new SpotAccessible(Image(), index));
        }
        return QAccessible::accessibleInterface(id);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto* spot = dynamic_cast<const SpotAccessible*>(child);
        return spot != nullptr && spot->Image() == Image() && spot->Index() < childCount()
                   ? spot->Index()
                   : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        TSpot* spot = Image()->SpotAtPos(Image()->mapFromGlobal(QPoint(x, y)));
        return spot == nullptr ? nullptr : child(Image()->HotSpots().IndexOf(spot));
    }
    QAccessibleInterface* focusChild() const override {
        TSpot* spot = Image()->hasFocus() ? Image()->FocusSpot() : nullptr;
        return spot == nullptr ? nullptr : child(Image()->HotSpots().IndexOf(spot));
    }
    QString text(QAccessible::Text t) const override {
        switch (t) {
        case QAccessible::Name:
            return Image()->AccessibleText();
        case QAccessible::Value:
            return Image()->SpotName(Image()->CurrentSpot());
        case QAccessible::Description:
            return Image()->AccessibleDescription();
        default:
            return QAccessibleWidget::text(t);
        }
    }

  private:
    mutable std::vector<QAccessible::Id> ids_;
};

QAccessibleInterface* HotImageAccessibleFactory(const QString& key, QObject* object) {
    if (key == QLatin1String(THotImage::staticMetaObject.className())) {
        if (auto* image = qobject_cast<THotImage*>(object)) {
            return new HotImageAccessible(image);
        }
    }
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// THotImage

namespace {

// Before any widget of the class exists, so that none gets a plain widget's interface.
bool InstallAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(HotImageAccessibleFactory);
        return true;
    }();
    return installed;
}

} // namespace

void THotImage::Announce(QAccessibleEvent& event) {
    // The platform passes events on only while assistive technology listens.
    if (const auto observer = AccessibleEventObserver()) {
        observer(event);
    }
    QAccessible::updateAccessibility(&event);
}

std::function<void(const QAccessibleEvent&)>& THotImage::AccessibleEventObserver() {
    static std::function<void(const QAccessibleEvent&)> observer;
    return observer;
}

THotImage::THotImage(QWidget* parent)
    : QWidget((InstallAccessibleFactory(), parent)), hotSpots_(std::make_unique<THotSpots>(this)) {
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

void THotImage::UpdateAccessibleText() {
    setAccessibleDescription(hotSpot_ != nullptr ? QString::fromLatin1(hotSpot_->HintText) : hint_);
    // The spot under the mouse is told apart from the current one, in the description.
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    Announce(event);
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
    if (highlightVisible_) {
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

QString THotImage::SpotName(TSpot* spot) const {
    if (spot == nullptr) {
        return {};
    }
    QString name =
        spot->HintText.empty() ? QString::number(spot->ID) : QString::fromLatin1(spot->HintText);
    if (OnGetSpotName) {
        OnGetSpotName(*this, spot, name);
    }
    return name;
}

QString THotImage::SpotKey(TSpot* spot) const {
    if (spot == nullptr) {
        return {};
    }
    QString key = QString::number(spot->ID);
    if (OnGetSpotKey) {
        OnGetSpotKey(*this, spot, key);
    }
    return key;
}

QString THotImage::AccessibleText() const {
    const QString name = accessibleName();
    if (currentSpot_ == nullptr) {
        return name;
    }
    return name + QStringLiteral(", ") + SpotName(currentSpot_);
}

QString THotImage::AccessibleDescription() const {
    // The hot spot stays as it was when the mouse leaves; a mouse elsewhere hovers nothing.
    if (hotSpot_ == nullptr || !mouseInside_) {
        return hint_;
    }
    QString text = SpotName(hotSpot_);
    if (!hotSpot_->HintText.empty() && text != QString::fromLatin1(hotSpot_->HintText)) {
        text += QStringLiteral(", ") + QString::fromLatin1(hotSpot_->HintText);
    }
    return text;
}

void THotImage::SetCurrentSpot(TSpot* spot) {
    if (spot != nullptr && hotSpots_->IndexOf(spot) < 0) {
        spot = nullptr;
    }
    const bool changed = spot != currentSpot_;
    currentSpot_ = spot;
    if (!changed && spot == nullptr) {
        return;
    }
    // The name tells it to a reader looking at the widget; the value change is what a screen
    // reader speaks as it happens.
    QAccessibleEvent name(this, QAccessible::NameChanged);
    Announce(name);
    QAccessibleValueChangeEvent value(this, SpotName(spot));
    Announce(value);
}

void THotImage::AnnounceFocusSpot() {
    if (!QAccessible::isActive() || !hasFocus() || focusSpot_ == nullptr) {
        return;
    }
    QAccessibleInterface* self = QAccessible::queryAccessibleInterface(this);
    QAccessibleInterface* child =
        self == nullptr ? nullptr : self->child(hotSpots_->IndexOf(focusSpot_));
    if (child != nullptr) {
        QAccessibleEvent event(child, QAccessible::Focus);
        Announce(event);
    }
}

void THotImage::SetFocusSpot(TSpot* spot) {
    if (spot != nullptr && hotSpots_->IndexOf(spot) < 0) {
        return;
    }
    if (spot == focusSpot_) {
        return;
    }
    if (focusSpot_ != nullptr) {
        update(FocusFrameArea(focusSpot_));
    }
    focusSpot_ = spot;
    if (focusSpot_ != nullptr) {
        update(FocusFrameArea(focusSpot_));
    }
    AnnounceFocusSpot();
}

void THotImage::ActivateSpot(TSpot* spot) {
    if (spot == nullptr || !spot->IsActive() || hotSpots_->IndexOf(spot) < 0 || !isEnabled()) {
        return;
    }
    // As a click on the spot: hot, highlighted as the button comes up, then Click. The mouse
    // may be elsewhere; its next message finds its own spot again.
    SetHotSpot(spot);
    hitPosKnown_ = false;
    HighlightSpot(spot, 0);
    Click();
}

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
        const std::int64_t ahead = dx != 0 ? std::int64_t{d.x()} * dx : std::int64_t{d.y()} * dy;
        const std::int64_t aside = std::abs(dx != 0 ? std::int64_t{d.y()} : std::int64_t{d.x()});
        if (ahead <= 0) {
            continue;
        }
        // Nearest ahead, with a step aside costing twice a step ahead.
        const std::int64_t score = ahead + 2 * aside;
        if (best == nullptr || score < bestScore) {
            best = spot;
            bestScore = score;
        }
    }
    return best;
}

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
    typed_.clear();
    focusFrameShown_ = false;
    if (focusSpot_ != nullptr) {
        update(FocusFrameArea(focusSpot_));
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
            QApplication::beep();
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
        if (SpotWithKey(typed_ + text, true) != nullptr) {
            typed_ += text;
        } else if (SpotWithKey(text, true) != nullptr) {
            typed_ = text; // a fresh start
        } else {
            QApplication::beep();
            return;
        }
        TSpot* spot = SpotWithKey(typed_, false);
        SetFocusSpot(spot != nullptr ? spot : SpotWithKey(typed_, true));
        return;
    }
    }
    QWidget::keyPressEvent(event);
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
