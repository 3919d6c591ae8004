// SPDX-License-Identifier: Zlib
// The collision part of a frame in the frame step's order: for every sprite,
// its translation, its map collision, its tests against the other sprites,
// then its move. One player colliding by shapes plus N movers colliding by
// box; in the game-like case one mover in a hundred checks the sprites around
// it, in the stress case every mover does. The movers turn back every 30
// frames, so the scene stays the same over a run.
//
// Three walks choose whom each sprite is tested against, all ending in the
// engine's own pair test, and all giving the same hit lists (checked before
// timing):
// - the engine: its grid, kept up to date as sprites move, asked as the
//   frame step asks it (no game function runs between two sprites);
// - a uniform grid of 64-pixel cells written here, built once and kept up to
//   date as sprites move: a sprite leaves and joins cells only when the
//   cells its box covers change, and leaves a cell in constant time (what a
//   game knowing where its sprites move would write);
// - every pair the frame step names, the moving sprite's side of the test
//   worked out once per sprite.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "CrowdedLevel.h"
#include "display/DisplayInternal.h"
#include "sprites/FrameVariant.h"
#include "sprites/SpriteBroadPhaseInternal.h"
#include "sprites/SpriteCollision.h"

namespace {

using crowded::MapH;
using crowded::MapW;

enum class Walk { Engine, Grid, AllPairs };

bool Checks(const Sprite& s) { return s.CheckCollisionWithSprite() && s.ActivateCollisionWithSprite(); }

// Whether the frame step's walk for s names other at all.
bool Named(const Sprite& s, const Sprite& other, int list, const Map* m) {
    if (list == s.DisplayListNumber() && !s.CheckSameDisplayList()) return false;
    return &other != &s && other.ActivateCollisionWithSprite() && !other.Unused() && other.BelongToMapPtr() == m;
}

// A sprite's requested frame box at its world position.
struct Area {
    float left, top, right, bottom;
};

Area BoxOf(const Sprite& s) {
    const FrameElem* frame = s.RequestedFrame();
    if (!frame) return {0, 0, -1, -1};
    const tagRECT& b = sprites::FrameVariant{*frame, s.HFlip() != 0, s.VFlip() != 0}.Box();
    const float x = s.mapX + s.BelongToMapPtr()->WorldPositionX(), y = s.mapY + s.BelongToMapPtr()->WorldPositionY();
    return {float(b.left) + x, float(b.top) + y, float(b.right) + x, float(b.bottom) + y};
}

// The uniform grid: each sprite listed in every cell its box touches, built
// once and kept up to date as sprites move.
class UniformGrid {
public:
    static constexpr float Cell = 64, Margin = 2;

    void Build(const std::vector<Sprite*>& walk) {
        cells_.assign(std::size_t(Columns * Rows), {});
        placed_.assign(walk.size(), Placed{});
        seen_.assign(walk.size(), 0);
        for (std::size_t i = 0; i < walk.size(); ++i) Place(std::int32_t(i), Cover(BoxOf(*walk[i])));
    }

    // After sprite i moved: it changes cells only when the cells its box
    // covers change.
    void Moved(std::int32_t i, const Sprite& s) {
        const Range r = Cover(BoxOf(s));
        Placed& p = placed_[std::size_t(i)];
        if (r == p.range) return;
        for (const Entry& at : p.entries) Remove(at);
        Place(i, r);
    }

    // The others s is tested against, in walk order.
    void Walk(Sprite& s, const std::vector<Sprite*>& walk, const Map* m) {
        if (!Checks(s)) return;
        Area a = BoxOf(s);
        const float vx = 1.01f * s.TranslationX(), vy = 1.01f * s.TranslationY();
        a = {a.left + std::min(0.0f, vx), a.top + std::min(0.0f, vy), a.right + std::max(0.0f, vx),
             a.bottom + std::max(0.0f, vy)};
        const Range r = Cover(a);
        ++question_;
        found_.clear();
        for (std::int32_t y = r.y0; y <= r.y1; ++y)
            for (std::int32_t x = r.x0; x <= r.x1; ++x)
                for (const std::int32_t i : cells_[std::size_t(y * Columns + x)]) {
                    if (seen_[std::size_t(i)] == question_) continue;
                    seen_[std::size_t(i)] = question_;
                    found_.push_back(i);
                }
        std::sort(found_.begin(), found_.end());
        others_.clear();
        for (const std::int32_t i : found_)
            if (Named(s, *walk[std::size_t(i)], 0, m)) others_.push_back(walk[std::size_t(i)]);
        sprites::CheckSpriteCollisions(s, others_.data(), others_.size());
    }

private:
    static constexpr std::int32_t Columns = std::int32_t(MapW / Cell) + 1, Rows = std::int32_t(MapH / Cell) + 1;
    struct Range {
        std::int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        bool operator==(const Range&) const = default;
    };
    // Where a sprite stands in one cell's list.
    struct Entry {
        std::int32_t cell, slot;
    };
    struct Placed {
        Range range;
        std::vector<Entry> entries;  // one per cell of the range
    };

    static std::int32_t Clamp(float v, std::int32_t n) {
        return std::clamp(std::int32_t(std::floor(v / Cell)), std::int32_t(0), n - 1);
    }
    static Range Cover(const Area& a) {
        return {Clamp(a.left - Margin, Columns), Clamp(a.top - Margin, Rows), Clamp(a.right + Margin, Columns),
                Clamp(a.bottom + Margin, Rows)};
    }

    void Place(std::int32_t i, const Range& r) {
        Placed& p = placed_[std::size_t(i)];
        p.range = r;
        p.entries.clear();
        for (std::int32_t y = r.y0; y <= r.y1; ++y)
            for (std::int32_t x = r.x0; x <= r.x1; ++x) {
                auto& c = cells_[std::size_t(y * Columns + x)];
                p.entries.push_back({y * Columns + x, std::int32_t(c.size())});
                c.push_back(i);
            }
    }

    // The cell's last sprite takes the place of the one leaving. The walk
    // sorts what it finds, so the order within a cell does not count.
    void Remove(const Entry& at) {
        auto& c = cells_[std::size_t(at.cell)];
        const std::int32_t last = c.back();
        c[std::size_t(at.slot)] = last;
        c.pop_back();
        if (std::size_t(at.slot) == c.size()) return;
        for (Entry& e : placed_[std::size_t(last)].entries)
            if (e.cell == at.cell) {
                e.slot = at.slot;
                break;
            }
    }

    std::vector<std::vector<std::int32_t>> cells_;
    std::vector<Placed> placed_;
    std::vector<std::uint32_t> seen_;
    std::uint32_t question_ = 0;
    std::vector<std::int32_t> found_;
    std::vector<Sprite*> others_;
};

struct Scene : crowded::Level {
    UniformGrid grid;
    std::vector<Sprite*> others;
    int frames = 0;

    Scene(int movers, bool allCheck) : Level("qel-bench-collision", movers, 1, allCheck) { grid.Build(walk); }

    void AllPairs(Sprite& s) {
        if (!Checks(s)) return;
        others.clear();
        for (Sprite* other : walk)
            if (Named(s, *other, 0, map.get())) others.push_back(other);
        sprites::CheckSpriteCollisions(s, others.data(), others.size());
    }

    // One frame of the frame step's collision work, sprites in display-list order.
    void Frame(Walk how) {
        ++gameLoopCounter;
        const bool turn = ++frames % 30 == 0;
        if (how == Walk::Engine) sprites::SpriteBroadPhase::StepBegins();
        for (std::size_t i = 0; i < walk.size(); ++i) {
            Sprite& s = *walk[i];
            if (turn) s.VectorDirection(-s.DirectionX(), -s.DirectionY(), 0);
            s.GetTranslation();
            sprites::HandleAlarms(s);
            s.ResetCollisionState(true);
            if (s.CheckCollisionWithMap()) sprites::CheckMapCollision(s, map.get());
            switch (how) {
                case Walk::Engine: sprites::CheckSpriteCollisionsInStep(s, map.get()); break;
                case Walk::Grid: grid.Walk(s, walk, map.get()); break;
                case Walk::AllPairs: AllPairs(s); break;
            }
            s.UpdateTranslation();
            s.UpdateSprite();
            if (how == Walk::Grid) grid.Moved(std::int32_t(i), s);
        }
    }

    // What the frame left: every sprite's hits and where it stands.
    std::string Outcome() const {
        std::string out;
        for (const Sprite* s : walk) {
            out += std::to_string(s->CollisionFactor()) + ' ' + std::to_string(s->mapX) + ',' + std::to_string(s->mapY);
            for (unsigned i = 0; i < s->spriteNamesHit.Size(); ++i) out += ' ' + std::string(s->spriteNamesHit[i]);
            out += '\n';
        }
        return out;
    }
};

// Frames checked before timing: past the first turn, so that sprites have
// changed cells both ways.
constexpr int CheckedFrames = 32;

// The outcome of each of the first frames with every pair tested, per scene.
const std::vector<std::string>& Expected(int movers, bool allCheck) {
    static std::map<std::pair<int, bool>, std::vector<std::string>> known;
    auto found = known.find({movers, allCheck});
    if (found != known.end()) return found->second;
    Scene scene(movers, allCheck);
    std::vector<std::string> outcomes;
    for (int f = 0; f < CheckedFrames; ++f) {
        scene.Frame(Walk::AllPairs);
        outcomes.push_back(scene.Outcome());
    }
    return known[{movers, allCheck}] = std::move(outcomes);
}

void Run(benchmark::State& state, bool allCheck, Walk how) {
    const int movers = static_cast<int>(state.range(0));
    const std::vector<std::string>& expected = Expected(movers, allCheck);
    Scene scene(movers, allCheck);
    for (int f = 0; f < CheckedFrames; ++f) {
        scene.Frame(how);
        if (scene.Outcome() != expected[std::size_t(f)]) {
            // A walk that finds other pairs measures other work.
            const char* walk = how == Walk::Engine ? "the engine's grid"
                               : how == Walk::Grid ? "the uniform grid"
                                                   : "all pairs";
            std::fprintf(stderr, "%s, %d movers: frame %d's hit lists differ from testing every pair\n", walk, movers,
                         f);
            std::abort();
        }
    }
    for (auto _ : state) scene.Frame(how);
    state.counters["us_per_sprite"] =
        benchmark::Counter(static_cast<double>(movers + 1) / 1e6,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void GameLike(benchmark::State& state) { Run(state, false, Walk::Engine); }
void GameLikeGrid(benchmark::State& state) { Run(state, false, Walk::Grid); }
void GameLikeAllPairs(benchmark::State& state) { Run(state, false, Walk::AllPairs); }
void Stress(benchmark::State& state) { Run(state, true, Walk::Engine); }
void StressGrid(benchmark::State& state) { Run(state, true, Walk::Grid); }
void StressAllPairs(benchmark::State& state) { Run(state, true, Walk::AllPairs); }

}  // namespace

BENCHMARK(GameLike)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(GameLikeGrid)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(GameLikeAllPairs)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(Stress)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(StressGrid)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(StressAllPairs)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    return benchratio::RunInterleaved(argc, argv,
                                      {{"GameLike/1000", "GameLikeGrid/1000"},
                                       {"GameLike/1000", "GameLikeAllPairs/1000"},
                                       {"GameLike/20000", "GameLikeGrid/20000"},
                                       {"GameLike/20000", "GameLikeAllPairs/20000"},
                                       {"Stress/1000", "StressGrid/1000"},
                                       {"Stress/1000", "StressAllPairs/1000"},
                                       {"Stress/5000", "StressGrid/5000"},
                                       {"Stress/5000", "StressAllPairs/5000"}},
                                      {{"GameLike/20000", benchratio::FrameMs, "one frame at 60 per second"}});
}
