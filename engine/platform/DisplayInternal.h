// SPDX-License-Identifier: Zlib
// For the platform layer's own modules only (the dialogs): the display's last
// frame drawn again under something else; where a full-screen frame lands.
#pragma once
#include <cstdint>
#include "platform/Handles.h"

namespace qel {

struct FrameRect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const FrameRect&) const = default;
};

// Where the frame is shown on an output of that size in full screen: scaled
// to fill one side, its aspect kept, centred between black bars. The whole
// output for empty sizes.
FrameRect LetterboxRect(std::int32_t outputWidth, std::int32_t outputHeight, std::int32_t frameWidth,
                        std::int32_t frameHeight);

// How the frame is drawn on an output of that size: at the largest scale that
// keeps its aspect (LetterboxRect), sampled nearest at the largest whole
// scale that fits, then, where the target is larger still, one smooth pass to
// it; so every frame pixel is drawn as wide as every other, give or take the
// smoothing. Below a whole scale the smooth pass starts from the frame itself.
struct FrameScaling {
    FrameRect target;
    std::int32_t wholeScale = 1;
    bool smoothPass = false;
    bool operator==(const FrameScaling&) const = default;
};
FrameScaling ScaleFrame(std::int32_t outputWidth, std::int32_t outputHeight, std::int32_t frameWidth,
                        std::int32_t frameHeight);

// A pointer position in a window (system units) as a position in the frame of
// that window's display, clamped to the frame. False when the window shows no
// display.
bool PointerToFrame(std::uint32_t systemWindowId, std::int32_t x, std::int32_t y, std::int32_t& frameX,
                    std::int32_t& frameY);
// The same from the sizes alone: a window of windowWidth x windowHeight units
// drawn on outputWidth x outputHeight pixels.
void MapPointerToFrame(std::int32_t x, std::int32_t y, std::int32_t windowWidth, std::int32_t windowHeight,
                       std::int32_t outputWidth, std::int32_t outputHeight, std::int32_t frameWidth,
                       std::int32_t frameHeight, std::int32_t& frameX, std::int32_t& frameY);

// Draws the last presented frame of the window's display into the window's
// renderer, as presenting does, without presenting it. False when the window
// has no display.
bool DrawDisplayFrame(HWND window);

}  // namespace qel
