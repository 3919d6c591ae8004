// SPDX-License-Identifier: Zlib
// Where the sprites of the current level stand, in a grid of square cells,
// so that a sprite's walk over the others meets only those that any frame of
// theirs could bring near it. The grid answers from the sprites' positions
// at the moment it is asked. Every move made through a sprite's own methods
// marks the sprite, as does a change of whether others can meet it; game
// code may also write a sprite's position fields or an actor's frames, which
// mark nothing. So, before answering, the grid compares every sprite's
// position with where it placed it and every actor's frames with the extent
// it used, except between two questions of one frame step where no game
// function ran: there it takes up only the marked sprites, so a frame's work
// on it grows with the sprites that moved. It is rebuilt from the display
// lists whenever a list changed (a sprite added, removed or destroyed, or the
// lists re-sorted) or an actor's frames changed.
#pragma once
#include <cstdint>
#include <vector>

#include "QelExport.h"

class List;
class Map;
class Sprite;

namespace sprites {

// A sprite of the display lists and the list it is in.
struct ListedSprite {
    Sprite* sprite;
    std::int32_t list;
};

class SpriteBroadPhase {
public:
    // A rectangle in map coordinates (the map's world position taken off).
    struct Reach {
        float left, top, right, bottom;
    };

    // Fills `near` with the sprites of the display lists that others can meet
    // and that might overlap `reach` with any frame, flip or animation of
    // their actor, in the walk's order (list 0 to 15, each from its head); a
    // sprite left out is inactive, unused or nowhere near. Answers false,
    // with `near` empty, when the grid cannot tell (no level, or a reach too
    // far out for float sums to be trusted to the pixel): the caller then
    // walks every sprite.
    // fromStep: the frame step asks, on behalf of one of its sprites (see
    // StepBegins).
    static bool Near(const Reach& reach, std::vector<ListedSprite>& near, bool fromStep);

    // The sprite's position or actor changed: placed again at the next question.
    static void Moved(Sprite& sprite);
    // The same, placed again at once, while the sprite's fields are at hand
    // (the frame step's position update).
    static void MovedNow(Sprite& sprite);
    // The sprite is being destroyed.
    static void Forget(Sprite& sprite);
    // The frame step begins its walk over the display lists: its first
    // question comes after game code.
    static void StepBegins();
};

// The sprite's tests against the other sprites of map m, as the frame step
// makes them (sprites::CheckSpriteCollisions otherwise).
void CheckSpriteCollisionsInStep(Sprite& sprite, Map* m);

// Starts fetching the lines of a sprite's record that its step reads besides
// its position and motion (its hit lists, its last hit surface, its alarms,
// how it collides and reflects): the step asks it for the sprite after next
// while it moves one, as the records of a crowded level lie beyond every
// cache; and then, for the next, what the step follows from the lines
// fetched: the record that emptying its hit list writes, the storage of its
// list of map shapes hit.
void FetchStepRecord(const Sprite& sprite);
void FetchStepPointees(const Sprite& sprite);

}  // namespace sprites
