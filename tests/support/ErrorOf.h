// SPDX-License-Identifier: MIT
#pragma once
// The message of the engine's error that f raises, or "" when it raises none.

#include <functional>
#include <string>

#include "Errors.h"

namespace vostrel::test {

inline std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Error& e) {
        return e.what();
    }
    return "";
}

} // namespace vostrel::test
