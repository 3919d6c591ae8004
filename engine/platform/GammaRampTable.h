// SPDX-License-Identifier: Zlib
/// \file
/// The display's gamma ramp: what each channel's value is presented as while
/// the game runs full screen.
#pragma once
#include <array>
#include <cstdint>
#include "../QelExport.h"

namespace qel {

/// A gamma ramp: the 16-bit output of each of the 256 values of each channel.
struct GammaRamp {
    /// Each channel's 256 entries.
    ///@{
    std::array<std::uint16_t, 256> red{};
    std::array<std::uint16_t, 256> green{};
    std::array<std::uint16_t, 256> blue{};
    ///@}
    /// Entry i = i * 255 in each channel: the engine's normal ramp, which
    /// presents every value unchanged.
    QEL_API static GammaRamp Identity();
};

}  // namespace qel
