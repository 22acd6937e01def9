// SPDX-License-Identifier: MIT
#include "StatisticsFile.h"

#include <algorithm>

namespace vostrel {

namespace {
// Block order in the file; saving and loading both walk this array.
constexpr CountGrid kGrids[3] = {CountGrid::Chances, CountGrid::LowNumbers, CountGrid::HighNumbers};

// The length fits one byte after the cut, so the upper three bytes of the 32-bit field are 0:
// "abc" becomes 3 0 0 0 3 a b c.
void AppendBlock(std::vector<std::uint8_t>& out, const std::string& text) {
    const std::size_t len = std::min<std::size_t>(text.size(), 255);
    out.push_back(static_cast<std::uint8_t>(len));
    out.push_back(0);
    out.push_back(0);
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(len));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(len));
}
} // namespace

std::vector<std::uint8_t> EncodeStatistics(const CountRows& rows) {
    std::vector<std::uint8_t> out;
    out.reserve(160);
    for (CountGrid g : kGrids) {
        AppendBlock(out, rows.RowText(g));
    }
    return out;
}

void LoadStatistics(FileSystem& fs, const std::string& path, CountRows& rows) {
    int h = -1;
    if (int e = fs.OpenRead(path, h); e != 0) {
        throw FileError(e);
    }
    auto readExactly = [&](void* buf, std::size_t n) {
        std::size_t got = 0;
        if (int e = fs.Read(h, buf, n, got); e != 0) {
            throw FileError(e);
        }
        // A read without an error can still come up short at the end of the file; that is raised
        // as a FileError too.
        if (got < n) {
            throw FileError(100);
        }
    };
    try {
        for (CountGrid g : kGrids) {
            std::uint8_t head[4];
            readExactly(head, 4);
            const std::uint32_t len = head[0] | (head[1] << 8) | (head[2] << 16) |
                                      (static_cast<std::uint32_t>(head[3]) << 24);
            if (len > 255) {
                throw DamagedFileError();
            }
            std::uint8_t body[256];
            // Reads the length byte and the text together, at most 256 bytes; the check above
            // keeps this within body.
            readExactly(body, len + 1);
            // A smaller length byte is accepted: with L = 5 and a byte of 3, five characters are
            // read and three used.
            if (body[0] > len) {
                throw DamagedFileError();
            }
            rows.SetRowText(g, std::string_view(reinterpret_cast<const char*>(body + 1), body[0]));
        }
    } catch (...) {
        // The result of closing is ignored so that the first error is the one reported.
        fs.Close(h);
        throw;
    }
    // By now all rows are already set, even if this throws.
    if (int e = fs.Close(h); e != 0) {
        throw FileError(e);
    }
}

void SaveStatistics(FileSystem& fs, const std::string& path, const CountRows& rows) {
    WriteWholeFile(fs, path, EncodeStatistics(rows));
}

} // namespace vostrel
