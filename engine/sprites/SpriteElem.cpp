// SPDX-License-Identifier: Zlib
#include "sprites/SpriteElem.h"

#include "sprites/AnimationElem.h"

SpriteElem::~SpriteElem() { Empty(); }

void SpriteElem::Empty() {
    // delete[] of null does nothing, so calling Empty again, as the destructor does, is harmless.
    delete[] Animations;
    Animations = nullptr;
    AnimationCount = 0;
}
