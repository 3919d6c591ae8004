// SPDX-License-Identifier: Zlib
// A player never hangs in the air: on every playing level, walked from its
// start with Right or Left held (and with jumps now and then), then left
// alone, the player is never held still for long without a floor (or a
// sprite) under its feet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "BuiltLevelFixture.h"
#include "LevelMasks.h"
#include "logic/GameKeys.h"

namespace {

constexpr int Platform = 1;    // PlyrOnWhatSM's standing state
constexpr int MostStill = 20;  // frames the player may stay put in the air

// Standing means a floor line of the level record under the feet, whatever
// the player logic or its look-aheads believe: a line tagged as a floor (id 0)
// whose span, widened by EndReach at each end, meets the box's, lying at most
// Sunk over the box's bottom and at most Over under it; an upright floor line
// (a fence's top) counts by its upper end. The player logic leaves a standing
// box 6 to about 11.5 pixels over its line, a box may stand on a line's very
// end, and a landing may sink the box a pixel or two.
constexpr float Over = 12, Sunk = 2, EndReach = 0.25f;

bool FloorUnder(const nolt::LevelRecord& level, float x, float y) {
    const float left = x + gametest::BoxLeft, right = x + gametest::BoxRight, feet = y + gametest::BoxBottom;
    for (const nolt::SegmentRecord& s : level.segments) {
        if (s.id != 0) continue;
        const float x0 = std::min(s.x1, s.x2), x1 = std::max(s.x1, s.x2);
        const float at = std::clamp((left + right) / 2, x0, x1);
        if (at < left - EndReach || at > right + EndReach) continue;
        const float lineY = s.x1 == s.x2 ? std::min(s.y1, s.y2) : s.y1 + (s.y2 - s.y1) * (at - s.x1) / (s.x2 - s.x1);
        if (lineY >= feet - Sunk && lineY <= feet + Over) return true;
    }
    return false;
}

}  // namespace

class AirborneRestTest : public gametest::BuiltLevelTest {
protected:
    struct Walk {
        unsigned char key;
        int held, jumpEvery;  // jumpEvery 0: no jump
        int jumpAt = -1;      // a single jump at that frame
    };
    // Where the walk starts instead of the level's start: on a floor line at x.
    struct Ledge {
        float x, floorY;
    };

    // Plays the walk and answers the longest stretch of frames the player
    // stood still in the air, and where.
    struct Hang {
        int frames = 0;
        float x = 0, y = 0;
    };
    Hang LongestHang(int k, const Walk& walk, int after, const Ledge* from = nullptr) {
        Hang worst;
        const nolt::LevelRecord& level = nolt::LevelRecordOf(k);
        if (Build(k) == nullptr) return worst;
        Sprite* p = FindQuietly(built, "protag");
        Sprite* goal = FindQuietly(built, "goal");
        if (p != nullptr && from != nullptr) p->MapPosition(from->x, from->floorY - gametest::BoxBottom - 8, false);
        int still = 0;
        for (int n = 0; n < walk.held + after && p != nullptr; ++n) {
            const float x = p->MapPositionX(), y = p->MapPositionY();
            if (n >= walk.held)
                Frame();
            else if ((walk.jumpEvery > 0 && n % walk.jumpEvery == 0) || n == walk.jumpAt)
                Frame({walk.key, key::Up});
            else
                Frame({walk.key});
            // Touching the goal ends the level: the game moves on.
            if (goal != nullptr && (goal->CollisionWithSprite("protag") || p->CollisionWithSprite("goal"))) break;
            const bool standing = FloorUnder(level, p->MapPositionX(), p->MapPositionY()) ||
                                  p->LookAheadCollisionWithSprite(2, 7, nullptr) != nullptr;
            const bool stayed = x == p->MapPositionX() && y == p->MapPositionY();
            still = stayed && !standing ? still + 1 : 0;
            if (still > worst.frames) worst = {still, x, y};
        }
        Leave();
        ClearReports();
        return worst;
    }

    // A jump from a floor of the level, then the player left alone.
    struct LedgeJump {
        const char* level;
        Ledge from;
        Walk walk;
    };
    void ExpectNoHang(std::initializer_list<LedgeJump> jumps) {
        for (const LedgeJump& j : jumps) {
            int k = 0;
            while (nolt::LevelRecordOf(k).name != j.level) ++k;
            const Hang hang = LongestHang(k, j.walk, 80, &j.from);
            EXPECT_LE(hang.frames, MostStill) << j.level << ": from (" << j.from.x << ", " << j.from.floorY
                                              << ") held in the air at (" << hang.x << ", " << hang.y << ")";
        }
    }
};

TEST_F(AirborneRestTest, NoLevelHoldsThePlayerInTheAir) {
    const Walk walks[] = {{key::Right, 150, 0},  {key::Left, 150, 0},   {key::Right, 400, 0},
                          {key::Right, 400, 17}, {key::Right, 400, 31}, {key::Right, 400, 45}};
    int levels = 0;
    for (int k = 0; k < nolt::LevelCount; ++k) {
        const std::string name = nolt::LevelRecordOf(k).name;
        if (name.rfind("Level_", 0) != 0 || name == "Level_40") continue;
        ++levels;
        for (const Walk& walk : walks) {
            const Hang hang = LongestHang(k, walk, 100);
            EXPECT_LE(hang.frames, MostStill)
                << name << ": held in the air at (" << hang.x << ", " << hang.y << ") with key " << int(walk.key)
                << " for " << walk.held << " frames, a jump every " << walk.jumpEvery;
        }
    }
    EXPECT_EQ(levels, 34);
}

// Level_32 as a player met it: Right held from the start runs off the long
// plank into the first pit; let go, the player comes down onto the pit's
// floor instead of hanging beside the ground's edge.
TEST_F(AirborneRestTest, Level32sFirstPitLetsThePlayerDownToItsFloor) {
    const nolt::LevelRecord& level = *gametest::LevelNamed("Level_32");
    int k = 0;
    while (nolt::LevelRecordOf(k).name != level.name) ++k;
    ASSERT_NE(Build(k), nullptr);
    Sprite* p = FindQuietly(built, "protag");
    ASSERT_NE(p, nullptr);
    for (int n = 0; n < 150; ++n) Frame({key::Right});
    for (int n = 0; n < 100; ++n) Frame();
    EXPECT_EQ(p->behavior.GetCurrentState(StateMachineNo::PlyrOnWhatSM), Platform);
    EXPECT_TRUE(FloorUnder(level, p->MapPositionX(), p->MapPositionY()))
        << "at (" << p->MapPositionX() << ", " << p->MapPositionY() << ")";
    EXPECT_GT(p->MapPositionY(), 395.0f) << "not down in the pit";
}

// Over the world's top the map has no shapes to meet, so a jump from a high
// ledge can carry the player over a wall and down onto its upper end, or
// astride it. A wall stops the body's sides, never its feet: the player goes
// on down to a floor.
TEST_F(AirborneRestTest, JumpsOverTheWorldsTopDoNotHoldThePlayer) {
    ExpectNoHang({
        {"Level_9", {463, 114}, {key::Right, 60, 0, 3}},   // over the top, onto the right side wall
        {"Level_19", {461, 111}, {key::Right, 60, 0, 3}},  // the same
        {"Level_19", {273, 42}, {key::Left, 60, 0, 8}},    // over the top, astride the start's wall
        {"Level_22", {456, 132}, {key::Right, 60, 0, 8}},  // over the top, onto the right side wall
        {"Level_23", {171, 110}, {key::Left, 60, 0, 8}},   // over the top, onto the left side wall
    });
}

// A jump that comes down beside a block of the long crossings, its feet just
// under the block's top, lands on the end of the top and is lifted onto it,
// instead of hanging on the corner beside the wall.
TEST_F(AirborneRestTest, ABlocksCornerNeverHoldsThePlayerBesideIt) {
    ExpectNoHang({
        {"Level_34", {1182, 293}, {key::Left, 60, 0, 8}},   // back from the stones onto the second block's right corner
        {"Level_34", {3737, 248}, {key::Right, 60, 0, 8}},  // on from the high stone to the fifth block's left corner
        {"Level_34", {3755, 248}, {key::Right, 60, 0, 3}},
    });
}

// A jump that comes down beside a fence, a block or a step of the runs: the
// side of the body falling past a wall, or past a floor's end, must not catch
// it and hold the player in the air.
TEST_F(AirborneRestTest, JumpsBesideTheRunsObstaclesDoNotHoldThePlayer) {
    ExpectNoHang({
        {"Level_2", {148, 394}, {key::Right, 60, 0, 8}},
        {"Level_2", {166, 394}, {key::Right, 60, 0, 3}},
        {"Level_5", {405, 327}, {key::Left, 60, 0, 8}},
        {"Level_8", {166, 344}, {key::Right, 60, 0, 8}},
        {"Level_8", {184, 344}, {key::Right, 60, 0, 3}},
        {"Level_9", {52, 339}, {key::Right, 60, 0, 8}},
        {"Level_11", {878, 300}, {key::Left, 60, 0, 8}},
        {"Level_15", {960, 390}, {key::Left, 60, 0, 3}},
    });
}
