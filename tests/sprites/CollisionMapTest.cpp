// SPDX-License-Identifier: Zlib
#include <cmath>
#include <string>

#include "CollisionFixture.h"
#include "logic/Alarm.h"
#include "logic/LogicTablesInternal.h"

namespace {

using CollisionMap = CollisionTest;

// A wall at x running down from y1 to y2: its normal (-1, 0) faces a sprite
// coming from the left.
CollisionSegment WallFacingLeft(float x, float y1, float y2, int id = 1, unsigned char type = 0) {
    // With y2 below y1 on screen the direction is (0, 1), so the normal (-dirY, dirX) is (-1, 0);
    // passing y2 above y1 would turn it to face right.
    return CollisionSegment(x, y1, x, y2, id, type, 0);
}
// A floor at y running from x2 back to x1: its normal (0, -1) faces a sprite
// coming from above.
CollisionSegment FloorFacingUp(float x1, float x2, float y, int id = 0, unsigned char type = 0) {
    // The end points go in as x2 then x1, so the direction is (-1, 0) and the normal (-dirY, dirX)
    // is (0, -1), facing up; this holds only while x1 is left of x2.
    return CollisionSegment(x2, y, x1, y, id, type, 0);
}

// The box actor is 32 wide, so at mapX 100 its right edge is at 131.
TEST_F(CollisionMap, BoxModeStopsOneSampleBeforeTheFirstTouch) {
    // Box right edge at 131; the wall at 131 + gap. Samples come once per pixel
    // of travel, so the factor is (gap - 1) / speed, 0 at or below speed 1.
    const float speeds[] = {0, 0.5f, 1, 4, 17};
    // The gaps sit around and on the speeds, so each speed meets a wall exactly at its reach, one
    // pixel short of it, and beyond it.
    const int gaps[] = {0, 1, 3, 4, 5, 17, 18};
    for (float speed : speeds)
        for (int gap : gaps) {
            Map& map = NewMap(640, 480);
            const float wallX = 131.0f + float(gap);
            map.AddCollisionData(WallFacingLeft(wallX, 50, 250));
            Sprite* s = Add("mover", BoxActor, &map, 100, 100);
            s->CheckCollisionWithMap(true);
            Aim(s, 1, 0, speed);
            Step(s);
            // A gap equal to the speed still counts as reached, so speed 0 with gap 0 collides.
            const bool reaches = float(gap) <= speed;
            // 1.5 is the factor left when nothing is met. Speed 4 gap 3 gives (3 - 1) / 4 = 0.5;
            // speed 17 gap 17 gives 16 / 17; speed 0.5 or 1 with any reached gap gives 0, the
            // sprite staying put.
            const float expected = !reaches ? 1.5f : speed <= 1.0f ? 0.0f : std::max(0.0f, float(gap - 1) / speed);
            const std::string at = "speed " + std::to_string(speed) + " gap " + std::to_string(gap);
            EXPECT_FLOAT_EQ(s->CollisionFactor(), expected) << at;
            EXPECT_EQ(s->CollisionWithMap(), reaches) << at;
            EXPECT_EQ(sprites::CollisionWithMap(*s, 1), reaches) << at;
            // The box's right edge at mapX + 31 ends at or left of the wall, whichever case was
            // taken.
            EXPECT_LE(s->mapX + 31.0f, wallX) << at;  // never inside the wall
            // Each case builds its own map and sprite; clearing both keeps the next NewMap named
            // map0 and the next sprite alone in the list.
            level.DisplayList(0).del();
            maps.clear();
        }
}

// The wall lies 2 pixels past the box's right edge at 131; the circle of radius 10 at (400, 116)
// starts at x 390, level with the box's middle row.
TEST_F(CollisionMap, BoxModeIgnoresSegmentsBehindTheMotionAndAlwaysStopsAtCircles) {
    Map& map = NewMap(640, 480);
    map.AddCollisionData(WallFacingLeft(133, 50, 250));
    map.AddCollisionData(CollisionCircle(400, 116, 10, 5, 0));
    Sprite* s = Add("mover", BoxActor, &map, 100, 100);
    s->CheckCollisionWithMap(true);

    // The wall is within reach but behind the motion, so the whole 4-pixel move is made: 100 - 4 =
    // 96.
    Aim(s, -1, 0, 4);  // moving away from a wall 2 pixels to the right
    Step(s);
    EXPECT_FLOAT_EQ(s->CollisionFactor(), 1.5f);
    EXPECT_FLOAT_EQ(s->mapX, 96.0f);

    // At 355 the right edge is 386, 4 pixels from the circle's left at 390. A segment met like
    // that would give (4 - 1) / 10 = 0.3, yet the circle leaves factor 0 and no move.
    s->MapPosition(355, 100, false);  // circle reached at the 4th of 10 samples
    Aim(s, 1, 0, 10);
    Step(s);
    EXPECT_FLOAT_EQ(s->CollisionFactor(), 0.0f);
    EXPECT_TRUE(sprites::CollisionWithMap(*s, 5));
    EXPECT_FLOAT_EQ(s->mapX, 355.0f);
}

// A 640 x 480 bitmap in a 4000 x 2000 world: floors beyond the bitmap but
// inside the world hold a falling sprite, as floors inside the bitmap do;
// floors beyond the world's edge are met by nothing.
TEST_F(CollisionMap, FloorsBeyondASmallBitmapHoldInsideTheWorldOnly) {
    // The world is 4000 wide (set in SetUp) and the bitmap 640, so 300 and 3000 differ only in
    // being inside the bitmap or not, and 4300 is past the world.
    const struct {
        const char* what;
        float x;
        bool holds;
    } rows[] = {
        {"inside the bitmap", 300, true},
        {"beyond the bitmap", 3000, true},
        {"at the world's far end", 3950, true},
        {"beyond the world", 4300, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Map& map = NewMap(640, 480);
        // Each floor spans 100 pixels either side of the sprite's x at y 300.
        map.AddCollisionData(FloorFacingUp(row.x - 100, row.x + 100, 300));
        // The box starts with its bottom at 231; 30 frames at 8 pixels would carry it 240 pixels
        // down, well past 300 unless something holds it.
        Sprite* s = Add("faller", BoxActor, &map, row.x, 200);
        s->CheckCollisionWithMap(true);
        for (int frame = 0; frame < 30; ++frame) {
            Aim(s, 0, 1, 8);
            Step(s);
        }
        EXPECT_EQ(s->CollisionWithMap(), row.holds);
        // Held means the box bottom at mapY + 32 is no lower than the floor; not held means its
        // top fell past it.
        if (row.holds)
            EXPECT_LE(s->mapY + 32.0f, 300.0f);
        else
            EXPECT_GT(s->mapY, 300.0f);
        level.DisplayList(0).del();
        maps.clear();
    }
}

// The box bottom at 131 is 2 pixels above the floor at 133 and falls 4, so a solid floor gives (2
// - 1) / 4 = 0.25.
TEST_F(CollisionMap, RecordOnlyShapesAndGhostSpritesPassThrough) {
    struct Row {
        const char* what;
        unsigned char type;
        bool ghost;
        float factor;
    } rows[] = {
        {"solid floor", 0x02, false, 0.25f},
        {"floor with bit 0", 0x03, false, 1.5f},
        {"ghost sprite", 0x02, true, 1.5f},
    };
    for (const Row& row : rows) {
        Map& map = NewMap(640, 480);
        // Type 0x02 sets bit 1 only; 0x03 adds bit 0, which makes the floor record-only in this
        // test.
        map.AddCollisionData(FloorFacingUp(50, 250, 133, 0, row.type));
        Sprite* s = Add("faller", BoxActor, &map, 100, 100);
        s->CheckCollisionWithMap(true);
        s->GhostCollisionWithMap(row.ghost);
        Aim(s, 0, 1, 4);
        Step(s);
        // Record-only and ghost rows keep the no-hit factor 1.5, yet the next line shows the floor
        // still listed as struck.
        EXPECT_FLOAT_EQ(s->CollisionFactor(), row.factor) << row.what;
        EXPECT_TRUE(sprites::CollisionWithMap(*s, 0)) << row.what;
        // The bit query counts from 1: number 2 reads the 0x02 bit, set in every row, and 3 reads
        // 0x04, set in none.
        EXPECT_TRUE(sprites::MapCollisionDataFlagBit(*s, 2)) << row.what;  // every row has bit 1
        EXPECT_FALSE(sprites::MapCollisionDataFlagBit(*s, 3)) << row.what;
        level.DisplayList(0).del();
        maps.clear();
    }
}

// The wall is 19 pixels from the right edge at 131 and the move is 60, far more than the gap,
// whether the sprite is tested by box or by its four segments.
TEST_F(CollisionMap, FastSpritesDoNotTunnelThroughThinWalls) {
    for (bool byBox : {true, false}) {
        Map& map = NewMap(640, 480);
        map.AddCollisionData(WallFacingLeft(150, 50, 250));
        Sprite* s = Add("bullet", byBox ? BoxActor : ShapeActor, &map, 100, 100, byBox);
        s->CheckCollisionWithMap(true);
        Aim(s, 1, 0, 60);
        Step(s);
        EXPECT_LT(s->CollisionFactor(), 1.0f) << (byBox ? "box" : "shapes");
        EXPECT_LE(s->mapX + 31.0f, 150.0f) << (byBox ? "box" : "shapes");
        // The lower bound is 150 - 2 - 1 = 147: the sprite must stop within 3 pixels of the wall,
        // not far short of it.
        EXPECT_GE(s->mapX + 31.0f, 150.0f - 60.0f / 30.0f - 1.0f) << (byBox ? "box" : "shapes");
        level.DisplayList(0).del();
        maps.clear();
    }
}

// The player's way of landing: the feet (id 1) reach a floor (id 0).
TEST_F(CollisionMap, ShapeModeLandsWalksIntoWallsSlopesAndCircles) {
    // Each row's first letter picks the start below: only the slope row begins with 'f'.
    struct Row {
        const char* what;
        float dx, dy;
        int ownId, mapId;
        float nx, ny;  // the normal the bounce will use
    } rows[] = {
        {"landing on a floor", 0, 1, FeetId, FloorId, 0, -1},
        {"walking into a wall", 1, 0, SideId, WallId, -1, 0},
        {"falling onto a slope", 0, 1, FeetId, 6, std::sqrt(0.5f), -std::sqrt(0.5f)},
    };
    for (const Row& row : rows) {
        Map& map = NewMap(640, 480);
        // All three shapes are on every row's map; the start position decides which one the
        // 12-pixel move reaches first.
        map.AddCollisionData(FloorFacingUp(50, 250, 140));
        map.AddCollisionData(WallFacingLeft(140, 50, 250));
        // A slope going down to the right under x 300..400, normal up and right.
        map.AddCollisionData(CollisionSegment(400, 200, 300, 100, 6, 0, 0));
        // At (330, 95) the feet span x 330..361 at y 126; the slope is at y 230 - x there, 130 at
        // x 330, so the gap is 4.
        const float x = row.what[0] == 'f' ? 330.0f : 100.0f;
        const float y = row.what[0] == 'f' ? 95.0f : 100.0f;
        Sprite* s = Add("player", ShapeActor, &map, x, y, false);
        s->CheckCollisionWithMap(true);
        Aim(s, row.dx, row.dy, 12);
        const float before = row.dx != 0 ? s->mapX : s->mapY;
        Step(s);
        // In shape mode the factor scales the move directly: landing from feet at 131 to a floor
        // at 140 moves about factor × 12.
        const float moved = (row.dx != 0 ? s->mapX : s->mapY) - before;
        EXPECT_LT(s->CollisionFactor(), 1.0f) << row.what;
        EXPECT_NEAR(moved, s->CollisionFactor() * 12.0f, 1e-4f) << row.what;
        EXPECT_TRUE(sprites::Collision(*s, row.ownId)) << row.what;
        EXPECT_TRUE(sprites::CollisionWithMap(*s, row.mapId)) << row.what;
        EXPECT_NEAR(s->LastHitSegment().NormalX(), row.nx, 1e-5f) << row.what;
        EXPECT_NEAR(s->LastHitSegment().NormalY(), row.ny, 1e-5f) << row.what;
        level.DisplayList(0).del();
        maps.clear();
    }
}

TEST_F(CollisionMap, ShapeModeStopsAtTheFloorWithoutPassingIt) {
    for (float speed : {1.0f, 3.0f, 8.0f, 25.0f}) {
        for (float gap : {0.5f, 2.0f, 7.0f}) {
            Map& map = NewMap(640, 480);
            map.AddCollisionData(FloorFacingUp(50, 250, 131.0f + gap));
            Sprite* s = Add("player", ShapeActor, &map, 100, 100, false);
            s->CheckCollisionWithMap(true);
            Aim(s, 0, 1, speed);
            Step(s);
            const std::string at = "speed " + std::to_string(speed) + " gap " + std::to_string(gap);
            if (gap <= speed) {
                EXPECT_LT(s->CollisionFactor(), 1.0f) << at;
            }
            EXPECT_LE(s->mapY + 31.0f, 131.0f + gap) << at;
            level.DisplayList(0).del();
            maps.clear();
        }
    }
}

// The circle's top is at y 140, 9 pixels under the feet at 131, and its centre x 116 lies under
// the square's middle.
TEST_F(CollisionMap, ShapeModeAgainstACircleTakesItsTangent) {
    Map& map = NewMap(640, 480);
    map.AddCollisionData(CollisionCircle(116, 150, 10, 8, 0));
    Sprite* s = Add("player", ShapeActor, &map, 100, 100, false);
    s->CheckCollisionWithMap(true);
    Aim(s, 0, 1, 12);
    Step(s);
    EXPECT_LT(s->CollisionFactor(), 1.0f);
    EXPECT_TRUE(sprites::Collision(*s, FeetId));
    EXPECT_TRUE(sprites::CollisionWithMap(*s, 8));
    // The tangent's normal opposes the fall.
    EXPECT_LT(s->LastHitSegment().NormalY(), 0.0f);
    // The feet end no lower than the circle's top, allowing 0.001 for the tangent's rounding.
    EXPECT_LE(s->mapY + 31.0f, 140.0f + 1e-3f);
}

// A circle falling onto a floor: a record-only floor, or a ghost, keeps the
// move whole but still names the surface struck.
TEST_F(CollisionMap, ShapeModeRecordOnlyHitsStillNameTheSurface) {
    // The ball's circle of radius 16 at (16, 16) puts its bottom at 132 from mapY 100, 8 pixels
    // above the floor at 140, and the fall is 12.
    struct Row {
        const char* what;
        unsigned char type;
        bool ghost;
        bool stops;
    } rows[] = {
        {"solid floor", 0, false, true},
        {"floor with bit 0", 1, false, false},
        {"ghost sprite", 0, true, false},
    };
    for (const Row& row : rows) {
        Map& map = NewMap(640, 480);
        map.AddCollisionData(FloorFacingUp(50, 250, 140, FloorId, row.type));
        Sprite* s = Add("ball", CircleActor, &map, 100, 100, false);
        s->CheckCollisionWithMap(true);
        s->GhostCollisionWithMap(row.ghost);
        Aim(s, 0, 1, 12);
        Step(s);
        EXPECT_EQ(s->CollisionFactor() < 1.0f, row.stops) << row.what;
        EXPECT_TRUE(sprites::Collision(*s, BallId)) << row.what;
        EXPECT_TRUE(sprites::CollisionWithMap(*s, FloorId)) << row.what;
        EXPECT_FLOAT_EQ(s->LastHitSegment().NormalX(), 0.0f) << row.what;
        EXPECT_FLOAT_EQ(s->LastHitSegment().NormalY(), -1.0f) << row.what;
        level.DisplayList(0).del();
        maps.clear();
    }
}

// GhostCollision sets both ghost flags, and reads true when either is on; CheckSameType and
// CheckSameDisplayList read back the same value, whichever one was set.
TEST_F(CollisionMap, TheCombinedSwitchesAreTheSeparateFlags) {
    const struct Row {
        const char* what;
        void (*set)(Sprite&);
        bool ghostMap, ghostSprite, ghost, sameList;
    } rows[] = {
        {"ghost on", [](Sprite& s) { s.GhostCollision(true); }, true, true, true, false},
        {"ghost off",
         [](Sprite& s) {
             s.GhostCollision(true);
             s.GhostCollision(false);
         },
         false, false, false, false},
        {"map ghost only", [](Sprite& s) { s.GhostCollisionWithMap(true); }, true, false, true, false},
        {"sprite ghost only", [](Sprite& s) { s.GhostCollisionWithSprite(true); }, false, true, true, false},
        {"same type", [](Sprite& s) { s.CheckSameType(true); }, false, false, false, true},
        {"same list", [](Sprite& s) { s.CheckSameDisplayList(true); }, false, false, false, true},
    };
    for (const Row& row : rows) {
        Sprite s;
        row.set(s);
        EXPECT_EQ(s.GhostCollisionWithMap(), row.ghostMap) << row.what;
        EXPECT_EQ(s.GhostCollisionWithSprite(), row.ghostSprite) << row.what;
        EXPECT_EQ(s.GhostCollision(), row.ghost) << row.what;
        EXPECT_EQ(s.CheckSameType(), row.sameList) << row.what;
        EXPECT_EQ(s.CheckSameDisplayList(), row.sameList) << row.what;
    }
    // A ghost passes through a solid floor.
    Map& map = NewMap(640, 480);
    map.AddCollisionData(FloorFacingUp(50, 250, 140, FloorId, 0));
    Sprite* s = Add("ball", CircleActor, &map, 100, 100, false);
    s->CheckCollisionWithMap(true);
    s->GhostCollision(true);
    Aim(s, 0, 1, 12);
    Step(s);
    // A ghost keeps a factor above 1 through a solid floor, yet the floor is still recorded as
    // struck.
    EXPECT_GT(s->CollisionFactor(), 1.0f);
    EXPECT_TRUE(sprites::CollisionWithMap(*s, FloorId));
}

TEST_F(CollisionMap, HitListsHoldEachShapeOnceAndAtMostFifteen) {
    Map& map = NewMap(640, 480);
    // One segment lying on the cell border x = 128, met from two cells.
    map.AddCollisionData(CollisionSegment(128, 40, 128, 300, 1, 0, 0));
    Sprite* s = Add("mover", BoxActor, &map, 90, 100);
    s->CheckCollisionWithMap(true);
    // Ghosting lets the sweep go on past the touch, from right edge 121 to 131, through both
    // cells, so any double listing would show.
    s->GhostCollisionWithMap(true);
    Aim(s, 1, 0, 10);
    Step(s);
    EXPECT_EQ(s->mapShapesHit.Size(), 1u);

    // Twenty short floors under a wide fall, all recorded only: fifteen listed.
    Map& wide = NewMap(640, 480);
    // Twenty one-pixel floors ids 0 to 19 cover x 100..120, all under the box's 100..131, and lie
    // within the 20-pixel fall from 131 to 140.
    for (int i = 0; i < 20; ++i) wide.AddCollisionData(FloorFacingUp(100.0f + float(i), 101.0f + float(i), 140, i));
    Sprite* faller = Add("faller", BoxActor, &wide, 100, 100);
    faller->CheckCollisionWithMap(true);
    faller->GhostCollisionWithMap(true);
    Aim(faller, 0, 1, 20);
    Step(faller);
    // Twenty shapes are struck but the list stops at fifteen.
    EXPECT_EQ(faller->mapShapesHit.Size(), 15u);
}

// A sprite with no map takes its whole move and reports factor 1.5.
TEST_F(CollisionMap, NoMapNoGridAndTheMapEdgesAreSafe) {
    Sprite* lost = Add("lost", ShapeActor, nullptr, 10, 10, false);
    lost->CheckCollisionWithMap(true);
    Aim(lost, 1, 1, 30);
    Step(lost);
    EXPECT_FLOAT_EQ(lost->CollisionFactor(), 1.5f);

    // A default-built map has no grid set, so the step and the look-ahead below find nothing to
    // test.
    auto gridless = std::make_unique<Map>();
    Sprite* plain = Add("plain", BoxActor, gridless.get(), 10, 10);
    plain->CheckCollisionWithMap(true);
    Aim(plain, 1, 0, 5);
    Step(plain);
    EXPECT_FLOAT_EQ(plain->CollisionFactor(), 1.5f);
    EXPECT_FALSE(sprites::LookAheadCollisionWithMap(*plain, sprites::RIGHT, 7, -1));

    // Beyond every edge of a map with shapes along its borders.
    Map& map = NewMap(300, 200);
    map.AddCollisionData(WallFacingLeft(299, 0, 199));
    map.AddCollisionData(FloorFacingUp(0, 299, 199));
    const struct {
        float x, y, dx, dy;
    } places[] = {
        {-500, -500, -1, -1}, {1e6f, 1e6f, 1, 1}, {280, 100, 1, 0},
        {100, 185, 0, 1},     {-40, 100, 1, 0},   {290, 190, 1, 1},
    };
    // These cases assert nothing; they run the step and all four look-ahead codes at corners,
    // borders and points far outside the map, by box and by shapes.
    for (bool byBox : {true, false})
        for (const auto& p : places) {
            Sprite* s = Add("edge", byBox ? BoxActor : ShapeActor, &map, p.x, p.y, byBox);
            s->CheckCollisionWithMap(true);
            Aim(s, p.dx, p.dy, 40);
            Step(s);
            for (unsigned code = 0; code < 4; ++code) sprites::LookAheadCollisionWithMap(*s, code, 7, -1);
        }
    // A negative speed (the setter refuses one, a restored record may hold
    // one) samples the move once instead of looping for ever.
    Sprite* backwards = Add("backwards", BoxActor, &map, 250, 100);
    // Speed 0 through the setter, then a negative value written straight into the field, and
    // GetTranslation rebuilt from it.
    backwards->CheckCollisionWithMap(true);
    Aim(backwards, 1, 0, 0);
    backwards->speed = -60;
    backwards->GetTranslation();
    Step(backwards);
    EXPECT_FLOAT_EQ(backwards->CollisionFactor(), 1.5f);
}

TEST_F(CollisionMap, QueriesReportUnknownIdsAndBits) {
    Map& map = NewMap(640, 480);
    map.AddCollisionData(FloorFacingUp(50, 250, 200, 0));
    Sprite* s = Add("player", ShapeActor, &map, 100, 100, false);
    // The report is cleared so that each LastError below reads only what the query before it left.
    ClearUserErrors();
    EXPECT_FALSE(sprites::CollisionWithMap(*s, 0));  // known, not touched
    EXPECT_EQ(LastError(), "");
    EXPECT_FALSE(sprites::CollisionWithMap(*s, 42));
    // The message names map0, the name NewMap gives the first map it makes.
    EXPECT_EQ(LastError(), "The collision ID number 42 is not implemented in the map map0.");
    EXPECT_FALSE(sprites::Collision(*s, FeetId));
    EXPECT_EQ(LastError(), "");
    EXPECT_FALSE(sprites::Collision(*s, 42));
    EXPECT_EQ(LastError(), "The collision ID number 42 of the current sprite is not implemented.");
    // Both 1 and 9 lie just outside the 2 to 8 range, for the owner's bits and the other sprite's
    // alike.
    for (unsigned n : {1u, 9u}) {
        EXPECT_FALSE(sprites::OwnerCollisionDataFlagBit(*s, n));
        EXPECT_EQ(LastError(),
                  "The range allowed to test a bit value from the collision data attribute is between 2 and 8.");
        EXPECT_FALSE(sprites::SpriteCollisionDataFlagBit(*s, n));
        EXPECT_NE(LastError(), "");
    }
    // Without a map even a known id leaves a report.
    Sprite* lost = Add("lost", ShapeActor, nullptr, 0, 0, false);
    EXPECT_FALSE(sprites::CollisionWithMap(*lost, 0));
    EXPECT_NE(LastError(), "");
}

// The count the alarm's behaviour bumps; CountRun is put in slot 0 of the function table below.
int alarmRuns = 0;
void CountRun(void*) { ++alarmRuns; }

// A sprite walking through a once-only zone fires it once per entry, judged by
// its frame's box at its map position before it moves.
TEST_F(CollisionMap, SpritesFireTheAlarmsTheyEnter) {
    // The table gets a single slot for CountRun; it is freed and emptied at the end of the test.
    FArray = NewVoidPointers(1);
    maxFIndex = 0;
    FArray[0] = reinterpret_cast<void*>(&CountRun);
    alarmRuns = 0;
    {
        Map& map = NewMap(640, 480);
        // The zone is a circle of radius 5 at (200, 116), spanning x 195..205 on the box's middle
        // row, and fires its behaviour only once per entry.
        Alarm zone;
        zone.AddCollisionData(CollisionCircle(200, 116, 5, 1, 0));
        zone.GetBehavior().AddFunction(0, true);
        zone.ExecuteOnce(true);
        Sprite* s = Add("walker", BoxActor, &map, 150, 100);
        // The sprite's alarm list holds the zone's address, so it is cleared below while the zone
        // still lives.
        s->alarms.Add(&zone);
        std::string runs;
        for (int frame = 0; frame < 16; ++frame) {
            Aim(s, frame < 8 ? 1.0f : -1.0f, 0, 10);  // right for 8 frames, then back
            Step(s);
            // One digit per frame: the box, judged at 150, 160, 170 and so on, first overlaps the
            // zone at 170 (span 170..201), so the count turns 1 at frame 2 and stays there while
            // it is inside; back from 230 leftwards it re-enters at 200 on frame 11 and turns 2.
            runs += char('0' + alarmRuns);
        }
        // Touching while the box spans x 195..205: frames 2 to 5 going right, 10 to 13 coming back.
        EXPECT_EQ(runs, "0011111111122222");
        s->alarms.Clear();
    }
    FreeVoidPointers(FArray);
    FArray = nullptr;
    maxFIndex = -1;
}

}  // namespace
