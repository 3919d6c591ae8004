// SPDX-License-Identifier: Zlib
// A small game on the engine: three levels, each left for the next after 40
// frames; after --close-after N frames (0: never) the window is asked to
// close, as the player would do. --close-when PATH and --fatal-when PATH end
// it once PATH exists, through a close or a fatal exit. --screen-saver runs it
// as a screen saver with the arguments after it as its command line; its
// levels then show the picture "saver.bmp" of its maps folder. It prints what
// it saw, and returns QelMain's result.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include <QelEngine.h>

namespace {

int closeAfter = 120;
const char* closeWhen = nullptr;
const char* fatalWhen = nullptr;
bool screenSaver = false;
int frames = 0;
std::string visited;
bool ended = false;

constexpr int FramesPerLevel = 40;
bool Exists(const char* path) { return path != nullptr && ::access(path, F_OK) == 0; }

void CountFrame(void*) {
    ++frames;
    if (Exists(fatalWhen)) FatalExit("Asked to fail.");
    if (frames == closeAfter || Exists(closeWhen))
        qel::SimulateWindowEvent(_Ghwnd, qel::SimulatedEvent::CloseRequested);
    if (frames % FramesPerLevel == 0) {
        if (gNode->Id() == 3)
            myGame->LevelNumber(0);
        else
            myGame->NextLevel();
    }
}

void BuildLevel(GameNode* level) {
    visited += " " + std::to_string(level->Id());
    if (screenSaver) {
        level->WorldWidth(640);
        level->WorldHeight(480);
        level->GetViewPort().ViewPortWidth(640);
        level->GetViewPort().ViewPortHeight(480);
        level->AddMap("saver", "saver.bmp", Map::MasterMap);
    }
    level->GetBehavior().AddFunction(0, true);
}

void SetDataPath() {}
void LoadGameFile() {}
void Mode() {
    SetMode(640, 480, 32);
    _IsWindowed = true;
    _IsScreenSaver = screenSaver;
}
void BuildLogic() {
    FArray = NewVoidPointers(1);
    FArray[0] = reinterpret_cast<void*>(&CountFrame);
    maxFIndex = 0;
}
void Qel() {
    for (int id = 1; id <= 3; ++id) {
        GameNode* level = NewGameNode();
        level->Id(id);
        level->Name(("Level_" + std::to_string(id)).c_str());
        level->BuildLevelP = BuildLevel;
        myGame->Add(level);
    }
    myGame->Title("QelEngine test game");
}
void OnGameStart() {}
void OnGameEnd() { ended = true; }

}  // namespace

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (screenSaver) {
            commandLine += (commandLine.empty() ? "" : " ") + std::string(argv[i]);
            continue;
        }
        const bool valued = i + 1 < argc;
        if (valued && std::strcmp(argv[i], "--close-after") == 0)
            closeAfter = std::atoi(argv[++i]);
        else if (valued && std::strcmp(argv[i], "--close-when") == 0)
            closeWhen = argv[++i];
        else if (valued && std::strcmp(argv[i], "--fatal-when") == 0)
            fatalWhen = argv[++i];
        else if (std::strcmp(argv[i], "--screen-saver") == 0)
            screenSaver = true;
    }
    SetDataPathP = SetDataPath;
    LoadGameFileP = LoadGameFile;
    ModeP = Mode;
    BuildLogicP = BuildLogic;
    QelP = Qel;
    OnGameStartP = OnGameStart;
    OnGameEndP = OnGameEnd;
    const int result = QelMain(nullptr, nullptr, commandLine.data(), 1);
    std::printf("levels%s frames %d %s result %d\n", visited.c_str(), frames, ended ? "ended" : "not ended", result);
    return result;
}
