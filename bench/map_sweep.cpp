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
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "display/DisplayInternal.h"
#include "platform/ImageEncoder.h"
#include "platform/Surface.h"
#include "runtime/EngineGlobalsInternal.h"
#include "runtime/GameNode.h"
#include "sprites/AnimationElem.h"
#include "sprites/FrameElem.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteBroadPhaseInternal.h"
#include "sprites/SpriteCollision.h"
#include "sprites/SpriteList.h"
#include "world/CollisionSegment.h"
#include "world/LevelViewInternal.h"
#include "world/Map.h"
#include "world/ViewPort.h"

namespace {

constexpr int BoxActor = 1, PlayerActor = 2;
constexpr int MapW = 2048, MapH = 1024;

void OneFrameActor(int slot) {
    SpriteElem& s = SpriteList[slot];
    s.AnimationCount = 1;
    s.Animations = new AnimationElem[1];
    s.Animations[0].FrameCount = 1;
    s.Animations[0].Frames = new FrameElem[1];
    s.Animations[0].Frames[0].Width = s.Animations[0].Frames[0].Height = 32;
}

struct Scene {
    std::filesystem::path folder;
    std::unique_ptr<qel::Surface> backBuffer = qel::Surface::Create(64, 48, 32);
    GameNode level;
    std::unique_ptr<Map> map;
    std::vector<Sprite*> walk;
    std::vector<CollisionSegment> segments;
    int frames = 0;

    Scene(int movers, int density) {
        std::string pattern = (std::filesystem::temp_directory_path() / "qel-map-sweep-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        qel::SaveBmp24(*qel::Surface::Create(MapW, MapH, 32), (folder / "level.bmp").string());
        displayDepth = 32;
        pBackBuffer = backBuffer.get();
        mapsFolder = (folder.string() + "/").c_str();
        gNode = &level;
        level.WorldWidth(MapW);
        level.WorldHeight(MapH);
        LevelViewPort() = ViewPort(MapW, MapH, 0, 0, 640, 480);
        map = std::make_unique<Map>("level", "level.bmp", Map::StandardMap, 0, 0, 0, false, QelRect{0, 0, 640, 480});
        map->SpacePartitionGridSize(128);
        // Ledges every 96 / d pixels down, 192 / d across, 160 / d long; walls every 256 / d.
        const float d = float(density);
        for (float y = 96 / d; y < MapH; y += 96 / d)
            for (float x = 0; x < MapW; x += 192 / d) segments.emplace_back(x + 160 / d, y, x, y, 0, 0, 0);
        for (float x = 256 / d; x < MapW; x += 256 / d) segments.emplace_back(x, 0, x, MapH - 1.0f, 1, 0, 0);
        for (const CollisionSegment& s : segments) map->AddCollisionData(s);

        OneFrameActor(BoxActor);
        OneFrameActor(PlayerActor);
        FrameElem& body = SpriteList[PlayerActor].Animations[0].Frames[0];
        body.AddCollisionData(CollisionSegment(0, 31, 31, 31, 1, 0, 0));
        body.AddCollisionData(CollisionSegment(31, 31, 31, 0, 2, 0, 0));
        body.AddCollisionData(CollisionSegment(31, 0, 0, 0, 3, 0, 0));
        body.AddCollisionData(CollisionSegment(0, 0, 0, 31, 2, 0, 0));
        body.hFCollisionList();
        body.vFCollisionList();
        body.hvFCollisionList();

        Add("player", PlayerActor, 300, 40, false, true, 6, 1, 1);
        for (int i = 0; i < movers; ++i)
            Add(("m" + std::to_string(i)).c_str(), BoxActor, float((i * 37) % (MapW - 40)),
                float((i * 53) % (MapH - 40)), true, i % 100 == 0, 3.5f, i % 2 ? 1.0f : -1.0f, 0.5f);
        for (node* p = level.DisplayList(0).Head(); !p->EOList(); p = p->Next())
            walk.push_back(static_cast<Sprite*>(p));
    }

    void Add(const char* name, int actor, float x, float y, bool byBox, bool checks, float speed, float dx, float dy) {
        Sprite proto;
        proto.Name(name);
        proto.ActorIndex(actor);
        Sprite* s = proto.CreateSprite();
        s->BelongToMapPtr(map.get());
        s->MapPosition(x, y, false);
        s->CollisionType(byBox);
        s->CheckCollisionWithMap(true);
        s->ActivateCollisionWithSprite(true);
        s->CheckCollisionWithSprite(checks);
        s->CheckSameDisplayList(true);
        s->VectorDirection(dx, dy, 0);
        s->Speed(speed);
    }

    ~Scene() {
        for (int n = 0; n < GameNode::DisplayListCount; ++n) level.DisplayList(n).del();
        map.reset();
        SpriteList[BoxActor].Empty();
        SpriteList[PlayerActor].Empty();
        pBackBuffer = nullptr;
        gNode = nullptr;
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    // The frame step's collision work; without the sprite walk, the map sweep alone.
    // Kept out of line, so that a profiler can count a frame alone.
    [[gnu::noinline]] void Frame(bool spriteWalk) {
        ++gameLoopCounter;
        const bool turn = ++frames % 30 == 0;
        sprites::SpriteBroadPhase::StepBegins();
        for (Sprite* s : walk) {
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
