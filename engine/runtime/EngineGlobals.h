// SPDX-License-Identifier: Zlib
/// \file
/// The data through which the game program and the engine meet: the hooks the
/// engine calls, the asset roots, the engine's singletons and flags. The
/// runtime's own globals are in runtime/EngineGlobalsInternal.h.
#pragma once
#include <cstdint>
#include "../QelExport.h"
#include "../foundation/String.h"
#include "../foundation/Types.h"
#include "../platform/Handles.h"
#include "../platform/Resources.h"

class Game;
class GameNode;
class Keyboard;
class Mouse;
class QelCursor;
class GeometricsDrawn;
class GammaRamp;
class OpenClose;
class RandomDissolve;
class File;
class StateMachine;
class Timer;

/// A hook of the game program: no arguments, no result.
typedef void (*GameHook)();
/// A hook given the open save file.
typedef void (*SaveLoadHook)(File&);

// --- exported: set by the game program before QelMain ---
/// Called first: sets ArtAssetsPath and RTDPath. The game must set all seven hooks up to OnGameEndP before QelMain,
/// which calls them without a null test.
extern QEL_API GameHook SetDataPathP;
/// Called second: opens the game's data (CreateBinaryGameFile for a data-driven game), or does nothing.
extern QEL_API GameHook LoadGameFileP;
/// Called third: sets the display mode (SetMode) and _IsWindowed, _IsScreenSaver.
extern QEL_API GameHook ModeP;
/// Called fourth, once the window is up: fills the logic tables (FArray from NewVoidPointers, SMArray
/// from NewStateMachines, TMArray from NewTimers; see logic/LogicTables.h).
extern QEL_API GameHook BuildLogicP;
/// Called fifth, once myGame exists: adds the levels (Game::Add).
extern QEL_API GameHook QelP;
/// Called once before the first frame.
extern QEL_API GameHook OnGameStartP;
/// Called once at the end, before the engine's tear-down.
extern QEL_API GameHook OnGameEndP;
/// Called with the open file while a game is saved: write the game's own data. Optional; with OnLoadP.
extern QEL_API SaveLoadHook OnSaveP;
/// Called with the open file while a game is loaded: read back what OnSaveP wrote. Optional; with OnSaveP.
extern QEL_API SaveLoadHook OnLoadP;

/// Roots of the "Art Assets" and "Data" folders; the working directory at load.
extern QEL_API String ArtAssetsPath;
/// Root of the "Data" folder (game and level files, text files); "" is the working directory.
extern QEL_API String RTDPath;

// --- exported: the engine's objects and flags ---
/// The one Game, made before QelP runs.
extern QEL_API Game* myGame;
/// The current level (null before the first).
extern QEL_API GameNode* gNode;
extern QEL_API void* game;  ///< kept for the game program; the engine does not use it
/// The keyboard, from just before OnGameStartP.
extern QEL_API Keyboard* pKeyboard;
/// The mouse, from just before OnGameStartP.
extern QEL_API Mouse* pMouse;
/// The game's mouse-cursor sprite.
extern QEL_API QelCursor* pQelCursor;
/// pConsole is the console's own (foundation/Console.h).
extern QEL_API GeometricsDrawn* pDraw;
/// The fade screen transition (gamma ramp).
extern QEL_API GammaRamp* Effect_GammaRamp;
/// The opening and closing screen transition.
extern QEL_API OpenClose* Effect_OpenClose;
/// The random-dissolve screen transition.
extern QEL_API RandomDissolve* Effect_RandomDissolve;
/// The game window.
extern QEL_API HWND _Ghwnd;
/// True for a window, false for full screen; set by the ModeP hook.
extern QEL_API bool _IsWindowed;
/// True when the game runs as a screen saver; set by the ModeP hook.
extern QEL_API bool _IsScreenSaver;
/// The game file the loaders read (CreateBinaryGameFile); closed once QelP has run.
extern QEL_API File* _GameFile;
/// The current level's file while the data-driven loaders read it.
extern QEL_API File* _LevelFile;
/// An empty rectangle (0, 0, 0, 0), for "no rectangle" arguments.
extern QEL_API QelRect zrect;

// --- exported functions ---
/// A new, empty level (owned by the caller until Game::Add takes it).
QEL_API GameNode* NewGameNode();
/// _GameFile := the game file opened for reading: the program's RCDATA resource
/// of that name, else the data folder + name.
QEL_API void CreateBinaryGameFile(const char* name);
/// The instance handle given to QelMain: the program's embedded resources.
QEL_API HINSTANCE GetGameInstance();

/// Lookups in the logic tables: null outside a table.
QEL_API void* GetFunction(int i);
/// The timer function of index i, or null.
QEL_API void* GetTimerFunction(int i);
/// The state machine of index i, or null.
QEL_API StateMachine* GetStateMachine(int i);
/// The timer of index i, or null.
QEL_API Timer* GetTimer(int i);
/// The state function of index i, or null.
QEL_API void* GetStateFunction(int i);
/// The edge function of index i, or null.
QEL_API void* GetEdgeFunction(int i);
