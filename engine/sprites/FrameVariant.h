// SPDX-License-Identifier: Zlib
/// \file
/// The flip variant of a frame: which box, hot points, registration point,
/// shapes and surface a frame presents under a pair of flips.
#pragma once
#include "../foundation/List.h"
#include "../foundation/Types.h"
#include "FrameElem.h"

namespace sprites {

/// What a frame presents under a pair of flips: its box, hot points, registration point, shapes and surface.
struct FrameVariant {
    /// The frame.
    const FrameElem& frame;
    /// Flipped horizontally.
    bool h;
    /// Flipped vertically.
    bool v;

    /// The bounding box of the variant.
    const tagRECT& Box() const { return h ? (v ? frame.hvFBox : frame.hFBox) : (v ? frame.vFBox : frame.Box); }
    /// The hot points of the variant.
    const QelPoint* HotSpots() const {
        return h ? (v ? frame.hvFHotSpots : frame.hFHotSpots) : (v ? frame.vFHotSpots : frame.HotSpots);
    }
    /// The registration point's X of the variant.
    float CenterX() const {
        return h ? (v ? frame.hvFCenterX : frame.hFCenterX) : (v ? frame.vFCenterX : frame.CenterX);
    }
    /// The registration point's Y of the variant.
    float CenterY() const {
        return h ? (v ? frame.hvFCenterY : frame.hFCenterY) : (v ? frame.vFCenterY : frame.CenterY);
    }
    /// The collision shapes of the variant.
    const List& Collisions() const {
        return h ? (v ? frame.hvFCollisions : frame.hFCollisions) : (v ? frame.vFCollisions : frame.Collisions);
    }
    /// The surface drawn: a flip is honoured only when the frame has that
    /// mirrored image.
    int SurfaceIndex() const {
        const bool useH = h && frame.HasHFlip;
        const bool useV = v && frame.HasVFlip;
        if (useH && useV) return FrameElem::BothFlips;
        if (useH) return FrameElem::HorizontalFlip;
        if (useV) return FrameElem::VerticalFlip;
        return FrameElem::Unflipped;
    }
};

/// The flip code: 0 none, 1 both, 2 horizontal only, 3 vertical only.
inline int FlipCode(bool h, bool v) { return h ? (v ? 1 : 2) : (v ? 3 : 0); }

}  // namespace sprites
