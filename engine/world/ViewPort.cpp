// SPDX-License-Identifier: Zlib
#include "world/ViewPort.h"

#include "display/DisplayInternal.h"
#include "foundation/File.h"
#include "platform/DrawContext.h"
#include "platform/Surface.h"
#include "world/GeometryInternal.h"

CREATE ViewPort::cr("ViewPort", ViewPort::CreateObject);

namespace {

// This hook is shared by every ViewPort and stays null until SetMainCharacterMover sets it.
ViewPort::MoveMainCharacterFn mainCharacterMover = nullptr;

// The arguments come in the order top, left, bottom, right; every caller in this file passes them
// that way.
FRECT MakeFRect(float top, float left, float bottom, float right) {
    FRECT r;
    r.top = top;
    r.left = left;
    r.bottom = bottom;
    r.right = right;
    return r;
}

// Moves one side of the box so that its inflation becomes d more, kept within
// [-max, max]; answers the change of the inflation.
float Inflate(float& inflation, float max, float d, float& side, float outward) {
    const float old = inflation;
    float moved = d;
    // With inflation 2, max 5 and d 4, the sum 6 passes 5: the side moves 3 and inflation becomes
    // 5, and the result is 3. A d that stays inside the bound moves the side by d.
    if (inflation + d > max) {
        moved = max - inflation;
        inflation = max;
    } else if (inflation + d < -max) {
        moved = -max - inflation;
        inflation = -max;
    } else {
        inflation = inflation + d;
    }
    // outward is +1 for right and bottom and -1 for left and top, since screen coordinates grow to
    // the right and down.
    side += outward * moved;
    return inflation - old;
}

}  // namespace

// The maxima are the world's size less the view's: a 1000-pixel world with a 640-pixel view gives
// maxWorldX 360. The scrolling box starts as the whole view.
ViewPort::ViewPort(float worldWidth, float worldHeight, float worldX, float worldY, float width, float height)
    : worldWidth(worldWidth),
      worldHeight(worldHeight),
      maxWorldX(worldWidth - width),
      maxWorldY(worldHeight - height),
      rect(MakeFRect(0, 0, height, width)),
      worldRect(MakeFRect(worldY, worldX, worldY + height, worldX + width)),
      nextWorldRect(worldRect),
      box(MakeFRect(0, 0, height, width)),
      initialBox(box) {}

ViewPort::~ViewPort() = default;

// With world and view the same size, both maxima are 0, so Scroll cannot move the view.
node* ViewPort::CreateObject() { return new ViewPort(640, 480, 0, 0, 640, 480); }

QelRect ViewPort::IntWorldRect() const {
    QelRect r;
    r.left = TruncToInt32(worldRect.left);
    r.top = TruncToInt32(worldRect.top);
    // right is the truncated left plus the width: left 10.7 with width 640 gives 10 and 650.
    r.right = TruncToInt32(double(r.left) + double(Width()));
    r.bottom = TruncToInt32(double(r.top) + double(Height()));
    return r;
}

void ViewPort::WorldWidth(float w) {
    worldWidth = w;
    // Width() reads rect.right, so the maximum uses the view's current width.
    maxWorldX = w - Width();
}

void ViewPort::WorldHeight(float h) {
    worldHeight = h;
    maxWorldY = h - Height();
}

void ViewPort::ViewPortWidth(float w) {
    // rect.right is what Width() returns, so WorldWidth later uses this width.
    maxWorldX = worldWidth - w;
    worldRect.right = worldRect.left + w;
    nextWorldRect.right = nextWorldRect.left + w;
    rect.right = w;
}

void ViewPort::ViewPortHeight(float h) {
    maxWorldY = worldHeight - h;
    worldRect.bottom = worldRect.top + h;
    nextWorldRect.bottom = nextWorldRect.top + h;
    rect.bottom = h;
}

void ViewPort::WorldXPos(float x) {
    const float width = worldRect.right - worldRect.left;
    worldRect.left = x;
    worldRect.right = x + width;
    // The next rectangle follows, so the next Commit does not put back the old position.
    nextWorldRect.left = worldRect.left;
    nextWorldRect.right = worldRect.right;
}

void ViewPort::WorldYPos(float y) {
    const float height = worldRect.bottom - worldRect.top;
    worldRect.top = y;
    worldRect.bottom = y + height;
    nextWorldRect.top = worldRect.top;
    nextWorldRect.bottom = worldRect.bottom;
}

ScrollDelta ViewPort::Scroll(float dx, float dy) {
    const float x = worldRect.left, y = worldRect.top;
    // With x 350, maxWorldX 360 and dx 20, the sum 370 is clamped and dx becomes 10; the same
    // happens at 0 going left.
    if (x + dx < 0)
        dx = -x;
    else if (x + dx >= maxWorldX)
        dx = maxWorldX - x;
    if (y + dy < 0)
        dy = -y;
    else if (y + dy >= maxWorldY)
        dy = maxWorldY - y;
    // Only the next rectangle moves; worldRect changes at Commit.
    nextWorldRect = MakeFRect(worldRect.top + dy, worldRect.left + dx, worldRect.bottom + dy, worldRect.right + dx);
    // The deltas shift along: the old next delta becomes current, and this clamped one becomes
    // next.
    currentDeltaX = nextDeltaX;
    currentDeltaY = nextDeltaY;
    nextDeltaX = dx;
    nextDeltaY = dy;
    return {dx, dy};
}

ScrollDelta ViewPort::Offset(float dx, float dy, bool moveMainCharacter) {
    // Only the maximum is checked, so a negative delta can take the view below 0.
    if (worldRect.left + dx > maxWorldX) dx = maxWorldX - worldRect.left;
    if (worldRect.top + dy > maxWorldY) dy = maxWorldY - worldRect.top;
    worldRect = MakeFRect(worldRect.top + dy, worldRect.left + dx, worldRect.bottom + dy, worldRect.right + dx);
    nextWorldRect = worldRect;
    // The hook gets the clamped delta, so the character keeps its place on screen.
    if (moveMainCharacter && mainCharacterMover) mainCharacterMover(dx, dy);
    return {dx, dy};
}

void ViewPort::Commit() {
    worldRect = nextWorldRect;
    currentDeltaX = nextDeltaX;
    currentDeltaY = nextDeltaY;
}

void ViewPort::SetMainCharacterMover(MoveMainCharacterFn fn) { mainCharacterMover = fn; }

// The maximum inflations are kept; only the inflation so far is reset.
void ViewPort::ViewPortScrollingBB(float x, float y, float width, float height) {
    box = MakeFRect(y, x, y + height, x + width);
    initialBox = box;
    inflateRight = inflateLeft = inflateTop = inflateBottom = 0;
}

FRECT ViewPort::BBWorldRect() const {
    // Every side is offset by the view's left and top, not by its right and bottom.
    return MakeFRect(box.top + worldRect.top, box.left + worldRect.left, box.bottom + worldRect.top,
                     box.right + worldRect.left);
}

void ViewPort::OffsetVPSBB(float dx, float dy) {
    box = MakeFRect(box.top + dy, box.left + dx, box.bottom + dy, box.right + dx);
    // The initial box moves too, so RestoreBB keeps the offset; the inflation counters stay as
    // they are.
    initialBox = MakeFRect(initialBox.top + dy, initialBox.left + dx, initialBox.bottom + dy, initialBox.right + dx);
}

float ViewPort::InflateBBRight(float d) { return Inflate(inflateRight, maxInflateRight, d, box.right, 1.0f); }
float ViewPort::InflateBBLeft(float d) { return Inflate(inflateLeft, maxInflateLeft, d, box.left, -1.0f); }
float ViewPort::InflateBBTop(float d) { return Inflate(inflateTop, maxInflateTop, d, box.top, -1.0f); }
float ViewPort::InflateBBBottom(float d) { return Inflate(inflateBottom, maxInflateBottom, d, box.bottom, 1.0f); }

void ViewPort::DisplayBB() {
    // Without a back buffer nothing is drawn.
    if (!pBackBuffer) return;
    qel::DrawContext dc(*pBackBuffer);  // default pen: black, one pixel
    // The box is drawn in screen pixels, as it is stored, not offset by the world rectangle.
    const std::int32_t left = TruncToInt32(box.left), top = TruncToInt32(box.top);
    const std::int32_t right = TruncToInt32(box.right), bottom = TruncToInt32(box.bottom);
    dc.MoveTo(left, top);
    dc.LineTo(right, top);
    dc.LineTo(right, bottom);
    dc.LineTo(left, bottom);
    dc.LineTo(left, top);
}

void ViewPort::Save(File& file) {
    file.Write(worldWidth);
    file.Write(worldHeight);
    file.Write(maxWorldX);
    file.Write(maxWorldY);
    file.Write(worldRect);
    file.Write(nextWorldRect);
    file.Write(box);
    file.Write(rect);
    file.Write(currentDeltaX);
    file.Write(currentDeltaY);
    file.Write(nextDeltaX);
    file.Write(nextDeltaY);
    file.Write(initialBox);
    file.Write(maxInflateRight);
    file.Write(maxInflateLeft);
    file.Write(maxInflateTop);
    file.Write(maxInflateBottom);
    file.Write(inflateRight);
    file.Write(inflateLeft);
    file.Write(inflateTop);
    file.Write(inflateBottom);
}

// The fields are read in the same order Save writes them, with no checks of their values.
void ViewPort::Load(File& file) {
    file.Read(worldWidth);
    file.Read(worldHeight);
    file.Read(maxWorldX);
    file.Read(maxWorldY);
    file.Read(worldRect);
    file.Read(nextWorldRect);
    file.Read(box);
    file.Read(rect);
    file.Read(currentDeltaX);
    file.Read(currentDeltaY);
    file.Read(nextDeltaX);
    file.Read(nextDeltaY);
    file.Read(initialBox);
    file.Read(maxInflateRight);
    file.Read(maxInflateLeft);
    file.Read(maxInflateTop);
    file.Read(maxInflateBottom);
    file.Read(inflateRight);
    file.Read(inflateLeft);
    file.Read(inflateTop);
    file.Read(inflateBottom);
}
