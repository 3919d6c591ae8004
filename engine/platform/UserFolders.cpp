#include "platform/UserFolders.h"
#include <cstdlib>
#include <filesystem>
#include <system_error>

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

// A base folder from its variable, which the conventions ignore unless absolute;
// else the home folder's default.
std::string BaseFolder(const char* variable, const char* homeDefault) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') return value;
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : "") + homeDefault;
}

}  // namespace

void SetGameIdentity(const std::string& name, const std::string& desktopId) { TheIdentity() = {name, desktopId}; }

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

bool CreateUserFolder(UserFolder folder) {
    std::string path = UserFolderPath(folder);
    if (path.empty()) return false;
    std::error_code error;
    // A folder made here holds the player's own files: for the player's eyes only.
    if (std::filesystem::create_directories(path, error))
        std::filesystem::permissions(path, std::filesystem::perms::owner_all, error);
    return std::filesystem::is_directory(path, error);
}

}  // namespace qel
