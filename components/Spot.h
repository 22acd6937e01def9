// SPDX-License-Identifier: MIT
#pragma once
// One hot spot of a picture (TSpot) and where its highlight images lie (TSpotMaskItem).

#include <QPoint>
#include <QRect>
#include <QRegion>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace vostrel {

class THotSpots;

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

namespace spotgeometry {

// Region and drawing coordinates are kept inside this range, so that stored coordinates from
// a damaged block cannot overflow the region or drawing arithmetic, nor make a polygon region
// costly: Qt's polygon regions take time growing with the square of their height, and it builds
// none taller than about 100000 lines (leaking its edge table when asked to). No picture with
// hot spots is this large.
inline constexpr std::int32_t kCoordLimit = 1 << 12;

inline int Clamped(std::int32_t v) {
    return std::clamp(v, -kCoordLimit, kCoordLimit);
}

// The bounding box of a spot's region, empty for none.
inline QRect SpotBox(const TSpot* spot) {
    const QRegion* region = spot == nullptr ? nullptr : spot->GetRegion();
    return region == nullptr ? QRect() : region->boundingRect();
}

} // namespace spotgeometry
} // namespace vostrel
