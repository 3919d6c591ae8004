// SPDX-License-Identifier: Zlib
// The player's facing and firing machine: a fresh press of a fire key fans two
// projectiles from the muzzle toward the facing side, plays a shot and changes
// the player's colour; holding the key fires once.
#include <algorithm>
#include <cmath>
#include <vector>

#include "GameFixture.h"
#include "logic/GameKeys.h"
#include "logic/PlayerShooting.h"

using namespace gametest;

// Each test starts from a level with one floor segment from x 640 back to 0 at height 400. It also
// has the projectile template and a player named "protag" at (200, 150) that carries PlayerLD data
// and the SpriteCopySM machine.
class PlayerShootingTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        MakeMap({{640, 400, 0, 400, 0}});
        // The projectileDelete timer given to the template is what removes the shots in the muzzle
        // test after 22 frames.
        AddTemplate("masterProjectile", ProjectileActor, {TimerNo::projectileDelete});
        Sprite proto;
        proto.Name("protag");
        proto.BelongToMap("level");
        proto.ActorIndex(PlayerActor);
        proto.AddLocalVariable(LocalDataNo::PlayerLD);
        proto.behavior.AddStateMachine(StateMachineNo::SpriteCopySM, true);
        proto.WorldPosition(200, 150, false);
        ASSERT_TRUE(level->Add(proto));
        // The tests act on the sprite found by name in the level after Add, not on the local
        // proto.
        player = Sprite::Search("protag");
    }

    std::vector<float> ProjectileAngles() {
        std::vector<float> angles;
        // Rounding and sorting make the comparison with pairs such as {20, 340} independent of
        // creation order and of float noise in the angle.
        for (Sprite* s : SpritesNamed("proj")) angles.push_back(std::round(s->VectorAngle()));
        std::sort(angles.begin(), angles.end());
        return angles;
    }

    // Frames with these keys (0: none); answers the frames (from 1) on which
    // new projectiles appeared.
    std::vector<int> ShotFrames(const std::vector<unsigned char>& keys) {
        // A frame counts as a shot frame when the "proj" count rose during it. Because `before`
        // follows every frame, a drop from deleted copies is never counted. For example, {0, F, 0,
        // 0, F} facing right gives {2, 5}.
        std::vector<int> shots;
        int before = 0;
        for (std::size_t n = 0; n < keys.size(); ++n) {
            if (keys[n])
                Frame({keys[n]});
            else
                Frame();
            const int now = CountSprites("proj");
            if (now > before) shots.push_back(int(n) + 1);
            before = now;
        }
        return shots;
    }

    Sprite* player = nullptr;
};

// Facing right, the two shots leave at 20 and 340 degrees, 20 either side of 0. Facing left they
// leave at 160 and 200, 20 either side of 180. Both fly at speed 7.
TEST_F(PlayerShootingTest, OnePressFiresTwoProjectilesFannedTowardTheFacingSide) {
    struct Case {
        bool facingRight;
        unsigned char fireKey;
        std::vector<float> angles;
    };
    const Case cases[] = {
        {true, key::Space, {20, 340}},
        {true, key::C, {20, 340}},
        {false, key::Q, {160, 200}},
        {false, key::Space, {160, 200}},
    };
    for (const Case& c : cases) {
        // Two empty frames let the flagged copies go before the zero check, so each case counts
        // only its own shots.
        for (Sprite* s : SpritesNamed("proj")) s->DeleteFlag(true);
        Frame();
        Frame();
        ASSERT_EQ(CountSprites("proj"), 0);
        facingRight = c.facingRight;
        Frame();  // through neutral to the facing state
        Frame();
        Frame({c.fireKey});
        // The count is taken one keyless frame after the press, so a release adds nothing.
        Frame();
        EXPECT_EQ(CountSprites("proj"), 2) << "facing right " << c.facingRight;
        EXPECT_EQ(ProjectileAngles(), c.angles) << "facing right " << c.facingRight;
        for (Sprite* s : SpritesNamed("proj")) {
            EXPECT_FALSE(s->Unused());
            EXPECT_FLOAT_EQ(s->Speed(), 7);
        }
    }
}

TEST_F(PlayerShootingTest, ProjectilesStartAtTheMuzzleAndRemoveThemselves) {
    Frame();
    // The expected start is the player's position plus hot spot 0, truncated toward zero.
    const float muzzleX = std::trunc(player->WorldPositionX() + player->HotSpotX(0));
    const float muzzleY = std::trunc(player->WorldPositionY() + player->HotSpotY(0));
    // Calling the firing state's action with 1, as on entering, fires at once without a key frame.
    SpriteCopySM_S5_Action(1, player);
    const std::vector<Sprite*> shots = SpritesNamed("proj");
    ASSERT_EQ(shots.size(), 2u);
    for (Sprite* s : shots) {
        EXPECT_FLOAT_EQ(s->WorldPositionX(), muzzleX);
        EXPECT_FLOAT_EQ(s->WorldPositionY(), muzzleY);
    }
    // Not on the frames after entering.
    SpriteCopySM_S5_Action(0, player);
    EXPECT_EQ(CountSprites("proj"), 2);
    // The projectile timer deletes each copy after 22 frames at 60 per second.
    for (int n = 0; n < 23; ++n) Frame();
    EXPECT_EQ(CountSprites("proj"), 0);
}

// A player loaded from a save may stand beyond the int range: the shots start
// at the nearest int position, and at 0 for a NaN position.
TEST_F(PlayerShootingTest, AMuzzleBeyondTheIntRangeFiresFromTheNearestIntPosition) {
    const struct {
        float x;
        float shotX;
    } cases[] = {{3e9f, 2147483647.0f}, {-3e9f, -2147483648.0f}, {NAN, 0}};
    for (const auto& c : cases) {
        for (Sprite* s : SpritesNamed("proj")) s->DeleteFlag(true);
        Frame();
        // The position is set after the frame, right before firing, so no movement frame can
        // change it.
        player->WorldPosition(c.x, 150, false);
        SpriteCopySM_S5_Action(1, player);
        const std::vector<Sprite*> shots = SpritesNamed("proj");
        ASSERT_EQ(shots.size(), 2u) << c.x;
        for (Sprite* s : shots) EXPECT_FLOAT_EQ(s->WorldPositionX(), c.shotX) << c.x;
    }
}

// Facing right, a second press two frames after the first is ignored, and one three frames after
// fires. Facing left, two frames are enough: {0, F, 0, F} fires on frames 2 and 4.
TEST_F(PlayerShootingTest, HoldingFiresOnceAndRefiringTakesThreeFramesRightTwoLeft) {
    struct Case {
        bool facingRight;
        std::vector<unsigned char> keys;  // per frame, 0 for none
        std::vector<int> shots;
    };
    const unsigned char F = key::Space;
    const Case cases[] = {
        {true, {0, F, F, F, F, F}, {2}}, {true, {0, F, 0, 0, F}, {2, 5}}, {true, {0, F, 0, F, 0}, {2}},
        {false, {0, F, 0, F}, {2, 4}},   {false, {0, F, F, F}, {2}},
    };
    for (const Case& c : cases) {
        for (Sprite* s : SpritesNamed("proj")) s->DeleteFlag(true);
        facingRight = c.facingRight;
        Frame();
        Frame();
        EXPECT_EQ(ShotFrames(c.keys), c.shots) << "facing right " << c.facingRight;
    }
}

TEST_F(PlayerShootingTest, AShotChangesTheColourAlsoWhenMuted) {
    // With the sound muted, every one of six presses must still change the colour, keep it in 0..4
    // and request the animation of that number.
    soundMuted = true;
    for (int shot = 0; shot < 6; ++shot) {
        const int before = playerColour;
        for (Sprite* s : SpritesNamed("proj")) s->DeleteFlag(true);
        Frame();
        Frame();
        Frame({key::Space});
        Frame();
        EXPECT_EQ(CountSprites("proj"), 2) << "shot " << shot;
        EXPECT_NE(playerColour, before) << "shot " << shot;
        EXPECT_GE(playerColour, 0);
        EXPECT_LE(playerColour, 4);
        EXPECT_EQ(player->RequestedAnimation(), playerColour);
    }
}

// A draw equal to the current colour gives 1 when the current colour is 0 and 0 otherwise: (0, 0)
// gives 1 and (3, 3) gives 0. Any other draw is the next colour as drawn: (2, 4) gives 4.
TEST(PlayerColourTest, ADrawOfTheCurrentColourGivesZeroOrOne) {
    struct Case {
        int current, draw, next;
    };
    const Case cases[] = {{0, 0, 1}, {3, 3, 0}, {1, 1, 0}, {4, 4, 0}, {2, 4, 4}, {0, 3, 3}, {4, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(NextPlayerColour(c.current, c.draw), c.next) << c.current << " " << c.draw;
}
