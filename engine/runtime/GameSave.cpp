// SPDX-License-Identifier: Zlib
// Save games: the requests of Game, carried out at the start of the next frame.
// A save file is the magic, the game program's own data, the current level's
// number and the level's record. A file is read whole and checked before it
// replaces the running level, so a bad file changes nothing.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "display/DisplayInternal.h"
#include "display/SurfaceLoadingInternal.h"
#include "foundation/Console.h"
#include "foundation/File.h"
#include "foundation/FileInternal.h"
#include "foundation/FileWorkInternal.h"
#include "foundation/Random.h"
#include "foundation/Variable.h"
#include "platform/Paths.h"
#include "platform/ScratchFile.h"
#include "platform/Window.h"
#include "runtime/DialogInputPauseInternal.h"
#include "runtime/EngineGlobalsInternal.h"
#include "runtime/FileDialogInternal.h"
#include "runtime/GameFilesInternal.h"
#include "runtime/Game.h"
#include "runtime/GameNode.h"
#include "runtime/LevelRecordInternal.h"
#include "runtime/MainLoopInternal.h"
#include "runtime/ReplayFileInternal.h"
#include "runtime/SaveFolderInternal.h"
#include "runtime/WholeFileInternal.h"
#include "sound/LevelSounds.h"
#include "sound/MidiFile.h"
#include "sound/SoundLoadsInternal.h"
#include "sprites/AnimationElem.h"
#include "sprites/FrameElem.h"
#include "sprites/SpriteListInternal.h"

using namespace gamefiles;

namespace {

constexpr int MagicSize = 7;
constexpr char SavedThroughDialog[] = "QEL_SAV";
constexpr char SavedByName[] = "QEL_SAR";

void WriteSave(File& file, const char* magic) {
    file.Write(magic, MagicSize);
    if (OnSaveP != nullptr) OnSaveP(file);
    file.Write(std::int32_t(gNode->Id() - 1));
    gNode->Save(file);
}

bool SaveTo(const char* name, const char* magic, Lasting lasting = Lasting::PowerCut) {
    if (gNode == nullptr) return false;
    return WriteWholeFile(
        name, [magic](File& file) { WriteSave(file, magic); }, lasting);
}

// A save whose writing onto the disk runs as file work.
bool SaveInBackground(const char* name) {
    if (gNode == nullptr) return false;
    return WriteWholeFileInBackground(name, [](File& file) { WriteSave(file, SavedByName); });
}

// A save by name is in place, or could not be written.
void SaidSaved(const std::string& path, bool saved) {
    if (saved) {
        if (InDataFolder(path)) DataFolderWritten();
        return;
    }
    // The game saves by itself, often: a data folder it cannot write is said
    // once, not in a box at every save.
    if (InDataFolder(path))
        DataFolderWriteFailed();
    else
        ErrorBox(MsgErrorSaving);
}

// The state file of a pair loaded by LoadReplay.
bool IsStateOfReplay(const char* state, const char* replay) { return StateFileOfReplay(replay) == state; }

bool KnownMagic(const char* magic) {
    return std::memcmp(magic, SavedThroughDialog, MagicSize) == 0 || std::memcmp(magic, SavedByName, MagicSize) == 0;
}

// The game program's own data as they were before a load, so that a file found
// bad after its hook has read them can give them back. They are kept in
// memory where the system allows, so a full or read-only temporary folder
// does not cost them.
class ProgramDataSnapshot {
public:
    ProgramDataSnapshot() {
        if (OnSaveP == nullptr || OnLoadP == nullptr) return;
        scratch = TakeScratch();
        if (scratch->Made()) {
            saved = WriteOver(scratch->Path());
            return;
        }
        static std::uint32_t taken = 0;
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        std::error_code error;
        path = (std::filesystem::temp_directory_path(error) /
                ("qel-gamedata-" + std::to_string(stamp) + "-" + std::to_string(++taken) + ".tmp"))
                   .string();
        saved = !error && WriteWholeFile(path.c_str(), [](File& file) { OnSaveP(file); });
    }
    ~ProgramDataSnapshot() {
        if (saved && !InMemory()) RemoveFile(path.c_str());
        if (scratch == &Shared()) sharedTaken = false;
    }
    ProgramDataSnapshot(const ProgramDataSnapshot&) = delete;
    ProgramDataSnapshot& operator=(const ProgramDataSnapshot&) = delete;

    void Restore() {
        const char* name = InMemory() ? scratch->Path().c_str() : path.c_str();
        if (!saved || !CanOpenForReading(name)) return;
        File file(name, File::Reading);
        OnLoadP(file);
    }

private:
    // One scratch file serves the snapshots of the process, each written over
    // the last: making and freeing one per load costs as much as the writing.
    // A snapshot taken while another lives (a hook that loads) has its own.
    static qel::ScratchFile& Shared() {
        static qel::ScratchFile file;
        return file;
    }
    qel::ScratchFile* TakeScratch() {
        if (sharedTaken) return &own.emplace();
        sharedTaken = true;
        return &Shared();
    }
    bool InMemory() const { return scratch != nullptr && scratch->Made(); }

    // Written from the start over what the file held and cut where the
    // writing ends: its pages are written over rather than freed and made
    // again.
    static bool WriteOver(const std::string& name) {
        const int descriptor = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
        if (descriptor < 0) return false;
        std::FILE* stream = ::fdopen(descriptor, "wb");
        if (stream == nullptr) {
            ::close(descriptor);
            return false;
        }
        const std::unique_ptr<File> file = qel::FileInternals::WritingInto(stream);
        OnSaveP(*file);
        return file->Close();
    }

    static inline bool sharedTaken = false;
    std::optional<qel::ScratchFile> own;
    qel::ScratchFile* scratch = nullptr;
    std::string path;
    bool saved = false;
};

// The running level's actor table, kept aside while the table of the level in
// a save file is built and the file is checked against it.
// The table built takes over the surfaces of the kept one's frames that show
// the same pictures, rather than reading them again.
class ActorTableAside {
public:
    ActorTableAside() : slots(Storage()) {
        Swap();
        BorrowActorSurfacesFrom([this](std::size_t actor, std::int32_t animation, std::int32_t frame) {
            return FrameAt(actor, animation, frame);
        });
    }
    ~ActorTableAside() { BorrowActorSurfacesFrom(nullptr); }
    ActorTableAside(const ActorTableAside&) = delete;
    ActorTableAside& operator=(const ActorTableAside&) = delete;
    // The table goes back as it was (the other one is destroyed).
    void PutBack() {
        GiveBackBorrowedSurfaces();
        EmptyActorTable();
        Swap();
    }
    // The kept table is destroyed; the new one stays.
    void Discard() {
        KeepBorrowedSurfaces();
        Swap();
        EmptyActorTable();
        Swap();
    }

private:
    struct Slot {
        std::int32_t count = 0;
        AnimationElem* animations = nullptr;
    };
    using Slots = std::array<Slot, ActorTableSize>;
    // One table for every load, left empty by each, from the heap: the
    // memory a level's loads reuse stays resident there, where a table of
    // static storage would fault its pages in at the first load.
    static Slots& Storage() {
        static Slots* kept = new Slots();
        return *kept;
    }
    FrameElem* FrameAt(std::size_t actor, std::int32_t animation, std::int32_t frame) const {
        if (actor >= slots.size()) return nullptr;
        const Slot& slot = slots[actor];
        if (!slot.animations || animation < 0 || animation >= slot.count) return nullptr;
        AnimationElem& a = slot.animations[animation];
        if (!a.Frames || frame < 0 || frame >= a.FrameCount) return nullptr;
        return &a.Frames[frame];
    }
    void Swap() {
        for (int i = 0; i < ActorTableSize; ++i) {
            std::swap(SpriteList[i].AnimationCount, slots[std::size_t(i)].count);
            std::swap(SpriteList[i].Animations, slots[std::size_t(i)].animations);
        }
    }
    Slots& slots;
};

// A save's magic, the program's data (read by its hook, after a snapshot of
// them is taken) and the level number. No snapshot: the file is no save.
bool ReadSaveHead(File& file, std::optional<ProgramDataSnapshot>& programData, std::int32_t& level) {
    char magic[MagicSize] = {};
    file.Read(magic, MagicSize);
    if (file.HasError() || !KnownMagic(magic)) return false;
    programData.emplace();
    if (OnLoadP != nullptr) OnLoadP(file);
    file.Read(level);
    return !file.HasError();
}

// Why the last load refused its file, for the report beside the box: the box
// says only that the file did not load.
std::string loadProblem;

void LoadRefused(std::string why) { loadProblem = std::move(why); }

// Why a file's bytes could not be had.
std::string WhyUnreadable(const char* name) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(qel::NativePath(name), error);
    if (!std::filesystem::exists(status)) return "there is no such file";
    if (!std::filesystem::is_regular_file(status)) return "it is not a regular file";
    return "it cannot be read";
}

// The box the player sees, with the file and the reason written to the
// console and its log.
void LoadErrorBox(int message, const std::string& path) {
    ErrorBox(message);
    const std::string line = std::string(MessageTable[message]) + " " + path + ": " + loadProblem + ".\n";
    if (pConsole != nullptr)
        pConsole->Print("%s", line.c_str());
    else
        std::fputs(line.c_str(), stderr);
    loadProblem.clear();
}

// Network workers read the current level under the queue lock.
void MakeCurrent(GameNode* level) {
    std::lock_guard<qel::CriticalSection> hold(NetQueueLock);
    gNode = level;
}

}  // namespace

// --- requests ---

void Game::SaveGame(const char* fileName) {
    if (OnNetworkLevel()) return;
    recording = false;
    saveRequested = true;
    if (fileName != nullptr) saveFileName = fileName;
}

void Game::SaveGame() {
    if (OnNetworkLevel()) return;
    recording = false;
    saveRequested = true;
}

void Game::LoadGame(const char* fileName) {
    if (OnNetworkLevel()) return;
    recording = false;
    loadRequested = true;
    if (fileName != nullptr) loadFileName = fileName;
}

void Game::LoadGame() {
    if (OnNetworkLevel()) return;
    recording = false;
    loadRequested = true;
}

// --- carried out ---

void Game::RealSaveGame() { CarryOutSave(false); }

void Game::CarryOutSave(bool inBackground) {
    if (!saveFileName.empty()) {
        // A save that cannot be written whole leaves the old file as it was.
        const std::string path = SavePath(saveFileName);
        const Lasting lasting = IsStateOfThisRun(path) ? Lasting::ThisRun : Lasting::PowerCut;
        // A replay does not start without the state it is to return to, so
        // that state is in place before the load goes on.
        if (inBackground && lasting == Lasting::PowerCut && !replayStarting) {
            if (!SaveInBackground(path.c_str())) SaidSaved(path, false);
        } else {
            const bool saved = SaveTo(path.c_str(), SavedByName, lasting);
            SaidSaved(path, saved);
            if (!saved && replayStarting) CancelLoad();
        }
    } else {
        DialogInputPause paused;
        SaveGameDialog();
    }
    saveRequested = false;
    saveFileName = "";
}

void SaySavesWrittenInBackground() {
    for (const qel::FileWorkOutcome& outcome : qel::TakeFileWorkOutcomes()) SaidSaved(outcome.path, outcome.done);
}

void Game::SaveGameDialog() {
    qel::ShowCursor(true);
    std::string name;
    if (ChooseFileName({true, {{"Saved Files (*.sav)", "*.sav"}}, "sav", SaveDialogFolder()}, name)) {
        if (!HasExtension(name, ".sav") || !SaveTo(name.c_str(), SavedThroughDialog)) ErrorBox(MsgErrorSaving);
    }
    qel::ShowCursor(false);
}

void Game::RealLoadGame() {
    if (loadFileName.empty()) {
        {
            DialogInputPause paused;
            LoadGameDialog();
        }
        loadRequested = false;
        loadFileName = "";
        return;
    }
    // A replay's input is read and checked before its starting state is loaded.
    // A file that is no replay at all gives up its input only: the state named
    // with it loads all the same, and the replay, with nothing to play, ends.
    ReplayFile replay;
    bool good = true, saidSo = false;
    const std::string path = SavePath(loadFileName);
    if (inputDataRequested) {
        // A file that is there but does not start as a replay file does.
        std::vector<unsigned char> bytes;
        const std::string replayPath = SavePath(inputDataFileName);
        if (ReadWholeFile(replayPath.c_str(), bytes) && !ReplayFile::HasMagic(bytes)) {
            LoadRefused("it does not begin as a replay file");
            LoadErrorBox(MsgErrorLoadingReplay, replayPath);
            saidSo = true;
        } else {
            good = replay.Read(bytes);
            if (!good) LoadRefused("the replay file " + replayPath + " does not read back whole");
        }
    }
    if (good) good = LoadSaveFile(path.c_str());
    if (!good) {
        // A game that cannot be loaded is not a replay: only a replay's load
        // says so, and a bad replay is reported once.
        if (!saidSo) LoadErrorBox(inputDataRequested || replayStarting ? MsgErrorLoadingReplay : MsgErrorLoading, path);
        CancelLoad();
        return;
    }
    // A later replay of the same input starts from the same state.
    if (inputDataRequested && IsStateOfReplay(loadFileName, inputDataFileName))
        CopyWholeFile(path.c_str(), StartRecordingState(), Lasting::ThisRun);
    loadRequested = false;
    loadFileName = "";
    replayStarting = false;
    if (inputDataRequested) replay.MoveInto(gNode->Recorded());
    inputDataFileName = "";
    inputDataRequested = false;
    if (slowReplay) {
        const unsigned int slowed = gNode->FramesPerSecond() / 4;
        gNode->FPStoMS(slowed < 15 ? 15 : slowed);
        slowReplay = false;
    }
}

void Game::LoadGameDialog() {
    qel::ShowCursor(true);
    std::string name;
    if (ChooseFileName({false, {{"Load Files (*.sav)", "*.sav"}}, "sav", SaveDialogFolder()}, name)) {
        // The dialog leaves no trace on the screen.
        ClearBackBuffer();
        if (gNode != nullptr) gNode->UpdateScreen();
        if (!HasExtension(name, ".sav")) LoadRefused("its name does not end in \".sav\"");
        if (!HasExtension(name, ".sav") || !LoadSaveFile(name.c_str())) LoadErrorBox(MsgErrorLoading, name);
    }
    qel::ShowCursor(false);
}

// A failed load leaves the game as it was: no load is pending any more, and a
// replay that was to start from the file does not start.
void Game::CancelLoad() {
    loadRequested = false;
    loadFileName = "";
    inputDataRequested = false;
    inputDataFileName = "";
    if (replayStarting) {
        replayMode = false;
        slowReplay = false;
        replayStarting = false;
    }
}

int Game::SavedLevelNumber(const char* fileName) {
    if (fileName == nullptr) return NoSavedGame;
    const std::string path = SavePath(fileName);
    if (!CanOpenForReading(path.c_str())) return NoSavedGame;
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(path.c_str(), bytes)) return UnreadableSave;
    File file(bytes.data(), bytes.size());
    std::optional<ProgramDataSnapshot> programData;
    std::int32_t stored = 0;
    const bool read = ReadSaveHead(file, programData, stored);
    if (programData) programData->Restore();
    if (!read || Search(stored) == nullptr) return UnreadableSave;
    return stored;
}

bool Game::LoadSaveFile(const char* name) {
    // Checked and read through one descriptor: nothing put in the file's
    // place meanwhile (a pipe that would never end) is read instead.
    std::vector<unsigned char> bytes;
    if (!ReadWholeFile(name, bytes)) {
        LoadRefused(WhyUnreadable(name));
        return false;
    }
    File file(bytes.data(), bytes.size());
    std::optional<ProgramDataSnapshot> programData;
    std::int32_t stored = 0;
    const bool read = ReadSaveHead(file, programData, stored);
    if (!programData) {
        LoadRefused("it is no saved game: it does not begin with \"QEL_SAV\" or \"QEL_SAR\"");
        return false;
    }
    GameNode* target = Search(stored);
    if (!read || target == nullptr) {
        LoadRefused(!read ? "it ends within the game's own data (its OnSave and OnLoad hooks): it was saved by "
                            "another game, or is damaged"
                          : "its level number is " + std::to_string(stored) +
                                ", and this game has no such level: it was saved by another game");
        programData->Restore();
        return false;
    }

    // The record is read into a level of its own, against the actor table of
    // the level it belongs to; the running level stays untouched meanwhile.
    ActorTableAside runningActors;
    // Building the staged level reseeds the text-effect generator: a refused
    // save puts all three generators back as they were.
    const Random floatKept = FloatGenerator(), integerKept = IntegerGenerator(),
                 textEffectKept = Variable::TextEffectGenerator();
    GameNode* running = gNode;
    GameNode* staged = new GameNode();
    MakeCurrent(staged);
    // The running level's music still plays while the record is read: the
    // loaded music makes its performances once that level has gone.
    const MidiFile::DeferPerformances deferMusic;
    // Nor are its sounds decoded yet: their buffers take the memory the
    // running level's give back once it has gone, as after a level switch.
    sound::DeferredSoundLoads deferSounds;
    LevelRecord record;
    // Every byte belongs to the record: a longer file was not written for it.
    const bool recordRead = record.Read(file, *staged, *target);
    const bool good = recordRead && file.BytesLeft() == 0;
    MakeCurrent(running);
    if (!good) {
        const std::string level = "level " + std::to_string(stored) + " (\"" + target->Name() + "\")";
        LoadRefused(recordRead ? "bytes follow the record of " + level + ": it was not written by this game"
                               : "its record of " + level +
                                     " does not read back in this game: it was saved by another game or another "
                                     "version of this one, or is damaged");
        delete staged;
        runningActors.PutBack();
        programData->Restore();
        FloatGenerator() = floatKept;
        IntegerGenerator() = integerKept;
        Variable::TextEffectGenerator() = textEffectKept;
        return false;
    }

    pMainCharacter = nullptr;
    {
        const sound::KeepingEffects keep;
        if (running != nullptr) running->Empty();
    }
    runningActors.Discard();
    RecordLoadInHistory(stored);
    MakeCurrent(target);
    // This frame is timed from its start, as in the level it began in.
    if (running != nullptr) target->FrameStart(running->FrameStart());
    ShowCursor(false);
    LevelRecord::MoveContents(*staged, *target);
    delete staged;
    deferSounds.Realize();
    sound::DropKeptEffects();
    sound::StartLoadedMidiFiles(*target);
    record.Apply(*target);
    // As after a level switch, what another level left held goes back once
    // the loaded level runs, not inside the load, which would pay for it as
    // well. A level loaded over itself (a replay's start and end) freed what
    // its next load takes again: given back, it would be faulted in afresh.
    if (target != running) GiveBackAfterTheNextFrames();
    return true;
}

void Game::RecordLoadInHistory(std::int32_t loaded) {
    if (!navigating) {
        DropForwardHistory();
        if (levelNumber != loaded) {
            LevelHistory.Add(loaded);
            ++historyIndex;
        }
    }
    navigating = false;
}
