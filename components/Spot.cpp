// SPDX-License-Identifier: MIT
#include "Spot.h"

#include "HotSpots.h"

#include <QPolygon>

namespace vostrel {

using spotgeometry::Clamped;
using spotgeometry::kCoordLimit;

// Holds the shape of a spot as a flat list of coordinates and decides whether a point lies in it.
// GetRegion builds a region on demand and keeps it in the mutable region_, so code that changes
// the coordinates of a spot in use must drop it, as SetCoords and AssignSpot do. ContainsPoint
// tries the cheap tests first: plain comparisons for rectangles, then a bounding box, and only
// then the region.
TSpot::TSpot(std::uint8_t shape) : shape_(shape) {
    if (shape_ != kPolygon) {
        coords_.assign(4, 0);
    }
}

TSpot::~TSpot() {
    // Unlink has already cleared owner_ for a spot that Remove handed out, so such a spot is freed
    // without touching a list.
    if (owner_ != nullptr) {
        owner_->Unlink(this);
    }
}

void TSpot::SetCoords(std::vector<std::int32_t> coords) {
    FreeRegion();
    // Rect and ContainsPoint rely on these four entries; ContainsPoint reads them without a size
    // check.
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
    // QRect takes width and height here: Left 10 and Right 30 give width 20, so the last column
    // inside is 29.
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
    // For an unknown shape code region_ stays empty, and the next call asks CreateRegion again.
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
    // Starting from the opposite limits lets the first clamped point set all four sides.
    int left = kCoordLimit, top = kCoordLimit, right = -kCoordLimit, bottom = -kCoordLimit;
    for (int i = 0; i < PointCount(); ++i) {
        const int x = Clamped(coords_[2 * i]);
        const int y = Clamped(coords_[2 * i + 1]);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    // The far sides count as inside, so the box may let through a point the region then refuses,
    // but not the reverse.
    return left <= p.x() && p.x() <= right && top <= p.y() && p.y() <= bottom;
}

bool TSpot::ContainsPoint(QPoint p) const {
    // Compares the stored, unclamped coordinates: a rectangle from 0 to 5000 contains x 4500,
    // though its region ends at 4096.
    if (shape_ == kRectangle) {
        return coords_[0] <= p.x() && p.x() < coords_[2] && coords_[1] <= p.y() &&
               p.y() < coords_[3];
    }
    // With a region already cached the box test is skipped, as the region answers directly.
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

} // namespace vostrel
