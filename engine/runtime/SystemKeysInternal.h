// SPDX-License-Identifier: Zlib
// The keys the engine keeps for itself in every game (screenshot, full screen,
// pause, quit, save and load of games and replays, recording, the console) and
// the frame-rate text "FPS" that F11 shows and hides.
#pragma once
#include <cstdint>

#include "input/Keys.h"

class Variable;

// The system keys, by the names a game uses for them.
namespace systemkey {
using namespace qel::Key;
constexpr std::uint8_t SysRq = qel::Key::PrintScreen;
}  // namespace systemkey

// Once per frame, right after the keyboard and the mouse were read: acts on
// the first system key of this frame (a screen saver ends on any input).
void HandleSystemKeys();

// The level's "FPS" text: F11 shows or hides it; while shown it reads the
// measured frame rate, refreshed at most ten times a second.
void UpdateFpsDisplay(Variable& fps);
