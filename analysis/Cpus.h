// SPDX-License-Identifier: MIT
#pragma once
// How many CPUs this process may use: the default number of Monte Carlo threads.

#include <string>
#include <vector>

namespace vostrel::sim {

// The CPUs of the process's affinity mask, and no more than its cgroup's CPU quota grants
// (rounded up), so that a run under taskset, a batch scheduler or a container's CPU limit starts
// as many threads as it gets CPUs. At least 1.
unsigned UsableCpus();

// A cgroup file system as the mount table lists it.
struct CgroupMount {
    std::string point;                // where it is mounted ("" for /)
    std::string root;                 // the cgroup seen at the mount point
    bool unified = false;             // version 2; version 1 otherwise
    std::vector<std::string> options; // its super options: a version 1 hierarchy's controllers
};

// The cgroup mounts of a mount table in the form of /proc/self/mountinfo (version 1, version 2,
// or both as in a hybrid layout); lines of other file systems or damaged ones are passed over.
std::vector<CgroupMount> CgroupMounts(const std::string& mountinfo);

// The CPU quota of the cgroup named in selfCgroup (the text of /proc/self/cgroup) and of its
// ancestors that the mounts show, in whole CPUs rounded up; 0 when none is set or none can be
// read. Both cgroup versions are read.
unsigned CgroupCpuLimit(const std::vector<CgroupMount>& mounts, const std::string& selfCgroup);

} // namespace vostrel::sim
