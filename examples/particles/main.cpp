// SPDX-License-Identifier: Zlib
// particles: particle systems and screen transitions. Two levels: a camp fire
// whose embers rise and fade, and a forge whose sparks fly from the anvil and
// bounce off the floor. Enter goes to the other level: the screen dissolves
// to black, the level switch waits for it, and the new level opens in a circle.
#include <QelEngine/QelEngine.h>

#include <random>

#include "Bitmap.h"
#include "Game.h"
#include "Harness.h"
#include "Text.h"

namespace {

using examples::Bitmap;

constexpr int TransitionFrames = 30;
constexpr float FloorY = 400, AnvilTop = 344;

// The particles' chance, the same in every run.
float Random(float low, float high) {
    static std::minstd_rand generator(2024);
    return low + (high - low) * float(generator() - generator.min()) / float(generator.max() - generator.min());
}

void DrawArt(const std::filesystem::path& art) {
    Bitmap camp(640, 480);
    camp.VerticalGradient(0x081030, 0x203060);
    for (int star = 0; star < 60; ++star) camp.Set(star * 97 % 640, star * 61 % 260, 0xE0E0FF);
    camp.FillRect(0, 390, 640, 90, 0x183018);
    camp.Line(290, 396, 350, 376, 0x704020);  // two crossed logs
    camp.Line(290, 376, 350, 396, 0x704020);
    camp.FillRect(300, 380, 40, 12, 0x603818);
    camp.Save(art / "Maps" / "camp.bmp");

    Bitmap forge(640, 480);
    forge.VerticalGradient(0x100804, 0x382010);
    forge.FillRect(0, int(FloorY), 640, 80, 0x505050);
    forge.FillRect(290, int(AnvilTop), 60, 14, 0x282828);  // the anvil: face, waist, foot
    forge.FillRect(308, int(AnvilTop) + 14, 24, 26, 0x282828);
    forge.FillRect(296, int(AnvilTop) + 40, 48, 16, 0x282828);
    forge.Save(art / "Maps" / "forge.bmp");
}

// A particle's functions get the particle as owner. An ember rises from the
// fire, yellow fading to dark red; dead, it starts again.
void Ember(Particle* p) {
    p->Position(Random(-16, 16), 0);  // relative to the system, y up
    p->Angle(Random(75, 105));        // degrees counter-clockwise: 90 is straight up
    p->Velocity(Random(0.6f, 1.8f));  // pixels per frame
    p->MaximumAge(unsigned(Random(50, 110)));
    p->Color(QelRGB(255, 210, 80), QelRGB(80, 10, 0));  // after the age, which sets the fade's pace
    p->Size(3);
}
void StartEmber(void* owner) {
    Ember(static_cast<Particle*>(owner));
    static_cast<Particle*>(owner)->BirthDelay(unsigned(Random(0, 100)));  // not all at once
}
void KeepEmber(void* owner) {
    if (static_cast<Particle*>(owner)->Dead()) Ember(static_cast<Particle*>(owner));
}

// A spark leaves the anvil upwards under gravity and bounces off the floor,
// losing a little speed at each bounce.
void Spark(Particle* p) {
    p->Position(Random(-8, 8), 0);
    p->Angle(Random(45, 135));
    p->Velocity(Random(3.5f, 7));
    p->MaximumAge(unsigned(Random(70, 120)));
    p->Color(QelRGB(255, 255, 200), QelRGB(255, 90, 0));
    p->Size(Random(0, 1) < 0.3f ? 4 : 3);
    p->CheckCollisionWithMap(true);
    p->Reflection(true);
    p->Friction(1);
}
void StartSpark(void* owner) {
    Spark(static_cast<Particle*>(owner));
    static_cast<Particle*>(owner)->BirthDelay(unsigned(Random(0, 60)));
}
void KeepSpark(void* owner) {
    if (static_cast<Particle*>(owner)->Dead()) Spark(static_cast<Particle*>(owner));
}

// Each level's behaviour: Enter leaves for the other level. The switch waits
// until the dissolve has covered the screen.
void Travel(void* owner) {
    if (!examples::Pressed(qel::Key::Enter) || Effect_RandomDissolve->IsRunning() || Effect_OpenClose->IsRunning())
        return;
    Effect_RandomDissolve->OneColor(QelRGB(0, 0, 0), TransitionFrames, 2);
    if (static_cast<GameNode*>(owner)->Id() == 1)
        myGame->NextLevel();
    else
        myGame->PreviousLevel();
}

enum Function { StartEmberFunction, KeepEmberFunction, StartSparkFunction, KeepSparkFunction, TravelFunction };

// What both levels share: the map, the caption, the way out and the opening circle.
void BuildScene(GameNode* level, const char* bitmap, const char* caption) {
    Map world = examples::WorldMap(level, bitmap);
    level->Add(world);
    examples::AddText(level, caption, {16, 12, 624, 40}, "Arial", 13, QelRGB(255, 255, 255))
        ->DisplayType(Variable::ConsecutiveCharacters);
    level->GetBehavior().AddFunction(TravelFunction, true);
    Effect_OpenClose->CircleOpen(QelRGB(0, 0, 0), TransitionFrames);
}

void BuildCamp(GameNode* level) {
    BuildScene(level, "camp.bmp", "The camp: embers rise from the fire. Enter goes to the forge.");
    auto* embers = new ParticleSystem(150, StartEmberFunction, KeepEmberFunction);
    embers->BelongToMap("world");
    embers->MapPosition(320, 382);
    level->Add(embers);
}

void BuildForge(GameNode* level) {
    BuildScene(level, "forge.bmp", "The forge: sparks fly from the anvil and bounce off the floor.");
    Map* world = Map::Search("world");
    world->SpacePartitionGridSize(128);  // particles, like sprites, find the map's shapes through its grid
    world->AddCollisionData(CollisionSegment(640, FloorY, 0, FloorY, 0, 0, 0));  // right to left: it faces up
    auto* sparks = new ParticleSystem(400, StartSparkFunction, KeepSparkFunction);
    sparks->BelongToMap("world");
    sparks->MapPosition(320, AnvilTop - 2);
    sparks->Gravity(0.2f);
    level->Add(sparks);
}

}  // namespace

int main() {
    // Unattended, it leaves the camp for the forge and stays there.
    examples::Harness::Get().Script({{45, 45, qel::Key::Enter}});
    return examples::GameRunner::Run({"particles",
                                      DrawArt,
                                      nullptr,
                                      BuildCamp,
                                      {StartEmber, KeepEmber, StartSpark, KeepSpark, Travel},
                                      nullptr,
                                      {{nullptr, BuildForge}}});
}
