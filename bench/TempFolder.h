// SPDX-License-Identifier: Zlib
// Folders of one bench run's own: ScratchFolder (under $TMPDIR, else /tmp,
// removed with all it holds when it goes), so that two runs at once do not
// meet and a run leaves nothing behind; and per-user folders for the
// programs a bench starts.
#pragma once
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <utility>

#include "../tests/support/ScratchFolder.h"

namespace benchtemp {

// Per-user folders (XDG) under `home`, for the programs this process starts:
// their lock, log, saves, replays, settings and cache go there.
inline void GiveUserFolders(const std::filesystem::path& home) {
    mkdir(home.c_str(), 0700);
    const std::pair<const char*, const char*> folders[] = {{"XDG_RUNTIME_DIR", "runtime"},
                                                           {"XDG_DATA_HOME", "data"},
                                                           {"XDG_STATE_HOME", "state"},
                                                           {"XDG_CONFIG_HOME", "config"},
                                                           {"XDG_CACHE_HOME", "cache"}};
    for (const auto& [variable, name] : folders) {
        const std::filesystem::path folder = home / name;
        mkdir(folder.c_str(), 0700);
        setenv(variable, folder.c_str(), 1);
    }
}

}  // namespace benchtemp
