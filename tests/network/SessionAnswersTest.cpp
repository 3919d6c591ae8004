// SPDX-License-Identifier: Zlib
// A game that answers the network dialogs itself: its networked level hosts on
// a port the system picks, on loopback only, takes the sprite the game named,
// waits for the other player without a dialog and plays; with nobody coming it
// resigns after the time it gave, and goes to its disconnect level.
#include <gtest/gtest.h>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../runtime/EngineRun.h"
#include "../runtime/NetworkLevel.h"
#include "FakeNetEnvironment.h"
#include "Loopback.h"
#include "common/BmpWriter.h"
#include "display/Display.h"
#include "network/NetDialogs.h"
#include "network/NetSession.h"
#include "network/SessionAnswers.h"
#include "platform/Clock.h"
#include "runtime/EngineGlobalsInternal.h"
#include "runtime/Game.h"
#include "runtime/GameNode.h"
#include "sprites/AnimationElem.h"
#include "sprites/FrameElem.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteList.h"
#include "world/Map.h"
#include "world/ViewPort.h"

namespace {

using networklevel::WaitFor;

constexpr unsigned char Jump = 0x39;
constexpr int FramesExchanged = 4;

TEST(SessionAnswers, TheNamedSpriteIsPlayedElseTheFirstOfferedThatExists) {
    const auto namer = [](std::uint32_t id, std::string& name) {
        if (id == 99) return false;  // no sprite of the level has it
        name = id == 4 ? "Red" : id == 7 ? "Blue" : "Green";
        return true;
    };
    struct Case {
        const char* what;
        const char* sprite;
        std::vector<std::uint32_t> offered;
        int expected;
    };
    const Case cases[] = {
        {"the named one", "Blue", {4, 7}, 0x10007},
        {"no name", "", {4, 7}, 0x10004},
        {"a name not offered", "Green", {4, 7}, 0x10004},
        {"missing ids are passed over", "", {99, 7}, 0x10007},
        {"nothing offered", "Red", {}, 2},
        {"only missing ids", "Red", {99}, 2},
    };
    for (const Case& c : cases) {
        net::SessionAnswers answers;
        answers.sprite = c.sprite;
        net::AnswerSessionDialogs(answers);
        EXPECT_EQ(net::SelectPlayer(c.offered, namer), c.expected) << c.what;
    }
    net::AskSessionDialogs();
    EXPECT_EQ(net::CurrentSessionAnswers(), nullptr);
    // Without answers or a display the dialog counts as cancelled.
    EXPECT_EQ(net::SelectPlayer({4}, namer), 2);
}

// Level 1 is networked for two players, Red and Blue; level 2 is where a
// broken session leads.
class AnsweredSessionTest : public EngineRunTest {
protected:
    void SetUp() override {
        EngineRunTest::SetUp();
        networklevel::WriteArt(folder);
        assetRoot = folder;
        EngineRun::setDataPath = [this] { ArtAssetsPath = assetRoot.c_str(); };
        EngineRun::mode = [] { SetMode(64, 48, 32); };
        EngineRun::levels = [] {
            EngineRun::AddLevels({1, 2});
            GameNode* level = GameNode::Search("level1");
            level->BuildActorsP = [](GameNode*) { networklevel::BuildActor(); };
            level->NetworkLevel = true;
            level->NetworkPort = 24600;  // the answers' port stands instead
            level->ApplicationGUID = TestGuid(43);
            level->RequiredPlayers = 2;
            level->MaximumPlayers = 2;
            level->DisconnectLevel = 1;
        };
        EngineRun::buildLevel = networklevel::BuildLevel;
        {
            std::lock_guard<qel::CriticalSection> hold(joinerEnv.lock);
            joinerEnv.sprites[1].name = "Red";
            joinerEnv.sprites[2].name = "Blue";
        }
        // The other player takes Red by name, whatever the host took first.
        joinerEnv.chooser = [](int kind, const std::vector<std::uint32_t>& ids) {
            for (std::uint32_t id : ids)
                if (kind == 109 && id == 1) return int(id | 0x10000);
            return 2;
        };
        qel::UseRealClock();
    }

    void TearDown() override {
        net::AskSessionDialogs();
        joiner.Kill();
        joinerEnv.JoinWorkers();
        EngineRunTest::TearDown();
    }

    // The other player's input for one frame: the jump key held down.
    void JoinerSendsFrame() {
        unsigned char keys[2] = {Jump, 1};
        joiner.AddToQOut(NetFrameMarker, nullptr, 0);
        joiner.AddToQOut(NetKeyEvents, keys, 2);
        joiner.SendQOut();
        joiner.ClearQOut();
        joinerEnv.frameEvent.Set();
    }

    // The engine's run ends once the closed session's last workers have.
    static void EndOnceWorkersAreDone() {
        WaitFor([] {
            myGame->ReapFinishedThreads();
            return myGame->ThreadCount() == 0;
        });
        myGame->EndGame();
    }

    std::string assetRoot;
    FakeNetEnvironment joinerEnv;
    NetworkComponent joiner{joinerEnv};
};

}  // namespace

TEST_F(AnsweredSessionTest, TheLevelHostsOnAPortTheSystemPicksTakesTheNamedSpriteAndPlaysWithoutADialog) {
    std::uint32_t port = 0;
    int joined = -1;
    net::SessionAnswers answers;
    answers.address = Loopback;
    answers.session = "Session";
    answers.player = "Hoster";
    answers.sprite = "Blue";
    answers.opened = [&] {
        // Called before the wait: the other player can be told the port now.
        port = net::ListeningPort();
        joined = joiner.Connect(TestGuid(43), Loopback, port, "Joiner");
    };
    net::AnswerSessionDialogs(answers);

    int sent = 0;
    bool redPressed = false, blueIsMain = false, bluePressed = true;
    EngineRun::script = [&](int) {
        if (gNode->Id() != 1) return EndOnceWorkersAreDone();
        if (waitingForPlayers) {
            WaitFor([] { return netRequest.Pending() || !waitingForPlayers; });
            if (waitingForPlayers || netRequest.Pending()) return;
        }
        if (sent == FramesExchanged) {
            redPressed = Sprite::Search("Red")->Keyboard_IsPressed(Jump);
            bluePressed = Sprite::Search("Blue")->Keyboard_IsPressed(Jump);
            blueIsMain = Sprite::Search("Blue")->MainCharacter();
            ++sent;
            return myGame->EndGame();
        }
        if (sent > FramesExchanged) return;
        // The other player plays once it knows its sprite.
        WaitFor([&] { return joiner.OwnSpriteId() != 0; });
        JoinerSendsFrame();
        ++sent;
    };
    EXPECT_EQ(EngineRun::Run(), 0);

    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    EXPECT_NE(port, 0u);
    EXPECT_NE(port, 24600u);
    EXPECT_EQ(joined, 0);
    EXPECT_EQ(sent, FramesExchanged + 1);
    EXPECT_TRUE(blueIsMain);
    EXPECT_TRUE(redPressed);    // the other player's keys reached its sprite
    EXPECT_FALSE(bluePressed);  // this player pressed nothing
    EXPECT_EQ(EngineRun::Count("build:2"), 0);
    EXPECT_EQ(net::ListeningPort(), 0u);  // the session ended with the game
}

TEST_F(AnsweredSessionTest, WithNobodyComingThePlayerResignsAfterTheAnswersTimeAndGoesToTheDisconnectLevel) {
    net::SessionAnswers answers;
    answers.address = Loopback;
    answers.waitMs = 200;
    net::AnswerSessionDialogs(answers);
    const auto start = std::chrono::steady_clock::now();
    auto reachedLevel2 = std::chrono::steady_clock::duration::max();
    EngineRun::script = [&](int) {
        if (gNode->Id() != 2) return;
        if (reachedLevel2 == std::chrono::steady_clock::duration::max())
            reachedLevel2 = std::chrono::steady_clock::now() - start;
        EndOnceWorkersAreDone();
    };
    EXPECT_EQ(EngineRun::Run(), 0);
    // Start-up takes a second, then the wait its fifth.
    EXPECT_LT(reachedLevel2, std::chrono::seconds(3));
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
}
