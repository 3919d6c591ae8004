// SPDX-License-Identifier: Zlib
// Whether game functions ran: the engine opens a CallbackOwnerScope before it
// runs any for an object, so two readings that differ say some did.
#pragma once
#include <cstdint>

namespace qel {

// The number of scopes opened so far, on every thread (wraps around).
std::uint32_t GameFunctionRuns();

}  // namespace qel
