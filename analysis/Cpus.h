// SPDX-License-Identifier: MIT
#pragma once
// How many CPUs this process may use: the default number of Monte Carlo threads.

#include <string>

namespace vostrel::sim {

// The CPUs of the process's affinity mask, and no more than its cgroup's CPU quota grants
// (rounded up), so that a run under taskset, a batch scheduler or a container's CPU limit starts
// as many threads as it gets CPUs. At least 1.
unsigned UsableCpus();

// The CPU quota of the cgroup named in selfCgroup (the text of /proc/self/cgroup) and of its
// ancestors, in whole CPUs rounded up; 0 when none is set or none can be read. cgroupRoot is where
// the cgroup file systems are mounted, /sys/fs/cgroup on Linux. Both cgroup versions are read.
unsigned CgroupCpuLimit(const std::string& cgroupRoot, const std::string& selfCgroup);

} // namespace vostrel::sim
