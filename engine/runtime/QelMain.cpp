// SPDX-License-Identifier: Zlib
#include "runtime/QelMainInternal.h"

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "display/DisplayInternal.h"
#include "display/GammaRamp.h"
#include "display/GeometricsDrawn.h"
#include "display/OpenClose.h"
#include "display/RandomDissolve.h"
#include "foundation/Console.h"
#include "foundation/ConsoleInternal.h"
#include "foundation/FatalExit.h"
#include "foundation/File.h"
#include "foundation/MessageTable.h"
#include "input/Keyboard.h"
#include "input/Mouse.h"
#include "logic/FrameRateInternal.h"
#include "network/NetSession.h"
#include "network/NetworkRequest.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/FileSync.h"
#include "platform/HeapTuning.h"
#include "platform/InstanceLock.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Process.h"
#include "platform/Resources.h"
#include "platform/UserFolders.h"
#include "platform/Window.h"
#include "runtime/EngineGlobalsInternal.h"
#include "runtime/Game.h"
#include "runtime/GameNode.h"
#include "runtime/GameWindowInternal.h"
#include "runtime/MainLoopInternal.h"
#include "runtime/PlayerSettingsInternal.h"
#include "runtime/ScreenNoticeInternal.h"
#include "sound/LevelSounds.h"
#include "sprites/SpriteListInternal.h"

namespace {

constexpr int MsgUnknownLevelNumber = 21;
constexpr int MsgCannotOpenForWriting = 105;
constexpr int MsgModeNotSupported = 110;
constexpr int MsgNoSettings = 112;
constexpr int MsgOneInstance = 113;
constexpr int MsgSoundDevice = 114;
constexpr int MsgGraphicsFailed = 115;
constexpr const char* ExitCaption = "Exit error.";
// What a failed or refused start returns, so that a launcher or a script can
// tell that the game did not run.
constexpr int FailedStartStatus = 1;

qel::InstanceLock instanceMutex;

void ExitBox(HWND owner, const char* text) {
    qel::ShowMessageBox(owner, text, ExitCaption, qel::MessageBoxIcon::Error);
}

// Another copy runs, or the lock file itself could not be made: each is said
// as it is.
void RefusedStartBox(qel::InstanceLock::Result result) {
    if (result == qel::InstanceLock::Result::AlreadyHeld) {
        const std::string name = qel::GameName();
        const std::string text = std::string(MessageTable[MsgOneInstance]) + "\n" +
                                 (name.empty() ? std::string("The game") : name) +
                                 " is already running: switch to its window, or close it first.";
        ExitBox(nullptr, text.c_str());
        return;
    }
    const std::string path = qel::InstanceLock::DefaultPath("QEL");
    std::vector<char> text(std::strlen(MessageTable[MsgCannotOpenForWriting]) + path.size() + 1);
    std::snprintf(text.data(), text.size(), MessageTable[MsgCannotOpenForWriting], path.c_str());
    ExitBox(nullptr, text.data());
}

// A mode the game set with no width or height makes no window.
std::string ModeWithoutSize() {
    char mode[128];
    std::snprintf(mode, sizeof mode, MessageTable[MsgModeNotSupported], displayWidth, displayHeight, displayDepth);
    return std::string(mode) + " The game's Mode hook gives SetMode a width and a height of 1 pixel or more, such as " +
           "SetMode(640, 480, 32).";
}

unsigned int FrameRateOfCurrentLevel() { return gNode != nullptr ? gNode->FramesPerSecond() : DefaultFrameRate; }

void ShowGameCursor(bool show) {
    if (myGame != nullptr) myGame->ShowCursor(show);
}

HWND GameWindow() { return _Ghwnd; }

void PrepareForMessageBox() {
    if (pMouse != nullptr) pMouse->StopReceivingData();
    if (pKeyboard != nullptr) pKeyboard->StopReceivingData();
    if (pDirectDraw != nullptr) pDirectDraw->FlipToGdiSurface();
    qel::ShowCursor(true);
}

// What the foundation and the logic need of the runtime.
void LinkSubsystems() {
    fatalExitLinks.prepareForMessageBox = PrepareForMessageBox;
    fatalExitLinks.gameWindow = GameWindow;
    fatalExitLinks.shutdownEngine = TearDownEngine;
    Console::links.frameCounter = &gameLoopCounter;
    Console::links.showCursor = ShowGameCursor;
    SetFrameRateSource(FrameRateOfCurrentLevel);
}

// A run starts from the state the library had when it was loaded.
void ResetRunState() {
    _IsQuitting = false;
    _IsSuspended = false;
    waitingForPlayers = false;
    minimizedWhileSuspended = false;
    gameLoopCounter = 0;
    screenSaverParent = 0;
    screenSaverPreview = false;
    ResetLevelSwitching();
    qel::ClearMessageQueue();
    netRequest.Reopen();
}

// What follows a letter within its piece of the command line (which ends at
// the next "/"): no digit at all, a number, or digits that are no number a
// window can have (beyond 31 bits, or with other characters after them).
enum class LetterNumber { None, Number, Bad };

// The number is read from the first decimal digit.
LetterNumber NumberAfterLetter(const char* piece, std::int32_t& number) {
    const char* p = piece + 1;
    while (*p != '\0' && *p != '/' && !std::isdigit(static_cast<unsigned char>(*p))) ++p;
    if (!std::isdigit(static_cast<unsigned char>(*p))) return LetterNumber::None;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(p, &end, 10);
    while (std::isspace(static_cast<unsigned char>(*end))) ++end;
    if (errno != 0 || value > 0x7FFFFFFFull || (*end != '\0' && *end != '/')) return LetterNumber::Bad;
    number = static_cast<std::int32_t>(value);
    return LetterNumber::Number;
}

// An X11 window id as xscreensaver writes it: decimal, or hexadecimal after
// "0x". 0 when it is neither, or beyond what a window id can be.
std::int32_t WindowIdFrom(const char* text) {
    if (text == nullptr) return 0;
    const bool hex = text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* digits = hex ? text + 2 : text;
    if (!std::isxdigit(static_cast<unsigned char>(*digits))) return 0;
    char* end = nullptr;
    errno = 0;
    const unsigned long long id = std::strtoull(digits, &end, hex ? 16 : 10);
    const bool whole = *end == '\0' || std::isspace(static_cast<unsigned char>(*end));
    return errno == 0 && whole && id <= 0x7FFFFFFFull ? static_cast<std::int32_t>(id) : 0;
}

// The window xscreensaver names in the environment, or 0.
std::int32_t XScreenSaverWindow() { return WindowIdFrom(std::getenv("XSCREENSAVER_WINDOW")); }

// xscreensaver's own options, anywhere on the command line: "-window-id <id>"
// runs as a preview inside that window, "-root" full size in the root window
// (xscreensaver's own window stands for the root when it names one). False
// when neither is there.
bool HandleXScreenSaverOptions(const char* commandLine) {
    std::istringstream words(commandLine != nullptr ? commandLine : "");
    for (std::string word; words >> word;) {
        if (word == "-root") {
            screenSaverParent = XScreenSaverWindow();
            if (screenSaverParent == 0) screenSaverParent = static_cast<std::int32_t>(qel::RootWindowId());
            return true;
        }
        std::string id;
        if (word == "-window-id" && words >> id && WindowIdFrom(id.c_str()) != 0) {
            screenSaverParent = WindowIdFrom(id.c_str());
            screenSaverPreview = true;
            return true;
        }
    }
    return false;
}

// A full-size run goes into the window that xscreensaver names in the
// environment, when it names one.
void TakeXScreenSaverWindow() {
    if (!screenSaverPreview && screenSaverParent == 0) screenSaverParent = XScreenSaverWindow();
}

// What start-up does after the screen saver's command line.
enum class SaverStart { Run, Stop, Refuse };

// Acts on the screen saver's command letter.
SaverStart HandleScreenSaverLetter(const char* commandLine) {
    const char* piece = commandLine != nullptr ? commandLine : "";
    while (*piece == '/') ++piece;
    // xscreensaver starts a program with no letter, naming its window.
    if (*piece == '\0') return std::getenv("XSCREENSAVER_WINDOW") != nullptr ? SaverStart::Run : SaverStart::Stop;
    std::int32_t number = 0;
    switch (std::tolower(static_cast<unsigned char>(*piece))) {
        case 'a':
            // The system has no screen-saver password here: nothing to change.
            if (NumberAfterLetter(piece, number) != LetterNumber::Number) return SaverStart::Run;
            screenSaverParent = number;
            return SaverStart::Stop;
        case 'c':
            if (NumberAfterLetter(piece, number) == LetterNumber::Number) {
                screenSaverParent = number;
                qel::ShowMessageBox(nullptr, MessageTable[MsgNoSettings], "Information",
                                    qel::MessageBoxIcon::Information);
            }
            return SaverStart::Stop;
        case 'p':
            switch (NumberAfterLetter(piece, number)) {
                case LetterNumber::Bad:
                    // A wrapped number would name another window, or none.
                    std::fprintf(stderr, "The preview window in \"%s\" is not a window number.\n", commandLine);
                    return SaverStart::Refuse;
                case LetterNumber::Number:
                    if (number == 0) break;
                    screenSaverParent = number;
                    screenSaverPreview = true;
                    break;
                case LetterNumber::None: break;
            }
            return SaverStart::Run;
        default: return SaverStart::Run;
    }
}

// Acts on the screen saver's command line.
SaverStart HandleScreenSaverCommand(const char* commandLine) {
    if (HandleXScreenSaverOptions(commandLine)) return SaverStart::Run;
    const SaverStart start = HandleScreenSaverLetter(commandLine);
    if (start == SaverStart::Run) TakeXScreenSaverWindow();
    return start;
}

bool SoundDeviceAvailable() { return sound::ProbeSoundDevice(); }

// Each global is null before its object goes, so that nothing reached while
// it is being destroyed (a fatal exit included) finds it half gone.
template <class T>
void DeleteGlobal(T*& global) {
    T* object = global;
    global = nullptr;
    delete object;
}

void DestroyGameWindow() {
    if (qel::IsWindow(_Ghwnd)) {
        // Its destruction is not the end of a run: no quit message.
        _Ghwnd->SetProcedure({});
        qel::DestroyWindow(_Ghwnd);
    }
    _Ghwnd = nullptr;
}

// The main thread's stack, touched once as deep as a game's deepest frames
// reach (about 130 KB, a load's through the dynamic linker included): the
// first load or dialog that went that deep would fault its new pages in, in
// a frame the player sees.
[[gnu::noinline]] void TouchMainStack() {
    constexpr std::size_t Depth = 192 * 1024, Page = 4096;
    unsigned char block[Depth];
    volatile unsigned char* const touch = block;
    for (std::size_t at = 0; at < Depth; at += Page) touch[at] = 0;
}

// An early stop of start-up: nothing made so far survives it. A screen
// saver's configure letter ends there by design (status 0); anything else
// that stops there is a failure.
int StopStartUp(int status) {
    DisplayRelease();
    DestroyGameWindow();
    instanceMutex.Release();
    DeleteGlobal(_GameFile);
    qel::ClearMessageQueue();
    return status;
}

}  // namespace

void TearDownEngine() {
    playersettings::RecordWindowSize();
    // No session may reach into the levels while they go, and no network
    // worker may be left waiting for the main thread. Releasing is for good,
    // so it is done only when a worker is still about.
    net::Close();
    if (myGame != nullptr) myGame->ReapFinishedThreads();
    if (netRequest.Pending() || (myGame != nullptr && myGame->ThreadCount() > 0)) netRequest.ReleaseAll();
    if (myGame != nullptr) {
        // The current level's own destruction clears the actor frames and
        // leaves gNode null.
        Game::gameNodeList.del();
        DeleteGlobal(myGame);
    }
    gNode = nullptr;
    pMainCharacter = nullptr;
    EmptyActorTable();
    FreeGameTables();
    DeleteGlobal(Effect_GammaRamp);
    DeleteGlobal(Effect_OpenClose);
    DeleteGlobal(Effect_RandomDissolve);
    DeleteGlobal(pDraw);
    DeleteGlobal(pConsole);
    for (ScreenNotice* notice : {&ScreenNotice::Pause(), &ScreenNotice::Volume()}) {
        notice->Hide();
        notice->Release();
    }
    DisplayRelease();
    AllowSuspend();
    instanceMutex.Release();
}

int ShutDown(int quitCode) {
    OnGameEndP();
    TearDownEngine();
    // The keyboard and the mouse themselves end with QelMain's stack.
    pMouse = nullptr;
    pKeyboard = nullptr;
    DestroyGameWindow();
    return quitCode;
}

int QelMain(HINSTANCE instance, HINSTANCE, char* commandLine, int showCommand) {
    qel::TuneHeap();  // before the game's first pictures
    TouchMainStack();
    ResetRunState();
    workingDirectory = qel::CurrentDirectory().c_str();
    // A save past the file-size limit fails and says so; the game goes on.
    qel::WritesPastFileSizeLimitFail();
    qel::SetProgramResources(instance);
    LinkSubsystems();

    SetDataPathP();
    BuildAssetFolders();
    LoadGameFileP();
    ModeP();
    if (_IsScreenSaver) {
        const SaverStart start = HandleScreenSaverCommand(commandLine);
        if (start == SaverStart::Stop) return StopStartUp(0);
        if (start == SaverStart::Refuse) return StopStartUp(FailedStartStatus);
    }

    // A lock that cannot be taken at all cannot tell whether another copy
    // runs: that start is refused as well.
    const qel::InstanceLock::Result lock = instanceMutex.Acquire("QEL");
    if (lock != qel::InstanceLock::Result::Acquired) {
        if (!_IsScreenSaver) RefusedStartBox(lock);
        return StopStartUp(FailedStartStatus);
    }
    playersettings::Load();
    if (!SoundDeviceAvailable()) {
        ExitBox(nullptr, MessageTable[MsgSoundDevice]);
        return StopStartUp(FailedStartStatus);
    }
    ComputeWindowSize();
    if (!CreateGameWindow(instance, showCommand)) {
        // The words the player can act on follow the engine's own.
        const std::string why = displayWidth <= 0 || displayHeight <= 0 ? ModeWithoutSize() : qel::WhyNoWindow();
        ExitBox(nullptr, why.empty() ? "Internal error!" : ("Internal error!\n" + why).c_str());
        return StopStartUp(FailedStartStatus);
    }
    if (!DisplayInit()) {
        ExitBox(_Ghwnd, MessageTable[MsgGraphicsFailed]);
        return StopStartUp(FailedStartStatus);
    }
    qel::Sleep(1000);
    BuildLogicP();
    myGame = new Game();
    QelP();
    DeleteGlobal(_GameFile);
    Effect_GammaRamp = new GammaRamp();
    Effect_OpenClose = new OpenClose();
    Effect_RandomDissolve = new RandomDissolve();
    pDraw = new GeometricsDrawn();
    pConsole = new Console();
    playersettings::ReportProblem();
    gNode = Game::Search(0);
    if (gNode == nullptr) FatalExit(MessageTable[MsgUnknownLevelNumber], 0);
    Keyboard keyboard(_Ghwnd, gameInstance);
    pKeyboard = &keyboard;
    Mouse mouse(_Ghwnd, gameInstance);
    pMouse = &mouse;
    // A screen saver runs because the person is away: whether the computer
    // then sleeps is the system's idle policy, which a saver must not block.
    if (!_IsScreenSaver) RefuseSuspend();
    OnGameStartP();
    playersettings::ApplyPlayersPadMapping();
    return RunMainLoop();
}
