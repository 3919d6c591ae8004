// SPDX-License-Identifier: Zlib
/// \file
/// One mouse event as the frame hands it to the network exchange: kind, signed
/// value and, for motion, the cursor's world coordinate after the move.
#pragma once
#include <cstdint>

/// One mouse event as the frame hands it to the network exchange.
struct MouseEvent {
    /// What happened.
    enum Kind : std::uint8_t {
        None = 0,
        MoveX = 1,
        MoveY = 2,
        Wheel = 4,
        Button0 = 8,
        Button1 = 16,
        Button2 = 32,
    };

    /// The Kind.
    std::uint8_t kind = None;
    std::int8_t value = 0;  ///< the scaled delta, or the button's pressed flag 0/1
    /// Padding.
    std::uint8_t unused[2] = {0, 0};
    std::int32_t world = 0;  ///< world x (MoveX) or y (MoveY) after the move, else 0
};
static_assert(sizeof(MouseEvent) == 8);
