// SPDX-License-Identifier: Zlib
/// \file
/// A never-null handle to a sprite by pointer or by name: a missing sprite is
/// replaced by the module's placeholder sprite, bound to a placeholder map.
#pragma once
#include "../QelExport.h"

class Sprite;

/// A handle to a sprite of the current level, by pointer or name; never null: the placeholder sprite stands in for a
/// missing one.
class QEL_API SpritePTR {
public:
    SpritePTR();
    /// Holds the sprite, or the placeholder when null.
    SpritePTR(Sprite* sprite);
    /// Holds the sprite of that name, or the placeholder (Sprite::Search reports the name).
    SpritePTR(const char* name);

    /// The held sprite (never null).
    ///@{
    Sprite* operator->() const { return held; }
    Sprite& operator*() const { return *held; }
    operator Sprite*() const { return held; }
    ///@}
    /// Null is ignored: the handle keeps its sprite.
    SpritePTR& operator=(Sprite* sprite);

    /// The placeholder sprite, on a placeholder map.
    static Sprite* dummySpritePtr;

private:
    void HoldDummy();
    Sprite* held;
};
