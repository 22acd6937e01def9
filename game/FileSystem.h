// SPDX-License-Identifier: MIT
#pragma once
// File access of the engine: a small interface, so that short reads, short writes and failing
// opens can be tested, and one writer that puts a whole file in place or leaves it untouched.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vostrel {

// Every call returns 0 or an I/O error code (2 "File not found", 5 "File access denied",
// 101 "Disk full", the codes of Errors.h, other codes "I/O error %d").
class FileSystem {
  public:
    virtual ~FileSystem() = default;
    // Opens an existing regular file for reading only.
    virtual int OpenRead(const std::string& path, int& handle) = 0;
    // Reads up to n bytes; got < n only at the end of the file.
    virtual int Read(int handle, void* buf, std::size_t n, std::size_t& got) = 0;
    // Creates a new temporary file that is to replace target; tempPath names it for Replace
    // and Remove.
    virtual int CreateTemp(const std::string& target, int& handle, std::string& tempPath) = 0;
    // Writes n bytes; written < n means the medium is full.
    virtual int Write(int handle, const void* buf, std::size_t n, std::size_t& written) = 0;
    // Makes the written bytes durable.
    virtual int Sync(int handle) = 0;
    virtual int Close(int handle) = 0;
    // Puts the closed temporary file in the place of target in one step (the target as
    // CreateTemp found it).
    virtual int Replace(const std::string& tempPath, const std::string& target) = 0;
    // Removes a file; a name that does not exist is no failure of a save.
    virtual int Remove(const std::string& path) = 0;
};

// Writes bytes to a temporary file that replaces path only when every byte was written; on
// failure path is untouched and no temporary file is left. Throws FileError.
void WriteWholeFile(FileSystem& fs, const std::string& path, std::span<const std::uint8_t> bytes);

} // namespace vostrel
