// SPDX-License-Identifier: Zlib
// The sprite's side of movement patterns: binding, starting and stopping a
// pattern of the pattern table, its per-frame step and its debug drawing.
#include "display/GeometricsDrawn.h"
#include "foundation/MessageTable.h"
#include "foundation/UserError.h"
#include "logic/LogicTables.h"
#include "logic/MovementPattern.h"
#include "logic/PathTablesInternal.h"
#include "runtime/EngineGlobals.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteBroadPhaseInternal.h"
#include "sprites/SpriteLevelInternal.h"

namespace {
constexpr int MsgPatternNotFound = 101;
}

// Binds pattern i and resets its progress, with patternStep -1 meaning "not running". A failed
// lookup is reported with i and leaves the previous pattern and all its state in place.
// patternBackToStart is not touched here; it keeps the value from the last two-argument start.
void Sprite::ApplyMovementPattern(int i) {
    MovementPattern* found = GetMovementPattern(i);
    if (!found) {
        UserError::Report("void Sprite::ApplyMovementPattern(int)", MessageTable[MsgPatternNotFound], i);
        return;
    }
    patternIndex = i;
    pattern = found;
    // Clearing the drawing origin lets DisplayPattern fill it again on the next frame, since
    // patternStep is -1.
    for (float& f : patternValues) f = 0;
    patternDistance = 0;
    patternStep = -1;
    movementPatternLoop = false;
}

// backToStart is stored before delegating, so the next DisplayPattern draws from the start point
// that the one-argument start records.
void Sprite::StartMovementPattern(bool loop, bool backToStart) {
    patternBackToStart = backToStart;
    StartMovementPattern(loop);
}

// The start point is kept in world form: the map's world position plus mapX and mapY. With
// distance 0 at step 0, DisplayPattern still treats the pattern as unstarted and re-anchors its
// origin.
void Sprite::StartMovementPattern(bool loop) {
    patternStep = 0;
    patternDistance = 0;
    movementPatternLoop = loop;
    patternStartX = MapWorldX() + mapX;
    patternStartY = MapWorldY() + mapY;
}

void Sprite::StopMovementPattern() {
    patternStep = -1;
    patternDistance = 0;
    movementPatternLoop = false;
}

// True only on the last vector, within one speed step of its end. For example, with length 50 and
// speed 4, distance 46 gives 50-4 <= 46, so true. No pattern, or a pattern with no vectors, gives
// false.
bool Sprite::EndOfMovementPattern() const {
    if (!pattern || pattern->NumberOfVectors() == 0) return false;
    const int last = static_cast<int>(pattern->NumberOfVectors()) - 1;
    const PatternVector* leg = pattern->Vector(last);
    return patternStep == last && leg && leg->length - speed <= patternDistance;
}

const char* Sprite::MovementPatternName() const { return pattern ? pattern->Name() : nullptr; }

// The pattern is drawn before it is stepped, so the lines show the route as it stood at the start
// of this frame.
void Sprite::UpdateMovementPattern() {
    if (!pattern) return;
    DisplayPattern(true, 0x0000FF);
    pattern->UpdateMovementPattern(this);
    // The pattern may put the sprite back at its start.
    sprites::SpriteBroadPhase::Moved(*this);
}

// The first parameter is ignored. Visibility is decided by showMovementPattern alone.
void Sprite::DisplayPattern(bool, unsigned long colour) {
    // patternValues: the drawing origin twice (start x, y, end x, y).
    if (patternStep == -1 || (patternStep == 0 && patternDistance == 0)) {
        // The origin is the recorded start when backToStart is set, otherwise the sprite's current
        // world position.
        const float x = patternBackToStart ? patternStartX : MapWorldX() + mapX;
        const float y = patternBackToStart ? patternStartY : MapWorldY() + mapY;
        patternValues[0] = patternValues[2] = x;
        patternValues[1] = patternValues[3] = y;
    }
    if (!showMovementPattern || patternStep == -1 || !pattern || !pDraw) return;
    float sx = patternValues[0], sy = patternValues[1];
    float ex = patternValues[2], ey = patternValues[3];
    const int count = static_cast<int>(pattern->NumberOfVectors());
    // Each leg starts where the one before it ended. For example, from origin (0,0) with vectors
    // (1,0)x10 and (0,1)x5, leg 0 is drawn (0,0)-(10,0) and leg 1 is drawn (10,0)-(10,5).
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            const PatternVector* before = pattern->Vector(i - 1);
            sx += before->directionX * before->length;
            sy += before->directionY * before->length;
        }
        const PatternVector* leg = pattern->Vector(i);
        ex += leg->directionX * leg->length;
        ey += leg->directionY * leg->length;
        pDraw->Line(sx, sy, ex, ey, colour);
    }
}
