// SPDX-License-Identifier: Zlib
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/UserError.h"
#include "foundation/Variable.h"
#include "logic/LogicTables.h"
#include "runtime/EngineGlobals.h"
#include "runtime/Game.h"
#include "runtime/GameNode.h"
#include "sprites/Sprite.h"
#include "world/ViewPort.h"

#include "../support/UserErrors.h"

namespace {

// Counts calls of the level-change hook; `Make` sets it back to zero after building the levels, so
// each test counts only what it triggers itself.
int changeCalls = 0;
void CountChange(GameNode*) { ++changeCalls; }

// A game of levels with the given Ids, the first of them current.
class GameTest : public ::testing::Test {
protected:
    // Builds the game's levels and sets `gNode` to level number 0. Numbers follow Id order, not
    // the order given: in the first test `Make({2, 3, 1})` makes level 0 the one with Id 1.
    void Make(std::initializer_list<int> ids) {
        // Set before any level is added and cleared in `TearDown`, so no later test keeps a
        // pointer to this fixture's game.
        myGame = &game;
        for (int id : ids) {
            GameNode* level = new GameNode();
            level->Id(id);
            level->Name(("level" + std::to_string(id)).c_str());
            // Every level gets the same counting hook, so `changeCalls` totals hook calls over all
            // levels.
            level->OnLevelChangeP = CountChange;
            game.Add(level);
        }
        gNode = Game::Search(0);
        // Reset after the adds, so building the game never counts as a level change.
        changeCalls = 0;
    }
    // `gameNodeList` is static and shared by every test. Without deleting it here, the next test's
    // `Make` would find these levels already listed. `gNode` is cleared first so it never points
    // into freed levels.
    void TearDown() override {
        gNode = nullptr;
        Game::gameNodeList.del();
        myGame = nullptr;
    }
    // A switch as the main loop makes it, without building the level.
    void Switch() {
        // Clears the pending flag and records the requested number in the history before `gNode`
        // follows it. `History` and `HistoryIndex` are only checked after this sequence.
        game.ChangePending(false);
        game.RecordSwitchInHistory();
        gNode = Game::Search(game.LevelNumber());
    }
    std::vector<int> History() {
        std::vector<int> h;
        for (unsigned int i = 0; i < game.History().Size(); ++i) h.push_back(game.History()[i]);
        return h;
    }
    Game game;
};

}  // namespace

// Search by number is zero-based over Id order. With Ids 2, 3, 1, numbers 0, 1, 2 give Ids 1, 2,
// 3. Numbers 3 and -1 give no level.
TEST_F(GameTest, LevelsAreFoundByZeroBasedNumberAndByName) {
    Make({2, 3, 1});
    GameNode* duplicate = new GameNode();
    duplicate->Id(2);
    game.Add(duplicate);  // refused silently: the caller keeps it
    EXPECT_EQ(Game::gameNodeList.Count(), 3);
    // Add refused the duplicate, so the test still owns it and must free it.
    delete duplicate;

    struct Case {
        int number;
        int id;  // 0: none
    };
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{2, 3}, Case{3, 0}, Case{-1, 0}}) {
        GameNode* level = Game::Search(c.number);
        EXPECT_EQ(level ? level->Id() : 0, c.id) << c.number;
    }
    // An empty name finds the game node itself, not a level.
    EXPECT_EQ(Game::Search(""), static_cast<node*>(&game));
    EXPECT_EQ(Game::Search("level3"), static_cast<node*>(Game::Search(2)));
    EXPECT_EQ(Game::Search("nothing"), nullptr);
}

// Each refused request records its message and function in `_UE` and leaves the level number at 0.
// It also leaves no change pending and calls no hook.
TEST_F(GameTest, RequestForALevelThatDoesNotExistIsRefusedWithAUserError) {
    Make({1, 2, 3});
    struct Case {
        std::function<void()> request;
        const char* message;
        const char* target;
    };
    const Case cases[] = {
        {[this] { game.LevelNumber(7); }, "The level numbered: 7 is not found.", "void Game::LevelNumber(int)"},
        {[this] { game.LevelNumber(-1); }, "The level numbered: -1 is not found.", "void Game::LevelNumber(int)"},
        {[this] { game.LevelName("nowhere"); }, "The level named: nowhere is not found.",
         "void Game::LevelName(const char *)"},
        {[this] { game.LevelName(""); }, "The level named:  is not found.", "void Game::LevelName(const char *)"},
    };
    game.ChangePending(false);
    for (const Case& c : cases) {
        // Clearing the message first makes a request that reports nothing fail the string check.
        std::memset(_UE.ErrorMessage, 0, sizeof _UE.ErrorMessage);
        c.request();
        EXPECT_STREQ(_UE.ErrorMessage, c.message);
        EXPECT_STREQ(_UE.TargetFunction, c.target);
        EXPECT_EQ(game.LevelNumber(), 0);
        EXPECT_FALSE(game.ChangePending());
        EXPECT_EQ(changeCalls, 0);
    }
}

// Next from the last level (number 2) and Previous from the first (number 0) request nothing.
// Restart requests the current number again.
TEST_F(GameTest, NextPreviousAndRestartStayWithinTheLevels) {
    Make({1, 2, 3});
    struct Case {
        int current;
        void (Game::*request)();
        int expected;  // -1: no request made
    };
    const Case cases[] = {
        {0, &Game::NextLevel, 1},      {2, &Game::NextLevel, -1},   {1, &Game::PreviousLevel, 0},
        {0, &Game::PreviousLevel, -1}, {2, &Game::RestartLevel, 2},
    };
    for (const Case& c : cases) {
        gNode = Game::Search(c.current);
        // Reset per case, so an earlier case's request cannot change what this case sees.
        gNode->LevelChangeCalled(false);
        game.ChangePending(false);
        (game.*c.request)();
        EXPECT_EQ(game.ChangePending(), c.expected >= 0) << c.current;
        if (c.expected >= 0) {
            EXPECT_EQ(game.LevelNumber(), c.expected) << c.current;
        }
    }
}

// Two requests with no switch between them call the hook once in all, and the last request wins.
TEST_F(GameTest, LevelChangeHookRunsOncePerVisit) {
    Make({1, 2, 3});
    game.LevelNumber(1);
    game.LevelNumber(2);
    EXPECT_EQ(changeCalls, 1);
    EXPECT_EQ(game.LevelNumber(), 2);
}

// Trace: switches to 0, 1, 2 give history {0, 1, 2}. Two Backward steps move the index to 0 and
// leave the entries alone. A new level requested at index 0 drops the entries after it, giving {0,
// 5} at index 1. Forward at the end then requests nothing.
TEST_F(GameTest, HistoryGoesBackAndForwardLikeABrowser) {
    Make({1, 2, 3, 4, 5, 6});
    Switch();  // the first level
    for (int n : {1, 2}) {
        game.LevelNumber(n);
        Switch();
    }
    EXPECT_EQ(History(), (std::vector<int>{0, 1, 2}));
    game.BackwardLevel();
    Switch();
    game.BackwardLevel();
    Switch();
    EXPECT_EQ(game.HistoryIndex(), 0);
    EXPECT_EQ(History(), (std::vector<int>{0, 1, 2}));  // navigating keeps it
    game.ChangePending(false);
    // At index 0 there is no earlier entry, so no change may be pending.
    game.BackwardLevel();  // already at the first entry
    EXPECT_FALSE(game.ChangePending());
    game.LevelNumber(5);
    Switch();
    EXPECT_EQ(History(), (std::vector<int>{0, 5}));
    EXPECT_EQ(game.HistoryIndex(), 1);
    game.ChangePending(false);
    game.ForwardLevel();
    EXPECT_FALSE(game.ChangePending());
}

// A one-entry prototype table with `maxNIndex` 0 makes index 0 the only valid local variable.
// Adding twice replaces the first clone. Index 1 or 3 is reported with the function that was
// called.
TEST_F(GameTest, LocalDataReplacedWithoutLeakAndUnknownPrototypeRefused) {
    Make({1});
    node prototype;
    node* table[] = {&prototype};
    NArray = table;
    maxNIndex = 0;
    game.AddLocalVariable(0);
    game.AddLocalVariable(0);  // the first clone is freed (the leak check sees it)
    gNode->AddLocalVariable(0);
    gNode->AddLocalVariable(0);
    EXPECT_EQ(game.LocalVariableIndex(), 0);
    game.AddLocalVariable(1);
    EXPECT_STREQ(_UE.ErrorMessage, "The local variable 1 cannot be found.");
    EXPECT_STREQ(_UE.TargetFunction, "void Game::AddLocalVariable(unsigned int index)");
    gNode->AddLocalVariable(3);
    EXPECT_STREQ(_UE.TargetFunction, "void GameNode::AddLocalVariable(unsigned int index)");
    // Restores the globals so later tests do not see a table pointing at this test's stack.
    NArray = nullptr;
    maxNIndex = -1;
}

// Adding a level by value must list a copy without touching the global cursor. Id 2 sorts after Id
// 1, so the copy is level number 1.
TEST_F(GameTest, CopyOfALevelAddedByValueLeavesTheCurrentLevelAlone) {
    Make({1});
    int marker = 0;
    // A marker address that any overwrite of the cursor would change.
    pQelCursor = reinterpret_cast<QelCursor*>(&marker);
    GameNode other;
    other.Id(2);
    game.Add(other);  // a copy is listed; the temporary copies go away
    EXPECT_EQ(pQelCursor, reinterpret_cast<QelCursor*>(&marker));
    EXPECT_EQ(Game::gameNodeList.Count(), 2);
    EXPECT_EQ(Game::Search(1)->Id(), 2);
    pQelCursor = nullptr;
}

// A new level already holds its FPS text with Id 1. Added variables take Ids 2 and 3, and each
// goes to the front, leaving FPS at the tail.
TEST(GameNodeContents, VariablesTakeTheNextIdAndGoToTheFront) {
    GameNode level;  // holds its "FPS" text, id 1
    Variable* a = new Variable(1);
    Variable* b = new Variable(2);
    level.Add(a);
    level.Add(b);
    EXPECT_EQ(a->Id(), 2);
    EXPECT_EQ(b->Id(), 3);
    EXPECT_EQ(level.Variables().Head(), static_cast<node*>(b));
    EXPECT_EQ(level.Variables().Count(), 3);
    EXPECT_STREQ(static_cast<Variable*>(level.Variables().Sentinel()->Previous())->Name(), "FPS");
}

// The static search records its own function name, not `Game`'s.
TEST(GameNodeContents, SearchByNameReportsAnUnknownLevel) {
    EXPECT_EQ(GameNode::Search("missing"), nullptr);
    EXPECT_STREQ(_UE.ErrorMessage, "The level named: missing is not found.");
    EXPECT_STREQ(_UE.TargetFunction, "GameNode* GameNode::Search(char *)");
}

// A negative size reaches the unsigned setters as billions of pixels: told
// once per setter, with the level and the size as the game wrote it.
TEST(GameNodeContents, ANegativeWorldSizeIsReportedWithItsLevel) {
    // Starts from an empty error list, so the first checks and the `before` counts are known.
    ClearUserErrors();
    GameNode level;
    level.Name("Level_1");
    level.WorldWidth(640);
    level.WorldHeight(480);
    // 640 and 480 are in range and must report nothing.
    EXPECT_STREQ(_UE.ErrorMessage, "");
    const struct {
        void (GameNode::*set)(unsigned int);
        const char* target;
        const char* message;
    } cases[] = {
        {&GameNode::WorldWidth, "void GameNode::WorldWidth(unsigned int)",
         "The world width of level \"Level_1\" is -640 pixels (taken as 4294966656): it must be 0 or more."},
        {&GameNode::WorldHeight, "void GameNode::WorldHeight(unsigned int)",
         "The world height of level \"Level_1\" is -640 pixels (taken as 4294966656): it must be 0 or more."},
    };
    for (const auto& c : cases) {
        // Two calls with the same bad size must add one error. -640 read as unsigned is 4294967296
        // - 640 = 4294966656, and the message shows both values.
        const unsigned before = UserError::Errors.Size();
        (level.*c.set)(static_cast<unsigned int>(-640));
        (level.*c.set)(static_cast<unsigned int>(-640));
        ASSERT_EQ(UserError::Errors.Size(), before + 1) << c.target;
        EXPECT_STREQ(UserError::Errors[before].TargetFunction, c.target);
        EXPECT_STREQ(UserError::Errors[before].ErrorMessage, c.message);
    }
    ClearUserErrors();
}

// The cursor sprite is the level's sprite at `CursorZOrder`. Showing it clears its Unused flag and
// hiding sets it, over three toggles.
TEST_F(GameTest, ShowingTheCursorShowsTheCursorSprite) {
    Make({1});
    std::memset(_UE.ErrorMessage, 0, sizeof _UE.ErrorMessage);
    game.ShowCursor(false);  // a level without a cursor sprite: nothing to report
    EXPECT_STREQ(_UE.ErrorMessage, "");
    Sprite* cursor = new Sprite();
    cursor->ZOrder(Sprite::CursorZOrder);
    cursor->DisplayListNumber(15);
    ASSERT_TRUE(gNode->Add(cursor));
    for (bool show : {true, false, true}) {
        game.ShowCursor(show);
        EXPECT_EQ(game.ShowCursor(), show);
        EXPECT_EQ(cursor->Unused(), !show);
    }
    EXPECT_STREQ(_UE.ErrorMessage, "");
}

// A view loaded from a save may stand anywhere: the integer answers truncate
// toward zero and saturate at the int range, NaN gives 0.
TEST_F(GameTest, ViewportSizeAndPositionAnswerTruncatedAndSaturated) {
    // Trace: 12.9 gives 12 and -12.9 gives -12. 3e9 is above the int32 maximum and gives that
    // maximum; -3e9 gives the minimum, infinity gives the maximum, and NaN gives 0. Size and
    // position are checked on the same value.
    Make({1});
    ViewPort& view = gNode->GetViewPort();
    const struct {
        float value;
        int expected;
    } cases[] = {
        {12.9f, 12},
        {-12.9f, -12},
        {3e9f, std::numeric_limits<std::int32_t>::max()},
        {-3e9f, std::numeric_limits<std::int32_t>::min()},
        {INFINITY, std::numeric_limits<std::int32_t>::max()},
        {NAN, 0},
    };
    for (const auto& c : cases) {
        view.ViewPortWidth(c.value);
        view.ViewPortHeight(c.value);
        view.WorldXPos(c.value);
        view.WorldYPos(c.value);
        EXPECT_EQ(game.ViewportWidth(), c.expected) << c.value;
        EXPECT_EQ(game.ViewportHeight(), c.expected) << c.value;
        EXPECT_EQ(game.ViewPortPositionX(), c.expected) << c.value;
        EXPECT_EQ(game.ViewPortPositionY(), c.expected) << c.value;
    }
}
