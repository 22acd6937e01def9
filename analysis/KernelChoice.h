// SPDX-License-Identifier: MIT
#pragma once
// Which path of the Monte Carlo kernel a run plays: the fastest the processor offers, or the one
// named in VOSTREL_KERNEL, so that the paths can be compared on the same run.

#include <string>
#include <string_view>

namespace vostrel::sim {

inline constexpr const char* kKernelVariable = "VOSTREL_KERNEL";

// Makes the path named the one of every later run; an empty name keeps the fastest. Throws
// UsageError for a name that is no path and for a path the processor lacks.
void ChooseKernel(std::string_view name);

// --version --json: {"version": ..., "kernel": the path runs play, "kernel_paths": the paths
// this processor offers}, with a line end.
std::string VersionJson(std::string_view version);

} // namespace vostrel::sim
