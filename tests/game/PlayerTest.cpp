// SPDX-License-Identifier: Zlib
// The player's movement machine on a small level: falling in, landing,
// walking, jumping (also up through a one-way floor), walking off a ledge, and
// steering in the air with its key priorities and walls.
#include <cmath>
#include <string>

#include "GameFixture.h"
#include "logic/GameKeys.h"
#include "logic/PlayerMovement.h"

using namespace gametest;

namespace {

// The player-on-what machine's states this test meets (0 is fallen off, 2 jumping from a fall).
constexpr int S2Platform = 1, S4JumpFromPlatform = 3, S5Ini = 4;

// Floors run right to left and walls so that every normal faces the room.
constexpr float Ground = 400, LeftWall = 100, RightWall = 540;

// The velocity is read as direction times speed, so these checks do not depend on how the
// direction is scaled.
float Vx(Sprite* s) { return s->DirectionX() * s->Speed(); }
float Vy(Sprite* s) { return s->DirectionY() * s->Speed(); }

// The speed is the vector's length. For example, (3, -4) sets speed 5.
void SetVelocity(Sprite* s, float vx, float vy) {
    s->VectorDirection(vx, vy, 0);
    s->Speed(std::sqrt(vx * vx + vy * vy));
}

}  // namespace

class PlayerTest : public LevelTest {
protected:
    // The room: a ground floor, two walls and a shelf (a one-way floor) above.
    void MakeRoom() {
        // Each row is a segment's two end points and a last field: 0 on the floors and 1 on the
        // walls. The ground runs from 640 back to 0 at 400. The left wall rises at x 100 and the
        // right wall falls at x 540. The shelf runs from 440 back to 200 at 300.
        MakeMap({
            {640, Ground, 0, Ground, 0},
            {LeftWall, Ground, LeftWall, 0, 1},
            {RightWall, 0, RightWall, Ground, 1},
            {440, 300, 200, 300, 0},
        });
    }

    // The cast gives null when the sprite's local data is not a PlayerLD.
    PlayerLD* Data(Sprite* s) { return dynamic_cast<PlayerLD*>(s->LocalData()); }

    // Frames until the player stands on the platform state (at most `limit`).
    int FramesToLand(Sprite* s, int limit = 120) {
        // The result is -1 when the player has not reached the platform state within `limit`
        // frames, which the callers' ASSERT_GT turns into a failure.
        for (int n = 1; n <= limit; ++n) {
            Frame();
            if (CurrentState(s, StateMachineNo::PlyrOnWhatSM) == S2Platform) return n;
        }
        return -1;
    }
};

TEST_F(PlayerTest, StartsInIniWithASaveFallsUnderGravityAndLandsOnTheGround) {
    MakeRoom();
    Sprite* p = AddPlayer(150, 200);
    ASSERT_NE(p, nullptr);
    Frame();
    // The first frame enters Ini, which requests the save, and already applies one step of
    // gravity: vertical speed 0.5, then 1.0 after the next frame.
    EXPECT_EQ(CurrentState(p, StateMachineNo::PlyrOnWhatSM), S5Ini);
    EXPECT_TRUE(myGame->saveRequested);
    EXPECT_EQ(std::string(myGame->saveFileName), "nolt.sav");
    EXPECT_FLOAT_EQ(Vy(p), 0.5f);
    Frame();
    EXPECT_FLOAT_EQ(Vy(p), 1.0f);
    const int frames = FramesToLand(p);
    ASSERT_GT(frames, 0);
    const float standing = p->WorldPositionY();
    // The feet stop short of the floor, but within the 7 pixels that keep the
    // player on the platform.
    EXPECT_GE(Ground - (standing + 29), 0.0f);
    EXPECT_LE(Ground - (standing + 29), 7.0f);
    // Ten more frames check that the landing holds: the state stays on the platform and the height
    // moves by less than a pixel.
    for (int n = 0; n < 10; ++n) Frame();
    EXPECT_EQ(CurrentState(p, StateMachineNo::PlyrOnWhatSM), S2Platform);
    EXPECT_NEAR(p->WorldPositionY(), standing, 1.0f);
}

TEST_F(PlayerTest, OnThePlatformKeysPickTheDirectionAndTheRunSpeedWithWallsStoppingIt) {
    MakeRoom();
    Sprite* p = AddPlayer(300, 340);
    struct Case {
        const char* what;
        float x;
        std::initializer_list<unsigned char> keys;
        float dx;
    };
    // On the ground, Right wins over Left, while A beats Right and D beats Left. At a wall the key
    // leaves the direction at 0. RightWall - 32 puts the box edge at x + 31 = 539, against the
    // wall at 540.
    const Case cases[] = {
        {"no key", 300, {}, 0},
        {"Left", 300, {key::Left}, -1},
        {"Right", 300, {key::Right}, 1},
        {"Left and Right: Right", 300, {key::Left, key::Right}, 1},
        {"Right and A: A", 300, {key::Right, key::A}, -1},
        {"Left and D: D", 300, {key::Left, key::D}, 1},
        {"Left against the left wall", LeftWall, {key::Left}, 0},
        {"Right against the right wall", RightWall - 32, {key::Right}, 0},
        {"D against the right wall", RightWall - 32, {key::D}, 0},
        {"Right away from the left wall", LeftWall, {key::Right}, 1},
    };
    for (const Case& c : cases) {
        p->WorldPosition(c.x, 340, false);
        p->VectorDirection(0, 0, 0);
        // Jump is set to 3 so the check can show that the platform action restores DefaultJump.
        Data(p)->jump = 3;
        Hold(c.keys);
        platform(0, p);
        EXPECT_FLOAT_EQ(p->DirectionX(), c.dx) << c.what;
        EXPECT_FLOAT_EQ(p->DirectionY(), 0) << c.what;
        // The speed is DefaultRun even when no key moves the player and the direction is 0.
        EXPECT_FLOAT_EQ(p->Speed(), PlayerLD::DefaultRun) << c.what;
        EXPECT_FLOAT_EQ(Data(p)->jump, PlayerLD::DefaultJump) << c.what;
    }
    // Sunk into the floor, the player is lifted: straight up without a key.
    p->WorldPosition(300, Ground - 30, false);
    Hold({});
    platform(0, p);
    EXPECT_FLOAT_EQ(p->DirectionX(), 0);
    EXPECT_FLOAT_EQ(p->DirectionY(), -1);
}

TEST_F(PlayerTest, WalksOnTheGroundUntilAWallStopsIt) {
    MakeRoom();
    Sprite* p = AddPlayer(300, 300);
    ASSERT_GT(FramesToLand(p), 0);
    const float startX = p->WorldPositionX();
    for (int n = 0; n < 10; ++n) Frame({key::Right});
    // Ten frames at the run speed of 4.25 come to 42.5 pixels, and the tolerance allows one frame
    // more or less.
    EXPECT_NEAR(p->WorldPositionX() - startX, 10 * 4.25f, 4.25f);
    for (int n = 0; n < 100; ++n) Frame({key::Right});
    EXPECT_EQ(CurrentState(p, StateMachineNo::PlyrOnWhatSM), S2Platform);
    // The box's right edge, x + 31, stops at most 8 pixels short of the wall and never past it.
    EXPECT_LE(p->WorldPositionX() + 31, RightWall);
    EXPECT_GT(p->WorldPositionX() + 31, RightWall - 8);
}

TEST_F(PlayerTest, AJumpFromThePlatformStartsAtMinusJumpTimesOnePointOFive) {
    MakeRoom();
    Sprite* p = AddPlayer(150, 365);
    struct Case {
        std::initializer_list<unsigned char> keys;
        bool jumps;
    };
    // Up and W jump and Space does not. A jump keeps the horizontal 2 and sets the vertical to
    // minus the default jump times 1.05, that is 11.5 × 1.05 = 12.075.
    const Case cases[] = {{{}, false}, {{key::Up}, true}, {{key::W}, true}, {{key::Space}, false}};
    for (const Case& c : cases) {
        // Releasing first makes each press new, since a held key jumps once only.
        Hold({});
        SetVelocity(p, 2, 0);
        Hold(c.keys);
        EXPECT_EQ(PlyrOnWhatSM_S2_To_S4_Condition(p), c.jumps);
        EXPECT_FLOAT_EQ(Vx(p), 2.0f);
        EXPECT_FLOAT_EQ(Vy(p), c.jumps ? -12.075f : 0.0f);
    }
    // Held, the key jumps once only.
    Hold({key::Up});
    EXPECT_TRUE(PlyrOnWhatSM_S2_To_S4_Condition(p));
    Hold({key::Up});
    EXPECT_FALSE(PlyrOnWhatSM_S2_To_S4_Condition(p));
    // A stronger player jumps higher.
    Hold({});
    SetVelocity(p, 0, 0);
    // With jump 20, the start is -20 × 1.05 = -21.
    Data(p)->jump = 20;
    Hold({key::W});
    EXPECT_TRUE(PlyrOnWhatSM_S5_To_S3_Condition(p));
    EXPECT_FLOAT_EQ(Vy(p), -21.0f);
}

TEST_F(PlayerTest, InTheAirTheLastKeyOfTheOrderWinsAndMomentumCarriesOn) {
    MakeRoom();
    Sprite* p = AddPlayer(300, 100);
    struct Case {
        const char* what;
        std::initializer_list<unsigned char> keys;
        float vx;
    };
    // In the air the order differs from the ground: Left beats Right, A beats D and D beats Left.
    // Each case also adds gravity once, so -3 becomes -2.5.
    const Case cases[] = {
        {"Left and Right: left", {key::Left, key::Right}, -4.25f},
        {"A and D: left", {key::A, key::D}, -4.25f},
        {"D and Left: right", {key::D, key::Left}, 4.25f},
        {"Right", {key::Right}, 4.25f},
        {"no key keeps the velocity", {}, 1.5f},
    };
    for (const Case& c : cases) {
        p->WorldPosition(300, 100, false);
        SetVelocity(p, 1.5f, -3);
        Hold(c.keys);
        JumpFromPlatform(0, p);
        EXPECT_FLOAT_EQ(Vx(p), c.vx) << c.what;
        EXPECT_FLOAT_EQ(Vy(p), -2.5f) << c.what;
    }
    // Down (and S) dives straight down at the speed it has.
    SetVelocity(p, 3, -4);
    Hold({key::S});
    JumpFromFalling(0, p);
    EXPECT_FLOAT_EQ(p->DirectionX(), 0);
    EXPECT_FLOAT_EQ(p->DirectionY(), 1);
}

TEST_F(PlayerTest, TouchingAWallInTheAirRemovesTheHorizontalVelocity) {
    MakeRoom();
    Sprite* p = AddPlayer(LeftWall, 100);
    // The player is placed at the left wall moving left. The call removes the horizontal speed,
    // while the vertical goes on from 4 to 5.5.
    SetVelocity(p, -3, 4);
    Hold({key::Left});
    JumpFromFalling(0, p);
    EXPECT_FLOAT_EQ(Vx(p), 0);
    EXPECT_FLOAT_EQ(Vy(p), 5.5f);
}

TEST_F(PlayerTest, OnlyEnteringIniOrFallenOffPlatRequestsASave) {
    MakeRoom();
    Sprite* p = AddPlayer(300, 100);
    struct Case {
        const char* state;
        void (*action)(int, void*);
        int entering;
        bool saves;
    };
    // The second field is the action's entering flag. Only entering Ini or FallenOffPlat requests
    // the save, and the flags are cleared before each case.
    const Case cases[] = {
        {"Ini", Ini, 1, true},
        {"Ini", Ini, 0, false},
        {"FallenOffPlat", FallenOffPlat, 1, true},
        {"FallenOffPlat", FallenOffPlat, 0, false},
        {"JumpFromFalling", JumpFromFalling, 1, false},
        {"JumpFromPlatform", JumpFromPlatform, 1, false},
    };
    for (const Case& c : cases) {
        myGame->saveRequested = false;
        myGame->saveFileName = "";
        c.action(c.entering, p);
        EXPECT_EQ(myGame->saveRequested, c.saves) << c.state << " entering " << c.entering;
        EXPECT_EQ(std::string(myGame->saveFileName), c.saves ? "nolt.sav" : "") << c.state;
    }
}

TEST_F(PlayerTest, WalkingOffALedgeGoesOnAtGravityTimesTheSpeedAlmostLevel) {
    MakeRoom();
    Sprite* p = AddPlayer(300, 100);
    p->VectorDirection(1, 0, 0);
    p->Speed(4.25f);
    // Leaving the platform halves the speed, 4.25 × 0.5 = 2.125, and tilts the direction to (1,
    // 0.01), so the first frame is almost level.
    EXPECT_TRUE(PlyrOnWhatSM_S2_To_S1b_Condition(p));
    EXPECT_FLOAT_EQ(p->Speed(), 2.125f);
    EXPECT_NEAR(p->DirectionX(), 1.0f, 1e-4f);
    EXPECT_NEAR(p->DirectionY(), 0.01f, 1e-4f);
    // Then each airborne frame adds gravity to the vertical velocity.
    const float vy = Vy(p);
    Hold({});
    FallenOffPlat(0, p);
    EXPECT_FLOAT_EQ(Vy(p), vy + 0.5f);
    EXPECT_NEAR(Vx(p), 2.125f, 1e-3f);

    // With a floor within 7 pixels below nothing changes.
    p->WorldPosition(300, Ground - 32 - 5, false);
    p->VectorDirection(1, 0, 0);
    p->Speed(4.25f);
    EXPECT_FALSE(PlyrOnWhatSM_S2_To_S1b_Condition(p));
    EXPECT_FLOAT_EQ(p->Speed(), 4.25f);
    EXPECT_FLOAT_EQ(p->DirectionY(), 0);
}

TEST_F(PlayerTest, JumpsUpThroughAShelfAndLandsOnIt) {
    MakeRoom();
    // The feet start below the shelf, so the landing at 293..300 proves the jump passed up through
    // it.
    Sprite* p = AddPlayer(300, 365);
    ASSERT_GT(FramesToLand(p), 0);
    EXPECT_GT(p->WorldPositionY(), 300);
    myGame->saveRequested = false;
    Frame({key::Up});
    EXPECT_EQ(CurrentState(p, StateMachineNo::PlyrOnWhatSM), S4JumpFromPlatform);
    // A jump does not request a save, unlike entering Ini or FallenOffPlat.
    EXPECT_FALSE(myGame->saveRequested);
    const int frames = FramesToLand(p);
    ASSERT_GT(frames, 0);
    EXPECT_LE(p->WorldPositionY() + 29, 300);
    EXPECT_GE(p->WorldPositionY() + 29, 293);
}

TEST_F(PlayerTest, APlayerWithoutItsLocalDataIsReportedAndNotMoved) {
    MakeRoom();
    Sprite proto;
    proto.Name("stranger");
    proto.BelongToMap("level");
    proto.ActorIndex(PlayerActor);
    ASSERT_TRUE(level->Add(proto));
    Sprite* s = Sprite::Search("stranger");
    // The sprite has no PlayerLD data. Each of the five actions, called as if entering, and the
    // jump condition must leave its direction 1 and speed 2 unchanged and request no save.
    s->VectorDirection(1, 0, 0);
    s->Speed(2);
    Hold({key::Up});
    for (auto action : {Ini, FallenOffPlat, JumpFromFalling, JumpFromPlatform, platform}) action(1, s);
    EXPECT_FALSE(PlyrOnWhatSM_S5_To_S3_Condition(s));
    EXPECT_FLOAT_EQ(s->DirectionX(), 1);
    EXPECT_FLOAT_EQ(s->Speed(), 2);
    EXPECT_FALSE(myGame->saveRequested);
    // The error message must name the sprite.
    EXPECT_NE(std::string(_UE.ErrorMessage).find("stranger"), std::string::npos) << _UE.ErrorMessage;
}
