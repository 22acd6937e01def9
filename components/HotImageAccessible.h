// SPDX-License-Identifier: MIT
#pragma once
// The accessibility of THotImage, kept apart from the widget's own code.

namespace vostrel {

// Installs the factory of THotImage's accessible interfaces, once; call before any widget of
// the class exists, so that none gets a plain widget's interface.
bool InstallHotImageAccessibleFactory();

} // namespace vostrel
