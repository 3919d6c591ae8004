// SPDX-License-Identifier: Zlib
#include "logic/FrameRateInternal.h"

namespace {
FrameRateSource frameRateSource = nullptr;
}

void SetFrameRateSource(FrameRateSource source) { frameRateSource = source; }

// With no source registered, or after null is registered, this answers DefaultFrameRate, which is
// 60.
unsigned int CurrentFrameRate() { return frameRateSource ? frameRateSource() : DefaultFrameRate; }
