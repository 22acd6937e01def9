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

// The first `limit` bytes of a file. Control files and the list of cgroups are short; a mount
// table may have thousands of lines.
std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t limit = 65536) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string text;
    // Files of /proc tell no size: read until the end.
    for (std::size_t chunk = 65536; text.size() < limit && in;) {
        const std::size_t had = text.size();
        text.resize(std::min(limit, had + chunk));
        in.read(text.data() + had, static_cast<std::streamsize>(text.size() - had));
        text.resize(had + static_cast<std::size_t>(in.gcount()));
    }
    return text;
}

std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, by);) {
        parts.push_back(part);
    }
    return parts;
}

// A path of the mount table, whose blanks, line ends and backslashes stand as octal escapes.
std::string Unescaped(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto octal = [&](std::size_t k, char top) { return s[k] >= '0' && s[k] <= top; };
        if (s[i] == '\\' && i + 3 < s.size() && octal(i + 1, '3') && octal(i + 2, '7') &&
            octal(i + 3, '7')) {
            out +=
                static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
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

// The smallest limit of the cgroup at path below mount and of its ancestors up to the mount.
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

// Where a cgroup of the path is under the mount: the path below the mount's root cgroup. A path
// outside it (a cgroup namespace entered after the mount) shows only the mount's own cgroup.
std::optional<std::string> BelowRoot(const CgroupMount& m, const std::string& path) {
    if (m.root == "/") {
        return path;
    }
    if (path == m.root) {
        return std::string("/");
    }
    if (path.size() > m.root.size() && path.compare(0, m.root.size(), m.root) == 0 &&
        path[m.root.size()] == '/') {
        return path.substr(m.root.size());
    }
    return std::nullopt;
}

// The smallest limit of the cgroup at path and its ancestors under the mounts of one hierarchy.
unsigned SmallestUnder(const std::vector<const CgroupMount*>& mounts, const std::string& path,
                       unsigned (*limit)(const std::string&)) {
    for (const CgroupMount* m : mounts) {
        if (const std::optional<std::string> below = BelowRoot(*m, path)) {
            return SmallestOnPath(m->point, *below, limit);
        }
    }
    return mounts.empty() ? 0 : SmallestOnPath(mounts.front()->point, "/", limit);
}

} // namespace

std::vector<CgroupMount> CgroupMounts(const std::string& mountinfo) {
    std::vector<CgroupMount> mounts;
    std::istringstream in(mountinfo);
    for (std::string line; std::getline(in, line);) {
        // "ID PARENT MAJOR:MINOR ROOT POINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPER-OPTIONS"
        const std::vector<std::string> f = Split(line, ' ');
        const auto dash = std::find(f.begin(), f.end(), "-");
        if (dash - f.begin() < 6 || f.end() - dash < 4) {
            continue;
        }
        const std::string& type = dash[1];
        if (type != "cgroup" && type != "cgroup2") {
            continue;
        }
        CgroupMount m;
        m.root = Unescaped(f[3]);
        m.point = Unescaped(f[4]);
        m.unified = type == "cgroup2";
        if (m.root.empty() || m.root[0] != '/' || m.point.empty() || m.point[0] != '/') {
            continue;
        }
        while (m.point.size() > 1 && m.point.back() == '/') {
            m.point.pop_back();
        }
        if (m.point == "/") {
            m.point.clear(); // so that the point and a cgroup's path join with one slash
        }
        // A version 1 hierarchy's controllers stand among its options: "rw,cpu,cpuacct".
        m.options = Split(dash[3], ',');
        mounts.push_back(std::move(m));
    }
    return mounts;
}

unsigned CgroupCpuLimit(const std::vector<CgroupMount>& mounts, const std::string& selfCgroup) {
    std::vector<const CgroupMount*> unified, cpu;
    for (const CgroupMount& m : mounts) {
        if (m.unified) {
            unified.push_back(&m);
        } else if (std::find(m.options.begin(), m.options.end(), "cpu") != m.options.end()) {
            cpu.push_back(&m);
        }
    }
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
            take(SmallestUnder(unified, path, LimitV2));
            continue;
        }
        const std::vector<std::string> names = Split(controllers, ',');
        if (std::find(names.begin(), names.end(), "cpu") != names.end()) {
            take(SmallestUnder(cpu, path, LimitV1));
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
    const std::string table = ReadSmallFile("/proc/self/mountinfo", 16u << 20).value_or("");
    const unsigned quota = CgroupCpuLimit(CgroupMounts(table), self);
    if (quota != 0 && (cpus == 0 || quota < cpus)) {
        cpus = quota;
    }
    return std::max(1u, cpus);
}

} // namespace vostrel::sim
