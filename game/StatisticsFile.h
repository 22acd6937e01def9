// SPDX-License-Identifier: MIT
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
#include "FileSystem.h"

namespace vostrel {

// A block that this system cannot have written (L above 255, or a length byte above L).
class DamagedFileError : public Error {
  public:
    DamagedFileError() : Error("Damaged statistics file") {}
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
