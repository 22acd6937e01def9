// SPDX-License-Identifier: MIT
#include "TempFiles.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace vostrel {

namespace {
// A few fixed places: a program replaces one file at a time, and a signal handler may use
// neither locks nor the heap.
constexpr int kPlaces = 8;
enum : int { kFree = 0, kFilling = 1, kReady = 2 };
std::atomic<int> state[kPlaces];
char names[kPlaces][PATH_MAX];
} // namespace

bool RememberTempFile(const char* path) noexcept {
    const std::size_t len = std::strlen(path);
    if (len >= PATH_MAX) {
        return false;
    }
    for (int i = 0; i < kPlaces; ++i) {
        int expected = kFree;
        if (state[i].compare_exchange_strong(expected, kFilling)) {
            std::memcpy(names[i], path, len + 1);
            state[i].store(kReady);
            return true;
        }
    }
    return false;
}

void ForgetTempFile(const char* path) noexcept {
    for (int i = 0; i < kPlaces; ++i) {
        if (state[i].load() == kReady && std::strcmp(names[i], path) == 0) {
            state[i].store(kFree);
            return;
        }
    }
}

void RemoveTempFilesNow() noexcept {
    for (int i = 0; i < kPlaces; ++i) {
        if (state[i].load() == kReady) {
            ::unlink(names[i]);
        }
    }
}

} // namespace vostrel
