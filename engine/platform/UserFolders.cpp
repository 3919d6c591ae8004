// SPDX-License-Identifier: Zlib
#include "platform/UserFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "platform/UserFoldersInternal.h"

namespace qel {
namespace {

struct Identity {
    std::string name;
    std::string desktopId;
};

Identity& TheIdentity() {
    static Identity identity;
    return identity;
}

// $HOME, else the account's home folder.
std::string Home() {
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return home;
    const passwd* account = getpwuid(getuid());
    return account && account->pw_dir ? account->pw_dir : "";
}

// A base folder from its variable, which the conventions ignore unless absolute;
// else the home folder's default.
std::string BaseFolder(const char* variable, const char* homeDefault) {
    const char* value = std::getenv(variable);
    std::filesystem::path base = value && value[0] == '/' ? value : Home() + homeDefault;
    // One spelling of each folder, so that paths in it can be told by their start.
    base = base.lexically_normal();
    return base.has_filename() ? base.string() : base.parent_path().string();
}

bool CanNameAFolder(const std::string& name) {
    return name != "." && name != ".." && name.find('/') == std::string::npos;
}

// A value of user-dirs.dirs: "$HOME/path" or "/path", in double quotes or not,
// with the shell's backslash escapes; nullopt for any other form.
std::optional<std::string> UserDirValue(const std::string& text) {
    std::string value;
    const bool quoted = !text.empty() && text[0] == '"';
    std::size_t i = quoted ? 1 : 0;
    for (; i < text.size() && !(quoted && text[i] == '"'); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        value += text[i];
    }
    if (quoted && i == text.size()) return std::nullopt;
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) return Home() + value.substr(5);
    if (!value.empty() && value[0] == '/') return value;
    return std::nullopt;
}

// The last assignment of the variable in user-dirs.dirs, as the shell that
// sources it would keep.
std::optional<std::string> UserDirFromFile(const std::string& variable) {
    std::ifstream file(BaseFolder("XDG_CONFIG_HOME", "/.config") + "/user-dirs.dirs");
    std::optional<std::string> found;
    const std::string prefix = variable + "=";
    for (std::string line; std::getline(file, line);) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0) continue;
        if (auto value = UserDirValue(line.substr(start + prefix.size()))) found = value;
    }
    return found;
}

}  // namespace

bool SetGameIdentity(const char* name, const char* desktopId) {
    return SetGameIdentity(std::string(name ? name : ""), std::string(desktopId ? desktopId : ""));
}

bool SetGameIdentity(const std::string& name, const std::string& desktopId) {
    if (!CanNameAFolder(name)) return false;
    TheIdentity() = {name, desktopId};
    return true;
}

const std::string& GameName() { return TheIdentity().name; }

const std::string& GameDesktopId() { return TheIdentity().desktopId; }

std::string UserFolderPath(UserFolder folder) {
    if (GameName().empty()) return {};
    switch (folder) {
        case UserFolder::Data: return BaseFolder("XDG_DATA_HOME", "/.local/share") + "/" + GameName();
        case UserFolder::State: return BaseFolder("XDG_STATE_HOME", "/.local/state") + "/" + GameName();
        case UserFolder::Config: return BaseFolder("XDG_CONFIG_HOME", "/.config") + "/" + GameName();
    }
    return {};
}

bool MakePrivateFolders(const std::filesystem::path& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) return true;
    const std::filesystem::path parent = path.parent_path();
    if (!parent.empty() && parent != path && !MakePrivateFolders(parent)) return false;
    ::mkdir(path.c_str(), S_IRWXU);
    return std::filesystem::is_directory(path, error);
}

bool CreateUserFolder(UserFolder folder) {
    const std::string path = UserFolderPath(folder);
    return !path.empty() && MakePrivateFolders(path);
}

std::string PicturesFolder() {
    std::optional<std::string> folder = UserDirFromFile("XDG_PICTURES_DIR");
    if (!folder) {
        const char* value = std::getenv("XDG_PICTURES_DIR");
        if (value && value[0] == '/') folder = value;
    }
    // Set to the home folder itself, the pictures folder is switched off.
    std::error_code error;
    if (!folder || !std::filesystem::is_directory(*folder, error)) return {};
    if (std::filesystem::equivalent(*folder, Home(), error)) return {};
    return *folder;
}

}  // namespace qel
