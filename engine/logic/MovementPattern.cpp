// SPDX-License-Identifier: Zlib
#include "logic/MovementPattern.h"

#include <cmath>
#include <new>

#include "foundation/UserError.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteLevelInternal.h"

MovementPattern::MovementPattern() = default;

// The node base is built fresh rather than copied from the other pattern; a null source leaves a
// default pattern with no legs, id 0 and an empty name.
MovementPattern::MovementPattern(MovementPattern* other) : node() {
    if (other == nullptr) return;
    id = other->id;
    name = other->name;
    CopyLegs(*other);
    behavior = other->behavior;
}

// Delegates to operator=, which works because legs starts out null here, so the delete[] in
// CopyLegs frees nothing.
MovementPattern::MovementPattern(const MovementPattern& other) : node() { *this = other; }

MovementPattern& MovementPattern::operator=(const MovementPattern& other) {
    if (this == &other) return *this;
    id = other.id;
    name = other.name;
    CopyLegs(other);
    behavior = other.behavior;
    return *this;
}

MovementPattern::~MovementPattern() { delete[] legs; }

// Frees the old legs before copying. If the source has no legs, or the allocation fails, this
// pattern is left with no legs and a count of 0, so legs and count always agree.
void MovementPattern::CopyLegs(const MovementPattern& other) {
    delete[] legs;
    legs = nullptr;
    count = 0;
    if (other.legs == nullptr || other.count <= 0) return;
    legs = new (std::nothrow) PatternVector[static_cast<std::size_t>(other.count)];
    if (legs == nullptr) return;
    count = other.count;
    for (std::int32_t i = 0; i < count; ++i) legs[i] = other.legs[i];
}

node* MovementPattern::Clone() const { return new MovementPattern(*this); }

void MovementPattern::Name(const char* text) {
    if (text != nullptr) name = text;
}

void MovementPattern::NumberOfVectors(unsigned int n) {
    // The upper bound keeps the count inside a signed 32-bit field. If the allocation fails, the
    // old legs and count stay as they were.
    if (n == 0 || n > 0x7FFFFFFFu) return;
    PatternVector* fresh = new (std::nothrow) PatternVector[n];
    if (fresh == nullptr) return;
    // The old legs are thrown away, not carried over, so every leg must be set again through
    // CalculateVectorPattern.
    delete[] legs;
    legs = fresh;
    count = static_cast<std::int32_t>(n);
}

void MovementPattern::CalculateVectorPattern(int i, int dx, int dy) {
    static const char* const target = "void MovementPattern::CalculateVectorPattern(int,int,int)";
    // The count check comes first. With no legs (count 0), any i of 0 or more is reported here.
    if (i >= count) {
        UserError::Report(target, "%s",
                          "The pattern vector number must be less than the total number of vectors initialized.");
        return;
    }
    if (i < 0) {
        UserError::Report(target, "%s", "The pattern vector number must be greater or equal to zero.");
        return;
    }
    PatternVector& leg = legs[i];
    // A zero displacement gives a zero leg instead of dividing by a length of 0.
    if (dx == 0 && dy == 0) {
        leg = PatternVector{};
        return;
    }
    // The squares are taken in double so large pixel offsets keep their precision. Example: dx 3,
    // dy 4 gives length 5 and direction (0.6, 0.8).
    const double x = dx, y = dy;
    leg.length = static_cast<float>(std::sqrt(x * x + y * y));
    leg.directionX = static_cast<float>(dx) / leg.length;
    leg.directionY = static_cast<float>(dy) / leg.length;
}

const PatternVector* MovementPattern::Vector(int i) const {
    return legs != nullptr && i >= 0 && i < count ? &legs[i] : nullptr;
}

void MovementPattern::UpdateMovementPattern(Sprite* sprite) {
    // A patternStep of -1 marks a sprite that has finished the pattern or was never started on it.
    if (sprite == nullptr || legs == nullptr || count <= 0 || sprite->patternStep == -1) return;
    // A leg number from a damaged record stops the pattern.
    if (sprite->patternStep < 0 || sprite->patternStep >= count) {
        sprite->patternStep = -1;
        sprite->patternDistance = 0;
        return;
    }
    // The distance walked on the current leg grows by the sprite's speed each frame. Example: on a
    // leg of length 10 at speed 3, the totals 3, 6 and 9 set the direction, and 12 moves to the
    // next leg. On the frame that changes leg, the direction is not updated.
    sprite->patternDistance += sprite->Speed();
    const PatternVector& leg = legs[sprite->patternStep];
    if (leg.length <= sprite->patternDistance) {
        if (++sprite->patternStep >= count) {
            // A pattern that does not loop stops at its last leg. A looping pattern goes back to
            // leg 0 and, when patternBackToStart is set and the sprite is not pegged, puts the
            // sprite back at its start point.
            if (!sprite->movementPatternLoop) {
                sprite->patternStep = -1;
            } else {
                sprite->patternStep = 0;
                if (sprite->patternBackToStart && !sprite->PegRegistered()) {
                    // The start is kept in world coordinates.
                    Map* map = sprite->BelongToMapPtr();
                    // The world-coordinate start point becomes map coordinates by subtracting the
                    // map's world offset.
                    sprite->mapX = sprite->patternStartX - sprites::MapWorldX(map);
                    sprite->mapY = sprite->patternStartY - sprites::MapWorldY(map);
                }
            }
        }
        sprite->patternDistance = 0;
        return;
    }
    sprite->directionX = leg.directionX;
    sprite->directionY = leg.directionY;
}
