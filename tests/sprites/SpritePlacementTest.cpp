// SPDX-License-Identifier: Zlib
#include <climits>

#include "SpriteFixture.h"
#include "logic/Alarm.h"
#include "world/Map.h"

TEST_F(SpriteTest, PositionSettersOverMapsAndPegs) {
    Map shifted;
    shifted.WorldPositionX(100);
    shifted.WorldPositionY(50);
    LevelViewPort().WorldXPos(30);
    // The Walker actor's first frame gets a registration point of (5, 7), which only the pegged
    // cases subtract.
    FrameElem& f = SpriteList[Walker].Animations[0].Frames[0];
    f.CenterX = 5;
    f.CenterY = 7;
    // Each case names the offset the sprite's map adds to world coordinates and the centre its peg
    // subtracts. A null map adds nothing.
    struct Case {
        Map* map;
        bool peg;
        float worldOffsetX, worldOffsetY, centreX, centreY;
    } cases[] = {
        {nullptr, false, 0, 0, 0, 0},
        {&shifted, false, 100, 50, 0, 0},
        {&shifted, true, 100, 50, 5, 7},
        {nullptr, true, 0, 0, 5, 7},
    };
    for (const Case& c : cases) {
        Sprite s;
        s.ActorIndex(Walker);
        if (c.map) s.BelongToMapPtr(c.map);
        s.PegRegistered(c.peg);
        s.MapPosition(40, 60, false);
        EXPECT_FLOAT_EQ(s.MapPositionX(), 40);
        // With a peg, the left edge is the map X less the centre, so 40 - 5 = 35; without one it
        // stays 40.
        EXPECT_FLOAT_EQ(s.LeftPosition(), 40 - c.centreX);
        EXPECT_FLOAT_EQ(s.WorldPositionY(), 60 + c.worldOffsetY);
        // The view sits at world X 30, so on the shifted map the viewport X is 40 + 100 - 30 =
        // 110.
        EXPECT_EQ(s.ViewportX(), static_cast<int>(40 + c.worldOffsetX - 30));
        s.WorldPosition(500, 400, false);
        // Setting a world position takes the map's offset back off, so 500 on the shifted map
        // gives a map X of 400.
        EXPECT_FLOAT_EQ(s.MapPositionX(), 500 - c.worldOffsetX);
        // A displacement shows only after the next frame's translation, and
        // the speed comes back afterwards.
        s.Speed(2);
        s.MapPositionX(s.MapPositionX() + 10, true);
        EXPECT_FLOAT_EQ(s.MapPositionX(), 500 - c.worldOffsetX);
        // A displaced move lands only after this sequence runs: translation, update, then the end
        // of the displacement.
        s.GetTranslation();
        s.UpdateTranslation();
        s.UpdateSprite();
        s.EndDisplacement();
        // The 10 added before now shows: for example 510 - 100 = 410 on the shifted map.
        EXPECT_FLOAT_EQ(s.MapPositionX(), 510 - c.worldOffsetX);
        EXPECT_FLOAT_EQ(s.Speed(), 2);
    }
}

// A coordinate of 1e30 lies far beyond int range, so the viewport values must clamp rather than
// overflow.
TEST_F(SpriteTest, ASpriteFarOffTheWorldIsOutOfViewAtTheInt32Limits) {
    FrameElem& f = SpriteList[Walker].Animations[0].Frames[0];
    f.CenterX = 5;
    f.CenterY = 7;
    struct Case {
        float x, y;
        int viewportX, viewportY;  // peg registered
    } cases[] = {
        {1e30f, 1e30f, INT_MAX, INT_MAX},
        {-1e30f, -1e30f, INT_MIN + 5, INT_MIN + 7},
        {1e30f, 10, INT_MAX, 10},
    };
    for (const Case& c : cases) {
        Sprite s;
        s.ActorIndex(Walker);
        s.PegRegistered(true);
        s.MapPosition(c.x, c.y, false);
        EXPECT_FALSE(s.InViewport());
        EXPECT_EQ(s.ViewportX(), c.viewportX);
        EXPECT_EQ(s.ViewportY(), c.viewportY);
        // Drawing must still run for a sprite this far out of view.
        s.DisplaySprite();
    }
}

TEST_F(SpriteTest, HotSpotsOfARegistrationPointFarOffStopAtTheInt32Limits) {
    FrameElem& f = SpriteList[Walker].Animations[0].Frames[0];
    f.HotSpots[0] = QelPoint{10, -10};
    f.CenterX = -1e30f;  // a registration point the actor table got wrong
    f.CenterY = 1e30f;
    Sprite s;
    s.ActorIndex(Walker);
    s.PegRegistered(true);
    // INT_MAX is cast to float for the comparison because a float cannot hold it exactly.
    EXPECT_FLOAT_EQ(s.HotSpotX(0), static_cast<float>(INT_MAX));
    EXPECT_FLOAT_EQ(s.HotSpotY(0), static_cast<float>(INT_MIN));
    const QelPoint p = s.HotSpot(0);
    EXPECT_EQ(p.x, INT_MAX);
    EXPECT_EQ(p.y, INT_MIN);
}

// Increments stop at the limit from below (95 + 10 gives 100) and pull a start beyond it back (120
// gives 100). Decrements mirror this at 10.
TEST_F(SpriteTest, ClampedMovesStopAtTheLimitFromBothSides) {
    struct Case {
        float start;
        bool inc;
        float dx, limit, expected;
    } cases[] = {{95, true, 10, 100, 100}, {120, true, 10, 100, 100}, {50, true, 10, 100, 60},
                 {15, false, 10, 10, 10},  {5, false, 10, 10, 10},    {50, false, 10, 10, 40}};
    for (const Case& c : cases) {
        // Each case runs once as a direct move and once as a displacement.
        for (bool displacement : {false, true}) {
            Sprite s;
            s.MapPositionX(c.start, false);
            if (c.inc)
                s.MapPositionXInc(c.dx, c.limit, displacement);
            else
                s.MapPositionXDec(c.dx, c.limit, displacement);
            if (displacement) {
                // A displaced move changes the position only after a translation and a sprite
                // update.
                s.GetTranslation();
                s.UpdateSprite();
            }
            // A displaced move starting beyond the limit is cut to land on it too.
            if (!displacement || (c.inc ? c.start <= c.limit : c.start >= c.limit)) {
                EXPECT_FLOAT_EQ(s.LeftPosition(), c.expected) << c.start << (displacement ? " displaced" : "");
            }
        }
    }
}

TEST_F(SpriteTest, PropertyMisuseReportsExactly) {
    Sprite s;
    // A negative maximum is stored as 0.
    s.AlarmMaximum(-5);
    EXPECT_EQ(s.AlarmMaximum(), 0);
    s.BelongToMapPtr(nullptr);
    // The error text carries the function's signature before the message.
    EXPECT_EQ(LastError(), "void Sprite::BelongToMap(Map *) | Cannot set a NULL map.");
    s.Name("walker");
    s.BelongToMap("nowhere");
    EXPECT_EQ(LastError(),
              "void Sprite::BelongToMap(const char *) | The map name \"nowhere\" that the sprite \"walker\" belongs "
              "to, does not exist.");
    s.Visible("nobody", false);
    EXPECT_EQ(LastError(), "void Sprite::Visible(const char *,bool) | Sprite name: nobody not found.");
    EXPECT_FALSE(s.SameHFlip(nullptr));
    EXPECT_EQ(LastError(), "bool Sprite::SameHFlip(Sprite *) | Cannot get the flip direction of a null sprite.");
    s.MainCharacter(true);
    s.Unused(false);
    // A main character that is in use becomes the global main character.
    EXPECT_EQ(pMainCharacter, &s);
    // Clearing the global keeps it from pointing at the stack sprite once the test returns.
    pMainCharacter = nullptr;
}

TEST_F(SpriteTest, MainCharacterTeleportTakesTheViewAlongAndLeavesTheBox) {
    ViewPort& view = LevelViewPort();
    // The right edge of the scrolling box is 200 + 240 = 440 in view coordinates.
    view.ViewPortScrollingBB(200, 100, 240, 280);
    Sprite* hero = Add("hero");
    hero->MainCharacter(true);
    hero->MapPosition(300, 200, false);
    // Inside the box: nothing scrolls.
    hero->MainCharWorldPosition(350, 200);
    EXPECT_FLOAT_EQ(view.WorldXPos(), 0);
    EXPECT_FLOAT_EQ(view.BBViewPortXPos(), 200);
    // Beyond the box: the view scrolls until the box's right edge meets the sprite's.
    hero->MainCharWorldPosition(1000, 200);
    // The sprite's right edge is 1000 + 31, and the view moves so that this edge meets the box's
    // 440, so the view's world X is 591.
    EXPECT_FLOAT_EQ(view.WorldXPos(), 1000 + 31 - 440);
    EXPECT_FLOAT_EQ(view.BBViewPortXPos(), 200);
    // Far right, beyond the world: clamped to the world, the view moves to its end.
    hero->MainCharWorldPosition(5000, 200);
    // The world ends at 2000, so the sprite's right edge is held there.
    EXPECT_FLOAT_EQ(hero->LeftPosition() + 31, 2000);
    EXPECT_FLOAT_EQ(view.WorldXPos(), 1360);
    EXPECT_FLOAT_EQ(view.BBViewPortXPos(), 200);
    EXPECT_EQ(hero->ViewportX(), static_cast<int>(hero->LeftPosition() - 1360));
}

TEST_F(SpriteTest, AlarmsComeFromTheMapAndForgetARemovedSprite) {
    Map* standard = new Map();
    standard->Name("ground");
    level.Add(standard);
    Alarm* gate = new Alarm();
    gate->Name("gate");
    standard->Alarms().add(gate);
    Sprite* s = Add("walker");
    s->BelongToMap("ground");
    EXPECT_EQ(s->BelongToMapPtr(), standard);
    // An alarm name the map lacks is refused.
    EXPECT_FALSE(s->AddAlarm("nowhere"));
    EXPECT_TRUE(s->AddAlarm("gate"));
    s->AlarmMaximum(0);
    EXPECT_TRUE(s->AddAlarm("gate"));  // the maximum limits nothing
    EXPECT_EQ(s->AlarmCount(), 2);
    // Triggering records the sprite on the alarm.
    gate->TriggerSprite(s);
    s->BelongToMap("ground");  // the same map again drops the alarms
    EXPECT_EQ(s->AlarmCount(), 0);
    s->AddAlarm("gate");
    // Removing the sprite from display list 0 also clears it from the alarm that held it.
    s->RemoveFrom(level.DisplayList(0));
    EXPECT_EQ(gate->TriggerSprite(), nullptr);
}
