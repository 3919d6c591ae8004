// SPDX-License-Identifier: Zlib
// A game that includes the engine by its prefix, one class's header alone and
// the whole interface, and has a sprites/Sprite.h of its own.
#include <QelEngine/QelEngine.h>
#include <QelEngine/input/Keys.h>
#include <QelEngine/sprites/Sprite.h>

#include "sprites/Sprite.h"

int main() {
    OwnSprite own;
    Sprite* engines = nullptr;
    return own.frames == 3 && engines == nullptr && qel::Key::Left == 0xCB ? 0 : 1;
}
