// SPDX-License-Identifier: MIT
#include "Cpus.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <sched.h>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

namespace vostrel::sim {

namespace {

std::optional<std::string> ReadSmallFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string text;
    // Control files and the list of cgroups are short; more is not one of them.
    text.resize(65536);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

std::optional<std::uint64_t> ParseCount(std::string_view s) {
    std::uint64_t v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || ptr == s.data()) {
        return std::nullopt;
    }
    return v;
}

// Whole CPUs of a quota per period, rounded up: 1.5 CPUs let two threads share the time.
unsigned WholeCpus(std::uint64_t quota, std::uint64_t period) {
    const std::uint64_t cpus = quota / period + (quota % period != 0 ? 1 : 0);
    return static_cast<unsigned>(std::clamp<std::uint64_t>(cpus, 1, 1u << 20));
}

// cgroup v2: "max 100000" or "QUOTA PERIOD".
unsigned LimitV2(const std::string& dir) {
    const std::optional<std::string> text = ReadSmallFile(dir + "/cpu.max");
    if (!text) {
        return 0;
    }
    std::istringstream in(*text);
    std::string quota, period;
    in >> quota >> period;
    const auto q = ParseCount(quota), p = ParseCount(period);
    return q && p && *p != 0 ? WholeCpus(*q, *p) : 0;
}

// cgroup v1: cpu.cfs_quota_us (-1 for none) over cpu.cfs_period_us.
unsigned LimitV1(const std::string& dir) {
    const std::optional<std::string> quota = ReadSmallFile(dir + "/cpu.cfs_quota_us");
    const std::optional<std::string> period = ReadSmallFile(dir + "/cpu.cfs_period_us");
    if (!quota || !period) {
        return 0;
    }
    const auto q = ParseCount(*quota), p = ParseCount(*period);
    return q && p && *p != 0 ? WholeCpus(*q, *p) : 0;
}

// The smallest limit of the cgroup at path below mount and of its ancestors. Inside a container
// the path may name a cgroup above the mounted one; then only the mount's own root is found.
unsigned SmallestOnPath(const std::string& mount, std::string path,
                        unsigned (*limit)(const std::string&)) {
    unsigned smallest = 0;
    for (;;) {
        while (path.size() > 1 && path.back() == '/') {
            path.pop_back();
        }
        const unsigned l = limit(mount + (path == "/" ? "" : path));
        if (l != 0 && (smallest == 0 || l < smallest)) {
            smallest = l;
        }
        if (path.empty() || path == "/") {
            return smallest;
        }
        const std::size_t slash = path.rfind('/');
        path = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    }
}

unsigned AffinityCpus() {
    // The mask may have to be larger than the default set on machines with many CPUs.
    for (int cpus = CPU_SETSIZE; cpus <= (1 << 20); cpus *= 2) {
        cpu_set_t* set = CPU_ALLOC(cpus);
        if (set == nullptr) {
            return 0;
        }
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        CPU_ZERO_S(size, set);
        const int r = ::sched_getaffinity(0, size, set);
        const int count = r == 0 ? CPU_COUNT_S(size, set) : 0;
        const int err = errno;
        CPU_FREE(set);
        if (r == 0) {
            return static_cast<unsigned>(count);
        }
        if (err != EINVAL) {
            return 0;
        }
    }
    return 0;
}

} // namespace

unsigned CgroupCpuLimit(const std::string& cgroupRoot, const std::string& selfCgroup) {
    unsigned smallest = 0;
    const auto take = [&smallest](unsigned l) {
        if (l != 0 && (smallest == 0 || l < smallest)) {
            smallest = l;
        }
    };
    std::istringstream in(selfCgroup);
    for (std::string line; std::getline(in, line);) {
        // "ID:CONTROLLERS:PATH"; the unified hierarchy of version 2 has ID 0 and no controllers.
        const std::size_t a = line.find(':');
        const std::size_t b = a == std::string::npos ? a : line.find(':', a + 1);
        if (b == std::string::npos) {
            continue;
        }
        const std::string id = line.substr(0, a);
        const std::string controllers = line.substr(a + 1, b - a - 1);
        const std::string path = line.substr(b + 1);
        if (path.empty() || path[0] != '/') {
            continue;
        }
        if (id == "0" && controllers.empty()) {
            take(SmallestOnPath(cgroupRoot, path, LimitV2));
            continue;
        }
        std::vector<std::string> names;
        std::istringstream list(controllers);
        for (std::string c; std::getline(list, c, ',');) {
            names.push_back(c);
        }
        if (std::find(names.begin(), names.end(), "cpu") == names.end()) {
            continue;
        }
        // The hierarchy is mounted under the joined controller names, and often also as "cpu".
        for (const std::string& dir : {controllers, std::string("cpu")}) {
            const unsigned l = SmallestOnPath(cgroupRoot + "/" + dir, path, LimitV1);
            if (l != 0) {
                take(l);
                break;
            }
        }
    }
    return smallest;
}

unsigned UsableCpus() {
    unsigned cpus = AffinityCpus();
    if (cpus == 0) {
        cpus = std::thread::hardware_concurrency();
    }
    const std::string self = ReadSmallFile("/proc/self/cgroup").value_or("");
    const unsigned quota = CgroupCpuLimit("/sys/fs/cgroup", self);
    if (quota != 0 && (cpus == 0 || quota < cpus)) {
        cpus = quota;
    }
    return std::max(1u, cpus);
}

} // namespace vostrel::sim
