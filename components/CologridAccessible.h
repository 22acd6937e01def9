// SPDX-License-Identifier: MIT
// The accessibility of TMgrid, kept apart from the grid's own code.
#pragma once

namespace vostrel {

// Installs the factory of TMgrid's accessible interfaces, once; call before any grid exists.
bool InstallMgridAccessibleFactory();

} // namespace vostrel
