// SPDX-License-Identifier: Zlib
/// \file
/// How the game's frames reach the screen, as a player's settings keep it:
/// vsync, and the game window's size out of full screen.
#pragma once
#include <cstdint>
#include "../QelExport.h"

namespace qel {

/// Presents wait for the display's vertical blank (on by default) where the
/// display offers it, and only when the blank comes before the frame is due:
/// the game's pace never changes. Takes effect at the next present.
QEL_API void SetPresentVsync(bool on);
/// Whether presents wait for the blank (SetPresentVsync).
QEL_API bool PresentVsync();

/// The game window's size out of full screen, in desktop units (a HiDPI
/// screen has more pixels). Before the window exists: the size the next
/// window opens at.
/// Non-positive sizes change nothing and answer false.
QEL_API bool SetWindowedSize(std::int32_t width, std::int32_t height);
/// The game window's size out of full screen as the player left it; before
/// there is a window, the size set for it (0 x 0 when none).
QEL_API void WindowedSize(std::int32_t& width, std::int32_t& height);

}  // namespace qel
