// SPDX-License-Identifier: Zlib
#include "logic/PlayerShooting.h"

#include <QelEngine/foundation/FloatToInt.h>
#include <QelEngine/foundation/Random.h>
#include "logic/GameDeclarations.h"
#include "logic/GameKeys.h"
#include "logic/Owners.h"
#include "logic/ReportContext.h"
#include <QelEngine/sprites/Sprite.h>

namespace {

// Machine name written into the misuse report by every action and condition in this file.
constexpr const char* Machine = "SpriteCopySM";
constexpr float ProjectileSpeed = 7;

// False when the machine runs for something other than a sprite.
bool Edge(void* owner, const char* edge) {
    // Every edge condition starts here. The owner must be a sprite, and the edge is recorded in
    // the report before any key test runs, so a report raised during the test names it.
    Sprite* s = OwnerOf<Sprite>(owner, "Sprite", edge);
    if (s != nullptr) report::Condition(s->Name(), Machine, edge);
    return s != nullptr;
}

bool FacesLeftKey() { return key::Pressed(key::Left) || key::Pressed(key::A); }
bool FacesRightKey() { return key::Pressed(key::Right) || key::Pressed(key::D); }
// Firing needs a fresh press (Triggered) of C, Q or Space, while facing uses keys held down
// (Pressed).
bool FireTriggered() { return key::Triggered(key::C) || key::Triggered(key::Q) || key::Triggered(key::Space); }

// Two projectiles from the muzzle (hot point 0), a shot sound and a new colour.
void Fire(const char* stateName, float firstAngle, float secondAngle, int entering, void* owner) {
    Sprite* s = OwnerOf<Sprite>(owner, "Sprite", stateName);
    if (s == nullptr) return;
    report::Action(s->Name(), Machine, stateName);
    // The projectiles, the sound and the colour change happen only on the frame the state is
    // entered (entering 1). Later frames in the state only refresh the report.
    if (entering != 1) return;
    // The muzzle is hot spot 0 offset from the sprite's world position, truncated to whole pixels
    // because SpriteCopy takes ints.
    const int x = TruncToInt32(s->WorldPositionX() + s->HotSpotX(0));
    const int y = TruncToInt32(s->WorldPositionY() + s->HotSpotY(0));
    SpriteCopy("masterProjectile", "proj", x, y, firstAngle, ProjectileSpeed);
    SpriteCopy("masterProjectile", "proj", x, y, secondAngle, ProjectileSpeed);
    if (!soundMuted) ShootSFX();
    // The animation index is the colour, so each shot visibly changes it.
    playerColour = NextPlayerColour(playerColour, static_cast<int>(RandInt(5)));
    s->Animation(playerColour);
}

}  // namespace

// A draw that differs from the current colour is taken as it is. A draw equal to it gives 0, or 1
// when current is 0. For example, current 2 with draw 4 gives 4; current 3 with draw 3 gives 0;
// current 0 with draw 0 gives 1.
int NextPlayerColour(int current, int draw) {
    if (draw != current) return draw;
    return current != 0 ? 0 : 1;
}

// The pair leaves at 20 and 340, symmetric about angle 0. S8's 160 and 200 are symmetric about
// 180.
void SpriteCopySM_S5_Action(int entering, void* owner) { Fire("S5", 20, 340, entering, owner); }
void SpriteCopySM_S8_Action(int entering, void* owner) { Fire("S8", 160, 200, entering, owner); }

bool SpriteCopySM_S1_To_S7_Condition(void* owner) {
    if (!Edge(owner, "SpriteCopySM_S1_To_S7_Condition")) return false;
    return FacesLeftKey() || !facingRight;
}

bool SpriteCopySM_S1_To_S3_Condition(void* owner) {
    if (!Edge(owner, "SpriteCopySM_S1_To_S3_Condition")) return false;
    return FacesRightKey() || facingRight;
}

bool SpriteCopySM_S1_To_S5_Condition(void* owner) {
    if (!Edge(owner, "SpriteCopySM_S1_To_S5_Condition")) return false;
    return FireTriggered();
}

bool SpriteCopySM_S3_To_S1_Condition(void* owner) {
    if (!Edge(owner, "SpriteCopySM_S3_To_S1_Condition")) return false;
    // A held right key keeps the right-facing state even when facingRight is false. A held left
    // key always leaves it.
    return FacesLeftKey() || (!facingRight && !FacesRightKey());
}

bool SpriteCopySM_S3_To_S5_Condition(void* owner) {
    if (!Edge(owner, "SpriteCopySM_S3_To_S5_Condition")) return false;
    return key::Triggered(key::C) || key::Triggered(key::Space) || key::Triggered(key::Q);
}

bool SpriteCopySM_S5_To_S1_Condition(void* owner) {
    if (!Edge(owner, "SpriteCopySM_S5_To_S1_Condition")) return false;
    // Firing lasts only while a fire key is freshly triggered; the next frame without a new press
    // leaves. S5 has this same test on its edges to S1 and S3, so this code does not choose
    // between them.
    return !FireTriggered();
}

bool SpriteCopySM_S5_To_S3_Condition(void* owner) {
    if (!Edge(owner, "SpriteCopySM_S5_To_S3_Condition")) return false;
    return !FireTriggered();
}

bool SpriteCopySM_S7_To_S1_Condition(void* owner) {
    if (!Edge(owner, "SpriteCopySM_S7_To_S1_Condition")) return false;
    return FacesRightKey() || facingRight;
}

bool SpriteCopySM_S7_To_S8_Condition(void* owner) {
    if (!Edge(owner, "SpriteCopySM_S7_To_S8_Condition")) return false;
    return FireTriggered();
}

bool SpriteCopySM_S8_To_S7_Condition(void* owner) {
    if (!Edge(owner, "SpriteCopySM_S8_To_S7_Condition")) return false;
    return !FireTriggered();
}
