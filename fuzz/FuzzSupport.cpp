// SPDX-License-Identifier: Zlib
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "display/DisplayInternal.h"
#include "foundation/FatalExit.h"
#include "logic/GameDeclarations.h"
#include "platform/MessageBox.h"
#include "platform/Resources.h"
#include "platform/Surface.h"
#include "runtime/EngineGlobalsInternal.h"
#include "runtime/Game.h"
#include "runtime/GameNode.h"
#include "sprites/SpriteListInternal.h"
#include "testing/TestHooks.h"

namespace fuzz {

namespace {

// The folder that StartHeadless creates and keeps as the working directory for the rest of the
// process; RemoveScratch deletes it at exit.
std::filesystem::path scratch;

// The working directory moves out to the system's temporary folder first, because scratch is still
// the current directory when this runs; failures go into the error code, so nothing throws during
// exit.
void RemoveScratch() {
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(scratch, ignored);
}

// Owns the surface that pBackBuffer points at; EndSmallGame clears the raw pointer before it
// releases the surface.
std::unique_ptr<qel::Surface> backBuffer;

// The game goes before the process's statics (the mixer's voices among them).
void EndSmallGame() {
    // The main character pointer is cleared and the level emptied before the node list and the
    // game are deleted; the actor table is emptied after them, and the back buffer goes last.
    pMainCharacter = nullptr;
    if (gNode != nullptr) gNode->Empty();
    gNode = nullptr;
    Game::gameNodeList.del();
    delete myGame;
    myGame = nullptr;
    EmptyActorTable();
    pBackBuffer = nullptr;
    backBuffer.reset();
}

}  // namespace

void StartHeadless() {
    // A function-local static, so the body runs only on the first call; the SDL drivers are chosen
    // through the environment here, before anything starts SDL.
    static const bool started = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        qel::SetMessageBoxObserver([](const char*, const char*, qel::MessageBoxIcon) {});
        // A fatal exit becomes an exception that UntilFatalExit catches, so one bad input ends
        // only its own work and not the whole run.
        fatalExitLinks.shutdownEngine = [] { throw FatalExitReached{}; };
        std::string pattern = (std::filesystem::temp_directory_path() / "qel-fuzz-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX of the string in place, which is why the string is
        // passed through data(); without a folder there is nowhere to work, so the process aborts.
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        scratch = pattern;
        std::filesystem::current_path(scratch);
        // atexit handlers run in reverse order of registration, so EndSmallGame, which
        // StartSmallGame registers later, runs before the folder is removed.
        std::atexit(RemoveScratch);
        return true;
    }();
    (void)started;
}

// Keeps the bytes, the name and the entry together on the heap, so the pointers inside entry and
// table stay valid while the table is installed; previous is the table it replaced.
struct ResourceInput::Table {
    std::vector<std::uint8_t> bytes;
    std::string name;
    qel::ResourceEntry entry{};
    qel::ResourceTable table{};
    const qel::ResourceTable* previous = nullptr;
};

ResourceInput::ResourceInput(const char* name, const std::uint8_t* data, std::size_t size)
    : table(std::make_unique<Table>()) {
    // A heap block of exactly the input's size, so an over-read shows.
    table->bytes.assign(data, data + size);
    table->bytes.shrink_to_fit();
    table->name = name;
    // The entry points into name and bytes, so neither may change after this line; the size is
    // narrowed to 32 bits.
    table->entry = {"RCDATA", table->name.c_str(), table->bytes.data(), static_cast<std::uint32_t>(size)};
    table->table = {&table->entry, 1};
    // Remembered so that the destructor puts the earlier table back; nested ResourceInputs
    // therefore have to end in reverse order.
    table->previous = qel::ProgramResources();
    qel::SetProgramResources(&table->table);
}

ResourceInput::~ResourceInput() { qel::SetProgramResources(table->previous); }

std::string WriteInput(const char* leaf, const std::uint8_t* data, std::size_t size) {
    // The leaf is a relative path, so once StartHeadless has run the file lands in the scratch
    // folder, and trunc replaces the previous input of the same name.
    std::ofstream(leaf, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return leaf;
}

void StartSmallGame() {
    // The game is built only on the first call, and ResetSmallGame also runs inside that build.
    // Every call, the first included, ends with another reset, so the first call resets twice.
    static const bool started = [] {
        StartHeadless();
        // The game's own tables, hooks and levels, with the art that the
        // build generated for it.
        ArtAssetsPath = QEL_GAME_DATA_DIR;
        RTDPath = QEL_GAME_DATA_DIR;
        BuildAssetFolders();
        BuildLogic();
        OnSaveP = OnSave;
        OnLoadP = OnLoad;
        displayDepth = 32;
        backBuffer = qel::Surface::Create(640, 480, 32);
        pBackBuffer = backBuffer.get();
        myGame = new Game();
        Qel();
        ResetSmallGame();
        std::atexit(EndSmallGame);
        return true;
    }();
    (void)started;
    ResetSmallGame();
}

// Needs StartSmallGame to have created myGame first, and level 1 must exist, because the result of
// Game::Search(1) is used without a check.
void ResetSmallGame() {
    pMainCharacter = nullptr;
    if (gNode != nullptr) gNode->Empty();
    EmptyActorTable();
    // The game's level number names the level it runs, as after a level
    // switch: a save of it is filed under its own number.
    gNode = nullptr;
    myGame->LevelNumber(1);
    myGame->ChangePending(false);
    gNode = Game::Search(1);
    gNode->Execute();
}

std::vector<std::vector<std::uint8_t>> SplitInput(const std::uint8_t* data, std::size_t size,
                                                  const std::string& separator) {
    // The result starts with one empty part, so it always holds at least one. With the separator
    // XX, the input aXXbXX gives a, b and an empty last part; an input without the separator gives
    // a single part holding all of it.
    std::vector<std::vector<std::uint8_t>> parts(1);
    for (std::size_t at = 0; at < size;) {
        if (size - at >= separator.size() && std::equal(separator.begin(), separator.end(), data + at)) {
            parts.emplace_back();
            at += separator.size();
            continue;
        }
        parts.back().push_back(data[at++]);
    }
    return parts;
}

}  // namespace fuzz
