// SPDX-License-Identifier: MIT
#include "FileSystem.h"

#include "Errors.h"

namespace vostrel {

// Carries one error code through write, sync, close and replace, so that the first failure skips
// every later step but the close and is the one reported.
void WriteWholeFile(FileSystem& fs, const std::string& path, std::span<const std::uint8_t> bytes) {
    int h = -1;
    std::string temp;
    if (int e = fs.CreateTemp(path, h, temp); e != 0) {
        throw FileError(e);
    }
    std::size_t written = 0;
    int e = fs.Write(h, bytes.data(), bytes.size(), written);
    if (e == 0 && written < bytes.size()) {
        e = 101;
    }
    if (e == 0) {
        e = fs.Sync(h);
    }
    // Closed even after a failure, before Replace or Remove touches the file.
    const int closeErr = fs.Close(h);
    if (e == 0) {
        e = closeErr;
    }
    if (e == 0) {
        e = fs.Replace(temp, path);
    }
    if (e != 0) {
        fs.Remove(temp);
        throw FileError(e);
    }
}

} // namespace vostrel
