// SPDX-License-Identifier: MIT
#pragma once
// The ordered spot list of a picture, and its stored form: two byte blocks, "Spots" and
// "MaskItems" (WriteSpots/ReadSpots, WriteMaskItems/ReadMaskItems, in HotSpotsStored.cpp);
// the readers throw StreamReadError or ListError (hotparse.h) for damaged blocks.

#include "Spot.h"
#include "hotparse.h"

#include <QPoint>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class QByteArray;

namespace vostrel {

class THotImage;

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

} // namespace vostrel
