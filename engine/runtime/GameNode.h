// SPDX-License-Identifier: Zlib
/// \file
/// One level of the game: its maps, its sprites in 16 display lists, its named
/// variables, sounds and particle systems, its behaviour and its frame rate. It
/// is emptied when left and rebuilt by its level functions when entered.
#pragma once
#include <cstdint>
#include "../QelExport.h"
#include "../foundation/Create.h"
#include "../foundation/List.h"
#include "../foundation/Node.h"
#include "../foundation/String.h"
#include "../input/RecordedInput.h"
#include "../logic/Behavior.h"
#include "ZOrderQueue.h"
#include "../world/Map.h"
#include "../world/ViewPort.h"

class GameNode;
class MidiFile;
class ParticleSystem;
class Sound;
class Sprite;
class StreamedSound;
class Variable;

/// A level function of the game program, given the level.
typedef void (*LevelFunction)(GameNode*);

/// A 16-byte identifier of a networked level's session.
struct _GUID {
    /// First 4 bytes.
    std::uint32_t Data1 = 0;
    /// Next 2 bytes.
    std::uint16_t Data2 = 0;
    /// Next 2 bytes.
    std::uint16_t Data3 = 0;
    /// Last 8 bytes.
    std::uint8_t Data4[8] = {};
};
static_assert(sizeof(_GUID) == 16);

/// One level of the game: its maps, sprites, variables, sounds and particle systems, its behaviour, viewport and frame
/// rate. Emptied when left, rebuilt by its level functions when entered.
class QEL_API GameNode : public node {
public:
    /// Number of sprite display lists; lists are drawn in order, 0 first.
    static constexpr int DisplayListCount = 16;
    /// The id counters, in their stored order.
    enum Counter {
        SpriteIds,
        MapIds,
        VariableIds,
        SoundIds,
        StreamedSoundIds,
        MidiFileIds,
        ParticleSystemIds,
        CounterCount
    };

    GameNode();
    /// A level with the same settings and copies of the other's lists; its
    /// sound lists start empty (sounds hold devices and cannot be copied).
    GameNode(const GameNode& other);
    GameNode& operator=(const GameNode&) = delete;
    /// The current level also clears the actor frames and the cursor, and
    /// leaves gNode null.
    ~GameNode() override;

    const char* ClassName() const override;
    /// The level's saved record, with the engine-wide state that travels with
    /// it; loading expects an emptied level that is the current one.
    void Load(File& file) override;
    void Save(File& file) override;
    /// Makes an empty level for the loader; the caller owns it.
    static node* CreateObject();
    /// Registers the class under "GameNode".
    static CREATE cr;

    // --- settings ---
    /// The level's number: Game::LevelNumber(n) enters the level of Id n + 1.
    ///@{
    int Id() const { return id; }
    void Id(int n) { id = n; }
    ///@}
    /// The level's name; a null text is ignored.
    ///@{
    const char* Name() const { return name; }
    void Name(const char* text);
    ///@}
    /// The world's width in pixels; the viewport follows. A negative one (above INT32_MAX) is reported.
    ///@{
    unsigned int WorldWidth() const { return worldWidth; }
    void WorldWidth(unsigned int width);
    ///@}
    /// The world's height in pixels; the viewport follows. A negative one (above INT32_MAX) is reported.
    ///@{
    unsigned int WorldHeight() const { return worldHeight; }
    void WorldHeight(unsigned int height);
    ///@}
    /// The palette's name, kept for the saved record (a null text is ignored).
    ///@{
    void PaletteName(const char* text);
    const char* PaletteName() const { return paletteName; }
    ///@}
    /// Draws the viewport's scrolling box each frame.
    ///@{
    bool ShowScrollingBoundingBox() const { return showScrollingBox; }
    void ShowScrollingBoundingBox(bool show) { showScrollingBox = show; }
    ///@}
    /// Esc ends the game in this level; a level switch turns it off again.
    ///@{
    bool QuitOnEscape() const { return quitOnEscape; }
    void QuitOnEscape(bool quit) { quitOnEscape = quit; }
    ///@}
    /// The level's behaviour, run every frame with the level as owner.
    Behavior& GetBehavior() { return behavior; }
    /// The level's camera.
    ViewPort& GetViewPort() { return viewPort; }
    /// The input recorded frame by frame in this level.
    RecordedInput Recorded() { return {&keysPerFrame, &mouseFlags, &mouseMoves}; }

    // --- frame pacing ---
    /// A rate of 0 is refused (the rate stays); above 1000 the period is 0.
    void FPStoMS(unsigned int fps);
    /// The target frame rate (default 60).
    unsigned int FramesPerSecond() const { return framesPerSecond; }
    /// The frame period in ms: 1000 / the frame rate.
    std::uint32_t Period() const { return period; }
    /// The last frame's duration in ms.
    std::uint32_t Elapsed() const { return elapsed; }
    /// The frame rate measured over the last frame.
    float MeasuredRate() const { return measuredRate; }
    /// Starts timing a frame.
    void StartTimer();
    /// Ends timing a frame (Elapsed()).
    void EndTimer();
    /// Spins on the millisecond clock until the period has passed.
    void Idle();
    /// When the frame began, in ms of the engine's clock.
    ///@{
    std::uint32_t FrameStart() const { return frameStart; }
    void FrameStart(std::uint32_t time) { frameStart = time; }
    ///@}

    // --- contents ---
    /// Maps are kept in ascending z-order, ahead of those of equal z-order.
    bool Add(Map* map);
    /// Adds a copy of the map.
    bool Add(Map& map);
    /// A map of that bitmap at world (0, 0), z-order 0, with the default rectangle.
    bool AddMap(const char* name, const char* file, Map::MapType type);
    /// Adds the variable, which the level then owns, with the next variable id; false for null or one added already
    /// (reported).
    bool Add(Variable* variable);
    /// Adds a copy of the variable.
    bool Add(Variable& variable);
    /// A sprite goes to its display list (0 to 15) in front of the first
    /// sprite whose z-order is not below its own, with the next sprite id; a
    /// main character becomes the level's. Another list number is reported and
    /// the sprite deleted (false).
    bool Add(Sprite* sprite);
    /// Adds a copy (from the sprite pool).
    bool Add(Sprite& sprite);
    /// Sounds, streamed sounds, MIDI files and particle systems take the next id
    /// of their kind and go to the front of their list.
    bool Add(Sound* sound);
    /// Adds the object, which the level then owns; false for null or one added already (reported).
    ///@{
    bool Add(StreamedSound* sound);
    bool Add(MidiFile* midi);
    bool Add(ParticleSystem* system);
    ///@}
    /// From the program's resource of that file name, else from the sound
    /// folders; a missing file is reported and adds nothing (false).
    bool AddSFX(const char* soundName, const char* file, bool loop, int playPercentage);
    /// A streamed music file, from the program's resources or the music folder; a missing file is reported and adds
    /// nothing (false).
    bool AddMusic(const char* soundName, const char* file, bool loop);
    /// A MIDI file from the music folder; a missing file is reported and adds nothing (false).
    bool AddMidiFile(const char* midiName, const char* file, bool loop);
    /// By name in the current level; a missing name is reported.
    void PlaySFX(const char* soundName);
    /// Plays or stops the streamed sound of that name; a missing name is reported.
    ///@{
    void PlayMusic(const char* soundName);
    void StopMusic(const char* soundName);
    ///@}
    /// Plays or stops the MIDI file of that name; a missing name is reported.
    ///@{
    void PlayMidiFile(const char* midiName);
    void StopMidiFile(const char* midiName);
    ///@}
    /// Gives the level a copy of the local-data prototype index; an index without one is reported.
    void AddLocalVariable(unsigned int index);
    /// The level's local-data object (owned by the level).
    node* LocalVariable() const { return localVariable; }
    /// The local-data prototype index, -1 without one.
    std::int32_t LocalVariableIndex() const { return localVariableIndex; }

    /// The maps, in ascending z-order (the level owns them).
    List& Maps() { return maps; }
    /// Sprite display list n, 0 to 15 (not bounded); the level owns the sprites.
    List& DisplayList(int n) { return displayLists[n]; }
    /// The named variables and texts (the level owns them).
    List& Variables() { return variables; }
    /// The sound effects (the level owns them).
    List& Sounds() { return sounds; }
    /// The streamed sounds (the level owns them).
    List& StreamedSounds() { return streamedSounds; }
    /// The MIDI files (the level owns them).
    List& MidiFiles() { return midiFiles; }
    /// The particle systems (the level owns them).
    List& ParticleSystems() { return particleSystems; }
    /// The last id handed out of a kind.
    ///@{
    std::int32_t IdCounter(Counter c) const { return counters[c]; }
    void IdCounter(Counter c, std::int32_t value) { counters[c] = value; }
    ///@}

    /// The first level of that name; otherwise a user error and null.
    static GameNode* Search(const char* name);

    // --- entering and leaving ---
    /// Builds the level: level functions, actor surfaces, checks.
    void Execute();
    /// Empties the level so that the next Execute rebuilds it from scratch;
    /// refused (a user error) while the frame step runs the level's texts,
    /// maps and sprites, whose callbacks would free what is running.
    void Empty();
    /// Set by the frame step while it runs the level's contents.
    void ContentsRunning(bool running) { contentsRunning = running; }
    /// OnLevelChangeP has run for this visit.
    ///@{
    bool LevelChangeCalled() const { return levelChangeCalled; }
    void LevelChangeCalled(bool called) { levelChangeCalled = called; }
    ///@}
    /// A network level's session: the session dialog, then hosting or
    /// joining; true when the session is open.
    bool HostNetworkSession(_GUID application);
    /// Joins a network level's session through the session dialog; true when the session is open.
    bool JoinNetworkSession(_GUID application);
    /// On a network worker: the wait dialog through the main thread; its result.
    int WaitForOtherPlayers();

    // --- per frame ---
    /// Runs the behaviour of every variable in use and not paused.
    void GetNewVariableStates();
    /// Draws the texts that belong to no map.
    void DisplayTextNoMap();
    /// Runs and draws the game's mouse cursor when it is shown.
    void UpdateCursor();
    /// Moves and draws the particle systems of the map, and deletes those whose particles have all died.
    void UpdateParticleSystem(Map* map);
    /// Moves the view so that its world position becomes (x, y).
    void ViewPortPosition(unsigned int x, unsigned int y, bool moveMainCharacter);
    /// Releases every remote player's held keys and buttons.
    void NResetKM();
    /// Deletes the game's cursor sprite.
    void DeleteQelCursor();
    /// A new hidden "FPS" text variable.
    void InitFPS();
    /// Presents the back buffer (nothing while suspended).
    void UpdateScreen();
    /// Sprites whose z-order changed this frame, re-sorted at its end.
    ZOrderQueue& ZOrders() { return zOrders; }

    /// Level functions and network settings, set by the game program.
    LevelFunction BuildLevelP = nullptr;
    /// Fills the actor table (SpriteList) for the level; runs before BuildLevelP.
    LevelFunction BuildActorsP = nullptr;
    /// Called once when a change away from this level is asked for.
    LevelFunction OnLevelChangeP = nullptr;
    /// Called on the level being left, by the level switch.
    LevelFunction OnLevelExitP = nullptr;
    /// The level's data file, for a data-driven level.
    String LevelFileName;
    /// The TCP port the session dialogs preset.
    std::uint32_t NetworkPort = 1111;
    /// The level number the game goes to when a session cannot be made or is lost.
    std::uint32_t DisconnectLevel = 0;
    /// The level needs a network session.
    bool NetworkLevel = false;
    /// Players needed to start and to go on.
    std::uint32_t RequiredPlayers = 0;
    /// Players admitted to the session.
    std::uint32_t MaximumPlayers = 0;
    /// Identifies the level's network session.
    _GUID ApplicationGUID;

private:
    /// Deletes every sprite of the display lists.
    void DeleteSprites();
    friend class LevelRecord;

    void CheckMainCharacters();

    std::int32_t id = 0;
    String name;
    std::uint32_t worldWidth = 640;
    std::uint32_t worldHeight = 480;
    std::uint32_t frameEnd = 0;
    std::uint32_t frameStart = 0;
    bool showScrollingBox = false;
    bool quitOnEscape = false;
    String paletteName;
    std::int32_t localVariableIndex = -1;
    Behavior behavior;
    std::int32_t counters[CounterCount] = {};
    List maps;
    List displayLists[DisplayListCount];
    List variables;
    List sounds;
    List streamedSounds;
    List midiFiles;
    List particleSystems;
    ViewPort viewPort{640, 480, 0, 0, 640, 480};
    ZOrderQueue zOrders;
    RecordedKeys keysPerFrame;
    Array<unsigned char> mouseFlags;
    Array<MouseRelMove> mouseMoves;
    bool levelChangeCalled = false;
    bool contentsRunning = false;
    float measuredRate = 60.0f;
    std::uint32_t framesPerSecond = 60;
    std::uint32_t elapsed = 0;
    std::uint32_t period = 16;
};
