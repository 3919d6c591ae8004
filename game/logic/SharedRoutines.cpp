// SPDX-License-Identifier: Zlib
// The routines that the behaviour code and the level builders share: velocity
// arithmetic over the engine's unit direction and speed, sprite lookup and
// copying, the hazard column, and the jump and shot sounds.
#include <cmath>

#include <QelEngine/foundation/Random.h>
#include "logic/GameDeclarations.h"
#include "logic/GameKeys.h"
#include "logic/PlayerLD.h"
#include "logic/ReportContext.h"
#include <QelEngine/platform/MessageBox.h>
#include <QelEngine/platform/Process.h>
#include <QelEngine/runtime/GameNode.h>
#include <QelEngine/sound/LevelSounds.h>
#include <QelEngine/sound/Sound.h>
#include <QelEngine/sound/SoundPTR.h>
#include <QelEngine/sprites/Sprite.h>

namespace {

// Motion is held as a direction and a speed, and each velocity component is their product. For
// example, direction (0.6, 0.8) at speed 5 gives (3, 4).
float VelocityX(const Sprite* s) { return s->DirectionX() * s->Speed(); }
float VelocityY(const Sprite* s) { return s->DirectionY() * s->Speed(); }

// Direction and speed from a velocity; the zero vector stops the sprite.
void SetVelocity(Sprite* s, float vx, float vy) {
    // The direction takes the raw components. The speed becomes their length: (3, 4) gives sqrt(9
    // + 16) = 5, and (0, 0) gives speed 0.
    s->VectorDirection(vx, vy, 0);
    const float squared = vx * vx + vy * vy;
    s->Speed(static_cast<float>(std::sqrt(static_cast<double>(squared))));
}

// One of five named sound effects of the level, at random.
void PlayOneOf(const char* const (&names)[5]) {
    // All five sounds are looked up by name on every call, and the one at index RandInt(5) is
    // played.
    SoundPTR sounds[5] = {SoundPTR(names[0]), SoundPTR(names[1]), SoundPTR(names[2]), SoundPTR(names[3]),
                          SoundPTR(names[4])};
    sounds[RandInt(5)]->Play();
}

}  // namespace

void SpriteGravity(Sprite* sprite, float g) {
    report::Routine("SpriteGravity");
    // Gravity is a change of g in vertical velocity per call. For example, vy 2 with g 0.5 becomes
    // 2.5, so a call on each frame makes the fall faster.
    SpriteVectorAdd(sprite, 0, g);
}

void SpriteVectorAdd(Sprite* sprite, float ax, float ay) {
    report::Routine("SpriteVectorAdd");
    // Both components are read before anything is written, so adding (0, 0) leaves the velocity as
    // it was.
    SetVelocity(sprite, VelocityX(sprite) + ax, VelocityY(sprite) + ay);
}

void SetSpriteVectorX(Sprite* sprite, float vx) {
    report::Routine("SetSpriteVectorX");
    SetVelocity(sprite, vx, VelocityY(sprite));
}

void SetSpriteVectorY(Sprite* sprite, float vy) {
    report::Routine("SetSpriteVectorY");
    SetVelocity(sprite, VelocityX(sprite), vy);
}

float GetSpriteVectorX(Sprite* sprite) {
    report::Routine("GetSpriteVectorX");
    return VelocityX(sprite);
}

bool PlayerJump(Sprite* sprite) {
    report::Routine("PlayerJump");
    // A jump needs a fresh press of Up or W on this frame; holding the key does not repeat it.
    if (!key::Triggered(key::Up) && !key::Triggered(key::W)) return false;
    // Without the player's data there is no jump strength to use.
    auto* data = dynamic_cast<PlayerLD*>(sprite->LocalData());
    if (data == nullptr) return false;
    if (!soundMuted) JumpSFX();
    SetSpriteVectorX(sprite, GetSpriteVectorX(sprite));
    // The vertical velocity becomes minus jump x 1.05, worked in double. With DefaultJump 11.5
    // that is -12.075. The horizontal part is kept.
    SetSpriteVectorY(sprite, -static_cast<float>(static_cast<double>(data->jump) * 1.05));
    return true;
}

Sprite* FindSprite(const char* name) {
    report::Routine("FindSprite");
    // Callers do not check for null. A missing name shows a message box with that name and ends
    // the process with code 0.
    Sprite* found = Sprite::Search(name);
    if (found != nullptr) return found;
    qel::ShowMessageBox(nullptr, "You broke the gosh darn game", name, qel::MessageBoxIcon::None);
    qel::EndProcess(0);
}

Sprite* SpriteCopy2(const char* source, const char* name, int x, int y) {
    report::Routine("SpriteCopy2");
    // A copy is made from the sprite found by name, and a null copy is passed back to the caller.
    Sprite* copy = FindSprite(source)->CreateSprite();
    if (copy == nullptr) return nullptr;
    copy->Unused(false);
    copy->Name(name);
    // The copy is marked in use, renamed, and placed at world coordinates (x, y).
    copy->WorldPosition(static_cast<float>(x), static_cast<float>(y), false);
    return copy;
}

Sprite* SpriteCopy(const char* source, const char* name, int x, int y, float angle, float speed) {
    report::Routine("SpriteCopy");
    Sprite* copy = SpriteCopy2(source, name, x, y);
    if (copy == nullptr) return nullptr;
    // The angle is set first and then the speed, so the copy leaves at that speed in the given
    // direction.
    copy->VectorAngle(angle, 0);
    copy->Speed(speed);
    return copy;
}

void Clear(const char* source) {
    report::Routine("Clear");
    // Sixteen copies, each named "c", are stacked at x 0 and y 0, 30, 60, … 450.
    for (int i = 0; i < 16; ++i) SpriteCopy2(source, "c", 0, 30 * i);
}

void ShootSFX() {
    report::Routine("ShootSFX");
    // AddSFX registers only the four numbered names of this list.
    static const char* const names[5] = {"shoot", "ShootOne", "ShootTwo", "ShootThree", "ShootFour"};
    PlayOneOf(names);
}

void JumpSFX() {
    report::Routine("JumpSFX");
    static const char* const names[5] = {"name", "JumpOne", "JumpTwo", "JumpThree", "JumpFour"};
    PlayOneOf(names);
}

void AddSFX(GameNode* level) {
    report::Routine("AddSFX");
    static const char* const effects[8][2] = {
        {"JumpOne", "Jump1.wav"},     {"JumpTwo", "Jump2.wav"},    {"JumpThree", "Jump3.wav"},
        {"JumpFour", "Jump4.wav"},    {"ShootOne", "Shoot1.wav"},  {"ShootTwo", "Shoot2.wav"},
        {"ShootThree", "Shoot3.wav"}, {"ShootFour", "Shoot4.wav"},
    };
    // Registers with the given level the eight names that ShootSFX and JumpSFX draw from, all with
    // the same false and 100 arguments.
    for (const auto& effect : effects) sound::AddSFX(*level, effect[0], effect[1], false, 100);
}
