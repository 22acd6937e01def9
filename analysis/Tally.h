// SPDX-License-Identifier: MIT
#pragma once
// Exact counts per distinct value. A Monte Carlo run keeps its results this way, so memory
// follows the number of different results rather than the number of games, and the counts of
// separate runs add up to the counts of the whole.

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vostrel::sim {

// Collects values; cheap to add to from one thread. The values of a game's figures crowd into a
// narrow range (breakdowns, spins, results near the start), so they are counted in a flat array
// over a window that grows to cover them; only values far outside it go to a hash table.
class TallyBuilder {
  public:
    void Add(std::int64_t value, std::uint64_t count = 1) {
        // Unsigned arithmetic: a value below the window wraps to a large offset, never UB.
        const std::uint64_t offset =
            static_cast<std::uint64_t>(value) - static_cast<std::uint64_t>(base_);
        if (offset < dense_.size()) {
            dense_[offset] += count;
        } else {
            AddOutside(value, count);
        }
    }
    void Merge(const TallyBuilder& other);
    // Every value counted, with its count, in no particular order; no value twice.
    std::vector<std::pair<std::int64_t, std::uint64_t>> Pairs() const;

    // The widest window kept as a flat array (entries); a wider spread spills into the table.
    static constexpr std::uint64_t kDenseLimit = 4096;

  private:
    void AddOutside(std::int64_t value, std::uint64_t count);
    std::int64_t base_ = 0;
    std::vector<std::uint64_t> dense_;
    std::unordered_map<std::int64_t, std::uint64_t> sparse_;
};

// The finished counts, ascending by value; the figures are those of the sorted list of every
// value repeated as often as it was counted.
class Tally {
  public:
    Tally() = default;
    explicit Tally(const TallyBuilder& b);
    // From (value, count) pairs in any order; pairs of equal values are added.
    explicit Tally(std::vector<std::pair<std::int64_t, std::uint64_t>> pairs);

    const std::vector<std::pair<std::int64_t, std::uint64_t>>& Sorted() const { return sorted_; }
    std::uint64_t Count() const { return n_; }
    bool Empty() const { return n_ == 0; }
    std::uint64_t CountOf(std::int64_t value) const;

    // The value at 1-based rank (1 <= rank <= Count()) of the sorted list.
    std::int64_t ValueAt(std::uint64_t rank) const;
    // Nearest-rank percentile p (0 < p <= 100); 0 when empty.
    std::int64_t NearestRank(unsigned p) const;
    // The middle value; the mean of the two middle values for an even count; 0 when empty.
    double Median() const;
    // The sum (in long double, ascending) divided by the count; 0 when empty.
    double Mean() const;
    // Standard deviation of the values as a sample (n - 1); none below two values.
    std::optional<double> SampleStdDev() const;
    // The same counts with every value negated.
    Tally Negated() const;
    Tally Without(std::int64_t value) const;

  private:
    void Finish();
    std::vector<std::pair<std::int64_t, std::uint64_t>> sorted_;
    std::uint64_t n_ = 0;
};

} // namespace vostrel::sim
