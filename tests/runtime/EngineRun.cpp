// SPDX-License-Identifier: Zlib
#include "EngineRun.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "../support/ScratchFolder.h"
#include "display/Display.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "runtime/EngineGlobals.h"
#include "runtime/Game.h"
#include "runtime/GameNode.h"
#include "runtime/QelMain.h"
#include "testing/TestHooks.h"

// Static state shared by the hooks and the tests; SetUp clears all of it except pass, which Run
// resets.
std::vector<std::string> EngineRun::calls;
std::function<void(int)> EngineRun::script;
std::function<void()> EngineRun::setDataPath;
std::function<void()> EngineRun::mode;
std::function<void()> EngineRun::levels;
std::function<void(GameNode*)> EngineRun::buildLevel;
int EngineRun::pass = 0;

namespace {

// Cap on passes so that a script that never ends the game still stops the run.
constexpr int LastPass = 200;

void Record(const std::string& call) { EngineRun::calls.push_back(call); }
// The level's Id as text, e.g. level 2 gives "2" for "build:2".
std::string IdOf(GameNode* level) { return std::to_string(level->Id()); }

// The game hooks that Run installs: each records its own name first, then runs the test's extra
// action if one is set.
void SetDataPath() {
    Record("SetDataPath");
    if (EngineRun::setDataPath) EngineRun::setDataPath();
}
void LoadGameFile() { Record("LoadGameFile"); }
// Sets a fixed 640x480, 32-bit windowed mode; the test's mode action runs afterwards, so it can
// change either.
void Mode() {
    Record("Mode");
    SetMode(640, 480, 32);
    _IsWindowed = true;
    if (EngineRun::mode) EngineRun::mode();
}
void BuildLogic() { Record("BuildLogic"); }
// With no levels action, the three levels 1, 2 and 3 are added.
void Qel() {
    Record("Qel");
    if (EngineRun::levels)
        EngineRun::levels();
    else
        EngineRun::AddLevels({1, 2, 3});
}
void OnGameStart() { Record("OnGameStart"); }
void OnGameEnd() { Record("OnGameEnd"); }

void BuildLevel(GameNode* level) {
    Record("build:" + IdOf(level));
    if (EngineRun::buildLevel) EngineRun::buildLevel(level);
}
void LevelExit(GameNode* level) { Record("exit:" + IdOf(level)); }
void LevelChange(GameNode* level) { Record("change:" + IdOf(level)); }

}  // namespace

// Counts exact matches only, so "build" would not count "build:1".
int EngineRun::Count(const std::string& call) {
    int n = 0;
    for (const std::string& c : calls) n += c == call;
    return n;
}

// Each level is named "level<id>" and gets the recording level functions; myGame is dereferenced,
// so it must exist by then.
void EngineRun::AddLevels(std::initializer_list<int> ids) {
    for (int id : ids) {
        GameNode* level = NewGameNode();
        level->Id(id);
        level->Name(("level" + std::to_string(id)).c_str());
        level->BuildLevelP = BuildLevel;
        level->OnLevelExitP = LevelExit;
        level->OnLevelChangeP = LevelChange;
        myGame->Add(level);
    }
}

int EngineRun::Run(const char* commandLine) {
    SetDataPathP = SetDataPath;
    LoadGameFileP = LoadGameFile;
    ModeP = Mode;
    BuildLogicP = BuildLogic;
    QelP = Qel;
    OnGameStartP = OnGameStart;
    OnGameEndP = OnGameEnd;
    // Reset so that the script sees pass 1 on the first frame of every run.
    pass = 0;
    qel::SetFrameHook([] {
        ++pass;
        if (script) script(pass);
        // The cap ends the game at pass 200 even if the script never does; the null check avoids
        // ending a game that is not there.
        if (pass >= LastPass && myGame != nullptr) myGame->EndGame();
    });
    // Copied so that QelMain receives a writable character buffer.
    std::string line = commandLine;
    return QelMain(nullptr, nullptr, line.data(), 1);
}

void EngineRunTest::SetUp() {
    // Every static hook is cleared so that a script left by one test cannot run in the next.
    EngineRun::calls.clear();
    EngineRun::script = nullptr;
    EngineRun::setDataPath = nullptr;
    EngineRun::mode = nullptr;
    EngineRun::levels = nullptr;
    EngineRun::buildLevel = nullptr;
    previousFolder = std::filesystem::current_path().string();
    // A fresh folder becomes the working directory and runtime directory, so relative writes and
    // the single-instance lock stay per test.
    folder = MakeFolderIn(ScratchRoot::Path(), "qel-runtime").string();
    std::filesystem::current_path(folder);
    environment.Set("XDG_RUNTIME_DIR", folder.c_str());
    qel::SetDesktopDepthForTests(32);
    qel::UseVirtualClock(1000, 1);
    // Boxes are stored with their text and caption for the test to check.
    qel::SetMessageBoxObserver([this](const char* text, const char* caption, qel::MessageBoxIcon) {
        boxes.push_back({text, caption});
    });
}

// Undoes each SetUp change and the frame hook, and clears _IsScreenSaver in case a run set it.
void EngineRunTest::TearDown() {
    qel::SetFrameHook({});
    qel::SetMessageBoxObserver({});
    qel::UseRealClock();
    qel::SetDesktopDepthForTests(0);
    _IsScreenSaver = false;
    std::filesystem::current_path(previousFolder);
    // The error_code overload keeps a failed cleanup from throwing out of TearDown.
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}
