#pragma once
// The statistics file: three blocks, one per count row (chances, numbers 0-18, numbers 19-36),
// each a 32-bit little-endian length L (0..255), L again as one byte, and the row text cut to
// 255 bytes. File access goes through FileSystem so that failures can be injected.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CountRows.h"
#include "Errors.h"

namespace vostrel {

// A block that this system cannot have written (L above 255, or a length byte above L).
class DamagedFileError : public Error {
  public:
    DamagedFileError() : Error("Damaged statistics file") {}
};

// File access used by Load and Save. Every call returns 0 or an I/O error code (2 "File not
// found", 5 "File access denied", 101 "Disk full", other codes "I/O error %d").
class FileSystem {
  public:
    virtual ~FileSystem() = default;
    // Opens an existing file for reading only.
    virtual int OpenRead(const std::string& path, int& handle) = 0;
    // Reads up to n bytes; got < n only at the end of the file.
    virtual int Read(int handle, void* buf, std::size_t n, std::size_t& got) = 0;
    // Creates a new temporary file beside target, to replace it later.
    virtual int CreateTemp(const std::string& target, int& handle, std::string& tempPath) = 0;
    // Writes n bytes; written < n means the medium is full.
    virtual int Write(int handle, const void* buf, std::size_t n, std::size_t& written) = 0;
    // Makes the written bytes durable.
    virtual int Sync(int handle) = 0;
    virtual int Close(int handle) = 0;
    // Puts the temporary file in the place of target in one step.
    virtual int Replace(const std::string& tempPath, const std::string& target) = 0;
    virtual int Remove(const std::string& path) = 0;
};

// The operating system's files.
class PosixFileSystem : public FileSystem {
  public:
    int OpenRead(const std::string& path, int& handle) override;
    int Read(int handle, void* buf, std::size_t n, std::size_t& got) override;
    int CreateTemp(const std::string& target, int& handle, std::string& tempPath) override;
    int Write(int handle, const void* buf, std::size_t n, std::size_t& written) override;
    int Sync(int handle) override;
    int Close(int handle) override;
    int Replace(const std::string& tempPath, const std::string& target) override;
    int Remove(const std::string& path) override;

    // The I/O error code of an errno value.
    static int CodeOf(int err);
};

// A file system in memory, for benchmarks and tests.
class MemoryFileSystem : public FileSystem {
  public:
    std::vector<std::uint8_t>& File(const std::string& path);
    bool Exists(const std::string& path) const;

    int OpenRead(const std::string& path, int& handle) override;
    int Read(int handle, void* buf, std::size_t n, std::size_t& got) override;
    int CreateTemp(const std::string& target, int& handle, std::string& tempPath) override;
    int Write(int handle, const void* buf, std::size_t n, std::size_t& written) override;
    int Sync(int) override { return 0; }
    int Close(int handle) override;
    int Replace(const std::string& tempPath, const std::string& target) override;
    int Remove(const std::string& path) override;

  private:
    struct Open {
        std::string path;
        std::size_t pos = 0;
        bool used = false;
    };
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files_;
    std::vector<Open> open_;
    int tempCounter_ = 0;
};

// The file's bytes for these counts.
std::vector<std::uint8_t> EncodeStatistics(const CountRows& rows);

// Load: each row is written as soon as its block is read; a failure leaves the rows read before
// it loaded and the rest as they were. Throws FileError or DamagedFileError.
void LoadStatistics(FileSystem& fs, const std::string& path, CountRows& rows);

// Save: written to a temporary file beside path, which replaces path only when every byte was
// written; on failure path is untouched and no temporary file is left. Throws FileError.
void SaveStatistics(FileSystem& fs, const std::string& path, const CountRows& rows);

} // namespace vostrel
