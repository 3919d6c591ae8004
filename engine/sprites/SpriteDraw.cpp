// SPDX-License-Identifier: Zlib
#include "sprites/SpriteDrawInternal.h"

#include "display/GeometricsDrawn.h"

namespace sprites {

// Hands its arguments unchanged to GeometricsDrawn()'s Line; no coordinate conversion happens
// here.
void DrawLine(float x1, float y1, float x2, float y2, unsigned long colour) {
    GeometricsDrawn().Line(x1, y1, x2, y2, colour);
}

// Same forwarding, to Circle.
void DrawCircle(float x, float y, float radius, unsigned long colour) {
    GeometricsDrawn().Circle(x, y, radius, colour);
}

}  // namespace sprites
