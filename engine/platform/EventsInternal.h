// SPDX-License-Identifier: Zlib
// For the platform layer's own modules only (input, dialogs): system start-up
// and the event pump. The pump offers every system event to the input devices
// first (RouteInputEvent); what they leave becomes window messages.
// Never included outside engine/platform.
#pragma once

#include <string>

namespace qel {

// Sets SDL's hints and the quit signals' handling once, before any SDL
// service starts: every service's start calls it first.
void PrepareSdl();
// Starts the system's video and event services once; false when unavailable.
bool EnsureVideo();
// Why they could not start, in SDL's words; empty when it said nothing of its
// own (no driver could reach a display), or when they started.
std::string VideoFailure();
// True when the video driver can show windows to a person (not a dummy one).
bool HasRealDisplay();

// Turns every pending system event into input or window messages.
void PumpSystemEvents();

}  // namespace qel
