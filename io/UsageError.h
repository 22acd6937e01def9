// SPDX-License-Identifier: MIT
#pragma once
// The one error of bad usage or bad input, thrown wherever a run's input is read.

#include <stdexcept>

namespace vostrel::sim {

// Bad usage or bad input: the message names what, where and what is allowed; exit status 2.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

} // namespace vostrel::sim
