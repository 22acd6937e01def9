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
int dirs[kPlaces];
char names[kPlaces][PATH_MAX];
} // namespace

bool RememberTempFile(int dir, const char* name) noexcept {
    const std::size_t len = std::strlen(name);
    if (len >= PATH_MAX) {
        return false;
    }
    for (int i = 0; i < kPlaces; ++i) {
        int expected = kFree;
        if (state[i].compare_exchange_strong(expected, kFilling)) {
            dirs[i] = dir;
            std::memcpy(names[i], name, len + 1);
            state[i].store(kReady);
            return true;
        }
    }
    return false;
}

void ForgetTempFile(int dir, const char* name) noexcept {
    for (int i = 0; i < kPlaces; ++i) {
        if (state[i].load() == kReady && dirs[i] == dir && std::strcmp(names[i], name) == 0) {
            state[i].store(kFree);
            return;
        }
    }
}

void RemoveTempFilesNow() noexcept {
    for (int i = 0; i < kPlaces; ++i) {
        if (state[i].load() == kReady) {
            ::unlinkat(dirs[i], names[i], 0);
        }
    }
}

} // namespace vostrel
