// SPDX-License-Identifier: Zlib
// Fontconfig, started once for the platform layer's font lookups.
#pragma once

namespace qel {

// Starts fontconfig on the first call (it is given back at exit); false when it cannot start.
bool FontconfigReady();

}  // namespace qel
