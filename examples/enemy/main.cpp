// SPDX-License-Identifier: Zlib
// enemy: a guard driven by a state machine and a timer. It patrols, turning at
// the ends of its beat; every 40 frames a periodic timer tells it to rest or to
// go on, and the machine's edges move it between its Patrol and Rest states.
#include <QelEngine/QelEngine.h>

#include "Actors.h"
#include "Bitmap.h"
#include "Game.h"

namespace {

using examples::Bitmap;

constexpr float PatrolSpeed = 3, BeatLeft = 120, BeatRight = 480;
enum Animation { Walking, Resting };
enum GuardState { Patrol, Rest };

// Set and cleared by the timer; the machine's edges read it.
bool restDue = false;

void DrawArt(const std::filesystem::path& art) {
    Bitmap world(640, 480);
    world.VerticalGradient(0x302020, 0x604040);
    world.FillRect(0, 330, 640, 150, 0x505050);
    world.FillRect(int(BeatLeft), 330, int(BeatRight - BeatLeft) + 40, 4, 0xC0A040);
    world.Save(art / "Maps" / "world.bmp");
    Bitmap walking(40, 40), resting(40, 40);
    walking.FillRect(4, 8, 32, 32, 0xA03030);
    walking.FillRect(10, 14, 6, 6, 0xFFFF00);
    walking.FillRect(24, 14, 6, 6, 0xFFFF00);
    resting.FillRect(4, 16, 32, 24, 0x603030);
    resting.FillRect(10, 24, 6, 2, 0x000000);
    resting.FillRect(24, 24, 6, 2, 0x000000);
    walking.Save(art / "Actors" / "walking.bmp");
    resting.Save(art / "Actors" / "resting.bmp");
}

void BuildActors(GameNode*) { examples::BuildActor(0, 40, 40, {{{"walking.bmp"}, 1}, {{"resting.bmp"}, 1}}); }

// Patrol: walk, turning back at either end of the beat.
void PatrolAction(int, void* owner) {
    auto* s = static_cast<Sprite*>(owner);
    if (s->MapPositionX() <= BeatLeft) s->VectorDirection(1, 0, 0);
    if (s->MapPositionX() >= BeatRight) s->VectorDirection(-1, 0, 0);
    s->Speed(PatrolSpeed);
    s->Animation(Walking);
}

// Rest: stand still, on the first frame only changing the picture.
void RestAction(int entering, void* owner) {
    auto* s = static_cast<Sprite*>(owner);
    s->Speed(0);
    if (entering == 1) s->Animation(Resting);
}

bool RestIsDue(void*) { return restDue; }
bool RestIsOver(void*) { return !restDue; }

// The timer's callback, every 40 frames.
void ToggleRest(void*) { restDue = !restDue; }

void BuildLogic() {
    State patrol(PatrolAction), rest(RestAction);
    patrol.AddEdge(Edge(Rest, RestIsDue, false));
    rest.AddEdge(Edge(Patrol, RestIsOver, false));
    SMArray = NewStateMachines(1);
    SMArray[0].AddState(patrol);
    SMArray[0].AddState(rest);
    SMArray[0].SetStartingState(Patrol);
    maxSMIndex = 0;
    constexpr TimerUnit Frames = 0;
    constexpr TimerMode Periodic = 1;
    TMArray = NewTimers(1);
    TMArray[0] = Timer(ToggleRest, 40, Frames, true, Periodic);
    maxTMIndex = 0;
}

void BuildLevel(GameNode* level) {
    Map world = examples::WorldMap(level);
    level->Add(world);

    Sprite guard = examples::SpriteOnWorld("guard", 0, 200, 290);
    guard.VectorDirection(1, 0, 0);
    guard.GetBehavior().AddStateMachine(0, true);
    guard.GetBehavior().AddTimer(0, true);
    level->Add(guard);
}

}  // namespace

int main() { return examples::GameRunner::Run({"enemy", DrawArt, BuildActors, BuildLevel, {}, BuildLogic}); }
