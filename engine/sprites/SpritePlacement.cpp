// SPDX-License-Identifier: Zlib
// Sprite properties and placement: positions in map and world form, clamped
// moves, one-frame displacements, the main character's teleport, the map
// binding, alarms and path states.
#include <cmath>

#include "foundation/UserError.h"
#include "logic/PathStateMachine.h"
#include "logic/PathStateMachineTraverser.h"
#include "runtime/EngineGlobalsInternal.h"
#include "sprites/FrameVariant.h"
#include "sprites/SpriteBroadPhaseInternal.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteLevelInternal.h"
#include "sprites/SpriteLinksInternal.h"
#include "sprites/SpriteMessages.h"
#include "world/GeometryInternal.h"
#include "world/ViewPort.h"

using namespace sprites;

// A null name is ignored and the old name is kept.
void Sprite::Name(const char* text) {
    if (text) name = text;
}

// This looks up another sprite by name. A null name is reported as an empty string.
void Sprite::Visible(const char* spriteName, bool on) {
    if (Sprite* s = Search(spriteName))
        s->Visible(on);
    else
        UserError::Report("void Sprite::Visible(const char *,bool)", Text(MsgSpriteName), spriteName ? spriteName : "");
}

// A negative speed is reported and leaves both speed and savedSpeed unchanged. Zero is accepted.
void Sprite::Speed(float v) {
    if (v < 0) {
        UserError::Report("void  Sprite::Speed(float)", "%s", Text(MsgSpeed));
        return;
    }
    speed = v;
    savedSpeed = v;
}

// The collision grid lists only the sprites others can meet.
void Sprite::Unused(bool on) {
    // The broad phase is told only on a real change. Clearing the flag on a main character makes
    // it pMainCharacter again.
    if (on != unused) sprites::SpriteBroadPhase::Moved(*this);
    unused = on;
    if (!on && mainCharacter) pMainCharacter = this;
}

void Sprite::ActivateCollisionWithSprite(bool on) {
    if (on != activateCollisionWithSprite) sprites::SpriteBroadPhase::Moved(*this);
    activateCollisionWithSprite = on;
}

float Sprite::MapWorldX() const { return sprites::MapWorldX(map); }
float Sprite::MapWorldY() const { return sprites::MapWorldY(map); }

// With pegRegistered, mapX and mapY are stored offset from the public position by the frame
// centre. For example, stored mapX 100 with centre 16 reads back as 116, and setters subtract the
// centre again.
float Sprite::MapPositionX() const { return pegRegistered ? mapX + FrameCenterX() : mapX; }
float Sprite::MapPositionY() const { return pegRegistered ? mapY + FrameCenterY() : mapY; }
float Sprite::WorldPositionX() const { return MapPositionX() + MapWorldX(); }
float Sprite::WorldPositionY() const { return MapPositionY() + MapWorldY(); }
int Sprite::ViewportX() const { return pegRegistered ? TruncToInt32(double(viewportX) + FrameCenterX()) : viewportX; }
int Sprite::ViewportY() const { return pegRegistered ? TruncToInt32(double(viewportY) + FrameCenterY()) : viewportY; }

// The viewport position comes from the stored map position, not the peg-adjusted one, and is
// truncated. For example, mapX 10.7, map world x 100 and view x 50 give 60.
void Sprite::RecomputeViewportX() { viewportX = TruncToInt32(mapX + MapWorldX() - ViewWorldX()); }
void Sprite::RecomputeViewportY() { viewportY = TruncToInt32(mapY + MapWorldY() - ViewWorldY()); }

void Sprite::UpdateViewportPosition() {
    RecomputeViewportX();
    RecomputeViewportY();
}

// Both axes are always written. Callers pass the current value for the axis they leave alone.
// speed is snapshotted into savedSpeed.
void Sprite::PendDisplacement(float dx, float dy) {
    displacementPending = true;
    displacementX = dx;
    displacementY = dy;
    savedSpeed = speed;
}

// In displacement mode, x becomes an offset from the current public position while the pending Y
// is kept. The broad phase is told even though the sprite has not moved yet.
void Sprite::StoreX(float x, bool displacement) {
    if (displacement)
        PendDisplacement(x - MapPositionX(), displacementY);
    else
        mapX = pegRegistered ? x - FrameCenterX() : x;
    sprites::SpriteBroadPhase::Moved(*this);
    RecomputeViewportX();
}

void Sprite::StoreY(float y, bool displacement) {
    if (displacement)
        PendDisplacement(displacementX, y - MapPositionY());
    else
        mapY = pegRegistered ? y - FrameCenterY() : y;
    sprites::SpriteBroadPhase::Moved(*this);
    RecomputeViewportY();
}

void Sprite::MapPositionX(float x, bool displacement) { StoreX(x, displacement); }
void Sprite::MapPositionY(float y, bool displacement) { StoreY(y, displacement); }

// X is stored before Y. In displacement mode the Y call re-passes the displacementX that the X
// call just set.
void Sprite::MapPosition(float x, float y, bool displacement) {
    StoreX(x, displacement);
    StoreY(y, displacement);
}

// World forms convert to map form by subtracting the map's world position before storing.
void Sprite::WorldPositionX(float x, bool displacement) { StoreX(x - MapWorldX(), displacement); }
void Sprite::WorldPositionY(float y, bool displacement) { StoreY(y - MapWorldY(), displacement); }

void Sprite::WorldPosition(float x, float y, bool displacement) {
    StoreX(x - MapWorldX(), displacement);
    StoreY(y - MapWorldY(), displacement);
}

// The clamped move along one axis: stored is that axis's map position and
// pending its one-frame displacement; offset is 0 for the map forms and the
// map's world position for the world forms, which compare (stored + offset)
// with the limit.
void Sprite::ClampedMove(float& stored, float& pending, float d, float limit, bool displacement, bool increase,
                         float offset) {
    // A direct move applies d, then snaps to the limit if it was reached or passed. For example,
    // with increase, stored 90, d 20, limit 100 and offset 0, the result 110 is set to 100.
    if (!displacement) {
        stored = increase ? stored + d : stored - d;
        if (increase ? stored + offset >= limit : stored + offset <= limit) stored = limit - offset;
        return;
    }
    const float position = stored + offset;
    // A pending move is shortened to the distance left to the limit. For example, with increase,
    // position 95, d 10 and limit 100 give d 5. With decrease, position 5, d 10 and limit 0 give a
    // pending -5.
    if (increase ? position + d >= limit : position - d <= limit) d = increase ? limit - position : position - limit;
    // This marks the displacement pending and snapshots speed without altering the other axis. The
    // next line then overwrites this axis's pending value.
    PendDisplacement(displacementX, displacementY);
    pending = increase ? d : -d;
}

void Sprite::ClampedX(float dx, float limit, bool displacement, bool increase, float offset) {
    ClampedMove(mapX, displacementX, dx, limit, displacement, increase, offset);
    sprites::SpriteBroadPhase::Moved(*this);
    RecomputeViewportX();
}

void Sprite::ClampedY(float dy, float limit, bool displacement, bool increase, float offset) {
    ClampedMove(mapY, displacementY, dy, limit, displacement, increase, offset);
    sprites::SpriteBroadPhase::Moved(*this);
    RecomputeViewportY();
}

void Sprite::MapPositionXInc(float dx, float limit, bool d) { ClampedX(dx, limit, d, true, 0); }
void Sprite::MapPositionXDec(float dx, float limit, bool d) { ClampedX(dx, limit, d, false, 0); }
void Sprite::MapPositionYInc(float dy, float limit, bool d) { ClampedY(dy, limit, d, true, 0); }
void Sprite::MapPositionYDec(float dy, float limit, bool d) { ClampedY(dy, limit, d, false, 0); }
// World forms pass the map's world position as the offset, so the limit is compared in world
// terms.
void Sprite::WorldPositionXInc(float dx, float limit, bool d) { ClampedX(dx, limit, d, true, MapWorldX()); }
void Sprite::WorldPositionXDec(float dx, float limit, bool d) { ClampedX(dx, limit, d, false, MapWorldX()); }
void Sprite::WorldPositionYInc(float dy, float limit, bool d) { ClampedY(dy, limit, d, true, MapWorldY()); }
void Sprite::WorldPositionYDec(float dy, float limit, bool d) { ClampedY(dy, limit, d, false, MapWorldY()); }

// The view follows the sprite as far as the world lets it: it scrolls as
// little as brings the sprite's box into the scrolling box, which keeps its
// place. Moving the box instead would leave it away from where the main
// character's motion expects it, and its edge would hold the sprite in mid-air.
void Sprite::MainCharWorldPosition(float x, float y) {
    // Only an active main character is moved. The box is that of the requested frame with the
    // current flips.
    if (!mainCharacter || unused) return;
    const FrameElem* frame = RequestedFrame();
    ViewPort* view = sprites::LevelViewPort();
    if (!frame || !view) return;
    const tagRECT& box = FrameVariant{*frame, currentHFlip, currentVFlip}.Box();
    // x and y are the target stored position. The move is cut so the box stays within [0, world
    // size). For example, mapX 10, box.left -4 and x 0 give dx -6, putting the left edge at 0.
    float dx = x - mapX;
    float dy = y - mapY;
    const float worldWidth = LevelWorldWidth();
    const float worldHeight = LevelWorldHeight();
    if (mapX + box.left + dx < 0)
        dx = -mapX - box.left;
    else if (mapX + box.right + dx >= worldWidth)
        dx = worldWidth - mapX - box.right;
    if (mapY + box.top + dy < 0)
        dy = -mapY - box.top;
    else if (mapY + box.bottom + dy >= worldHeight)
        dy = worldHeight - mapY - box.bottom;
    mapX += dx;
    mapY += dy;
    sprites::SpriteBroadPhase::Moved(*this);
    // Outside the box by how much, on the screen.
    auto outside = [](float low, float high, float boxLow, float boxHigh) {
        return low < boxLow ? low - boxLow : high > boxHigh ? high - boxHigh : 0.0f;
    };
    const float left = mapX + box.left - view->WorldXPos(), top = mapY + box.top - view->WorldYPos();
    const float scrollX =
        outside(left, left + box.right - box.left, view->BBViewPortXPos(), view->BBViewPortRightPos());
    const float scrollY = outside(top, top + box.bottom - box.top, view->BBViewPortYPos(), view->BBViewPortBottomPos());
    if (scrollX != 0 || scrollY != 0) view->Offset(scrollX, scrollY, false);
    // Recomputed after any scroll, because the viewport position depends on the view's world
    // position.
    UpdateViewportPosition();
}

const char* Sprite::BelongToMap() const { return map ? sprites::MapName(map) : nullptr; }

// A missing map, or a map kind other than 0 or 1, is reported with the map and sprite names and
// changes nothing. On success, alarms taken from the old map are dropped.
void Sprite::BelongToMap(const char* mapName) {
    const char* target = "void Sprite::BelongToMap(const char *)";
    Map* found = FindMap(mapName);
    const char* shownName = mapName ? mapName : "";
    if (!found) {
        UserError::Report(target, Text(MsgMapMissing), shownName, static_cast<const char*>(name));
        return;
    }
    const int kind = MapKind(found);
    if (kind != 0 && kind != 1) {
        UserError::Report(target, Text(MsgMapNotMasterOrStandard), shownName, static_cast<const char*>(name));
        return;
    }
    map = found;
    alarms.Clear();
    alarmCount = 0;
}

// Unlike the name form, this performs no kind check and keeps the alarm list.
void Sprite::BelongToMapPtr(Map* m) {
    if (!m) {
        UserError::Report("void Sprite::BelongToMap(Map *)", "%s", Text(MsgNullMap));
        return;
    }
    map = m;
}

// The alarm is looked up in the current map by name. Adding the same name again adds and counts it
// again.
bool Sprite::AddAlarm(const char* alarmName) {
    Alarm* alarm = MapAlarmNamed(map, alarmName);
    if (!alarm) return false;
    alarms.Add(alarm);
    ++alarmCount;
    return true;
}

void Sprite::ChangePathState(unsigned int n) {
    if (!traverser) return;
    // Stopping the shortest path first means the traverser does not keep routing from a state it
    // no longer holds.
    traverser->StopShortestPath();
    // A number beyond int is no state either: it is reported as such.
    traverser->SetCurrentState(n > 0x7FFFFFFFu ? -1 : static_cast<int>(n));
}

// With no machine or no stations the result is 0, the same as station 0. The scan keeps the lowest
// index on ties because of strict <. A station 200000 or more away is never picked.
unsigned int Sprite::NearestStationNumber(bool useTraverser) {
    PathStateMachine* machine = traverser ? traverser->PathMachine() : nullptr;
    if (!machine || machine->NumberOfStations() == 0) return 0;
    if (useTraverser) return traverser->NearestStationNumber(this);
    const float px = mapX + HotSpotX(0), py = mapY + HotSpotY(0);
    float best = 200000.0f;
    unsigned int nearest = 0;
    for (int i = 0; i < machine->NumberOfStations(); ++i) {
        const Position p = machine->GetStation(i);
        const float dx = p.x - px, dy = p.y - py;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d < best) {
            best = d;
            nearest = static_cast<unsigned int>(i);
        }
    }
    return nearest;
}
