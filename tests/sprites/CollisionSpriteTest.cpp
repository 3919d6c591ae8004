// SPDX-License-Identifier: Zlib
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>

#include "../support/SanitizedBuild.h"
#include "CollisionFixture.h"
#include "runtime/EngineGlobalsInternal.h"

// Counts the allocations of this thread while a test asks for it. Only the
// plain form is replaced: the array form and the C++ library's deletes,
// which free with the C library, come through it unchanged. A sanitizer
// keeps its own operator new, whose deletes would take these blocks for
// mismatched ones.
namespace {
thread_local bool countingAllocations = false;
thread_local int allocations = 0;
#if defined(__SANITIZE_ADDRESS__) || defined(QEL_TEST_SANITIZED)
constexpr bool CountsAllocations = false;
#else
constexpr bool CountsAllocations = true;
#endif
}  // namespace

#if !defined(__SANITIZE_ADDRESS__) && !defined(QEL_TEST_SANITIZED)
void* operator new(std::size_t size) {
    if (countingAllocations) ++allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
#endif

namespace {

class CollisionSprite : public CollisionTest {
protected:
    static constexpr int ThinActor = 14;  // 2 pixels wide, 32 high, with a segment on each long side

    void SetUp() override {
        CollisionTest::SetUp();
        MakeActor(ThinActor);
        FrameElem& f = Frame(ThinActor);
        f.Width = 2;
        f.Box = f.hFBox = f.vFBox = f.hvFBox = tagRECT{0, 0, 1, 31};
        f.AddCollisionData(CollisionSegment(1, 31, 1, 0, 9, 0, 0));  // right side, normal right
        f.AddCollisionData(CollisionSegment(0, 0, 0, 31, 9, 0, 0));  // left side, normal left
        MirrorVariants(f);
        map = &NewMap(640, 480);
    }

    void TearDown() override {
        SpriteList[ThinActor].Empty();
        CollisionTest::TearDown();
    }

    // A sprite taking part in sprite collisions, checking them when asked.
    Sprite* Body(const char* name, int actor, float x, float y, bool byBox, bool checks = true) {
        Sprite* s = Add(name, actor, map, x, y, byBox);
        s->ActivateCollisionWithSprite(true);
        s->CheckCollisionWithSprite(checks);
        s->CheckSameDisplayList(true);
        return s;
    }

    void Clear() {
        for (int n = 0; n < GameNode::DisplayListCount; ++n) level.DisplayList(n).del();
    }

    Map* map = nullptr;
};

TEST_F(CollisionSprite, BoxPairsStopAtTheSampleBeforeOverlap) {
    // Mover's right edge at 131; the target's left edge at 131 + gap. The
    // swept box overlaps strictly once it has moved past gap pixels, and the
    // impact is one sample (1 / speed) earlier.
    struct Row {
        float speed;
        int gap;
        float factor;
    } rows[] = {
        {0, -5, 0.0f},  // already overlapping, standing: impact 0
        {0, 0, 1.5f},   // boxes that only touch do not collide
        {4, 0, 0.0f},   {4, 2, 0.5f}, {4, 3, 0.75f}, {4, 4, 1.5f}, {0.5f, 0, 0.0f},  // slow: one sample at t = 1
        {-3, -5, 0.0f},  // a negative speed still samples once
    };
    for (const Row& row : rows) {
        Sprite* mover = Body("mover", BoxActor, 100, 100, true);
        Sprite* target = Body("target", BoxActor, 131.0f + float(row.gap), 100, true, false);
        Aim(mover, 1, 0, row.speed);
        if (row.speed < 0) {  // refused by the setter; a restored record may hold one
            mover->speed = row.speed;
            mover->GetTranslation();
        }
        mover->ResetCollisionState(true);
        sprites::CheckSpriteCollisions(*mover, map);
        const std::string at = "speed " + std::to_string(row.speed) + " gap " + std::to_string(row.gap);
        EXPECT_FLOAT_EQ(mover->CollisionFactor(), row.factor) << at;
        const bool hit = row.factor <= 1.0f;
        EXPECT_EQ(sprites::CollisionWithSprite(*mover, "target"), hit) << at;
        EXPECT_EQ(sprites::CollisionWithSpritePtr(*mover, nullptr), hit ? target : nullptr) << at;
        EXPECT_EQ(sprites::CollisionWithSprite(*target, "mover"), hit) << at;
        Clear();
    }
}

TEST_F(CollisionSprite, GhostsRecordEachOtherWithoutStopping) {
    for (int ghost = 0; ghost < 2; ++ghost) {
        Sprite* mover = Body("mover", ShapeActor, 100, 100, false);
        Sprite* target = Body("target", ShapeActor, 134, 100, false, false);
        (ghost == 0 ? mover : target)->GhostCollisionWithSprite(true);
        Aim(mover, 1, 0, 6);
        mover->ResetCollisionState(true);
        target->ResetCollisionState(true);
        sprites::CheckSpriteCollisions(*mover, map);
        EXPECT_FLOAT_EQ(mover->CollisionFactor(), 1.5f) << ghost;
        EXPECT_FALSE(static_cast<bool>(mover->LastHitSegment())) << ghost;
        EXPECT_TRUE(sprites::CollisionWithSprite(*mover, "target")) << ghost;
        EXPECT_TRUE(sprites::CollisionWithSprite(*target, "mover")) << ghost;
        EXPECT_TRUE(sprites::CollisionWithSprite(*mover, SideId)) << ghost;
        EXPECT_TRUE(sprites::Collision(*mover, SideId)) << ghost;
        Clear();
    }
}

// Hits are recorded in walk order, whichever order the sprites came to stand
// where they are, and whether the question meets most of the level's sprites
// or a few among many.
TEST_F(CollisionSprite, TheEleventhHitIsNotRecordedButStillStops) {
    for (const int distant : {0, 200}) {
        Sprite* mover = Body("mover", BoxActor, 100, 100, true);
        Sprite* far[10];
        for (int i = 0; i < 10; ++i)
            far[i] = Body(("far" + std::to_string(i)).c_str(), BoxActor, 300, 400, true, false);
        // Nearer, but in a later display list: met after the ten.
        Sprite* near = Body("near", BoxActor, 300, 400, true, false);
        level.DisplayList(0).remove(near);
        level.DisplayList(1).add(near);
        for (int i = 0; i < distant; ++i) Body(("distant" + std::to_string(i)).c_str(), BoxActor, 600, 40, true, false);
        // The first question places them all; they then arrive near, last first.
        mover->ResetCollisionState(true);
        sprites::CheckSpriteCollisions(*mover, map);
        for (Sprite* s : {near, far[9], far[8], far[7], far[6], far[5], far[4], far[3], far[2], far[1], far[0]}) {
            s->mapX = s == near ? 132.0f : 134.0f;
            s->mapY = 100;
            Aim(s, 0, 0, 0);
            s->UpdateSprite();
        }
        Aim(mover, 1, 0, 4);
        mover->ResetCollisionState(true);
        sprites::CheckSpriteCollisions(*mover, map);
        EXPECT_EQ(mover->spriteNamesHit.Size(), 10u) << distant;
        EXPECT_EQ(mover->spritesHit.Size(), 10u) << distant;
        EXPECT_FALSE(sprites::CollisionWithSprite(*mover, "near")) << distant;
        EXPECT_TRUE(sprites::CollisionWithSprite(*near, "mover")) << distant;
        EXPECT_FLOAT_EQ(mover->CollisionFactor(), 0.25f) << distant;
        Clear();
    }
}

TEST_F(CollisionSprite, ShapePairsStopPushReflectorsAndChooseTheSurface) {
    struct Row {
        const char* what;
        int moverActor, targetActor;
        float targetX;
        float pushX, pushY;  // the target's new direction
    } rows[] = {
        {"segment against segment", ShapeActor, ShapeActor, 136, 1, 0},
        {"segment against circle", ShapeActor, CircleActor, 136, 1, 0},
        {"circle against segment", CircleActor, ShapeActor, 136, 1, 0},
        {"circle against circle", CircleActor, CircleActor, 136, 1, 0},
    };
    for (const Row& row : rows) {
        Sprite* mover = Body("mover", row.moverActor, 100, 100, false);
        Sprite* target = Body("target", row.targetActor, row.targetX, 100, false, false);
        target->Reflection(true);
        Aim(mover, 1, 0, 8);
        mover->ResetCollisionState(true);
        sprites::CheckSpriteCollisions(*mover, map);
        EXPECT_LT(mover->CollisionFactor(), 1.0f) << row.what;
        // Stopped before the boxes would overlap.
        EXPECT_LE(100.0f + 31.0f + 8.0f * mover->CollisionFactor(), row.targetX + 1.0f) << row.what;
        EXPECT_NEAR(target->DirectionX(), row.pushX, 1e-5f) << row.what;
        EXPECT_NEAR(target->DirectionY(), row.pushY, 1e-5f) << row.what;
        // The surface struck stands across the motion.
        EXPECT_NEAR(std::fabs(mover->LastHitSegment().NormalX()), 1.0f, 1e-5f) << row.what;
        EXPECT_TRUE(sprites::CollisionWithSprite(*mover, "target")) << row.what;
        EXPECT_GE(mover->otherShapesHit.Size(), 1u) << row.what;
        Clear();
    }
}

TEST_F(CollisionSprite, StandingShapesTouchingTakeTheNormalAsMotion) {
    Sprite* still = Body("still", ShapeActor, 100, 100, false);
    Sprite* wall = Body("wall", ShapeActor, 130, 100, false, false);
    wall->Reflection(true);
    Aim(still, 0, 0, 0);
    still->ResetCollisionState(true);
    sprites::CheckSpriteCollisions(*still, map);
    // The boxes share two columns, so the pair is tested, each own segment
    // swept along its normal; without a direction nothing is pushed.
    EXPECT_TRUE(sprites::CollisionWithSprite(*still, "wall"));
    EXPECT_FLOAT_EQ(wall->DirectionX(), 0.0f);
    EXPECT_FLOAT_EQ(wall->DirectionY(), 0.0f);
}

TEST_F(CollisionSprite, FastSpritesDoNotTunnelThroughThinOnes) {
    for (bool byBox : {true, false}) {
        Sprite* bullet = Body("bullet", byBox ? BoxActor : ShapeActor, 100, 100, byBox);
        Body("sheet", ThinActor, 140, 100, byBox, false);
        Aim(bullet, 1, 0, 20);
        Step(bullet);
        EXPECT_LT(bullet->CollisionFactor(), 1.0f) << (byBox ? "box" : "shapes");
        EXPECT_LE(bullet->mapX + 31.0f, 140.0f + 1.0f) << (byBox ? "box" : "shapes");
        Clear();
    }
}

TEST_F(CollisionSprite, PairWalkSkipsWhatTheFrameStepSkips) {
    Sprite* mover = Body("mover", BoxActor, 100, 100, true);
    mover->CheckSameDisplayList(false);
    Body("sameList", BoxActor, 110, 100, true, false);
    Sprite* parked = Body("parked", BoxActor, 110, 100, true, false);
    parked->DisplayListNumber(2);
    level.DisplayList(0).remove(parked);
    level.DisplayList(2).add(parked);
    parked->Unused(true);
    Sprite* passive = Body("passive", BoxActor, 110, 100, true, false);
    passive->ActivateCollisionWithSprite(false);
    level.DisplayList(0).remove(passive);
    level.DisplayList(3).add(passive);
    Map& other = NewMap(640, 480);
    Sprite* elsewhere = Add("elsewhere", BoxActor, &other, 110, 100);
    elsewhere->ActivateCollisionWithSprite(true);
    level.DisplayList(0).remove(elsewhere);
    level.DisplayList(4).add(elsewhere);
    Sprite* counted = Body("counted", BoxActor, 110, 100, true, false);
    level.DisplayList(0).remove(counted);
    level.DisplayList(5).add(counted);

    Aim(mover, 1, 0, 2);
    mover->ResetCollisionState(true);
    sprites::CheckSpriteCollisions(*mover, map);
    ASSERT_EQ(mover->spriteNamesHit.Size(), 1u);
    EXPECT_STREQ(mover->spriteNamesHit[0], "counted");

    mover->CheckSameDisplayList(true);
    mover->ResetCollisionState(true);
    sprites::CheckSpriteCollisions(*mover, map);
    EXPECT_TRUE(sprites::CollisionWithSprite(*mover, "sameList"));

    mover->ActivateCollisionWithSprite(false);
    mover->ResetCollisionState(true);
    sprites::CheckSpriteCollisions(*mover, map);
    EXPECT_EQ(mover->spriteNamesHit.Size(), 0u);
}

// Game code may write a sprite's map position directly: the sprite's next
// step, even one that does not move it, puts it where it now stands for the
// others' tests.
TEST_F(CollisionSprite, APositionWrittenDirectlyIsSeenAfterTheSpritesNextStep) {
    Sprite* mover = Body("mover", BoxActor, 100, 100, true);
    Sprite* moved = Body("moved", BoxActor, 400, 100, true, false);
    Aim(mover, 1, 0, 2);
    mover->ResetCollisionState(true);
    sprites::CheckSpriteCollisions(*mover, map);
    ASSERT_EQ(mover->spriteNamesHit.Size(), 0u);

    moved->mapX = 110;
    Aim(moved, 0, 0, 0);
    moved->UpdateSprite();
    mover->ResetCollisionState(true);
    sprites::CheckSpriteCollisions(*mover, map);
    EXPECT_TRUE(sprites::CollisionWithSprite(*mover, "moved"));
}

TEST_F(CollisionSprite, BothSidesRecordTwiceAndRemovalLeavesNoDanglingPointer) {
    Sprite* a = Body("a", BoxActor, 100, 100, true);
    Sprite* b = Body("b", BoxActor, 120, 100, true);
    Sprite* c = Body("c", BoxActor, 100, 120, true);
    for (Sprite* s : {a, b, c}) s->ResetCollisionState(true);
    for (Sprite* s : {a, b}) {
        Aim(s, 0, 0, 0);
        sprites::CheckSpriteCollisions(*s, map);
    }
    // a checked b and c, b checked a and c: a holds b twice.
    int timesB = 0;
    for (unsigned i = 0; i < a->spriteNamesHit.Size(); ++i) timesB += std::string(a->spriteNamesHit[i]) == "b";
    EXPECT_EQ(timesB, 2);

    b->DeleteFlag(true);
    b->RemoveFrom(level.DisplayList(b->DisplayListNumber()));
    EXPECT_NE(sprites::CollisionWithSpritePtr(*a, nullptr), nullptr);
    for (unsigned i = 0; i < a->spritesHit.Size(); ++i)
        if (Sprite* hit = a->spritesHit[i]) {
            EXPECT_STREQ(hit->Name(), "c");
        }
    EXPECT_EQ(sprites::CollisionWithSpritePtr(*a, "b"), nullptr);
    EXPECT_EQ(sprites::CollisionWithSpritePtr(*a, "c"), c);
    EXPECT_TRUE(sprites::CollisionWithSprite(*a, "b"));  // names stay until the next reset
}

TEST_F(CollisionSprite, LaterFramesRecordHitsWithoutAllocatingAndKeepTheNamesAsTheyReadAtTheHit) {
    Sprite* mover = Body("mover", BoxActor, 100, 100, true);
    Sprite* near = Body("near", BoxActor, 120, 100, true, false);
    Sprite* below = Body("below", BoxActor, 100, 120, true, false);
    Aim(mover, 1, 0, 2);
    auto frame = [&] {
        ++gameLoopCounter;
        for (Sprite* s : {mover, near, below}) s->ResetCollisionState(true);
        sprites::CheckSpriteCollisions(*mover, map);
    };
    frame();
    allocations = 0;
    countingAllocations = true;
    frame();
    countingAllocations = false;
    if (CountsAllocations) {
        EXPECT_EQ(allocations, 0);
    }
    // The other side's name as it read at the hit, whatever it is called now.
    near->Name("renamed");
    EXPECT_TRUE(sprites::CollisionWithSprite(*mover, "near"));
    EXPECT_FALSE(sprites::CollisionWithSprite(*mover, "renamed"));
    EXPECT_TRUE(sprites::CollisionWithSprite(*mover, "below"));
    EXPECT_TRUE(sprites::CollisionWithSprite(*below, "mover"));
}

TEST_F(CollisionSprite, UnknownShapeIdIsReported) {
    Sprite* a = Body("a", ShapeActor, 100, 100, false);
    ClearUserErrors();
    EXPECT_FALSE(sprites::CollisionWithSprite(*a, SideId));
    EXPECT_EQ(LastError(), "");
    EXPECT_FALSE(sprites::CollisionWithSprite(*a, 77));
    EXPECT_EQ(LastError(), "The collision ID number 77 is not implemented in any sprite's collision.");
}

}  // namespace
