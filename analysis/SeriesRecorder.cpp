// SPDX-License-Identifier: MIT
#include "SeriesRecorder.h"

#include <algorithm>

namespace vostrel::sim {

// Condenses two series into a bounded list of buckets. Add widens the open bucket current_; once
// that has taken width_ events it moves to done_, and when done_ reaches 2 * max_ entries,
// neighbours are merged in pairs and width_ doubles. Closed buckets therefore always cover width_
// events each, and Buckets appends the open one, which may cover fewer. Mark refers to the event
// added last, so it has to follow its Add.
void SeriesRecorder::Add(std::int64_t d, std::int64_t r, bool breakdown) {
    if (inCurrent_ == 0) {
        current_ = Bucket{count_, d, d, d, r, r, r, breakdown};
    } else {
        current_.minD = std::min(current_.minD, d);
        current_.maxD = std::max(current_.maxD, d);
        current_.minR = std::min(current_.minR, r);
        current_.maxR = std::max(current_.maxR, r);
        current_.lastD = d;
        current_.lastR = r;
        current_.breakdown = current_.breakdown || breakdown;
    }
    ++count_;
    if (++inCurrent_ < width_) {
        return;
    }
    done_.push_back(current_);
    inCurrent_ = 0;
    if (done_.size() < 2 * max_) {
        return;
    }
    // Full: merge neighbours, and from now on each bucket takes twice as many events.
    std::vector<Bucket> merged;
    merged.reserve(max_);
    for (std::size_t i = 0; i + 1 < done_.size(); i += 2) {
        Bucket a = done_[i];
        const Bucket& b = done_[i + 1];
        a.minD = std::min(a.minD, b.minD);
        a.maxD = std::max(a.maxD, b.maxD);
        a.minR = std::min(a.minR, b.minR);
        a.maxR = std::max(a.maxR, b.maxR);
        a.lastD = b.lastD;
        a.lastR = b.lastR;
        a.breakdown = a.breakdown || b.breakdown;
        merged.push_back(a);
    }
    done_ = std::move(merged);
    // inCurrent_ is 0 here, so no open bucket was begun at the old width. With max_ 2, four
    // buckets of one event become two of two.
    width_ *= 2;
}

void SeriesRecorder::Mark(std::string what) {
    // Before the first event, count_ - 1 would wrap, so such a mark is dropped.
    if (count_ != 0 && changes_.size() < kMaxChanges) {
        changes_.push_back(Change{count_ - 1, std::move(what)});
    }
}

std::vector<SeriesRecorder::Bucket> SeriesRecorder::Buckets() const {
    std::vector<Bucket> all = done_;
    if (inCurrent_ != 0) {
        all.push_back(current_);
    }
    return all;
}

} // namespace vostrel::sim
