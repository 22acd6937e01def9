// SPDX-License-Identifier: MIT
#include "Tally.h"

#include <algorithm>
#include <cmath>

namespace vostrel::sim {

// Holds whole-number results as pairs of value and count, and draws ranks, median, mean and spread
// from them without expanding the counts. Both constructors end in Finish, which puts the pairs in
// the form the queries rely on: ascending values, each once, no zero count, and n_ as the sum of
// the counts. Negated and Without build a new tally through the same path, so the form holds there
// too.
Tally::Tally(const TallyBuilder& b) : sorted_(b.Counts().begin(), b.Counts().end()) {
    Finish();
}

Tally::Tally(std::vector<std::pair<std::int64_t, std::uint64_t>> pairs)
    : sorted_(std::move(pairs)) {
    Finish();
}

void Tally::Finish() {
    std::sort(sorted_.begin(), sorted_.end());
    // Compacts in place: out never passes i, so no unread pair is overwritten. (5,1), (3,0), (5,2)
    // becomes (5,3) with n_ = 3.
    std::size_t out = 0;
    n_ = 0;
    for (std::size_t i = 0; i < sorted_.size(); ++i) {
        if (sorted_[i].second == 0) {
            continue;
        }
        if (out != 0 && sorted_[out - 1].first == sorted_[i].first) {
            sorted_[out - 1].second += sorted_[i].second;
        } else {
            sorted_[out++] = sorted_[i];
        }
        n_ += sorted_[i].second;
    }
    sorted_.resize(out);
}

std::uint64_t Tally::CountOf(std::int64_t value) const {
    // Stored counts are at least 1, so a probe with count 0 sorts just before the value's own
    // pair.
    const auto it = std::lower_bound(sorted_.begin(), sorted_.end(),
                                     std::pair<std::int64_t, std::uint64_t>(value, 0));
    return it != sorted_.end() && it->first == value ? it->second : 0;
}

// rank counts from 1; a rank beyond n_ gives the largest value, and an empty tally gives 0.
std::int64_t Tally::ValueAt(std::uint64_t rank) const {
    std::uint64_t seen = 0;
    for (const auto& [v, c] : sorted_) {
        seen += c;
        if (seen >= rank) {
            return v;
        }
    }
    return sorted_.empty() ? 0 : sorted_.back().first;
}

std::int64_t Tally::NearestRank(unsigned p) const {
    if (n_ == 0) {
        return 0;
    }
    // rank = ceil(p / 100 * n), at least 1
    std::uint64_t rank = (static_cast<std::uint64_t>(p) * n_ + 99) / 100;
    // p = 0 gives rank 0, which is raised to 1. For p = 95 and n_ = 10, 1049 / 100 gives rank 10.
    rank = std::clamp<std::uint64_t>(rank, 1, n_);
    return ValueAt(rank);
}

double Tally::Median() const {
    if (n_ == 0) {
        return 0;
    }
    if (n_ % 2 == 1) {
        return static_cast<double>(ValueAt(n_ / 2 + 1));
    }
    // Widened before adding, since the sum of two large values could overflow 64 bits.
    const long double a = static_cast<long double>(ValueAt(n_ / 2));
    const long double b = static_cast<long double>(ValueAt(n_ / 2 + 1));
    return static_cast<double>((a + b) / 2);
}

double Tally::Mean() const {
    if (n_ == 0) {
        return 0;
    }
    long double sum = 0;
    for (const auto& [v, c] : sorted_) {
        sum += static_cast<long double>(v) * static_cast<long double>(c);
    }
    return static_cast<double>(sum / static_cast<long double>(n_));
}

std::optional<double> Tally::SampleStdDev() const {
    // The divisor n_ - 1 below would be 0 for one result and wrap around for none.
    if (n_ < 2) {
        return std::nullopt;
    }
    long double sum = 0;
    for (const auto& [v, c] : sorted_) {
        sum += static_cast<long double>(v) * static_cast<long double>(c);
    }
    const long double mean = sum / static_cast<long double>(n_);
    long double squares = 0;
    for (const auto& [v, c] : sorted_) {
        const long double d = static_cast<long double>(v) - mean;
        squares += d * d * static_cast<long double>(c);
    }
    return static_cast<double>(std::sqrt(squares / static_cast<long double>(n_ - 1)));
}

Tally Tally::Negated() const {
    std::vector<std::pair<std::int64_t, std::uint64_t>> pairs;
    pairs.reserve(sorted_.size());
    for (const auto& [v, c] : sorted_) {
        // Results never reach the most negative value, whose negation would overflow.
        pairs.emplace_back(v == INT64_MIN ? INT64_MAX : -v, c);
    }
    // Negating reverses the order, so the constructor's sort is needed here.
    return Tally(std::move(pairs));
}

Tally Tally::Without(std::int64_t value) const {
    std::vector<std::pair<std::int64_t, std::uint64_t>> pairs;
    for (const auto& pc : sorted_) {
        if (pc.first != value) {
            pairs.push_back(pc);
        }
    }
    return Tally(std::move(pairs));
}

} // namespace vostrel::sim
