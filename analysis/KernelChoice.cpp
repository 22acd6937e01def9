// SPDX-License-Identifier: MIT
#include "KernelChoice.h"

#include "Json.h"
#include "MonteCarloKernel.h"
#include "Output.h"
#include "UsageError.h"

namespace vostrel::sim {

namespace {

// Joins path names with ", " in the order of kAllPaths; ChooseKernel lists all of them for an
// unknown name, but only the supported ones for a path this processor lacks.
std::string Names(bool onlySupported) {
    std::string list;
    for (kernel::Path p : kernel::kAllPaths) {
        if (!onlySupported || kernel::PathSupported(p)) {
            list += list.empty() ? "" : ", ";
            list += kernel::PathName(p);
        }
    }
    return list;
}

} // namespace

void ChooseKernel(std::string_view name) {
    if (name.empty()) {
        return;
    }
    const std::string what = std::string(kKernelVariable) + ": ";
    const std::optional<kernel::Path> p = kernel::PathNamed(name);
    if (!p) {
        // An unmatched name can be any text, hence Printable; the message further down quotes a
        // name that has already matched a path.
        throw UsageError(what + "'" + Printable(name) +
                         "' is not a kernel path (allowed: " + Names(false) + ")");
    }
    if (!kernel::PathSupported(*p)) {
        throw UsageError(what + "this processor has no " + std::string(name) +
                         " (it offers: " + Names(true) + ")");
    }
    // Reached only after both checks, so a rejected name leaves the earlier choice in place.
    kernel::UsePath(*p);
}

std::string VersionJson(std::string_view version) {
    std::string o;
    JsonWriter w(o);
    w.BeginObject().Key("version").Text(version);
    // Read at the time of the call, so ChooseKernel must run first for its choice to show.
    w.Key("kernel").Text(kernel::PathName(kernel::ChosenPath()));
    w.Key("kernel_paths").BeginArray();
    for (kernel::Path p : kernel::kAllPaths) {
        if (kernel::PathSupported(p)) {
            w.Text(kernel::PathName(p));
        }
    }
    w.EndArray().EndObject();
    return o + '\n';
}

} // namespace vostrel::sim
