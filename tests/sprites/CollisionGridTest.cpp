// SPDX-License-Identifier: Zlib
// The frame step asking the collision grid against the same frame step
// testing every pair, frame after frame, while game code writes the sprites
// through every public means: setters, the position fields (of paused
// sprites too, before or after the sprite's own step), movement patterns run
// by the game, an actor's frame boxes, flags, copies, sprites made and
// deleted, other maps and display lists, the maps' world positions. Game
// code runs between frames and in behaviours of some sprites during the step.
// Both runs draw the same random writes, so they stay alike exactly as long
// as the grid answers right.
#include <bit>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "CollisionFixture.h"
#include "logic/LogicTables.h"
#include "logic/LogicTablesInternal.h"
#include "logic/MovementPattern.h"
#include "logic/PathTables.h"
#include "logic/PathTablesInternal.h"
#include "runtime/SpriteStepInternal.h"
#include "testing/TestHooks.h"

namespace {

enum Writer : unsigned {
    Setters = 1u << 0,    // MapPosition, WorldPosition and the clamped moves
    Fields = 1u << 1,     // mapX, mapY
    Pausing = 1u << 2,    // Pause
    Pattern = 1u << 3,    // MovementPattern::UpdateMovementPattern(Sprite *) called by the game
    FrameBox = 1u << 4,   // the morphing actor's frame boxes
    Looks = 1u << 5,      // actor, animation, flips
    Switches = 1u << 6,   // Unused, Use, activation, box or shapes, same list, ghost
    Motion = 1u << 7,     // direction and speed
    Copies = 1u << 8,     // assignment, CreateSprite, copies that go at once
    ComeAndGo = 1u << 9,  // deletion, another map, another display list
    Stepping = 1u << 10,  // the step's own position update called by the game, amid other writes
    Every = (1u << 11) - 1,
    // A position far out, so that the grid built next spreads its cells over
    // a wide area and they grow past the common sprite. Left out of Every,
    // whose cases it would all coarsen.
    FarOut = 1u << 11,
    // A map's world position, near the origin or far out, where a float
    // steps by a quarter pixel and every sum of the pair tests rounds.
    Scroll = 1u << 12,
};

// When game code writes: between frames, in behaviours during the step, or both.
enum When : unsigned { BetweenFrames = 1, InBehaviours = 2, Always = 3 };

class CollisionGrid : public CollisionTest {
protected:
    static constexpr int MorphActor = 15;  // one frame whose box the game changes
    static constexpr int Frames = 10;

    void SetUp() override {
        CollisionTest::SetUp();
        for (auto [w, h, cell, wx, wy] :
             {std::tuple{900, 700, 64u, 0, 0}, std::tuple{700, 500, 64u, 37, 11}, std::tuple{600, 600, 128u, 500, 0}}) {
            mapsUsed.push_back(&NewMap(w, h, cell, wx, wy));
            worldAt.emplace_back(float(wx), float(wy));
        }
        MakeActor(MorphActor);
        savedFunctions = FArray;
        savedMaxF = maxFIndex;
        FArray = NewVoidPointers(1);
        FArray[0] = reinterpret_cast<void*>(+[](void* owner) {
            if (running && (running->when & InBehaviours)) running->Meddle(static_cast<Sprite*>(owner));
        });
        maxFIndex = 0;
        savedPatterns = MPArray;
        savedMaxMP = maxMPIndex;
        MPArray = NewMovementPatterns(1);
        maxMPIndex = 0;
        MPArray[0].NumberOfVectors(1);
        MPArray[0].CalculateVectorPattern(0, 40, 12);
        running = this;
    }

    void TearDown() override {
        running = nullptr;
        qel::WalkEveryPairForTests(false);
        for (int n = 0; n < GameNode::DisplayListCount; ++n) level.DisplayList(n).del();
        FreeVoidPointers(FArray);
        FArray = savedFunctions;
        maxFIndex = savedMaxF;
        FreeMovementPatterns(MPArray);
        MPArray = savedPatterns;
        maxMPIndex = savedMaxMP;
        SpriteList[MorphActor].Empty();
        CollisionTest::TearDown();
    }

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); }
    bool Chance(int percent) { return int(random() % 100) < percent; }
    Map* AnyMap() { return mapsUsed[random() % mapsUsed.size()]; }

    static Sprite* Named(const std::string& name) {
        for (int n = 0; n < GameNode::DisplayListCount; ++n)
            for (node* p = gNode->DisplayList(n).Head(); !p->EOList(); p = p->Next())
                if (name == static_cast<const char*>(static_cast<Sprite*>(p)->Name())) return static_cast<Sprite*>(p);
        return nullptr;
    }

    void ToList(Sprite* s, int list) {
        level.DisplayList(s->DisplayListNumber()).remove(s);
        level.DisplayList(list).add(s);
        s->DisplayListNumber(list);
    }

    void Scene(int count) {
        const int actors[] = {BoxActor, ShapeActor, CircleActor, MorphActor};
        for (int i = 0; i < count; ++i) {
            const int actor = actors[random() % 4];
            names.push_back("s" + std::to_string(i));
            Sprite* s = Add(names.back().c_str(), actor, AnyMap(), Uniform(0, 500), Uniform(0, 400),
                            actor != ShapeActor || Chance(20));
            s->Visible(false);
            s->ActivateCollisionWithSprite(!Chance(10));
            s->CheckCollisionWithSprite(Chance(70));
            s->CheckSameDisplayList(Chance(80));
            s->GhostCollisionWithSprite(Chance(10));
            s->Reflection(Chance(30));
            if (Chance(5)) s->Unused(true);
            if (Chance(5)) s->Pause(true);
            if (Chance(10)) s->behavior.AddFunction(0, true);
            if (Chance(15)) {
                s->ApplyMovementPattern(0);
                s->StartMovementPattern(true, true);
            }
            if (const int list = int(random() % 4); list != 0) ToList(s, list);
            const float angle = Uniform(0, 6.2831853f);
            Aim(s, std::cos(angle), std::sin(angle), Chance(10) ? 0.0f : Uniform(0.5f, 30));
        }
    }

    // One write of game code, drawn at random among the writers allowed;
    // owner: the sprite whose behaviour writes, null between frames.
    void Write(Sprite* owner) {
        const std::string& victim = names[random() % names.size()];
        Sprite* v = Named(victim);
        const std::string& otherName = names[random() % names.size()];
        Sprite* w = Named(otherName);
        // The nth of the writers allowed.
        unsigned kind = 1, nth = random() % unsigned(std::popcount(writers));
        while (!(writers & kind) || nth-- != 0) kind <<= 1;
        const unsigned how = random() % 4;
        const float a = Uniform(-40, 540), b = Uniform(-40, 440);
        if (!v) return;
        switch (kind) {
            case Setters:
                if (how == 0) v->MapPosition(a, b, false);
                if (how == 1) v->WorldPosition(a, b, false);
                if (how == 2) v->MapPositionXInc(a / 10, 1e6f, false);
                if (how == 3) v->WorldPositionYDec(b / 10, -1e6f, false);
                break;
            case Fields:
                if (how != 1) v->mapX = a;
                if (how != 0) v->mapY = b;
                break;
            case Pausing: v->Pause(!v->Pause()); break;
            case Pattern: MPArray[0].UpdateMovementPattern(v); break;
            case FrameBox: {
                const auto l = std::int32_t(-std::abs(a) / 8), t = std::int32_t(-std::abs(b) / 8);
                Morph({l, t, l + std::int32_t(std::abs(b) / 4), t + std::int32_t(std::abs(a) / 4)});
                break;
            }
            case Looks:
                if (how == 0) v->ActorIndex(int(BoxActor + random() % 3));
                if (how == 1) v->ActorIndex(MorphActor);
                if (how >= 2) {
                    v->HFlip(how == 2);
                    v->VFlip(random() % 2 == 0);
                }
                break;
            case Switches:
                if (how == 0) v->Unused(!v->Unused());
                if (how == 1 && v->Unused() && owner) owner->Use(victim.c_str());
                if (how == 2) v->ActivateCollisionWithSprite(!v->ActivateCollisionWithSprite());
                if (how == 3) {
                    v->CollisionType(!v->CollisionType());
                    v->CheckSameDisplayList(!v->CheckSameDisplayList());
                }
                break;
            case Motion: Aim(v, std::cos(a), std::sin(a), std::abs(b) / 10); break;
            case FarOut: v->MapPosition(a * 400, b * 400, false); break;
            case Scroll: {
                Map* m = AnyMap();
                const float far = how < 2 ? 0.0f : 3e6f;
                m->WorldPositionX(far + a);
                m->WorldPositionY(how % 2 ? far - b : b);
                break;
            }
            case Stepping:
                // The update places a sprite again at once, unless a write
                // before it left the sprite to be placed at the next question.
                if (how == 1) v->ActorIndex(int(BoxActor + random() % 3));
                if (how == 2) v->mapX = a;
                v->GetTranslation();
                v->UpdateSprite();
                if (how == 3) v->ActivateCollisionWithSprite(!v->ActivateCollisionWithSprite());
                break;
            case Copies:
                if (!w || w == v) break;
                if (how == 0 && v != owner) {
                    *v = *w;
                    v->Name(victim.c_str());
                } else if (how == 1) {
                    names.push_back("c" + std::to_string(names.size()));
                    Sprite proto(*w);
                    proto.Name(names.back().c_str());
                    proto.CreateSprite();
                } else if (how == 2) {
                    delete new Sprite(*w);
                } else {
                    Sprite copy(*w);
                    copy.MapPosition(a, b, false);
                }
                break;
            default:
                if (v == owner) break;
                if (how == 0) v->DeleteFlag(true);
                if (how == 1) v->BelongToMapPtr(AnyMap());
                // Lists change only between frames: the step walks them.
                if (how >= 2 && !owner) ToList(v, int(random() % 4));
                break;
        }
    }

    static void Morph(const tagRECT& box) {
        FrameElem& f = Frame(MorphActor);
        f.Box = box;
        f.hFBoundingBox();
        f.vFBoundingBox();
        f.hvFBoundingBox();
    }

    void Meddle(Sprite* owner) {
        const int writes = int(random() % 4);
        for (int i = 0; i < writes; ++i) Write(owner);
    }

    void PlayFrame() {
        if (when & BetweenFrames)
            for (int i = 0; i < 20; ++i) Write(nullptr);
        ++gameLoopCounter;
        bool cursorSeen = false;
        for (Map* m : mapsUsed) RunSpriteStep(m, cursorSeen);
    }

    // What the frame left on every sprite, in walk order.
    static std::string Outcome() {
        std::ostringstream o;
        o.precision(9);
        for (int n = 0; n < GameNode::DisplayListCount; ++n)
            for (node* p = gNode->DisplayList(n).Head(); !p->EOList(); p = p->Next()) {
                Sprite* s = static_cast<Sprite*>(p);
                o << static_cast<const char*>(s->Name()) << " list " << n << " factor " << s->CollisionFactor()
                  << " names";
                for (unsigned i = 0; i < s->spriteNamesHit.Size(); ++i)
                    o << ' ' << static_cast<const char*>(s->spriteNamesHit[i]);
                o << " sprites";
                for (unsigned i = 0; i < s->spritesHit.Size(); ++i)
                    o << ' ' << (s->spritesHit[i] ? static_cast<const char*>(s->spritesHit[i]->Name()) : "-");
                o << " shapes " << s->ownShapesHit.Size() << ' ' << s->otherShapesHit.Size();
                const CollisionSegment& hit = s->LastHitSegment();
                o << " surface " << hit.DirectionX() << ',' << hit.DirectionY() << ' ' << hit.NormalX() << ','
                  << hit.NormalY() << " direction " << s->DirectionX() << ',' << s->DirectionY() << " at " << s->mapX
                  << ',' << s->mapY << '\n';
            }
        return o.str();
    }

    // The outcomes of every frame of one run.
    std::vector<std::string> Run(unsigned seed, int count, bool everyPair) {
        qel::WalkEveryPairForTests(everyPair);
        for (std::size_t m = 0; m < mapsUsed.size(); ++m) {
            mapsUsed[m]->WorldPositionX(worldAt[m].first);
            mapsUsed[m]->WorldPositionY(worldAt[m].second);
        }
        random.seed(seed);
        names.clear();
        Morph({0, 0, 31, 31});
        Scene(count);
        std::vector<std::string> outcomes;
        for (int f = 0; f < Frames; ++f) {
            PlayFrame();
            outcomes.push_back(Outcome());
        }
        for (int n = 0; n < GameNode::DisplayListCount; ++n) level.DisplayList(n).del();
        return outcomes;
    }

    static inline CollisionGrid* running = nullptr;
    std::vector<Map*> mapsUsed;
    std::vector<std::pair<float, float>> worldAt;  // each map's world position at the start of a run
    std::mt19937 random;
    std::vector<std::string> names;
    unsigned writers = Every;
    When when = Always;
    void** savedFunctions = nullptr;
    std::int32_t savedMaxF = -1, savedMaxMP = -1;
    MovementPattern* savedPatterns = nullptr;
};

// The first line where two outcomes differ, from each; empty when alike.
std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string p, q;
    while (true) {
        const bool more = bool(std::getline(x, p)), moreToo = bool(std::getline(y, q));
        if (!more && !moreToo) return "";
        if (!more || !moreToo || p != q) return p + "\n" + q;
    }
}

TEST_F(CollisionGrid, AnswersAsTestingEveryPairWhateverGameCodeWrites) {
    struct Case {
        unsigned seed;
        unsigned writers;
        When when;
        const char* what;
    };
    const Case cases[] = {
        {1, Every, Always, "every writer"},
        {2, Every, Always, "every writer"},
        {3, Every, BetweenFrames, "every writer, between frames"},
        {4, Fields | Pausing, BetweenFrames, "fields of paused sprites"},
        {5, Fields, InBehaviours, "fields before or after the sprite's step"},
        {6, Pattern, Always, "movement patterns run by the game"},
        {7, FrameBox, InBehaviours, "frame boxes changed during the step"},
        {8, Stepping | Looks | Switches, InBehaviours, "position updates called by the game"},
        {9, FarOut | Setters | ComeAndGo | Looks, Always, "cells grown past the sprites by one far out"},
        {10, Scroll | Setters | Motion | Looks, Always, "maps scrolled, some far out"},
    };
    constexpr int count = 300;
    for (const Case& c : cases) {
        writers = c.writers;
        when = c.when;
        const std::vector<std::string> grid = Run(c.seed, count, false);
        const std::vector<std::string> paired = Run(c.seed, count, true);
        int hits = 0;
        for (int f = 0; f < Frames; ++f) {
            // Later frames follow from the first difference: it alone is shown.
            const std::string difference = FirstDifference(grid[std::size_t(f)], paired[std::size_t(f)]);
            if (!difference.empty()) {
                ADD_FAILURE() << c.what << ", seed " << c.seed << ", frame " << f
                              << ": the grid's line, then every pair's:\n"
                              << difference;
                hits = -1;
                break;
            }
            for (std::size_t at = 0; (at = paired[std::size_t(f)].find("names s", at)) != std::string::npos; ++at)
                ++hits;
        }
        // A run where nobody meets would compare nothing.
        if (hits < 0) continue;
        EXPECT_GT(hits, Frames * count / 10) << c.what << ", seed " << c.seed;
    }
}

}  // namespace
