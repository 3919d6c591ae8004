// SPDX-License-Identifier: Zlib
// The keys the examples read, by the scan codes the engine's keyboard reports.
// Kept in this one place so that the examples move to the engine's own key
// names in one change.
#pragma once

namespace examples::key {

constexpr unsigned char Left = 0xCB, Right = 0xCD, Up = 0xC8, Down = 0xD0;
constexpr unsigned char Space = 0x39, Enter = 0x1C;

}  // namespace examples::key
