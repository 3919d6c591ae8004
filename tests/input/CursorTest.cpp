// SPDX-License-Identifier: Zlib
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "InputTestSupport.h"
#include "display/DisplayInternal.h"
#include "foundation/File.h"
#include "foundation/UserError.h"
#include "input/Mouse.h"
#include "input/QelCursor.h"
#include "logic/LogicTables.h"
#include "runtime/EngineGlobals.h"
#include "runtime/GameNode.h"
#include "sprites/AnimationElem.h"
#include "sprites/FrameElem.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteList.h"
#include "world/CollisionSegment.h"
#include "world/LevelViewInternal.h"
#include "world/ViewPort.h"

namespace {

using namespace inputtest;

// Each test gets a 640 by 480 display, a level node as gNode, a Mouse moving within the whole
// screen and a scratch folder; TearDown puts every global back, so tests never see each other's
// cursor, sprites or sizes.
class CursorTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        // The sizes are saved before they are overwritten, so TearDown can restore what the
        // earlier tests left.
        savedWidth = displayWidth;
        savedHeight = displayHeight;
        displayWidth = 640;
        displayHeight = 480;
        gNode = &level;
        LevelViewPort() = ViewPort(2000, 480, 0, 0, 640, 480);
        // The fixture owns the mouse; session.mouse and pMouse only borrow it and are cleared in
        // TearDown before it is freed.
        mouse = std::make_unique<Mouse>(nullptr, nullptr);
        QelRect screen{0, 0, 640, 480};
        mouse->SetMotionRect(&screen);
        session.mouse = mouse.get();
        pMouse = mouse.get();
        // The process id in the name keeps two test runs at once from sharing or removing each
        // other's files.
        dir = std::filesystem::temp_directory_path() / ("qel-cursor-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        ClearReport();
    }
    void TearDown() override {
        // The display lists go first because they hold the cursor sprites; the built-in actor's
        // slot is emptied so the next QelCursor builds it afresh.
        for (int n = 0; n < GameNode::DisplayListCount; ++n) level.DisplayList(n).del();
        SpriteList[QelCursor::BuiltInActor].Empty();
        pQelCursor = nullptr;
        pMouse = nullptr;
        mouse.reset();
        gNode = nullptr;
        // The view goes back to the plain 640-wide form, undoing the wider one SetUp installs.
        LevelViewPort() = ViewPort(640, 480, 0, 0, 640, 480);
        displayWidth = savedWidth;
        displayHeight = savedHeight;
        std::filesystem::remove_all(dir);
        InputTest::TearDown();
    }

    // Zeroing both fixed buffers lets a test compare ErrorMessage and TargetFunction exactly,
    // seeing only what it caused itself.
    static void ClearReport() {
        UserError::Errors.Clear();
        UserError::SpritesErrors.Clear();
        std::memset(_UE.ErrorMessage, 0, sizeof _UE.ErrorMessage);
        std::memset(_UE.TargetFunction, 0, sizeof _UE.TargetFunction);
    }

    // The mouse writes this frame's events into the fixture's array of 256.
    void Frame() {
        Pump();
        MouseEvent* out = events;
        mouse->Update(out);
    }

    // The inner scope ends the File before the bytes are read back, so the whole record is on disk
    // and its Close result is checked.
    std::vector<char> Saved(QelCursor& cursor, const char* leaf) {
        const auto path = dir / leaf;
        {
            File f(path.c_str(), File::Writing);
            f.Write(static_cast<node*>(&cursor));
            EXPECT_TRUE(f.Close());
        }
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    node* Load(const std::vector<char>& bytes, bool& sound) {
        const auto path = dir / "in.bin";
        // The temporary stream is written and flushed when the statement ends, before File opens
        // the same path.
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<long>(bytes.size()));
        File f(path.c_str(), File::Reading);
        node* p = nullptr;
        f.Read(p);
        // The test owns what it read; the file would free it otherwise.
        sound = f.Claim(p) && !f.HasError();
        // `sound` is true only when the file gave up ownership and reported no error; damaged
        // records must leave it false.
        return p;
    }

    std::int32_t savedWidth = 0, savedHeight = 0;
    GameNode level;
    std::unique_ptr<Mouse> mouse;
    MouseEvent events[256];
    std::filesystem::path dir;
};

TEST_F(CursorTest, ANewCursorSitsMidScreenWithTheBuiltInPicture) {
    QelCursor cursor;
    EXPECT_STREQ(cursor.Name(), "QEL_CURSOR");
    // 320 and 240 are half the 640 by 480 display set in SetUp.
    EXPECT_EQ(cursor.ViewportPositionX(), 320u);
    EXPECT_EQ(cursor.ViewportPositionY(), 240u);
    // 1000 here, while a cursor asked for another actor reports that one instead, as the next test
    // shows.
    EXPECT_EQ(cursor.ActorIndex(), 1000u);
    const SpriteElem& slot = SpriteList[QelCursor::BuiltInActor];
    ASSERT_EQ(slot.AnimationCount, 1);
    ASSERT_EQ(slot.Animations[0].FrameCount, 1);
    const FrameElem& f = slot.Animations[0].Frames[0];
    EXPECT_STREQ(f.FileName, "TEXTSCURSOR");
    EXPECT_EQ(f.Width, 10);
    EXPECT_EQ(f.Height, 19);
    EXPECT_EQ(f.TransparentColor, 0xFFFFFFu);
    EXPECT_EQ(f.HotSpots[0].x, 5);
    EXPECT_EQ(f.HotSpots[0].y, 9);
    EXPECT_EQ(f.Box.right, 8);
    EXPECT_TRUE(f.UseColorKey);
    EXPECT_EQ(f.Collisions.Count(), 1u);
    // Without a cursor sprite every question has the neutral answer.
    EXPECT_EQ(cursor.CursorSprite(), nullptr);
    EXPECT_EQ(cursor.Animation(), 0);
    EXPECT_FALSE(cursor.CollisionWithMap());
    EXPECT_FALSE(cursor.IsPressedOnSprite("x", 0));
    // With no sprite, Frame(3) only has to return.
    cursor.Frame(3);
    // A second cursor rebuilds the slot without keeping the old picture.
    QelCursor again;
    // Still one animation, not two: the slot is rebuilt, not added to.
    EXPECT_EQ(SpriteList[QelCursor::BuiltInActor].AnimationCount, 1);
}

TEST_F(CursorTest, TheCursorSpriteShowsTheBuiltInActorButRemembersWhatWasAsked) {
    QelCursor cursor;
    // Actor 2000 is asked for; the sprite shows actor 1000 while the cursor keeps answering 2000.
    cursor.AddSpriteCursor(2000, 0, 0, false);
    Sprite* s = cursor.CursorSprite();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(pQelCursor, &cursor);
    EXPECT_EQ(s, Sprite::Search("QEL_CURSOR_ROSRUC_"));
    EXPECT_EQ(s->ActorIndex(), 1000);
    EXPECT_EQ(s->ZOrder(), Sprite::CursorZOrder);
    EXPECT_EQ(s->DisplayListNumber(), 15);
    EXPECT_TRUE(s->Unused());
    EXPECT_TRUE(s->GhostCollisionWithMap());
    EXPECT_TRUE(s->GhostCollisionWithSprite());
    EXPECT_FALSE(s->CollisionType());
    EXPECT_EQ(s->MapPositionX(), 320.0f);
    EXPECT_EQ(cursor.ActorIndex(), 2000u);
    EXPECT_EQ(mouse->ViewportX(), 320);

    // Saved, the level emptied and loaded: the loaded cursor makes its sprite
    // again with the built-in actor, and saves the same bytes.
    cursor.ViewportPosition(100, 60, false);
    const std::vector<char> first = Saved(cursor, "first.bin");
    for (int n = 0; n < GameNode::DisplayListCount; ++n) level.DisplayList(n).del();
    EXPECT_EQ(cursor.CursorSprite(), nullptr);  // its sprite left with the level
    bool sound = false;
    // Kept to show that reading a cursor does not make it the current one.
    QelCursor* const current = pQelCursor;
    auto* loaded = static_cast<QelCursor*>(Load(first, sound));
    ASSERT_TRUE(sound);
    ASSERT_NE(loaded, nullptr);
    // Reading alone neither takes over the cursor nor adds to the level.
    EXPECT_EQ(pQelCursor, current);
    EXPECT_EQ(loaded->CursorSprite(), nullptr);
    loaded->AdoptOrAddSpriteCursor();
    ASSERT_NE(loaded->CursorSprite(), nullptr);
    EXPECT_EQ(loaded->CursorSprite()->ActorIndex(), 1000);
    EXPECT_EQ(loaded->CursorSprite()->MapPositionX(), 100.0f);
    EXPECT_EQ(loaded->ActorIndex(), 2000u);
    EXPECT_EQ(pQelCursor, loaded);
    // The same bytes show nothing was lost or added across the round trip.
    EXPECT_EQ(Saved(*loaded, "second.bin"), first);
    // Freed here since Load claimed it from the file.
    delete loaded;
}

TEST_F(CursorTest, APositionIsKeptInsideTheViewWhileTheSpriteTakesItAsGiven) {
    QelCursor cursor;
    cursor.AddSpriteCursor(2000, 0, 0, false);
    LevelViewPort().WorldXPos(50);
    // Worked case: 700 is kept at 639, the view's last column, but the sprite gets 700 plus the
    // view's world x of 50, that is 750; y 900 is kept at 479 while the sprite takes 900 as given.
    const struct {
        unsigned int x, y;
        unsigned int keptX, keptY;
        float spriteX, spriteY;
    } cases[] = {
        {700, 100, 639, 100, 750, 100},
        {10, 900, 10, 479, 60, 900},
        {639, 479, 639, 479, 689, 479},
    };
    for (const auto& c : cases) {
        cursor.ViewportPosition(c.x, c.y, false);
        EXPECT_EQ(cursor.ViewportPositionX(), c.keptX);
        EXPECT_EQ(cursor.ViewportPositionY(), c.keptY);
        EXPECT_EQ(mouse->ViewportX(), int(c.keptX));
        EXPECT_EQ(mouse->ViewportY(), int(c.keptY));
        EXPECT_EQ(cursor.CursorSprite()->MapPositionX(), c.spriteX);
        EXPECT_EQ(cursor.CursorSprite()->MapPositionY(), c.spriteY);
    }
    // The single-axis setter clamps the same way.
    cursor.ViewportPositionX(700, false);
    EXPECT_EQ(cursor.ViewportPositionX(), 639u);
}

TEST_F(CursorTest, EachFrameTheCursorGoesToTheMouse) {
    QelCursor cursor;
    cursor.AddSpriteCursor(2000, 0, 0, false);
    Motion(30, 20);
    Frame();
    // Called by hand after the mouse moved, it copies the mouse's place; differing from 320 shows
    // the motion arrived.
    cursor.__InternalCursorFct();
    EXPECT_EQ(cursor.ViewportPositionX(), unsigned(mouse->ViewportX()));
    EXPECT_EQ(cursor.ViewportPositionY(), unsigned(mouse->ViewportY()));
    EXPECT_NE(cursor.ViewportPositionX(), 320u);
}

TEST_F(CursorTest, ClicksCountOnlyWhileTheCursorTouchesWhatIsAsked) {
    QelCursor cursor;
    cursor.AddSpriteCursor(2000, 0, 0, false);
    Sprite* s = cursor.CursorSprite();
    CollisionSegment floor(0, 0, 10, 0, 3, 0, 0);
    // What this frame's collisions found.
    s->spriteNamesHit.Add(String("button"));
    s->mapShapesHit.Add(&floor);
    Button(SDL_BUTTON_LEFT, true);
    Frame();
    EXPECT_TRUE(cursor.IsTriggeredOnSprite("button", 0));
    EXPECT_TRUE(cursor.IsPressedOnSprite("button", 0));
    EXPECT_FALSE(cursor.IsTriggeredOnSprite("other", 0));
    EXPECT_FALSE(cursor.IsTriggeredOnSprite("button", 1));
    EXPECT_TRUE(cursor.IsTriggeredOnMap(3, 0));
    EXPECT_FALSE(cursor.IsTriggeredOnMap(4, 0));
    // A second frame with the button still down turns the trigger into a press.
    Frame();  // held: pressed, no longer triggered
    EXPECT_FALSE(cursor.IsTriggeredOnSprite("button", 0));
    EXPECT_TRUE(cursor.IsPressedOnSprite("button", 0));
    EXPECT_TRUE(cursor.IsPressedOnMap(3, 0));
    // With the map hit gone the held button no longer counts on the map.
    s->mapShapesHit.Clear();
    EXPECT_FALSE(cursor.IsPressedOnMap(3, 0));
    // The cursor sits at (320, 240), inside this rectangle and outside the one at the origin.
    QelRect around{300, 200, 340, 260};
    EXPECT_TRUE(cursor.InRect(around));
    EXPECT_FALSE(cursor.InRect(QelRect{0, 0, 10, 10}));
}

TEST_F(CursorTest, LocalDataComesFromThePrototypesOrIsReported) {
    node prototype;
    node* table[1] = {&prototype};
    // One prototype at index 0, so index 1 is past maxNIndex and must be reported rather than
    // read.
    NArray = table;
    maxNIndex = 0;
    QelCursor cursor;
    cursor.AddLocalVariable(1);
    EXPECT_STREQ(_UE.ErrorMessage, "The local variable 1 cannot be found.");
    EXPECT_STREQ(_UE.TargetFunction, "void QelCursor::AddLocalVariable(unsigned int index)");
    EXPECT_EQ(cursor.LocalData(), nullptr);
    cursor.AddLocalVariable(0);
    EXPECT_NE(cursor.LocalData(), nullptr);
    // The cursor gets a copy, not the prototype itself.
    EXPECT_NE(cursor.LocalData(), &prototype);
    cursor.AddLocalVariable(0);  // replaces (and frees) the first clone
    // Reset so later tests see no prototype table.
    NArray = nullptr;
    maxNIndex = -1;
}

TEST_F(CursorTest, DamagedRecordsLoadWithoutHarm) {
    QelCursor cursor;
    // Even a record naming an actor that is missing has to save, so the damaged copies below start
    // from a full record.
    cursor.AddSpriteCursor(12345, 7, 7, true);  // an actor that does not exist
    const std::vector<char> good = Saved(cursor, "good.bin");
    for (int n = 0; n < GameNode::DisplayListCount; ++n) level.DisplayList(n).del();
    std::vector<std::vector<char>> bad;
    // Cut in the middle, one byte short and after 40 bytes, each copy ends before the record does.
    for (std::size_t cut : {good.size() / 2, good.size() - 1, std::size_t(40)})
        bad.emplace_back(good.begin(), good.begin() + static_cast<long>(cut));
    // Local data present while the index says none.
    std::vector<char> orphan(good.begin(), good.end() - 8);
    for (int b : {-1, -1, -1, -1}) orphan.push_back(char(b));  // index -1
    const char name[32] = "CollisionSegment";
    orphan.insert(orphan.end(), name, name + 32);
    for (char b : {1, 0, 0, 0}) orphan.push_back(b);  // id 1
    orphan.insert(orphan.end(), 54, 0);               // the segment's record
    bad.push_back(orphan);
    // Every damaged record must load as not sound; whatever was built anyway must take calls and
    // be deleted without harm.
    for (const auto& bytes : bad) {
        bool sound = true;
        node* p = Load(bytes, sound);
        EXPECT_FALSE(sound);
        if (auto* c = static_cast<QelCursor*>(p)) {
            c->ViewportPosition(5, 5, false);
            c->IsPressedOnMap(1, 0);
            delete c;
        }
        for (int n = 0; n < GameNode::DisplayListCount; ++n) level.DisplayList(n).del();
        // Cleared so the next record loads with no current cursor left over.
        pQelCursor = nullptr;
    }
}

}  // namespace
