// SPDX-License-Identifier: MIT
// The stored form of the spot list: the "Spots" and "MaskItems" blocks.
#include "HotSpots.h"

#include <QByteArray>

#include <algorithm>
#include <limits>

namespace vostrel {

namespace {

using hotparse::ByteReader;
using hotparse::ByteWriter;

std::span<const std::uint8_t> AsBytes(const QByteArray& block) {
    return {reinterpret_cast<const std::uint8_t*>(block.constData()),
            static_cast<std::size_t>(block.size())};
}

// Bytes of the "Spots" block's fields: shape, ID, Active and the hint's length; the smallest
// record holds these and a polygon's point count (the older form has no shape byte).
constexpr std::size_t kSpotHeadBytes = 1 + 4 + 1 + 4;
constexpr std::size_t kSmallestSpotBytes = kSpotHeadBytes - 1 + 4;

std::size_t StoredSize(const TSpot& spot) {
    const std::size_t coords =
        spot.Shape() == TSpot::kPolygon ? 4 + 8 * static_cast<std::size_t>(spot.PointCount()) : 16;
    return kSpotHeadBytes + spot.HintText.size() + coords;
}

} // namespace

std::vector<std::uint8_t> THotSpots::WriteSpots() const {
    ByteWriter w;
    std::size_t size = 8;
    for (const TSpot* spot : spots_) {
        size += StoredSize(*spot);
    }
    w.Reserve(size);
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
    const auto withItem = std::count_if(spots_.begin(), spots_.end(),
                                        [](const TSpot* s) { return s->MaskItem() != nullptr; });
    w.Reserve(8 + static_cast<std::size_t>(withItem) * (4 + TSpotMaskItem::kStoredSize));
    w.WriteI32(16);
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
    // long loop or an allocation. Room for as many spots as the block can start (the last one
    // possibly incomplete), so that the list grows once.
    if (count > 0) {
        spots_.reserve(
            std::min(static_cast<std::size_t>(count), r.Remaining() / kSmallestSpotBytes + 1));
    }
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
            StreamReadError::Raise();
        }
        const auto hint = r.Take(static_cast<std::size_t>(hintLength));
        spot->HintText.assign(reinterpret_cast<const char*>(hint.data()), hint.size());
        if (shape == TSpot::kPolygon) {
            const std::int32_t points = r.ReadI32();
            const std::int64_t entries = 2 * std::int64_t{points};
            if (entries < 0 || entries > hotparse::kMaxListSize) {
                throw ListError::CountOutOfBounds(entries);
            }
            if (static_cast<std::uint64_t>(entries) * 4 > r.Remaining()) {
                StreamReadError::Raise();
            }
            spot->coords_.resize(static_cast<std::size_t>(entries));
        }
        r.ReadI32sInto(spot->coords_);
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
            StreamReadError::Raise();
        }
        if (itemSize > 16) {
            r.ReadInto(positions, 16);
            r.Skip(static_cast<std::size_t>(itemSize) - 16);
        } else {
            r.ReadInto(positions, static_cast<std::size_t>(itemSize));
        }
        item.Position[0] = {ByteReader::LoadI32(positions), ByteReader::LoadI32(positions + 4)};
        item.Position[1] = {ByteReader::LoadI32(positions + 8),
                            ByteReader::LoadI32(positions + 12)};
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

} // namespace vostrel
