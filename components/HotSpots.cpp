// SPDX-License-Identifier: MIT
#include "HotSpots.h"

#include "HotImage.h"

#include <algorithm>
#include <iterator>

namespace vostrel {

// Keeps the spots of a picture as raw pointers the list owns, in a fixed order, with owner_ in
// each spot pointing back to its list. Add takes ownership from a unique_ptr and Remove gives it
// back, while a spot that is simply deleted leaves through its destructor. All these ways out meet
// in Unlink, which keeps spots_ and owner_ in step. Point searches run from the front, so where
// active spots overlap the earlier one wins.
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
    // Listed before release: if push_back throws, the unique_ptr still frees the spot, and its
    // null owner_ keeps the destructor away from this list.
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
    // From the back: Clear frees the last spot first, so that it finds each one at once.
    const auto it = std::find(spots_.rbegin(), spots_.rend(), spot);
    if (it != spots_.rend()) {
        // base() of a reverse iterator lies one past its element, hence the step: for the last of
        // three spots it.base() is the end and next(it).base() is index 2.
        spots_.erase(std::next(it).base());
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
    // Without this, Clear would free the very spots about to be copied.
    if (&source == this) {
        return;
    }
    Clear();
    for (const TSpot* from : source.spots_) {
        // The polygon shape is a placeholder, since AssignSpot replaces shape and coordinates
        // together.
        TSpot* spot = Add(std::make_unique<TSpot>(TSpot::kPolygon));
        spot->AssignSpot(*from);
        if (from->MaskItem() != nullptr) {
            spot->SetMaskItem(*from->MaskItem());
        }
    }
}

} // namespace vostrel
