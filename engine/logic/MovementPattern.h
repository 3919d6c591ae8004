// SPDX-License-Identifier: Zlib
/// \file
/// A fixed course of straight legs (a unit direction and a length in pixels
/// each) that steers a sprite leg after leg. The progress along it belongs to
/// each sprite, so one pattern can drive many sprites at once.
#pragma once
#include <cstdint>

#include "../QelExport.h"
#include "../foundation/Node.h"
#include "../foundation/String.h"
#include "Behavior.h"

class Sprite;

/// One leg: unit direction in map coordinates (y downward) and length.
struct QEL_API PatternVector {
    /// Unit direction along X.
    float directionX = 0;
    /// Unit direction along Y (down).
    float directionY = 0;
    /// Length in pixels.
    float length = 0;
};

/// A fixed course of straight legs that steers a sprite leg after leg (Sprite::ApplyMovementPattern); one pattern can
/// drive many sprites.
class QEL_API MovementPattern : public node {
public:
    MovementPattern();
    /// A copy with its own legs.
    ///@{
    explicit MovementPattern(MovementPattern* other);
    MovementPattern(const MovementPattern& other);
    ///@}
    /// Copies the name, legs and behaviour.
    MovementPattern& operator=(const MovementPattern& other);
    ~MovementPattern() override;

    node* Clone() const override;

    /// A number the game gives the pattern.
    void Id(int n) { id = n; }
    /// The pattern's name.
    ///@{
    void Name(const char* text);
    const char* Name() const { return name; }
    ///@}
    /// n legs, all zero until set; 0 (or a count no memory can hold) is ignored.
    void NumberOfVectors(unsigned int n);
    /// Number of legs.
    unsigned int NumberOfVectors() const { return static_cast<unsigned int>(count); }
    /// Leg i from a displacement in pixels: its length and unit direction.
    void CalculateVectorPattern(int i, int dx, int dy);
    /// Leg i, or null outside the legs.
    const PatternVector* Vector(int i) const;
    /// The pattern's behaviour, run with the sprite as owner while it follows the pattern.
    Behavior& GetBehavior() { return behavior; }

    /// One frame of the sprite's progress along this pattern.
    void UpdateMovementPattern(Sprite* sprite);

private:
    void CopyLegs(const MovementPattern& other);

    PatternVector* legs = nullptr;  ///< owned array of count legs
    std::int32_t id = 0;
    std::int32_t count = 0;
    String name;
    Behavior behavior;
};
