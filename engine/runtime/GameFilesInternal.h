// SPDX-License-Identifier: Zlib
// What the game's save, replay and screenshot operations share: the names of
// the state files, the checks on chosen names and the error box.
#pragma once
#include <cstring>
#include <string>
#include "foundation/MessageTable.h"
#include "foundation/String.h"
#include "platform/MessageBox.h"
#include "runtime/EngineGlobalsInternal.h"
#include "runtime/GameNode.h"
#include "runtime/SaveFolderInternal.h"

namespace gamefiles {

constexpr int MsgErrorLoadingReplay = 116;
constexpr int MsgErrorSaving = 117;
constexpr int MsgErrorLoading = 118;
constexpr int MsgErrorSavingReplay = 119;

// The state at the start of the current recording, and the state that a
// replay returns to; both in the save folder.
inline String StartRecordingState() { return String((SaveFolder() + "/gamesavestartrecording.sat").c_str()); }
inline String WhenReplayState() { return String((SaveFolder() + "/gamesavewhenreplay.sat").c_str()); }

// Those two states are the running game's own: a crash ends the run they
// serve, so they need not outlast one (Lasting::ThisRun).
inline bool IsStateOfThisRun(const std::string& path) {
    return path == SavePath(StartRecordingState()) || path == SavePath(WhenReplayState());
}

// "run.rep" keeps its starting state in "run.sar".
inline std::string StateFileOfReplay(const std::string& replay) {
    return replay.substr(0, replay.size() >= 4 ? replay.size() - 4 : 0) + ".sar";
}

inline void ErrorBox(int message) {
    qel::ShowMessageBox(_Ghwnd, MessageTable[message], "Error", qel::MessageBoxIcon::Error);
}

inline bool OnNetworkLevel() { return gNode != nullptr && gNode->NetworkLevel; }

// The name ends exactly in the extension (case counts).
inline bool HasExtension(const std::string& name, const char* extension) {
    const std::size_t n = std::strlen(extension);
    return name.size() >= n && name.compare(name.size() - n, n, extension) == 0;
}

}  // namespace gamefiles
