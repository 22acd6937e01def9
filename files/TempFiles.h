// SPDX-License-Identifier: MIT
#pragma once
// Names of temporary files that exist only while a file is being replaced, kept where a signal
// handler can reach them, so that an interrupted program removes them before it ends.

namespace vostrel {

// Remembers a name; false when every place is taken (the file is then simply not remembered).
bool RememberTempFile(const char* path) noexcept;
void ForgetTempFile(const char* path) noexcept;
// Removes every remembered file. Safe to call from a signal handler.
void RemoveTempFilesNow() noexcept;

} // namespace vostrel
