// SPDX-License-Identifier: Zlib
// The address every network test listens and connects on.
#pragma once

inline constexpr const char* Loopback = "127.0.0.1";
