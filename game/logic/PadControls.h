// SPDX-License-Identifier: Zlib
// nolt on a game controller: which pad control presses which of the game's
// keys, while playing and in the Menu.
#pragma once
#include <QelEngine/platform/GamePads.h>

namespace nolt {

// D-pad and left stick walk (up jumps), south jumps, west and east fire,
// Start pauses, Back quits where Esc does; in the Menu the D-pad and stick
// move the cursor, south confirms and east cancels.
qel::PadMapping PadControls();
// Gives the engine the mapping; once, at start-up.
void InstallPadControls();
// The Menu's layer in the Menu (level 0), the playing one everywhere else.
void UsePadLayerOfLevel(int levelNumber);

}  // namespace nolt
