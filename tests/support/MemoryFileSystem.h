// SPDX-License-Identifier: MIT
#pragma once
// A file system in memory, for tests, benchmarks and fuzz targets.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FileSystem.h"

namespace vostrel {

// Files and open handles are kept apart: a handle is an index into open_, and its entry holds a
// path, not a pointer, so reads and writes look the file up again.
class MemoryFileSystem : public FileSystem {
  public:
    std::vector<std::uint8_t>& File(const std::string& path);
    bool Exists(const std::string& path) const;

    int OpenRead(const std::string& path, int& handle) override;
    int Read(int handle, void* buf, std::size_t n, std::size_t& got) override;
    int CreateTemp(const std::string& target, int& handle, std::string& tempPath) override;
    int Write(int handle, const void* buf, std::size_t n, std::size_t& written) override;
    // Write has already put the bytes into files_, so nothing is left to flush.
    int Sync(int) override { return 0; }
    int Close(int handle) override;
    int Replace(const std::string& tempPath, const std::string& target) override;
    int Remove(const std::string& path) override;

  private:
    struct Open {
        std::string path;
        std::size_t pos = 0;
        // False marks a closed slot that waits for the slots above it to close.
        bool used = false;
    };
    // File appends a path after a failed search, so no path occurs twice.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files_;
    std::vector<Open> open_;
    int tempCounter_ = 0;
};

} // namespace vostrel
