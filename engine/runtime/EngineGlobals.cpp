// SPDX-License-Identifier: Zlib
#include "runtime/EngineGlobalsInternal.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "foundation/File.h"
#include "foundation/MessageTable.h"
#include "foundation/UserError.h"
#include "logic/LogicTablesInternal.h"
#include "logic/PathTablesInternal.h"
#include "logic/StateMachine.h"
#include "logic/Timer.h"
#include "platform/LockOrderInternal.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/UserFolders.h"
#include "runtime/GameNode.h"

GameHook SetDataPathP = nullptr;
GameHook LoadGameFileP = nullptr;
GameHook ModeP = nullptr;
GameHook BuildLogicP = nullptr;
GameHook QelP = nullptr;
GameHook OnGameStartP = nullptr;
GameHook OnGameEndP = nullptr;
SaveLoadHook OnSaveP = nullptr;
SaveLoadHook OnLoadP = nullptr;

// Taken when QelMain starts, so that a game may change folder in main first;
// roots left empty fall back to it then.
String workingDirectory;
String paletteBitmapName;
String RTDPath;
String ArtAssetsPath;
String actorsFolder;
String mapsFolder;
String sfxFolder;
String musicFolder;
String dataFolder;
String currentAssetFolder;

Game* myGame = nullptr;
GameNode* gNode = nullptr;
void* game = nullptr;
Keyboard* pKeyboard = nullptr;
Mouse* pMouse = nullptr;
QelCursor* pQelCursor = nullptr;
GeometricsDrawn* pDraw = nullptr;
GammaRamp* Effect_GammaRamp = nullptr;
OpenClose* Effect_OpenClose = nullptr;
RandomDissolve* Effect_RandomDissolve = nullptr;
HWND _Ghwnd = nullptr;
bool _IsWindowed = false;
bool _IsScreenSaver = false;
File* _GameFile = nullptr;
File* _LevelFile = nullptr;
QelRect zrect = {0, 0, 0, 0};

qel::AutoResetEvent gameLoopEvent;
Array<std::int32_t> netActiveIds;
qel::CriticalSection NetQueueLock{qel::lockrank::NetQueue, "NetQueueLock"};
qel::CriticalSection PlayerListLock{qel::lockrank::PlayerList, "PlayerListLock"};

bool _IsSuspended = false;
bool _IsQuitting = false;
// Atomic, so these two may be read and written from other threads without a lock, unlike the plain
// flags around them.
std::atomic<bool> waitingForPlayers{false};
bool minimizedWhileSuspended = false;
std::atomic<std::uint32_t> gameLoopCounter{0};
Sprite* pMainCharacter = nullptr;

HINSTANCE gameInstance = nullptr;
std::int32_t screenSaverParent = 0;
bool screenSaverPreview = false;
std::int32_t windowWidth = 0;
std::int32_t windowHeight = 0;
std::int32_t screenWidth = 0;
std::int32_t screenHeight = 0;

GameNode* NewGameNode() { return new GameNode(); }

HINSTANCE GetGameInstance() { return gameInstance; }

// A null name is treated as "". An embedded resource of that name wins over a file. Any previous
// _GameFile is deleted first, so a second call replaces the first.
void CreateBinaryGameFile(const char* name) {
    if (name == nullptr) name = "";
    // With no resource, "game.dat" opens as dataFolder + "game.dat", for example
    // "<RTDPath>/Data/game.dat". This relies on BuildAssetFolders having run.
    String path = qel::FindProgramResource("RCDATA", name) != nullptr ? String(name) : dataFolder + String(name);
    delete _GameFile;
    _GameFile = new File(path, File::Reading);
}

// Null both while the table is unbuilt (FArray null) and for any index WithinBound rejects against
// maxFIndex.
void* GetFunction(int i) { return FArray != nullptr && WithinBound(i, maxFIndex) ? FArray[i] : nullptr; }

// Timer functions share FArray, so each index gives the same pointer as GetFunction.
void* GetTimerFunction(int i) { return GetFunction(i); }

// Returns the address of the entry inside SMArray, which stays usable until FreeGameTables frees
// the table.
StateMachine* GetStateMachine(int i) {
    return SMArray != nullptr && WithinBound(i, maxSMIndex) ? &SMArray[i] : nullptr;
}

Timer* GetTimer(int i) { return TMArray != nullptr && WithinBound(i, maxTMIndex) ? &TMArray[i] : nullptr; }

// The callback table has no bound of its own: its allocator recorded its size.
void* GetStateFunction(int i) { return VoidPointerAt(SMFArray, i); }

// Edge functions share SMFArray with the state functions.
void* GetEdgeFunction(int i) { return GetStateFunction(i); }

// Each table is freed, its pointer nulled and its bound set to -1, so the lookups above return
// null afterwards. LVFArray and SMFArray carry no bound here.
void FreeGameTables() {
    FreeVoidPointers(LVFArray);
    LVFArray = nullptr;
    FreeVoidPointers(SMFArray);
    SMFArray = nullptr;
    FreeStateMachines(SMArray);
    SMArray = nullptr;
    maxSMIndex = -1;
    FreePathStateMachines(PSMArray);
    PSMArray = nullptr;
    maxPSMIndex = -1;
    FreeVoidPointers(FArray);
    FArray = nullptr;
    maxFIndex = -1;
    FreeMovementPatterns(MPArray);
    MPArray = nullptr;
    maxMPIndex = -1;
    FreeNodePointers(NArray);
    NArray = nullptr;
    maxNIndex = -1;
    FreeTimers(TMArray);
    TMArray = nullptr;
    maxTMIndex = -1;
}

// On a bad index or an empty slot this reports a user error and leaves object and objectIndex
// unchanged. Otherwise the old object is deleted and replaced by a clone of NArray[index] that the
// caller then owns.
void AttachLocalData(unsigned int index, const char* signature, node*& object, std::int32_t& objectIndex) {
    // The position in MessageTable of the message for a bad local variable.
    constexpr int MsgLocalVariable = 1;
    if (!WithinBound(index, maxNIndex) || NArray == nullptr || NArray[index] == nullptr) {
        UserError::Report(signature, MessageTable[MsgLocalVariable], index);
        return;
    }
    delete object;
    objectIndex = std::int32_t(index);
    object = NArray[index]->Clone();
}

// Clears pMainCharacter only when it is this very sprite; null or any other sprite leaves it
// alone.
void ForgetMainCharacter(const Sprite* sprite) {
    if (sprite != nullptr && pMainCharacter == sprite) pMainCharacter = nullptr;
}

namespace {

// An empty path counts as missing rather than as the current folder. The error_code overload turns
// file system errors into false instead of exceptions.
bool PathExists(const String& path) {
    if (path.empty()) return false;
    std::error_code error;
    return std::filesystem::exists(qel::NativePath(path), error);
}

// Joins the root and tail, then converts through NativePath: root "/g" with "/Data/" gives
// "/g/Data/" in the platform's form.
String Folder(const String& root, const char* tail) { return String(qel::NativePath((root + String(tail))).c_str()); }

// The root that holds the sub-folder: for a named game the program's own folder
// (as built) or <exe dir>/../share/<game> (as installed, under any prefix); else,
// and when neither holds it, the working directory.
String ReadOnlyDataRoot(const char* subfolder) {
    const std::string program = qel::ExecutableFolder();
    if (!qel::GameName().empty() && !program.empty()) {
        const std::filesystem::path roots[] = {program,
                                               std::filesystem::path(program) / ".." / "share" / qel::GameName()};
        for (const std::filesystem::path& root : roots) {
            // lexically_normal folds the "..": "/opt/x/bin/../share/g" becomes "/opt/x/share/g".
            const std::string path = root.lexically_normal().string();
            // Returns the root above the sub-folder, not the sub-folder itself.
            if (PathExists(String((path + "/" + subfolder).c_str()))) return String(path.c_str());
        }
    }
    // The working directory taken when QelMain started.
    return workingDirectory;
}

}  // namespace

// Roots that exist are kept; missing or empty ones are searched for. All five folders are rebuilt
// every call, and art folders hang off ArtAssetsPath while the data folder hangs off RTDPath.
void BuildAssetFolders() {
    if (!PathExists(ArtAssetsPath)) ArtAssetsPath = ReadOnlyDataRoot("Art Assets");
    if (!PathExists(RTDPath)) RTDPath = ReadOnlyDataRoot("Data");
    actorsFolder = Folder(ArtAssetsPath, "/Art Assets/Actors/");
    mapsFolder = Folder(ArtAssetsPath, "/Art Assets/Maps/");
    sfxFolder = Folder(ArtAssetsPath, "/Art Assets/Sounds/SFX/");
    musicFolder = Folder(ArtAssetsPath, "/Art Assets/Sounds/Music/");
    dataFolder = Folder(RTDPath, "/Data/");
}
