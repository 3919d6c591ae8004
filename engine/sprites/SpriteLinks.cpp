// SPDX-License-Identifier: Zlib
#include "sprites/SpriteLinksInternal.h"

#include <cstring>
#include <mutex>

#include "input/Mouse.h"
#include "runtime/EngineGlobalsInternal.h"
#include "sound/Sound.h"
#include "sprites/AnimationElem.h"
#include "sprites/Sprite.h"
#include "sprites/SpritePTR.h"
#include "sprites/SpriteList.h"
#include "logic/Alarm.h"
#include "logic/PathTablesInternal.h"
#include "world/Map.h"

namespace sprites {

namespace {
// When set, PlaySound sends every sound here instead of calling Sound::Play; setting null restores
// direct playback.
void (*soundPlayer)(Sound*) = nullptr;
}

// All four outputs are always written, zero without a mouse, so callers need not set them first.
void MouseAtConstruction(std::int32_t& viewportX, std::int32_t& viewportY, std::int32_t& worldX, std::int32_t& worldY) {
    if (!pMouse) {
        viewportX = viewportY = worldX = worldY = 0;
        return;
    }
    viewportX = pMouse->ViewportX();
    viewportY = pMouse->ViewportY();
    worldX = pMouse->WorldX();
    worldY = pMouse->WorldY();
}

// Compares pointers only: identity with SpritePTR::dummySpritePtr, not contents.
bool IsDummySprite(const Sprite* sprite) { return sprite == SpritePTR::dummySpritePtr; }

void WithQueueLock(const std::function<void()>& f) {
    // The lock is held for the whole call of f and released on return, even if f throws.
    std::lock_guard<qel::CriticalSection> hold(NetQueueLock);
    f();
}

void ForgetAlarmTrigger(Alarm* alarm, const Sprite* sprite) {
    // Cleared only when this sprite is the trigger, so another sprite's trigger stays.
    if (alarm && alarm->TriggerSprite() == sprite) alarm->TriggerSprite(nullptr);
}

// Upcasts for List storage; the reverse casts are static_cast, valid only when the node really is
// a Map or an Alarm.
node* MapAsNode(Map* map) { return map; }

Map* NodeAsMap(node* p) { return static_cast<Map*>(p); }

node* AlarmAsNode(Alarm* alarm) { return alarm; }

Alarm* NodeAsAlarm(node* p) { return static_cast<Alarm*>(p); }

Alarm* MapAlarmNamed(Map* map, const char* name) {
    if (!map || !name) return nullptr;
    List& list = map->Alarms();
    // Linear scan from the head; the first name match wins, so an alarm sharing an earlier one's
    // name is never found.
    for (node* p = list.Head(); !p->EOList(); p = p->Next()) {
        Alarm* a = static_cast<Alarm*>(p);
        if (std::strcmp(a->Name(), name) == 0) return a;
    }
    return nullptr;
}

MovementPattern* PatternAt(std::int32_t n) { return GetMovementPattern(n); }

bool AnimationFrameValid(std::int32_t actor, std::int32_t animation, std::int32_t frame) {
    // Actor indices below 0 or from 1001 up are refused before SpriteList is indexed.
    if (actor < 0 || actor >= ActorTableSize) return false;
    const SpriteElem& slot = SpriteList[actor];
    // A slot without animations accepts only animation 0, frame 0: for an empty actor 5, (0, 0)
    // gives true and (0, 1) false.
    if (slot.AnimationCount <= 0 || !slot.Animations) return animation == 0 && frame == 0;
    if (animation < 0 || animation >= slot.AnimationCount) return false;
    const AnimationElem& a = slot.Animations[animation];
    // An animation without frames likewise accepts only frame 0.
    if (a.FrameCount <= 0 || !a.Frames) return frame == 0;
    return frame >= 0 && frame < a.FrameCount;
}

void PlaySound(Sound* sound) {
    if (!sound) return;
    if (soundPlayer)
        soundPlayer(sound);
    else
        sound->Play();
}

// Passing null restores Sound::Play.
void SetSoundPlayer(void (*player)(Sound*)) { soundPlayer = player; }

Sound* FindSound(const char* name) { return Sound::Search(name); }

}  // namespace sprites
