// SPDX-License-Identifier: MIT
#pragma once
// The path of one game, kept small enough to be drawn whatever its length.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vostrel::sim {

// The actual win of both progressions after every event, kept in at most a fixed number of
// buckets (each the minimum, maximum and last value of a run of events), so that a game of any
// length can be drawn.
class SeriesRecorder {
  public:
    struct Bucket {
        std::uint64_t first = 0; // index of the first event in the bucket
        std::int64_t minD = 0, maxD = 0, lastD = 0;
        std::int64_t minR = 0, maxR = 0, lastR = 0;
        bool breakdown = false; // a breakdown came within the bucket
    };

    // A change of the settings (or a reset or load) made by the event at index event.
    struct Change {
        std::uint64_t event = 0;
        std::string what;
    };
    // At most this many changes are kept, so that a script of any length can be drawn.
    static constexpr std::size_t kMaxChanges = 200;

    explicit SeriesRecorder(std::size_t maxBuckets = 2000) : max_(maxBuckets) {}
    void Add(std::int64_t martingale, std::int64_t modified, bool breakdown);
    // Marks the event added last as a change.
    void Mark(std::string what);
    const std::vector<Change>& Changes() const { return changes_; }
    // The buckets so far, the one being filled included.
    std::vector<Bucket> Buckets() const;
    std::uint64_t Count() const { return count_; }

  private:
    std::size_t max_;
    std::vector<Bucket> done_;
    Bucket current_;
    std::uint64_t inCurrent_ = 0;
    std::uint64_t width_ = 1;
    std::uint64_t count_ = 0;
    std::vector<Change> changes_;
};

} // namespace vostrel::sim
