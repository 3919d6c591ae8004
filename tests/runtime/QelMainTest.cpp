// SPDX-License-Identifier: Zlib
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "EngineRun.h"
#include "display/DisplayInternal.h"
#include "foundation/Console.h"
#include "foundation/File.h"
#include "foundation/MessageTable.h"
#include "logic/LogicTables.h"
#include "platform/InstanceLock.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "runtime/EngineGlobalsInternal.h"
#include "runtime/Game.h"
#include "runtime/GameNode.h"
#include "testing/TestHooks.h"

namespace {

using Calls = std::vector<std::string>;

// Replaces the run's script; passes before last do nothing.
void EndAtPass(int last) {
    EngineRun::script = [last](int pass) {
        if (pass == last) myGame->EndGame();
    };
}

// Nothing that shut-down deleted may still be reachable.
void ExpectEngineTornDown() {
    // Each global checked here must be reset by shut-down, so that a second run in the same
    // process starts from nothing. maxFIndex returns to -1 together with FArray becoming null.
    EXPECT_EQ(myGame, nullptr);
    EXPECT_EQ(gNode, nullptr);
    EXPECT_EQ(pConsole, nullptr);
    EXPECT_EQ(pDraw, nullptr);
    EXPECT_EQ(pScreen, nullptr);
    EXPECT_EQ(pDirectDraw, nullptr);
    EXPECT_EQ(pBackBuffer, nullptr);
    EXPECT_EQ(pKeyboard, nullptr);
    EXPECT_EQ(pMouse, nullptr);
    EXPECT_EQ(_Ghwnd, nullptr);
    EXPECT_EQ(FArray, nullptr);
    EXPECT_EQ(maxFIndex, -1);
    EXPECT_EQ(Game::gameNodeList.Count(), 0);
}

}  // namespace

// Two whole runs in one process, each ending on pass 3. The mode hook allocates a four-entry logic
// table, so the teardown check shows shut-down frees it and forgets it. The expected list fixes
// the hook order, with each hook called once per run.
TEST_F(EngineRunTest, HooksRunOnceEachInOrderAndTwoRunsInOneProcessBothEndWithZero) {
    for (int run = 0; run < 2; ++run) {
        EngineRun::calls.clear();
        EndAtPass(3);
        EngineRun::mode = [] {
            // A logic table the shut-down must free and forget.
            FArray = NewVoidPointers(4);
            maxFIndex = 3;
        };
        EXPECT_EQ(EngineRun::Run(), 0);
        const Calls expected = {"SetDataPath", "LoadGameFile", "Mode",    "BuildLogic",
                                "Qel",         "OnGameStart",  "build:1", "OnGameEnd"};
        EXPECT_EQ(EngineRun::calls, expected) << "run " << run;
        ExpectEngineTornDown();
    }
}

// A close request on pass 4 ends the loop. The bound of 20 passes shows the run stops soon after,
// not at some later end, and game end still runs only once.
TEST_F(EngineRunTest, ClosingTheWindowEndsTheRunWithZeroAfterOneGameEnd) {
    EngineRun::script = [](int pass) {
        if (pass == 4) qel::SimulateWindowEvent(_Ghwnd, qel::SimulatedEvent::CloseRequested);
    };
    EXPECT_EQ(EngineRun::Run(), 0);
    EXPECT_EQ(EngineRun::Count("OnGameEnd"), 1);
    EXPECT_LT(EngineRun::pass, 20);
    ExpectEngineTornDown();
}

// Four cases cross screen-saver mode with two ways the lock fails: held by another lock object in
// this process, or unusable because the runtime folder does not exist. Each start is refused with
// status 1 right after Mode. A screen saver is refused without a box; other starts show one.
TEST_F(EngineRunTest, SecondInstanceIsRefused) {
    struct Case {
        bool screenSaver;
        bool lockUnusable;  // held by nobody, but its file cannot be opened
        bool messageShown;
    };
    const std::string gameFile = folder + "/game.bin";
    std::fclose(std::fopen(gameFile.c_str(), "wb"));
    const std::string runtimeFolder = std::getenv("XDG_RUNTIME_DIR");
    for (const Case& c :
         {Case{false, false, true}, Case{true, false, false}, Case{false, true, true}, Case{true, true, false}}) {
        SCOPED_TRACE(testing::Message() << "screen saver " << c.screenSaver << ", unusable " << c.lockUnusable);
        boxes.clear();
        EngineRun::calls.clear();
        EngineRun::mode = [&c, &gameFile] {
            _IsScreenSaver = c.screenSaver;
            // A game file opened by the game's loader goes with the refused start.
            _GameFile = new File(gameFile.c_str(), File::Reading);
        };
        // Declared inside the loop, so each case gets a new lock object, and one that acquired the
        // lock is destroyed before the next case.
        qel::InstanceLock other;
        if (c.lockUnusable)
            setenv("XDG_RUNTIME_DIR", (folder + "/no such folder").c_str(), 1);
        else
            ASSERT_EQ(other.Acquire("QEL"), qel::InstanceLock::Result::Acquired);
        // A launcher or a script can tell that the game did not run.
        EXPECT_EQ(EngineRun::Run("s"), 1);
        // Restored before any ASSERT below can leave the loop, so later cases and tests never see
        // the missing folder.
        setenv("XDG_RUNTIME_DIR", runtimeFolder.c_str(), 1);
        const Calls expected = {"SetDataPath", "LoadGameFile", "Mode"};
        EXPECT_EQ(EngineRun::calls, expected);
        // The game file opened in Mode must be closed and its pointer reset even though the start
        // was refused.
        EXPECT_EQ(_GameFile, nullptr);
        // An ASSERT, so boxes[0] is never read when no box was shown.
        ASSERT_EQ(boxes.size(), c.messageShown ? 1u : 0u) << "screen saver " << c.screenSaver;
        if (c.messageShown) {
            // A lock that could not be made at all is no second instance.
            EXPECT_EQ(boxes[0].text, c.lockUnusable
                                         ? "Could not open the file " + folder + "/no such folder/QEL.lock for writing."
                                         : "Cannot create more than one \x91Qel\x92 instance.\n"
                                           "The game is already running: switch to its window, or close it first.");
            EXPECT_EQ(boxes[0].caption, "Exit error.");
        }
    }
    // Once the other holder is gone the game runs.
    EngineRun::mode = nullptr;
    _IsScreenSaver = false;
    EndAtPass(1);
    EXPECT_EQ(EngineRun::Run(), 0);
    EXPECT_EQ(EngineRun::Count("OnGameStart"), 1);
}

// SIGXFSZ is first set to its default action, which ends the process on a write past the file size
// limit. During the run the engine must have set it to SIG_IGN, so such a write fails with an
// error instead. The earlier action is restored last.
TEST_F(EngineRunTest, AWriteBeyondTheFileSizeLimitDoesNotEndTheGame) {
    struct sigaction before {};
    sigaction(SIGXFSZ, nullptr, &before);
    signal(SIGXFSZ, SIG_DFL);
    EndAtPass(1);
    EXPECT_EQ(EngineRun::Run(), 0);
    struct sigaction during {};
    sigaction(SIGXFSZ, nullptr, &during);
    EXPECT_EQ(during.sa_handler, SIG_IGN) << "the write fails and the save says so";
    sigaction(SIGXFSZ, &before, nullptr);
}

TEST_F(EngineRunTest, AssetRootThatDoesNotExistFallsBackToTheWorkingDirectoryOfTheRun) {
    // A game may change folder before QelMain: the folder it is in then counts,
    // not the one the engine was loaded in.
    const std::string existing = folder;
    const std::string wd = folder + "/started here";
    std::filesystem::create_directory(wd);
    // The working directory becomes a subfolder, so the fallback differs from the existing folder
    // used in the cases.
    std::filesystem::current_path(wd);
    struct Case {
        std::string art, data;
        std::string expectedArt, expectedData;
    };
    const Case cases[] = {
        {"/no/such/art", "/no/such/data", wd, wd},
        {"", existing, wd, existing},
        {existing, "/no/such/data", existing, wd},
    };
    for (const Case& c : cases) {
        EngineRun::setDataPath = [&c] {
            ArtAssetsPath = c.art.c_str();
            RTDPath = c.data.c_str();
        };
        EndAtPass(1);
        ASSERT_EQ(EngineRun::Run(), 0);
        EXPECT_EQ(std::string(ArtAssetsPath), c.expectedArt);
        EXPECT_EQ(std::string(RTDPath), c.expectedData);
        // The derived folders follow whichever root was chosen; for example, a kept art root gives
        // that folder plus "/Art Assets/Sounds/SFX/".
        EXPECT_EQ(std::string(sfxFolder), c.expectedArt + "/Art Assets/Sounds/SFX/");
        EXPECT_EQ(std::string(dataFolder), c.expectedData + "/Data/");
    }
}

// Each command line runs in screen-saver mode; the script records the windowed flag on each pass
// and ends on pass 1. A preview number gives a window of its own only when it is nonzero and
// follows a space or colon. "p 0" and "/p/77" run full screen, and 2147483647, the largest 31-bit
// number, is still accepted.
TEST_F(EngineRunTest, ScreenSaverCommandLetters) {
    struct Case {
        const char* commandLine;
        bool runs;
        bool windowed;  // when it runs
        const char* box;
    };
    const Case cases[] = {
        {"", false, false, nullptr},
        {"/", false, false, nullptr},
        {"c", false, false, nullptr},
        {"/c:123", false, false, "No settings available."},
        {"/c/123", false, false, nullptr},  // the number belongs to the next piece
        {"a 5", false, false, nullptr},     // no password to change here
        {"a", true, false, nullptr},
        {"p 0", true, false, nullptr},
        {"/p 77", true, true, nullptr},
        {"/p:77 ", true, true, nullptr},
        {"/p 2147483647", true, true, nullptr},
        {"/p/77", true, false, nullptr},
        {"s", true, false, nullptr},
        // xscreensaver's options; where no window can be shared, a window of its own.
        {"-window-id 0x4d", true, true, nullptr},
        {"-window-id 77", true, true, nullptr},
        {"-window-id none", true, false, nullptr},
        {"-root", true, false, nullptr},
    };
    for (const Case& c : cases) {
        boxes.clear();
        EngineRun::calls.clear();
        EngineRun::mode = [] { _IsScreenSaver = true; };
        bool windowedAtStart = false;
        EngineRun::script = [&windowedAtStart](int pass) {
            windowedAtStart = _IsWindowed;
            if (pass == 1) myGame->EndGame();
        };
        EXPECT_EQ(EngineRun::Run(c.commandLine), 0) << c.commandLine;
        EXPECT_EQ(EngineRun::Count("OnGameStart"), c.runs ? 1 : 0) << c.commandLine;
        if (c.runs) {
            EXPECT_EQ(windowedAtStart, c.windowed) << c.commandLine;
        }
        ASSERT_EQ(boxes.size(), c.box ? 1u : 0u) << c.commandLine;
        if (c.box) {
            EXPECT_EQ(boxes[0].text, c.box);
            EXPECT_EQ(boxes[0].caption, "Information");
        }
    }
}

// Each number is refused on standard error with status 1, and the game never starts. For example,
// 4294967373 is 4294967296 plus 77.
TEST_F(EngineRunTest, PreviewNumberThatNoWindowHasIsRefusedWithStatusOne) {
    // Beyond 31 bits a number would wrap to another window, or to none (full screen).
    for (const char* commandLine :
         {"/p 2147483648", "/p 4294967296", "/p 4294967373", "/p 77x", "/p 99999999999999999999999"}) {
        EngineRun::calls.clear();
        EngineRun::mode = [] { _IsScreenSaver = true; };
        EndAtPass(1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(EngineRun::Run(commandLine), 1) << commandLine;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("is not a window number"), std::string::npos) << commandLine << ": " << said;
        EXPECT_EQ(EngineRun::Count("OnGameStart"), 0) << commandLine;
    }
}

TEST_F(EngineRunTest, GameWithoutAFirstLevelEndsThroughTheFatalExit) {
    // The threadsafe style runs the death test in a freshly started copy of the test program, so
    // this process's engine state and threads do not reach the child. With only levels 2 and 3,
    // the run exits with code 1.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EngineRun::levels = [] { EngineRun::AddLevels({2, 3}); };
    qel::SetMessageBoxObserver({});  // the fatal message goes to standard error
    EXPECT_EXIT(EngineRun::Run(), testing::ExitedWithCode(1), "The level numbered: 0 is not found.");
}

TEST_F(EngineRunTest, WindowClientAreaIsTheDisplaySizeAndTitleQel) {
    EngineRun::mode = [] { SetMode(320, 200, 32); };
    int width = 0, height = 0;
    std::string title;
    // The window is read on pass 1, once it exists. Its client area must match the 320 by 200 mode
    // set in Mode.
    EngineRun::script = [&](int pass) {
        if (pass != 1) return;
        width = _Ghwnd->ClientWidth();
        height = _Ghwnd->ClientHeight();
        title = _Ghwnd->Title();
        myGame->EndGame();
    };
    EXPECT_EQ(EngineRun::Run(), 0);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    EXPECT_EQ(title, "Qel");
}
