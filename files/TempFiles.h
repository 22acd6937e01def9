// SPDX-License-Identifier: MIT
#pragma once
// Names of temporary files that exist only while a file is being replaced, kept where a signal
// handler can reach them, so that an interrupted program removes them before it ends.

#include <fcntl.h>

namespace vostrel {

// Remembers a name in the folder open as dir (AT_FDCWD: a path); false when every place is
// taken (the file is then simply not remembered). dir must stay open while it is remembered.
bool RememberTempFile(int dir, const char* name) noexcept;
void ForgetTempFile(int dir, const char* name) noexcept;
inline bool RememberTempFile(const char* path) noexcept {
    return RememberTempFile(AT_FDCWD, path);
}
inline void ForgetTempFile(const char* path) noexcept {
    ForgetTempFile(AT_FDCWD, path);
}
// Removes every remembered file. Safe to call from a signal handler.
void RemoveTempFilesNow() noexcept;

} // namespace vostrel
