// SPDX-License-Identifier: Zlib
#include <string>
#include <vector>

#include "EngineRun.h"
#include "foundation/Variable.h"
#include "runtime/EngineGlobals.h"
#include "runtime/Game.h"
#include "runtime/GameNode.h"

namespace {

using Calls = std::vector<std::string>;

// The level builder adds one variable and records the id it was given.
void AddOneVariable(GameNode* level) {
    // The variable goes into the level before its id is read, so the recorded "id:" entry shows
    // the id the level gave it; the first test expects 2 on every visit.
    Variable* v = new Variable(1);
    v->Name("v");
    level->Add(v);
    EngineRun::calls.push_back("id:" + std::to_string(v->Id()));
}

// Returns the calls that follow the first entry equal to marker, leaving that entry out; a later
// copy of the marker would be kept, and a marker never recorded gives an empty list.
Calls CallsAfter(const std::string& marker) {
    Calls after;
    bool seen = false;
    for (const std::string& c : EngineRun::calls) {
        if (seen) after.push_back(c);
        if (c == marker) seen = true;
    }
    return after;
}

}  // namespace

TEST_F(EngineRunTest, LevelSwitchEmptiesTheLevelLeftAndRebuildsTheLevelEntered) {
    EngineRun::buildLevel = AddOneVariable;
    GameNode* first = nullptr;
    int firstVariables = -1, firstMaps = -1;
    // Run calls the script once per pass with the pass number: pass 1 enters level 1, pass 2
    // inspects the level left and goes back to level 0, pass 3 ends the game.
    EngineRun::script = [&](int pass) {
        switch (pass) {
            case 1:
                // first keeps the node of the starting level so that, after the switch away, its
                // lists can still be counted.
                first = gNode;
                myGame->LevelNumber(1);
                break;
            case 2:
                firstVariables = first->Variables().Count();
                firstMaps = first->Maps().Count();
                myGame->LevelNumber(0);
                break;
            case 3: myGame->EndGame(); break;
        }
    };
    EXPECT_EQ(EngineRun::Run(), 0);
    // The first switch of the run calls no exit hook; ids restart at 1 on
    // every visit (the level's "FPS" text takes 1).
    const Calls expected = {"build:1",  "id:2",   "change:1", "exit:1", "build:2",  "id:2",
                            "change:2", "exit:2", "build:1",  "id:2",   "OnGameEnd"};
    // Entries made before "OnGameStart" are dropped, so only the level switches and the end of the
    // game are compared.
    EXPECT_EQ(CallsAfter("OnGameStart"), expected);
    EXPECT_EQ(firstVariables, 1);  // only its new "FPS" text
    EXPECT_EQ(firstMaps, 0);
}

TEST_F(EngineRunTest, BuilderThatRequestsAnotherLevelCausesTwoSwitchesInOnePass) {
    std::vector<int> buildPasses;
    // The builder records the pass it ran in; since number 1 gave "build:2" above, the node with
    // id 2 asking for number 2 while being built leads on to the node with id 3.
    EngineRun::buildLevel = [&buildPasses](GameNode* level) {
        buildPasses.push_back(EngineRun::pass);
        if (level->Id() == 2) myGame->LevelNumber(2);
    };
    int levelAfter = 0;
    EngineRun::script = [&](int pass) {
        if (pass == 2) myGame->LevelNumber(1);
        if (pass == 3) {
            levelAfter = gNode->Id();
            myGame->EndGame();
        }
    };
    EXPECT_EQ(EngineRun::Run(), 0);
    const Calls expected = {"build:1", "change:1", "exit:1", "build:2", "change:2", "exit:2", "build:3", "OnGameEnd"};
    EXPECT_EQ(CallsAfter("OnGameStart"), expected);
    ASSERT_EQ(buildPasses.size(), 3u);
    // The second and third builds ran in the same pass, so the request made inside the builder
    // switched again before pass 3.
    EXPECT_EQ(buildPasses[1], buildPasses[2]);
    EXPECT_EQ(levelAfter, 3);
    // Run leaves myGame null once EndGame has ended the run.
    EXPECT_EQ(myGame, nullptr);
}

TEST_F(EngineRunTest, LevelSwitchesKeepTheHistory) {
    std::vector<int> history;
    // Starts at a value HistoryIndex is not expected to return, so a run that never reaches pass 5
    // fails the check below.
    int index = -2;
    EngineRun::script = [&](int pass) {
        switch (pass) {
            case 1: myGame->LevelNumber(1); break;
            case 2: myGame->LevelNumber(2); break;
            case 3: myGame->BackwardLevel(); break;
            // Not navigating: the forward entry goes; the same number is not pushed.
            case 4: myGame->RestartLevel(); break;
            case 5:
                for (unsigned int i = 0; i < myGame->History().Size(); ++i) history.push_back(myGame->History()[i]);
                index = myGame->HistoryIndex();
                myGame->EndGame();
                break;
        }
    };
    EXPECT_EQ(EngineRun::Run(), 0);
    // After levels 0, 1 and 2, going back to 1 and restarting it leaves entries 0 and 1 with the
    // index on level 1.
    EXPECT_EQ(history, (std::vector<int>{0, 1}));
    EXPECT_EQ(index, 1);
}
