// Where a game keeps what it writes: the per-user folders of the XDG base
// directory conventions, named after the game.
#pragma once
#include <string>
#include "../QelExport.h"

namespace qel {

enum class UserFolder {
    Data,    // saves, replays, scratch state: $XDG_DATA_HOME/<game> (~/.local/share/<game>)
    State,   // the log: $XDG_STATE_HOME/<game> (~/.local/state/<game>)
    Config,  // the player's settings: $XDG_CONFIG_HOME/<game> (~/.config/<game>)
};

// Names the game: its folders follow from name ("" names none, the default);
// desktopId is its reverse-DNS id, the window's class and its desktop entry's name.
QEL_API void SetGameIdentity(const std::string& name, const std::string& desktopId);
// The game's name as set by SetGameIdentity ("" when none).
QEL_API const std::string& GameName();
// The game's desktop id as set by SetGameIdentity ("" when none).
QEL_API const std::string& GameDesktopId();
// The folder's absolute path, without a trailing slash; "" while no game is named.
// Does not create it: CreateUserFolder does.
QEL_API std::string UserFolderPath(UserFolder folder);
// Creates the folder and its parents (mode 0700); false when it cannot be made.
QEL_API bool CreateUserFolder(UserFolder folder);

}  // namespace qel
