// SPDX-License-Identifier: MIT
#pragma once
// The relations between the lists of a partial file that every run's games obey together: each
// list may be possible on its own and still not fit the others (a top win below the final
// result, a breakdown of the flat bet, a marked game that is not in its list, ...).

#include <string>

#include "Partial.h"

namespace vostrel::sim::partial {

// Whether the lists of p can come from the same games of one run; what: the relation that does
// not hold, naming the lists, when not. The lists are taken to be possible each on its own.
bool Consistent(const Partial& p, std::string& what);

} // namespace vostrel::sim::partial
