// SPDX-License-Identifier: MIT
#include "Tally.h"

#include <algorithm>
#include <cmath>

namespace vostrel::sim {

void TallyBuilder::AddOutside(std::int64_t value, std::uint64_t count) {
    // Bit patterns as unsigned: differences of them are the true distances, without overflow.
    const auto u = [](std::int64_t v) { return static_cast<std::uint64_t>(v); };
    if (dense_.empty()) {
        base_ = value;
        dense_.assign(1, count);
        return;
    }
    const std::uint64_t size = dense_.size();
    const std::uint64_t top = u(base_) + size - 1;
    const bool below = value < base_;
    // The distance from the window's far end to the value.
    const std::uint64_t span = below ? top - u(value) : u(value) - u(base_);
    // A window only grows, and never past kDenseLimit values, so a value this far from its far
    // end never joins it later: the table and the window never hold the same value.
    if (span >= kDenseLimit) {
        sparse_[value] += count;
        return;
    }
    // At least twice as wide, so that a spreading range is copied only a few times, and never
    // past either end of the range of values.
    std::uint64_t grown = std::min(std::max(span + 1, 2 * size), kDenseLimit);
    const std::uint64_t room = below ? top - u(INT64_MIN) : u(INT64_MAX) - u(base_);
    if (grown - 1 > room) {
        grown = room + 1;
    }
    const auto newBase = below ? static_cast<std::int64_t>(top - (grown - 1)) : base_;
    std::vector<std::uint64_t> moved(grown, 0);
    std::copy(dense_.begin(), dense_.end(),
              moved.begin() + static_cast<std::ptrdiff_t>(u(base_) - u(newBase)));
    dense_ = std::move(moved);
    base_ = newBase;
    dense_[u(value) - u(base_)] += count;
}

void TallyBuilder::Merge(const TallyBuilder& other) {
    for (const auto& [v, c] : other.Pairs()) {
        Add(v, c);
    }
}

std::vector<std::pair<std::int64_t, std::uint64_t>> TallyBuilder::Pairs() const {
    std::vector<std::pair<std::int64_t, std::uint64_t>> pairs(sparse_.begin(), sparse_.end());
    for (std::size_t i = 0; i < dense_.size(); ++i) {
        if (dense_[i] != 0) {
            pairs.emplace_back(static_cast<std::int64_t>(static_cast<std::uint64_t>(base_) + i),
                               dense_[i]);
        }
    }
    return pairs;
}

Tally::Tally(const TallyBuilder& b) : sorted_(b.Pairs()) {
    Finish();
}

Tally::Tally(std::vector<std::pair<std::int64_t, std::uint64_t>> pairs)
    : sorted_(std::move(pairs)) {
    Finish();
}

void Tally::Finish() {
    // Counts merged from sorted lists come in order already.
    if (!std::is_sorted(sorted_.begin(), sorted_.end())) {
        std::sort(sorted_.begin(), sorted_.end());
    }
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
    const auto it = std::lower_bound(sorted_.begin(), sorted_.end(),
                                     std::pair<std::int64_t, std::uint64_t>(value, 0));
    return it != sorted_.end() && it->first == value ? it->second : 0;
}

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
