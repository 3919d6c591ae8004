// SPDX-License-Identifier: Zlib
// Deleting the sprites of a crowded level whose sprites hit one another: the
// crowded level of collision_frame with every mover checking, after one frame
// of sprite tests, so that nearly every sprite's list is full and the sprite
// is in others' lists. Each is deleted on its own, from the head of its list,
// as the end of a level deletes them.
// - the engine: the deletion alone, where a sprite looks only at the lists
//   holding it;
// - every list looked at: before each deletion, every list the engine filled
//   is searched for the sprite going, as the engine did before it kept the
//   lists each sprite is in (its cost grows with the square of the sprites);
// - no hits: the same sprites deleted after their lists were emptied, the
//   cost of a deletion without hits.
//
// Each run lives in a temporary folder of its own, removed at its end.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "BenchRatio.h"
#include "CrowdedLevel.h"
#include "sprites/SpriteBroadPhaseInternal.h"
#include "sprites/SpriteCollision.h"

namespace {

enum class Way { Engine, EveryList, NoHits };

std::unique_ptr<crowded::Level> Crowd(int sprites) {
    auto scene = std::make_unique<crowded::Level>("qel-sprite-removal", sprites - 1, 1, true);
    sprites::SpriteBroadPhase::StepBegins();
    for (Sprite* s : scene->walk) {
        s->GetTranslation();
        s->ResetCollisionState(true);
        sprites::CheckSpriteCollisionsInStep(*s, scene->map.get());
    }
    return scene;
}

double Entries(const crowded::Level& scene) {
    double entries = 0;
    for (const Sprite* s : scene.walk) entries += s->spritesHit.Size();
    return entries;
}

void Delete(crowded::Level& scene, Way way) {
    List& list = scene.level.DisplayList(0);
    // The registry the engine searched held every sprite a copy or a hit
    // filled: here every sprite. The sprites go in walk order, so those left
    // are the walk's tail.
    const std::vector<Sprite*>& holders = scene.walk;
    for (std::size_t k = 0; !list.Head()->EOList(); ++k) {
        auto* gone = static_cast<Sprite*>(list.Head());
        if (way == Way::EveryList)
            for (std::size_t h = k + 1; h < holders.size(); ++h) {
                Array<Sprite*>& hits = holders[h]->spritesHit;
                for (unsigned int i = 0; i < hits.Size(); ++i)
                    if (hits[i] == gone) hits[i] = nullptr;
            }
        list.del(gone);
    }
}

void Run(benchmark::State& state, Way way) {
    const int sprites = int(state.range(0));
    double entries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<crowded::Level> scene = Crowd(sprites);
        entries = Entries(*scene);
        if (way == Way::NoHits)
            for (Sprite* s : scene->walk) s->ResetCollisionState(true);
        state.ResumeTiming();
        Delete(*scene, way);
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["entries"] = entries;
}

void Engine(benchmark::State& state) { Run(state, Way::Engine); }
void EveryList(benchmark::State& state) { Run(state, Way::EveryList); }
void NoHits(benchmark::State& state) { Run(state, Way::NoHits); }

}  // namespace

BENCHMARK(Engine)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(EveryList)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(NoHits)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    return benchratio::RunInterleaved(argc, argv,
                                      {{"Engine/2000", "EveryList/2000"},
                                       {"Engine/20000", "EveryList/20000"},
                                       {"Engine/2000", "NoHits/2000"},
                                       {"Engine/20000", "NoHits/20000"}},
                                      {}, 5);
}
