// SPDX-License-Identifier: Zlib
#include "levels/LevelBuilder.h"
#include <QelEngine/foundation/Console.h>
#include <QelEngine/foundation/Types.h>
#include <QelEngine/logic/Behavior.h>
#include "logic/GameDeclarations.h"
#include <QelEngine/runtime/EngineGlobals.h>
#include <QelEngine/runtime/GameNode.h>
#include <QelEngine/sound/LevelSounds.h>
#include <QelEngine/sound/StreamedSound.h>
#include <QelEngine/sound/StreamedSoundPTR.h>
#include <QelEngine/sprites/Sprite.h>
#include <QelEngine/world/CollisionSegment.h>
#include <QelEngine/world/Map.h>
#include <QelEngine/world/ViewPort.h>

namespace nolt {
namespace {

// Walks the references in list order and passes each one's index and active flag to the Behavior
// method of its kind. An empty list adds nothing, and a kind outside the three enum values matches
// no case and is skipped.
void AddBehaviors(Behavior& behavior, const std::vector<BehaviorRef>& refs) {
    for (const BehaviorRef& b : refs) {
        switch (b.kind) {
            case BehaviorRef::Function: behavior.AddFunction(b.index, b.active); break;
            case BehaviorRef::Timer: behavior.AddTimer(b.index, b.active); break;
            case BehaviorRef::StateMachine: behavior.AddStateMachine(b.index, b.active); break;
        }
    }
}

// The world size, scrolling box, start Y and inflate limit come from the record. The 60 passed to
// FPStoMS, the escape and bounding-box settings, the start X of 0 and the 640 x 480 view are the
// same for every level.
void SetWorldAndCamera(GameNode& level, const LevelRecord& r) {
    level.WorldWidth(r.worldWidth);
    level.WorldHeight(r.worldHeight);
    level.FPStoMS(60);
    level.QuitOnEscape(true);
    level.ShowScrollingBoundingBox(false);
    ViewPort& view = level.GetViewPort();
    view.ViewPortScrollingBB(r.boxX, r.boxY, r.boxWidth, r.boxHeight);
    view.WorldXPos(0);
    view.WorldYPos(r.viewStartY);
    // One limit, inflateMaximum, is applied to all four sides of the scrolling box. Menu and
    // Level_1 set it to 0; other records keep the default of 900.
    view.MaxInflateBBLeft(r.inflateMaximum);
    view.MaxInflateBBTop(r.inflateMaximum);
    view.MaxInflateBBRight(r.inflateMaximum);
    view.MaxInflateBBBottom(r.inflateMaximum);
    view.ViewPortWidth(640);
    view.ViewPortHeight(480);
}

// A level's music loops in the stream, its last sample followed by its first:
// restarted by the game once it had ended, it waited for the next frame and
// the device's buffer, a gap that clicked. The tune a level starts with once
// (the Menu's fanfare) plays to its end.
void AddSounds(GameNode& level, const std::vector<SoundEntry>& sounds, const std::string& playedOnce) {
    // A music entry loops unless its name equals playedOnce. In the Menu record, "enter" matches
    // streamedStart "enter" and plays once, while "mus" loops. Effects all get false and 100.
    for (const SoundEntry& s : sounds) {
        if (s.kind == SoundEntry::Music)
            sound::AddMusic(level, s.name.c_str(), s.file.c_str(), s.name != playedOnce);
        else
            sound::AddSFX(level, s.name.c_str(), s.file.c_str(), false, 100);
    }
}

// A master map (mapType 0) gets the engine's zero rectangle and keeps its default scroll ratios.
// Any other type gets the record's mapRect and scroll ratios of 0. For example, Level_31 uses a
// 2000 x 480 rect in a 5000-wide world. The map is always named "level", the default mapName of
// every SpriteRecord.
void AddMap(GameNode& level, const LevelRecord& r) {
    const bool master = r.mapType == Map::MasterMap;
    const QelRect area = master ? zrect : QelRect{r.mapRect.left, r.mapRect.top, r.mapRect.right, r.mapRect.bottom};
    Map map("level", r.mapBitmap.c_str(), Map::MapType(r.mapType), 0, 0, 0, true, area);
    map.SpeedX(0);
    map.SpeedY(0);
    if (!master) {
        map.ScrollRatioX(0);
        map.ScrollRatioY(0);
    }
    map.UseTransparency(true);
    map.TransparencyColor(r.mapTransparency);
    map.Visible(true);
    map.Unused(false);
    map.Pause(false);
    map.SpacePartitionGridSize(128);
    map.ShowMapCollision(false);
    // Segments go in record order with their id, type and extra. Which way each one faces comes
    // from the order of its end points, so doubled lines stay paired in sequence.
    for (const SegmentRecord& s : r.segments)
        map.AddCollisionData(CollisionSegment(s.x1, s.y1, s.x2, s.y2, s.id, s.type, s.extra));
    level.Add(map);
}

// Fields are applied in SpriteRecord order. ghostOnMap is read only when collidesWithMap is set,
// and the three sprite-collision flags only when spriteCollision is set; otherwise their values
// are ignored.
void AddSprite(GameNode& level, const SpriteRecord& r) {
    Sprite sprite;
    sprite.Name(r.name.c_str());
    sprite.Visible(r.visible);
    sprite.Unused(r.unused);
    sprite.Pause(r.paused);
    sprite.Reflection(r.reflection);
    sprite.MainCharacter(r.mainCharacter);
    sprite.BelongToMap(r.mapName.c_str());
    sprite.ActorIndex(r.actorIndex);
    sprite.Animation(r.animation);
    sprite.Frame(r.frame);
    sprite.PegRegistered(r.pegRegistered);
    sprite.ZOrder(r.zOrder);
    sprite.MapPositionX(r.startX, false);
    sprite.MapPositionY(r.startY, false);
    sprite.CheckCollisionWithMap(r.collidesWithMap);
    if (r.collidesWithMap) sprite.GhostCollisionWithMap(r.ghostOnMap);
    sprite.DisplayListNumber(r.displayList);
    sprite.Friction(r.friction);
    sprite.ActivateCollisionWithSprite(r.spriteCollision);
    if (r.spriteCollision) {
        sprite.CheckCollisionWithSprite(r.testsOtherSprites);
        sprite.CheckSameDisplayList(r.testsOwnList);
        sprite.GhostCollisionWithSprite(r.ghostOnSprites);
    }
    // Adds one local variable per localData entry, in order; an empty list adds none.
    for (std::uint32_t i : r.localData) sprite.AddLocalVariable(i);
    AddBehaviors(sprite.behavior, r.behaviors);
    // The Z part of the direction is always 0; only X and Y come from the record.
    sprite.VectorDirection(r.directionX, r.directionY, 0);
    sprite.ShowVectorOfTranslation(r.showTranslation);
    sprite.CollisionType(r.collisionByBox);
    sprite.Speed(r.speed);
    sprite.VariableNumber(r.variableCount);
    sprite.ShowSpriteBoundingBox(r.showBox);
    sprite.ShowSpriteCollision(r.showShapes);
    sprite.Gravity(r.gravityOn, r.gravityPercent);
    level.Add(sprite);
}

}  // namespace

// A null level returns before anything is set, the console colour included. The streamed start is
// played only after AddSounds has added it, so it names one of the record's own entries, such as
// Menu's "enter" or In_Media_Res's "end". Sprites are added after the map named "level" that they
// belong to.
void BuildLevel(GameNode* level, const LevelRecord& r) {
    if (!level) return;
    // The console exists only once the engine runs; a level built before has none to colour.
    if (pConsole) pConsole->Color(r.consoleColour);
    AddBehaviors(level->GetBehavior(), r.levelBehaviors);
    SetWorldAndCamera(*level, r);
    AddSounds(*level, r.sounds, r.streamedStart);
    AddMap(*level, r);
    if (!r.streamedStart.empty()) StreamedSoundPTR(r.streamedStart.c_str())->Play();
    for (const SpriteRecord& s : r.sprites) AddSprite(*level, s);
    // Menu and In_Media_Res turn this off; they list their jump and shoot effects in their sounds
    // instead.
    if (r.standardEffects) AddSFX(level);
}

}  // namespace nolt
