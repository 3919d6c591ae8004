// SPDX-License-Identifier: Zlib
// What the engine's start-up and its display switches do with the player's settings.
#pragma once
#include <string>

namespace playersettings {

// The settings file of the named game ("" when the game names no folder).
std::string FilePath();
// Reads the settings file (or keeps the defaults, the game's display mode
// among them) and applies every field; a damaged file is put aside and
// replaced with the defaults. After the game's Mode hook, before the window.
void Load();
// The player's controller mapping, when the settings give one, in place of
// the one the game gave at its start.
void ApplyPlayersPadMapping();
// The window's size as the player left it, kept for the next run (at the end).
void RecordWindowSize();
// Prints what was wrong with the file, once, on the console (and so in the log).
void ReportProblem();
// The display mode has changed (F12, a loaded save): the settings record it.
void RecordDisplayMode();
// Whether the player's settings keep the display mode (a game with a settings
// folder, not a screen saver): a loaded save then leaves the mode alone.
bool KeepsDisplayMode();

}  // namespace playersettings
