// SPDX-License-Identifier: Zlib
#include "sprites/SpriteListInternal.h"

#include "display/SurfaceLoadingInternal.h"
#include "sprites/AnimationElem.h"
#include "sprites/FrameElem.h"

// Static storage: all 1001 slots start empty, with no animations and a count of 0.
SpriteElem SpriteList[ActorTableSize];

void ClearActorFrames() {
    // Surfaces are released first, then each frame's pointers to them are set to null below.
    ReleaseActorSurfaces();
    for (SpriteElem& slot : SpriteList) {
        if (!slot.Animations) continue;
        for (std::int32_t a = 0; a < slot.AnimationCount; ++a) {
            AnimationElem& animation = slot.Animations[a];
            // Only frames below FrameCount are touched, and only when the arrays exist.
            if (!animation.Frames) continue;
            for (std::int32_t f = 0; f < animation.FrameCount; ++f) {
                FrameElem& frame = animation.Frames[f];
                for (int s = 0; s < 4; ++s) frame.Surfaces[s] = nullptr;
                frame.Collisions.del();
                frame.hFCollisions.del();
                frame.vFCollisions.del();
                frame.hvFCollisions.del();
            }
        }
    }
}

void EmptyActorTable() {
    // Frames are cleared before the slots are emptied, since Empty deletes the arrays this walk
    // reads.
    ClearActorFrames();
    for (SpriteElem& slot : SpriteList) slot.Empty();
}
