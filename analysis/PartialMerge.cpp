// SPDX-License-Identifier: MIT
#include "PartialMerge.h"

#include <algorithm>
#include <utility>

#include "PartialFields.h"

namespace vostrel::sim {

namespace {

using namespace partial;

using Pairs = std::vector<std::pair<std::int64_t, std::uint64_t>>;

// The distinct values of two ascending lists together.
std::size_t UnionSize(const Pairs& x, const Pairs& y) {
    std::size_t size = 0;
    for (std::size_t i = 0, j = 0; i < x.size() || j < y.size(); ++size) {
        if (j == y.size() || (i < x.size() && x[i].first < y[j].first)) {
            ++i;
        } else if (i == x.size() || y[j].first < x[i].first) {
            ++j;
        } else {
            ++i;
            ++j;
        }
    }
    return size;
}

// Two ascending lists as one, counts of equal values added.
Tally Added(const Tally& a, const Tally& b) {
    const Pairs& x = a.Sorted();
    const Pairs& y = b.Sorted();
    if (x.empty() || y.empty()) {
        return x.empty() ? b : a;
    }
    // The size first, so that no more memory is taken than the list needs.
    const std::size_t size = UnionSize(x, y);
    Pairs out;
    out.reserve(size);
    std::size_t i = 0, j = 0;
    while (i < x.size() || j < y.size()) {
        if (j == y.size() || (i < x.size() && x[i].first < y[j].first)) {
            out.push_back(x[i++]);
        } else if (i == x.size() || y[j].first < x[i].first) {
            out.push_back(y[j++]);
        } else {
            std::uint64_t sum = 0;
            if (__builtin_add_overflow(x[i].second, y[j].second, &sum)) {
                throw UsageError("--merge: the counts of the files add up to more than 64 bits "
                                 "hold");
            }
            out.emplace_back(x[i].first, sum);
            ++i;
            ++j;
        }
    }
    return Tally(std::move(out));
}

// Every list of counts, the same member of a and b side by side.
template <class F> void EachList(MonteCarloCounts& a, MonteCarloCounts& b, F f) {
    for (int i = 0; i < kProgressionCount; ++i) {
        for (const TallyField& t : kTallies) {
            f(a.*kProgressions[i].*t.tally, b.*kProgressions[i].*t.tally);
        }
    }
    for (int k = 0; k < kPairs; ++k) {
        f(a.difference[k], b.difference[k]);
    }
}

} // namespace

void PartialMerge::Add(ByteReader& in, const std::string& name) {
    for (Partial& p : ReadPartials(in, name)) {
        Add(std::move(p), name);
    }
}

PartialMerge::Lists* PartialMerge::ListsOf(const Settings& settings, const SessionLimits& limits) {
    for (Lists& l : lists_) {
        if (l.settings == settings && l.limits == limits) {
            return &l;
        }
    }
    return nullptr;
}

void PartialMerge::Add(Partial p, const std::string& name) {
    Lists* lists = ListsOf(p.run.settings, p.run.limits);
    if (lists == nullptr) {
        lists = &lists_.emplace_back(Lists{p.run.settings, p.run.limits, {}});
    }
    // What the lists would hold, before any is added: a file that passes the bound is
    // refused without taking the memory it would need.
    std::uint64_t after = values_;
    EachList(lists->counts, p.counts, [&after](Tally& all, Tally& one) {
        after += UnionSize(all.Sorted(), one.Sorted()) - all.Sorted().size();
    });
    if (after > max_) {
        throw UsageError("--merge: '" + name + "' and the files before it hold more than " +
                         std::to_string(max_) +
                         " distinct values together, more than one merge holds");
    }
    EachList(lists->counts, p.counts, [](Tally& all, Tally& one) {
        all = Added(all, one);
        one = Tally();
    });
    values_ = after;
    parts_.push_back(std::move(p));
    names_.push_back(name);
}

// Moves the lists added up for settings and limits into counts (which the checks of the merge
// put together without them).
void PartialMerge::Into(MonteCarloCounts& counts, const Settings& settings,
                        const SessionLimits& limits) {
    if (Lists* lists = ListsOf(settings, limits)) {
        EachList(counts, lists->counts, [](Tally& out, Tally& all) { out = std::move(all); });
    }
}

Partial PartialMerge::Finish() {
    Partial whole = MergePartials(parts_, names_);
    Into(whole.counts, whole.run.settings, whole.run.limits);
    return whole;
}

MergedSweep PartialMerge::FinishSweep() {
    MergedSweep m = MergeSweepPartials(std::move(parts_), names_);
    for (std::size_t k = 0; k < m.points.size(); ++k) {
        Into(m.counts[k], m.points[k].settings, m.points[k].limits);
    }
    return m;
}

} // namespace vostrel::sim
