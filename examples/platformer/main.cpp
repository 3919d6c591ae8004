// SPDX-License-Identifier: Zlib
// platformer: a player under gravity on a map's collision shapes: a floor and
// ledges of segments, boulders of circles. Left/Right walk, Up jumps when the
// player stands on something.
#include <QelEngine/QelEngine.h>

#include <cmath>

#include "Actors.h"
#include "Bitmap.h"
#include "Game.h"
#include "Harness.h"

namespace {

using examples::Bitmap;

constexpr float Gravity = 0.5f, JumpSpeed = 9, WalkSpeed = 3, FallLimit = 10;
constexpr int Ground = 0;  // the collision id of everything the player stands on
constexpr unsigned int LookDown = 2;
constexpr std::uint32_t Rock = 0x806040, Grass = 0x40A040, Stone = 0x909090;

struct Ledge {
    int x1, x2, y;
};
constexpr Ledge ledges[] = {{0, 640, 440}, {170, 300, 370}, {330, 460, 300}, {490, 620, 230}};
struct Boulder {
    int x, y, r;
};
constexpr Boulder boulders[] = {{90, 440, 30}, {560, 440, 40}};

void DrawArt(const std::filesystem::path& art) {
    Bitmap world(640, 480);
    world.VerticalGradient(0x203060, 0x8090C0);
    for (const Ledge& l : ledges) {
        world.FillRect(l.x1, l.y, l.x2 - l.x1, &l == &ledges[0] ? 40 : 12, Rock);
        world.FillRect(l.x1, l.y, l.x2 - l.x1, 3, Grass);
    }
    for (const Boulder& b : boulders) world.FillCircle(b.x, b.y, b.r, Stone);
    world.Save(art / "Maps" / "world.bmp");

    Bitmap player(24, 32);
    player.FillRect(2, 0, 20, 32, 0xE04040);
    player.FillRect(14, 6, 4, 4, 0xFFFFFF);
    player.Save(art / "Actors" / "player.bmp");
}

void BuildActors(GameNode*) { examples::BuildActor(0, 24, 32, {{{"player.bmp"}, 1}}); }

float VelocityX(const Sprite* s) { return s->DirectionX() * s->Speed(); }
float VelocityY(const Sprite* s) { return s->DirectionY() * s->Speed(); }

void SetVelocity(Sprite* s, float vx, float vy) {
    s->VectorDirection(vx, vy, 0);
    s->Speed(std::sqrt(vx * vx + vy * vy));
}

// The player's behaviour: walking, falling and jumping as velocities.
void Play(void* owner) {
    auto* s = static_cast<Sprite*>(owner);
    using examples::Pressed;
    const float vx = Pressed(qel::Key::Right) ? WalkSpeed : Pressed(qel::Key::Left) ? -WalkSpeed : 0;
    float vy = VelocityY(s);
    const bool standing = vy >= 0 && s->LookAheadCollisionWithMap(LookDown, 1, Ground);
    if (standing)
        vy = Pressed(qel::Key::Up) ? -JumpSpeed : 0;
    else
        vy = std::min(vy + Gravity, FallLimit);
    SetVelocity(s, vx, vy);
}

enum Function { PlayFunction };

void BuildLevel(GameNode* level) {
    Map world = examples::WorldMap(level);
    // Shapes are found through the map's grid; a map given none gets the
    // default (cells of 128). The size is chosen before the shapes are added.
    world.SpacePartitionGridSize(128);
    for (const Ledge& l : ledges)
        world.AddCollisionData(CollisionSegment(float(l.x2), float(l.y), float(l.x1), float(l.y), Ground, 0, 0));
    for (const Boulder& b : boulders)
        world.AddCollisionData(CollisionCircle(float(b.x), float(b.y), float(b.r), Ground, 0));
    level->Add(world);

    Sprite player = examples::SpriteOnWorld("player", 0, 78, 330);
    player.CheckCollisionWithMap(true);
    player.CollisionType(true);
    player.Reflection(false);
    player.GetBehavior().AddFunction(PlayFunction, true);
    level->Add(player);
}

}  // namespace

int main() {
    // Unattended, it drops onto a boulder, rolls off it and jumps from ledge to ledge.
    examples::Harness::Get().Script(
        {{30, 150, qel::Key::Right}, {55, 56, qel::Key::Up}, {88, 89, qel::Key::Up}, {136, 137, qel::Key::Up}});
    return examples::GameRunner::Run({"platformer", DrawArt, BuildActors, BuildLevel, {Play}});
}
