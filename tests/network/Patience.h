// SPDX-License-Identifier: Zlib
// How long a network test waits for what must happen before it gives up:
// long, so that a loaded machine slows a test down but never fails it. How
// fast things happen is measured in bench/, not here.
#pragma once
#include <chrono>

inline constexpr std::chrono::seconds Patience{60};
