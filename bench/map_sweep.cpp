// SPDX-License-Identifier: Zlib
// The crowded frame of collision_frame (a player colliding by shapes and N
// movers colliding by box, one in a hundred checking the sprites around it)
// over the same platform level drawn denser: density d puts d times as many
// ledges and walls across and down, each d times shorter, so a map holds
// about d * d times the segments. The sweep should cost with the segments
// near each sprite, not with how many share its grid cells: the counters
// give the segments and how many lie (by their bounding box) within a
// mover's swept box, on average.
//
// Each run lives in a temporary folder of its own, removed at its end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "CrowdedLevel.h"
#include "display/DisplayInternal.h"
#include "sprites/SpriteBroadPhaseInternal.h"
#include "sprites/SpriteCollision.h"

namespace {

struct Scene : crowded::Level {
    int frames = 0;

    Scene(int movers, int density) : Level("qel-map-sweep", movers, density, false) {}

    // The frame step's collision work; without the sprite walk, the map sweep alone.
    // Kept out of line, so that a profiler can count a frame alone.
    [[gnu::noinline]] void Frame(bool spriteWalk) {
        ++gameLoopCounter;
        const bool turn = ++frames % 30 == 0;
        sprites::SpriteBroadPhase::StepBegins();
        for (std::size_t i = 0; i < walk.size(); ++i) {
            Sprite* s = walk[i];
            if (i + 1 < walk.size()) sprites::FetchStepPointees(*walk[i + 1]);
            if (i + 2 < walk.size()) sprites::FetchStepRecord(*walk[i + 2]);
            if (turn) s->VectorDirection(-s->DirectionX(), -s->DirectionY(), 0);
            s->GetTranslation();
            sprites::HandleAlarms(*s);
            s->ResetCollisionState(true);
            if (s->CheckCollisionWithMap()) sprites::CheckMapCollision(*s, map.get());
            if (spriteWalk) sprites::CheckSpriteCollisionsInStep(*s, map.get());
            s->UpdateTranslation();
            s->UpdateSprite();
        }
    }

    // Segments whose bounding box meets a mover's box swept by its translation, on average.
    double Near() const {
        double total = 0;
        for (std::size_t i = 1; i < walk.size(); ++i) {
            const Sprite& s = *walk[i];
            const float l = s.mapX + std::min(0.0f, s.TranslationX()),
                        r = s.mapX + 32 + std::max(0.0f, s.TranslationX());
            const float t = s.mapY + std::min(0.0f, s.TranslationY()),
                        b = s.mapY + 32 + std::max(0.0f, s.TranslationY());
            for (const CollisionSegment& g : segments) {
                const float x2 = g.OriginX() + g.DirectionX() * g.MagnitudeX();
                const float y2 = g.OriginY() + g.DirectionY() * g.MagnitudeY();
                total += std::max(g.OriginX(), x2) >= l && std::min(g.OriginX(), x2) <= r &&
                         std::max(g.OriginY(), y2) >= t && std::min(g.OriginY(), y2) <= b;
            }
        }
        return walk.size() > 1 ? total / double(walk.size() - 1) : 0;
    }
};

void Run(benchmark::State& state, bool spriteWalk) {
    const int movers = int(state.range(0)), density = int(state.range(1));
    Scene scene(movers, density);
    for (int f = 0; f < 3; ++f) scene.Frame(spriteWalk);
    for (auto _ : state) scene.Frame(spriteWalk);
    state.counters["segments"] = double(scene.segments.size());
    state.counters["near"] = scene.Near();
}

void Crowded(benchmark::State& state) { Run(state, true); }
void MapOnly(benchmark::State& state) { Run(state, false); }

}  // namespace

BENCHMARK(Crowded)
    ->Args({20000, 1})
    ->Args({20000, 2})
    ->Args({20000, 4})
    ->Args({20000, 8})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(MapOnly)->Args({20000, 1})->Args({20000, 8})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return benchratio::RunInterleaved(argc, argv,
                                      {{"Crowded/20000/8", "Crowded/20000/1"},
                                       {"MapOnly/20000/1", "Crowded/20000/1"},
                                       {"MapOnly/20000/8", "Crowded/20000/8"}},
                                      {{"Crowded/20000/1", 5.0, "the crowded frame's goal"},
                                       {"Crowded/20000/8", 5.0 * 4, "four times the plain level's goal"}},
                                      5);
}
