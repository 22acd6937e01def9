// SPDX-License-Identifier: MIT
#include "MemoryFileSystem.h"

#include <algorithm>
#include <cstring>

namespace vostrel {

// Returns the entry for a path, adding an empty one when the search finds none, so asking for a
// file also creates it. The reference points into files_: adding a path may move the entries and
// Remove shifts them, so fetch it again after either.
std::vector<std::uint8_t>& MemoryFileSystem::File(const std::string& path) {
    for (auto& f : files_) {
        if (f.first == path) {
            return f.second;
        }
    }
    files_.emplace_back(path, std::vector<std::uint8_t>{});
    return files_.back().second;
}

bool MemoryFileSystem::Exists(const std::string& path) const {
    return std::any_of(files_.begin(), files_.end(), [&](auto& f) { return f.first == path; });
}

int MemoryFileSystem::OpenRead(const std::string& path, int& handle) {
    if (!Exists(path)) {
        return 2;
    }
    open_.push_back({path, 0, true});
    handle = static_cast<int>(open_.size() - 1);
    return 0;
}

int MemoryFileSystem::Read(int handle, void* buf, std::size_t n, std::size_t& got) {
    Open& o = open_.at(static_cast<std::size_t>(handle));
    const auto& data = File(o.path);
    // With 10 bytes stored and pos at 8, a request for 5 gets 2; at pos 10 it gets 0 with a return
    // of 0, which is the end of the file. Testing pos first keeps the unsigned subtraction from
    // wrapping if the file has shrunk.
    got = o.pos < data.size() ? std::min(n, data.size() - o.pos) : 0;
    if (got > 0) {
        std::memcpy(buf, data.data() + o.pos, got);
    }
    o.pos += got;
    return 0;
}

int MemoryFileSystem::CreateTemp(const std::string& target, int& handle, std::string& tempPath) {
    // The counter is shared by all targets and never reset: "a" then "b" give "a.tmp1" and
    // "b.tmp2".
    tempPath = target + ".tmp" + std::to_string(++tempCounter_);
    File(tempPath).clear();
    open_.push_back({tempPath, 0, true});
    handle = static_cast<int>(open_.size() - 1);
    return 0;
}

int MemoryFileSystem::Write(int handle, const void* buf, std::size_t n, std::size_t& written) {
    Open& o = open_.at(static_cast<std::size_t>(handle));
    auto& data = File(o.path);
    const auto* p = static_cast<const std::uint8_t*>(buf);
    // Writes append at the end and neither use nor move pos.
    data.insert(data.end(), p, p + n);
    written = n;
    return 0;
}

int MemoryFileSystem::Replace(const std::string& tempPath, const std::string& target) {
    if (!Exists(tempPath)) {
        return 2;
    }
    // The bytes are moved out before Remove destroys their entry. The target is looked up last,
    // because both the removal and the adding of a new target can invalidate earlier references.
    std::vector<std::uint8_t> data = std::move(File(tempPath));
    Remove(tempPath);
    File(target) = std::move(data);
    return 0;
}

int MemoryFileSystem::Close(int handle) {
    Open& o = open_.at(static_cast<std::size_t>(handle));
    o.used = false;
    // A handle is an index, so a closed slot below an open one has to stay. With handles 0, 1 and
    // 2 open, closing 1 leaves three slots; closing 2 then drops both. The reference o may dangle
    // after this loop.
    while (!open_.empty() && !open_.back().used) {
        open_.pop_back();
    }
    return 0;
}

int MemoryFileSystem::Remove(const std::string& path) {
    auto it = std::find_if(files_.begin(), files_.end(), [&](auto& f) { return f.first == path; });
    if (it == files_.end()) {
        return 2;
    }
    files_.erase(it);
    return 0;
}

} // namespace vostrel
