// SPDX-License-Identifier: Zlib
#include "input/KeyState.h"

// In a released frame the hold and trigger clear and both gap counters grow. In a pressed frame,
// triggered is 1 only while downLatch is still clear, which is the first pressed frame.
void KeyState::NextFrame() {
    if (!pressed) {
        holdFrames = 0;
        triggered = 0;
        ++framesSinceRelease;
        ++tapGap;
        downLatch = 0;
        return;
    }
    framesSinceRelease = 0;
    ++holdFrames;
    triggered = downLatch ? 0 : 1;
    downLatch = 1;
}

// Example: the key is released for 5 frames and then pressed. The first read returns 5 and clears
// the gap, and later reads during that press return 0.
std::uint32_t KeyState::TapCounter() {
    if (!pressed) return framesSinceRelease;
    const std::uint32_t gap = tapGap;
    tapGap = 0;
    return gap;
}
