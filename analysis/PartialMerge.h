// SPDX-License-Identifier: MIT
#pragma once
// A merge of partial files read one after another, each file's lists added to those of the files
// before it as soon as it is read: the memory of a merge follows the distinct values of all its
// files together, not the number of files, and is bounded as a whole.

#include <cstdint>
#include <string>
#include <vector>

#include "ByteReader.h"
#include "Partial.h"
#include "Sweep.h"

namespace vostrel::sim {

// The most distinct values a merge holds: those of the files read so far, added up. Besides
// them it holds the file being read (at most kMaxPartialValues values, the limit of one file)
// and, while that is added to the others, the one list being added: each value takes 16 bytes,
// so the lists of a merge never take more than about 800 MB, whatever the number of files.
inline constexpr std::uint64_t kMaxMergeValues = kMaxPartialValues;

class PartialMerge {
  public:
    explicit PartialMerge(std::uint64_t maxValues = kMaxMergeValues) : max_(maxValues) {}

    // Reads one more partial file (one run's share, or a sweep's combinations); name is used
    // in messages. Throws UsageError as ReadPartials does, and when the files so far hold more
    // than maxValues distinct values together.
    void Add(ByteReader& in, const std::string& name);
    void Add(Partial p, const std::string& name);
    // The distinct values of the lists of every file added so far, added up.
    std::uint64_t Values() const { return values_; }
    // Whether the files are those of a sweep (as the first one says).
    bool IsSweep() const { return !parts_.empty() && !parts_[0].sweep.empty(); }
    // The whole run, checked as MergePartials checks it.
    Partial Finish();
    // The whole sweep, checked as MergeSweepPartials checks it.
    MergedSweep FinishSweep();

  private:
    // The lists of the files of one run (of one combination of a sweep), added up.
    struct Lists {
        Settings settings;
        SessionLimits limits;
        MonteCarloCounts counts;
    };
    Lists* ListsOf(const Settings& settings, const SessionLimits& limits);
    void Into(MonteCarloCounts& counts, const Settings& settings, const SessionLimits& limits);

    std::uint64_t max_;
    std::vector<Partial> parts_; // each file without its lists
    std::vector<std::string> names_;
    std::vector<Lists> lists_;
    std::uint64_t values_ = 0;
};

} // namespace vostrel::sim
