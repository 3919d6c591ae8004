// SPDX-License-Identifier: Zlib
/// \file
/// The one object that stands for the whole game: its levels, the current level
/// number with a pending request to change it, the history of visited levels,
/// the game-wide behaviour and local data, and the game side of network play.
/// Requests are only recorded here; the main loop carries the switch out.
#pragma once
#include <cstdint>
#include <vector>
#include "../QelExport.h"
#include "../foundation/Array.h"
#include "../foundation/List.h"
#include "../foundation/Node.h"
#include "../foundation/Owned.h"
#include "../foundation/String.h"
#include "../logic/Behavior.h"

class GameNode;
class NetworkComponent;
struct _GUID;
namespace qel {
class WorkerThread;
}

/// The whole game: its levels, the level-change requests the main loop carries out, saves, replays and the game side of
/// network play. The engine makes the one instance, myGame.
class QEL_API Game : public node {
public:
    Game();
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    /// Every level; the newest first. Owns the levels.
    static List gameNodeList;

    // --- levels ---
    /// Adds the level at the head unless one with its Id is listed (then the
    /// caller keeps it).
    void Add(GameNode* level);
    /// The same with a new copy of the level.
    void Add(const GameNode& level);
    /// The level of Id n + 1, or null.
    static GameNode* Search(int n);
    /// "" answers the Game itself; otherwise the level of that name, or null.
    static node* Search(const char* name);

    // --- level-change requests ---
    /// Asks for the level of Id n + 1 from the next frame on (n counts from 0); reports a level that does not exist.
    void LevelNumber(int n);
    /// The level asked for, counted from 0.
    int LevelNumber() const { return levelNumber; }
    /// Asks for the level of that name; reports a name no level has.
    void LevelName(const char* name);
    /// The current level's name ("" without one).
    const char* LevelName() const;
    /// Asks for the level after the current one (nothing after the last).
    void NextLevel();
    /// Asks for the level before the current one (nothing before the first).
    void PreviousLevel();
    /// Asks for the current level again, from its start.
    void RestartLevel();
    /// Asks for the level visited before this one in the history, as a browser's back.
    void BackwardLevel();
    /// Asks for the level left by BackwardLevel(), as a browser's forward.
    void ForwardLevel();
    /// Ends the game: the main loop stops after this frame.
    void EndGame();

    // --- the game and the current level ---
    /// The game's name.
    ///@{
    void Name(const char* name);
    const char* Name() const { return name; }
    ///@}
    /// The window's title (not stored).
    void Title(const char* text);
    /// True when the game runs full screen.
    bool IsFullScreen() const;
    /// Shows or hides the game's mouse cursor sprite.
    ///@{
    void ShowCursor(bool show);
    bool ShowCursor() const { return cursorShown; }
    ///@}
    /// The current level's behaviour, or null without a level.
    Behavior* GetCurrentLevelBehavior();
    /// The game-wide behaviour, run every frame.
    Behavior& GetBehavior() { return behavior; }
    /// The current level's world size in pixels (0 without a level).
    ///@{
    unsigned int WorldWidth() const;
    unsigned int WorldHeight() const;
    ///@}
    /// The viewport's size in pixels (0 without a level).
    ///@{
    int ViewportWidth() const;
    int ViewportHeight() const;
    ///@}
    /// The viewport's position in world pixels (0 without a level).
    ///@{
    int ViewPortPositionX() const;
    int ViewPortPositionY() const;
    ///@}
    /// Moves the viewport to world pixels x, y, taking the main character along when asked.
    void ViewPortPosition(unsigned int x, unsigned int y, bool moveMainCharacter);
    /// Gives the game a copy of the local-data prototype index; an index without one is reported.
    void AddLocalVariable(unsigned int index);
    /// The game's local-data object (owned by the game).
    node* LocalVariable() const { return localVariable; }
    /// The local-data prototype index, -1 without one.
    std::int32_t LocalVariableIndex() const { return localVariableIndex; }

    // --- network: the session of a networked level ---
    /// -1 when a session exists already; otherwise hosting's (joining's) result,
    /// and a failed session is closed at once.
    int HostNetworkSession(_GUID application, unsigned long port, const char* session, const char* player);
    /// Joins the session at host and port; -1 when a session exists already or the join fails.
    int JoinNetworkSession(_GUID application, const char* host, unsigned long port, const char* player);
    /// Leaves or ends the network session, if any.
    void CloseNetworkSession();
    /// The frame's input records for the other players, when there is a session.
    void AddToQOut(unsigned char type, unsigned char* data, unsigned int size);
    /// Sends the frame's queued input records to the other players.
    void SendQOut();
    /// Drops the queued input records.
    void ClearQOut();
    /// Whether every other player's input for this frame has arrived.
    ///@{
    void ReceivedFromPlayers(bool received);
    bool ReceivedFromPlayers();
    ///@}
    /// Worker threads started for network play; finished ones are reaped each frame.
    void AddThread(qel::Owned<qel::WorkerThread> thread);
    /// Joins and drops the worker threads that have finished.
    void ReapFinishedThreads();
    /// Number of worker threads still kept.
    std::size_t ThreadCount() const;

    // --- save games: requests run at the start of the next frame, save first ---
    /// With a name the file is written silently; without one the player picks
    /// it. Refused on a network level; recording stops. A save by name goes
    /// onto the disk beside the rest of its frame: the old file stays whole
    /// until the new one replaces it, which is done before the next frame
    /// starts and before the engine opens any file; a failure shows "Error
    /// saving file." then.
    void SaveGame(const char* fileName);
    /// Asks for a save to a file the player picks in a dialog.
    void SaveGame();
    /// Asks for the save file of that name to be loaded at the start of the next frame; a bad file shows "Error loading
    /// file." and changes nothing, and the console and its log say which file and why. Refused on a network level.
    void LoadGame(const char* fileName);
    /// Asks for a load from a file the player picks in a dialog.
    void LoadGame();
    /// What the frame step carries out.
    void RealSaveGame();
    /// What the frame step carries out for a load request.
    void RealLoadGame();
    /// The save and load dialogs.
    ///@{
    void SaveGameDialog();
    void LoadGameDialog();
    ///@}
    /// SavedLevelNumber's answer when there is no such file.
    static constexpr int NoSavedGame = -1;
    /// SavedLevelNumber's answer for a file that is no save or names no level.
    static constexpr int UnreadableSave = -2;
    /// The number (0-based) of the level a save file holds, read at once
    /// (NoSavedGame, UnreadableSave). The program's own data in it are read by
    /// OnLoadP and then given back as they were.
    static int SavedLevelNumber(const char* fileName);
    /// Asks for a .bmp or .jpg name and writes the back buffer there.
    void SaveScreenShot();

    // --- input recording and replay (nothing on a network level) ---
    /// Saves the starting state and records the player's input from the next frame on; nothing on a network level or
    /// during a replay.
    void StartRecording();
    /// Stops recording; what was recorded is kept.
    void StopRecording();
    /// Replays this level's recording from its starting state, then returns
    /// to the state of the moment it began; slow runs at a quarter speed.
    void Replay(bool slow);
    /// True while a replay plays.
    bool ReplayMode() const { return replayMode; }
    /// The key code that ends a replay (default 62, F4).
    ///@{
    void ReplayExitKey(int key) { replayExitKey = key; }
    int ReplayExitKey() const { return replayExitKey; }
    ///@}
    /// Writes the recording as a pair: the input to the file name itself, and the
    /// starting state to name with its last four characters replaced by ".sar".
    /// Give the whole file name: SaveReplay("replays/run.rep") writes
    /// "replays/run.rep" and "replays/run.sar", while "replays/run" would write
    /// its state to "replays.sar". Does nothing without recorded frames or on a
    /// network level; a failed write shows "Error saving replay file.".
    void SaveReplay(const char* name);
    /// Asks the player for a .rep name in a dialog, then as SaveReplay(name).
    void SaveReplay();
    /// Loads the pair SaveReplay(name) wrote, with the same name (the input file's
    /// whole name), and plays it, then returns to the present state; slow plays at
    /// a quarter speed. Nothing on a network level.
    void LoadReplay(const char* name, bool slow);
    /// Loads the replay pair's starting state and input without playing it.
    void LoadReplay(const char* name);
    /// Asks the player for a .rep file in a dialog, then plays it.
    void LoadReplay();
    /// The next load also reads the input of this replay file.
    void LoadInputData(const char* name);
    /// The replay dialogs.
    ///@{
    void SaveReplayDialog();
    void LoadReplayDialog();
    ///@}

    // --- what the main loop's level switch reads and writes ---
    /// A level change waits for the main loop.
    ///@{
    bool ChangePending() const { return changePending; }
    void ChangePending(bool pending) { changePending = pending; }
    ///@}
    /// The level number before the last request, -1 at start.
    int PreviousLevelNumber() const { return previousLevelNumber; }
    /// History step of a switch: drops forward entries and pushes the new level
    /// unless the change came from BackwardLevel/ForwardLevel.
    void RecordSwitchInHistory();
    /// The visited levels' numbers, in order.
    const Array<std::int32_t>& History() const { return LevelHistory; }
    /// The current entry of History(), -1 before the first level.
    std::int32_t HistoryIndex() const { return historyIndex; }

    /// Fields read and written by input recording, replay and save games.
    std::int32_t replayExitKey = 62;
    /// The recorded level's frame rate, restored after a replay.
    std::uint32_t replayFrameRate = 0;
    /// True while input is being recorded.
    bool recording = false;
    /// See ReplayMode().
    bool replayMode = false;
    /// Requests the next frame carries out.
    ///@{
    bool loadRequested = false;
    bool saveRequested = false;
    bool inputDataRequested = false;
    bool slowReplay = false;
    ///@}
    /// The file names of the pending requests.
    ///@{
    String loadFileName;
    String saveFileName;
    String inputDataFileName;
    ///@}

private:
    friend class LevelRecord;
    friend void FrameStep();

    /// RealSaveGame; with inBackground, a save by name that outlasts a power
    /// cut is written into memory and onto the disk by file work, which the
    /// next frame awaits.
    void CarryOutSave(bool inBackground);

    /// Drops the entries after the history index.
    void DropForwardHistory();
    /// A load's history step: as a switch's, for the loaded level.
    void RecordLoadInHistory(std::int32_t loaded);
    /// Reads a save file whole and, only when all of it is sound, makes its
    /// level the current one; false (nothing changed) otherwise.
    bool LoadSaveFile(const char* name);
    /// A refused load leaves no request behind and starts no replay.
    void CancelLoad();
    void StartReplayMode(bool slow);

    /// A replay was asked for and its starting state is not loaded yet.
    bool replayStarting = false;

    bool cursorShown = false;
    Array<std::int32_t> LevelHistory;
    bool navigating = false;
    std::int32_t historyIndex = -1;
    std::int32_t localVariableIndex = -1;
    std::int32_t levelNumber = 0;
    std::int32_t previousLevelNumber = -1;
    bool changePending = true;
    String name;
    Behavior behavior;
    bool receivedFromPlayers = false;
    /// The worker threads and their lock: network workers add threads from the session's own thread.
    struct Workers;
    qel::Owned<Workers> workers;
};
