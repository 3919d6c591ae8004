// SPDX-License-Identifier: Zlib
// A folder of one bench run's own under the temporary folder ($TMPDIR, else
// /tmp), removed with all it holds when the object goes: two runs at once do
// not meet, and a run leaves nothing behind. A run that cannot make one stops.
#pragma once
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace benchtemp {

class Folder {
public:
    explicit Folder(const std::string& prefix) {
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error) base = "/tmp";
        std::string pattern = (base / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) {
            std::fprintf(stderr, "cannot make a folder %s\n", pattern.c_str());
            std::exit(1);
        }
        path_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // A name inside the folder, as a string.
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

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
