// SPDX-License-Identifier: Zlib
// The level builder run on the registered levels with the generated assets:
// spot checks of the Menu and Level_1, and every level built without a single
// report, its camera sprite inside the scrolling box and on the map.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <cstring>
#include <string>
#include <vector>

#include "BuiltLevelFixture.h"
#include "levels/LevelData.h"
#include "sound/Sound.h"
#include "sound/StreamedSound.h"

namespace {

// The four edges go into one array, so a single comparison checks the whole box and prints all
// four values when it fails.
std::array<float, 4> Corners(const FRECT& r) { return {r.left, r.top, r.right, r.bottom}; }

class LevelBuilderTest : public gametest::BuiltLevelTest {};

TEST_F(LevelBuilderTest, MenuHasTitleMapFiguresAndStartsItsMusic) {
    GameNode* menu = Build(0);
    ASSERT_NE(menu, nullptr);
    // An empty error message means the build reported nothing; Reported() adds whatever was
    // reported to the failure message.
    EXPECT_STREQ(_UE.ErrorMessage, "") << Reported();

    EXPECT_EQ(menu->WorldWidth(), 640u);
    EXPECT_EQ(menu->WorldHeight(), 480u);
    EXPECT_EQ(menu->FramesPerSecond(), 60u);
    EXPECT_TRUE(menu->QuitOnEscape());
    EXPECT_FALSE(menu->ShowScrollingBoundingBox());
    EXPECT_TRUE(menu->GetBehavior().IsFunctionAdded(FunctionNo::title));

    ViewPort& view = menu->GetViewPort();
    const FRECT box = view.BBViewPortRect();
    EXPECT_EQ(Corners(box), (std::array<float, 4>{0, 0, 640, 480}));
    EXPECT_EQ(view.MaxInflateBBLeft(), 0.0f);
    EXPECT_EQ(view.WorldXPos(), 0.0f);
    EXPECT_EQ(view.Width(), 640.0f);
    EXPECT_EQ(view.Height(), 480.0f);

    // The menu has a single map, and it is looked up by the name "level".
    ASSERT_EQ(menu->Maps().Count(), 1u);
    Map* map = Map::Search("level");
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(map->IsMasterMap());
    EXPECT_STREQ(map->FileName(), "title.bmp");
    EXPECT_EQ(map->Shapes().Count(), 0u);
    EXPECT_EQ(map->SpacePartitionGridSize(), 128u);

    // Two effects and two tunes; "enter" plays from the build on, the standard
    // jump and shot effects are not registered here.
    EXPECT_EQ(menu->Sounds().Count(), 2u);
    EXPECT_EQ(menu->StreamedSounds().Count(), 2u);
    ASSERT_NE(StreamedSound::Search("enter"), nullptr);
    // "enter" is already playing straight after Build, before any frame has run, while "mus"
    // waits.
    EXPECT_TRUE(StreamedSound::Search("enter")->IsPlaying());
    EXPECT_FALSE(StreamedSound::Search("mus")->IsPlaying());
    ClearReports();
    EXPECT_EQ(Sound::Search("JumpOne"), nullptr);

    // Nine sprites in all: five "reveal", one "eveal", one "veal", plus "decider" and
    // "titleScreen". The counts of 5, 1 and 1 show that names are matched whole, not by substring.
    EXPECT_EQ(SpriteCount(menu), 9);
    EXPECT_EQ(CountNamed(menu, "reveal"), 5);
    EXPECT_EQ(CountNamed(menu, "eveal"), 1);
    EXPECT_EQ(CountNamed(menu, "veal"), 1);
    Sprite* decider = Sprite::Search("decider");
    ASSERT_NE(decider, nullptr);
    EXPECT_FALSE(decider->Visible());
    EXPECT_EQ(decider->VariableNumber(), 1);
    EXPECT_EQ(decider->ActorIndex(), 3);
    EXPECT_TRUE(decider->behavior.IsFunctionAdded(FunctionNo::deciderLogic));
    Sprite* title = Sprite::Search("titleScreen");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->ActorIndex(), 4);
    EXPECT_FALSE(title->Visible());
}

TEST_F(LevelBuilderTest, Level1HasItsSegmentsSoundsAndOwnPlayerAndGoal) {
    GameNode* first = Build(1);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(_UE.ErrorMessage, "") << Reported();

    Map* map = Map::Search("level");
    ASSERT_NE(map, nullptr);
    EXPECT_FALSE(map->IsMasterMap());
    EXPECT_STREQ(map->FileName(), "noltlvl1dash1.bmp");
    EXPECT_EQ(map->ScrollRatioX(), 0.0f);
    EXPECT_TRUE(map->UseTransparency());
    // Level_1's map keys out 0xDC00FF, and its scroll ratio of 0 is checked just above.
    EXPECT_EQ(map->TransparencyColor(), 0xDC00FFul);
    // The shapes are the seven lines of the level, each from its own first point.
    std::multiset<std::array<float, 5>> expected{
        {632, 394, 359, 394, 0}, {359, 394, 359, 267, 1}, {359, 267, 277, 267, 0}, {277, 267, 277, 398, 1},
        {271, 398, 1, 398, 0},   {2, 411, 2, 1, 1},       {637, 0, 637, 472, 1}};
    // A multiset makes the check ignore list order while still counting duplicates; the id is
    // stored as a float so each segment forms one five-value key.
    std::multiset<std::array<float, 5>> actual;
    // The shape list is walked until its end marker. Each node is read as a CollisionSegment, and
    // its origin, end and id are compared.
    for (node* p = map->Shapes().Head(); !p->EOList(); p = p->Next()) {
        auto* s = static_cast<CollisionSegment*>(p);
        actual.insert({s->OriginX(), s->OriginY(), s->EndX(), s->EndY(), float(s->Id())});
    }
    EXPECT_EQ(actual, expected);

    // "mus" and the effects "name", "shoot" and the eight standard ones.
    EXPECT_EQ(first->StreamedSounds().Count(), 1u);
    EXPECT_FALSE(StreamedSound::Search("mus")->IsPlaying());
    // Ten effects: "name", "shoot" and the eight standard jump and shot effects. Four of them are
    // looked up by name as samples.
    EXPECT_EQ(first->Sounds().Count(), 10u);
    for (const char* name : {"name", "shoot", "JumpOne", "ShootFour"}) EXPECT_NE(Sound::Search(name), nullptr) << name;

    const FRECT box = first->GetViewPort().BBViewPortRect();
    EXPECT_EQ(Corners(box), (std::array<float, 4>{0, 0, 640, 480}));
    EXPECT_EQ(first->GetViewPort().MaxInflateBBBottom(), 0.0f);

    Sprite* protag = Sprite::Search("protag");
    ASSERT_NE(protag, nullptr);
    EXPECT_TRUE(protag->behavior.IsStateMachineAdded(StateMachineNo::PlyrOnWhatSM));
    EXPECT_TRUE(protag->behavior.IsStateMachineAdded(StateMachineNo::SpriteCopySM));
    // Exactly the two state machines checked above are present, so any extra behaviour, such as
    // ResetDeath, fails this count.
    EXPECT_EQ(protag->behavior.Count(), 2u) << "Level_1's player has no ResetDeath";
    EXPECT_FALSE(protag->CollisionType());
    EXPECT_TRUE(protag->CheckCollisionWithMap());
    EXPECT_EQ(protag->MapPositionX(), 57.0f);
    EXPECT_EQ(protag->MapPositionY(), 296.0f);
    Sprite* goal = Sprite::Search("goal");
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->DisplayListNumber(), 2);
    EXPECT_FALSE(goal->GhostCollisionWithSprite());
    EXPECT_TRUE(goal->CheckCollisionWithSprite());
    Sprite* projectile = Sprite::Search("masterProjectile");
    ASSERT_NE(projectile, nullptr);
    EXPECT_TRUE(projectile->Unused());
    EXPECT_TRUE(projectile->behavior.IsTimerAdded(TimerNo::projectileDelete));
    // Level_1 has no "mainChar" sprite, so the camera checks in the all-levels test are skipped
    // for it.
    EXPECT_EQ(Sprite::Search("mainChar"), nullptr);
    ClearReports();
}

TEST_F(LevelBuilderTest, EveryLevelBuildsCleanlyWithItsCameraInsideTheBox) {
    for (int k = 0; k < nolt::LevelCount; ++k) {
        const nolt::LevelRecord& record = nolt::LevelRecordOf(k);
        SCOPED_TRACE(record.name);
        // Reports are cleared before each build, so a failure shows only this level's reports.
        ClearReports();
        GameNode* g = Build(k);
        ASSERT_NE(g, nullptr);
        EXPECT_STREQ(_UE.ErrorMessage, "") << Reported();
        // The build makes one sprite for each sprite record, and one map shape for each segment
        // record.
        EXPECT_EQ(SpriteCount(g), int(record.sprites.size()));
        EXPECT_EQ(g->GetViewPort().WorldYPos(), record.viewStartY);

        Map* map = Map::Search("level");
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map->Shapes().Count(), record.segments.size());
        EXPECT_EQ(int(map->Width()), record.BitmapWidth());
        EXPECT_EQ(int(map->Height()), record.BitmapHeight());

        // Reports are cleared again before the lookups, because "mainChar" and "protag" are
        // optional and each check runs only when its sprite is found.
        ClearReports();
        if (Sprite* camera = FindQuietly(g, "mainChar")) {
            EXPECT_TRUE(camera->MainCharacter());
            const ViewPort& view = g->GetViewPort();
            const float x = camera->MapPositionX(), y = camera->MapPositionY();
            // The camera's 32 by 32 box must lie inside the scrolling bounding box in world
            // coordinates. The checks below keep it on the map as well.
            EXPECT_GE(x, view.BBWorldXPos());
            EXPECT_LE(x + 32, view.BBWorldRightPos());
            EXPECT_GE(y, view.BBWorldYPos());
            EXPECT_LE(y + 32, view.BBWorldBottomPos());
            EXPECT_GE(x, 0.0f);
            EXPECT_GE(y, 0.0f);
            EXPECT_LE(x + 32, float(map->Width()));
            EXPECT_LE(y + 32, float(map->Height()));
        }
        if (Sprite* player = FindQuietly(g, "protag")) {
            EXPECT_GE(player->MapPositionX(), 0.0f);
            // The player is bounded by the world's size rather than the map's, and only its left
            // edge is kept from going negative.
            EXPECT_LE(player->MapPositionX() + 32, float(g->WorldWidth()));
            EXPECT_LE(player->MapPositionY() + 32, float(g->WorldHeight()));
        }
        // Each level is left before the next is built.
        Leave();
    }
}

// A level's music loops in the stream, so that its last sample is followed by
// its first (the stream's own loop, tested with the sound), where a restart
// once it had ended left a gap; the tune a level starts with once plays to
// its end.
TEST_F(LevelBuilderTest, EveryLevelsMusicLoopsButTheTuneItStartsWith) {
    for (int k = 0; k < nolt::LevelCount; ++k) {
        const nolt::LevelRecord& record = nolt::LevelRecordOf(k);
        SCOPED_TRACE(record.name);
        ASSERT_NE(Build(k), nullptr);
        for (const nolt::SoundEntry& entry : record.sounds) {
            if (entry.kind != nolt::SoundEntry::Music) continue;
            const StreamedSound* music = StreamedSound::Search(entry.name.c_str());
            ASSERT_NE(music, nullptr) << entry.name;
            // Every music entry loops except the one named as the record's streamedStart, which
            // plays once.
            EXPECT_EQ(music->Loop(), entry.name != record.streamedStart) << entry.name;
        }
        Leave();
    }
}

}  // namespace
