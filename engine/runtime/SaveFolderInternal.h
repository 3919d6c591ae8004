// SPDX-License-Identifier: Zlib
// Where the files a game writes by name go (saves, replays, the scratch states
// of recording and replay, screenshots): a named game's data folder, else the
// working directory of the run.
#pragma once
#include <string>

// The data folder of a named game, else workingDirectory.
std::string SaveFolder();
// The path the engine opens for a name the game gives: a named game's relative
// names lie in its data folder, which is made on first use; every other name
// as given.
std::string SavePath(const char* name);
// True when the path lies in a named game's data folder.
bool InDataFolder(const std::string& path);
// A write into the data folder failed: the player is told once, in a box and
// the console, with the folder, until a write there succeeds again.
void DataFolderWriteFailed();
void DataFolderWritten();
// Says how the saves written onto the disk by file work ended, once that
// work is awaited.
void SaySavesWrittenInBackground();
