// SPDX-License-Identifier: Zlib
// walker: a sprite that walks left and right with the arrow keys, its legs
// animated while it moves, facing the way it last walked while it stands.
#include <QelEngine/QelEngine.h>

#include "Actors.h"
#include "Bitmap.h"
#include "Game.h"
#include "Harness.h"

namespace {

using examples::Bitmap;

constexpr std::uint32_t Skin = 0xF0C090, Shirt = 0x3060D0, Trousers = 0x303040, Eye = 0x000000;
constexpr float WalkSpeed = 2;
enum Animation { WalkRight, WalkLeft, StandRight, StandLeft };

// A 32 x 32 figure facing right; stride moves its legs -4..4 pixels apart.
Bitmap Figure(int stride, bool facingLeft) {
    Bitmap b(32, 32);
    b.FillCircle(16, 7, 6, Skin);
    b.Set(facingLeft ? 13 : 19, 6, Eye);
    b.FillRect(10, 13, 12, 10, Shirt);
    b.FillRect(14 - stride, 23, 4, 9, Trousers);
    b.FillRect(14 + stride, 23, 4, 9, Trousers);
    return b;
}

void DrawArt(const std::filesystem::path& art) {
    Bitmap world(640, 480);
    world.VerticalGradient(0x80B0F0, 0xD0E8FF);
    world.FillRect(0, 300, 640, 180, 0x40A040);
    world.FillRect(0, 300, 640, 4, 0x307030);
    world.Save(art / "Maps" / "world.bmp");
    const int strides[] = {0, 4, 0, -4};
    for (int f = 0; f < 4; ++f) {
        Figure(strides[f], false).Save(art / "Actors" / ("right" + std::to_string(f) + ".bmp"));
        Figure(strides[f], true).Save(art / "Actors" / ("left" + std::to_string(f) + ".bmp"));
    }
}

void BuildActors(GameNode*) {
    examples::BuildActor(0, 32, 32,
                         {{{"right0.bmp", "right1.bmp", "right2.bmp", "right3.bmp"}, 6},
                          {{"left0.bmp", "left1.bmp", "left2.bmp", "left3.bmp"}, 6},
                          {{"right0.bmp"}, 1},
                          {{"left0.bmp"}, 1}});
}

// The walker's behaviour: the keys choose the direction and the animation.
void Walk(void* owner) {
    auto* s = static_cast<Sprite*>(owner);
    using examples::Pressed;
    const int direction = Pressed(qel::Key::Right) ? 1 : Pressed(qel::Key::Left) ? -1 : 0;
    if (direction != 0) {
        s->VectorDirection(float(direction), 0, 0);
        s->Speed(WalkSpeed);
        s->Animation(direction > 0 ? WalkRight : WalkLeft);
        return;
    }
    s->Speed(0);
    s->Animation(s->DirectionX() > 0 ? StandRight : StandLeft);
}

enum Function { WalkFunction };

void BuildLevel(GameNode* level) {
    Map world = examples::WorldMap(level);
    level->Add(world);

    Sprite walker = examples::SpriteOnWorld("walker", 0, 100, 270);
    walker.Animation(StandRight);
    walker.VectorDirection(1, 0, 0);
    walker.GetBehavior().AddFunction(WalkFunction, true);
    level->Add(walker);
}

}  // namespace

int main() {
    // Unattended, it walks right, stops, turns back left and walks on.
    examples::Harness::Get().Script({{10, 69, qel::Key::Right}, {90, 119, qel::Key::Left}, {130, 160, qel::Key::Left}});
    return examples::GameRunner::Run({"walker", DrawArt, BuildActors, BuildLevel, {Walk}});
}
