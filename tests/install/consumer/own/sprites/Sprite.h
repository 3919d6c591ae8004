// SPDX-License-Identifier: Zlib
// The game's own sprites/Sprite.h, beside the engine's headers on the include
// path: the engine's headers must not take it for theirs.
#pragma once

struct OwnSprite {
    int frames = 3;
};
