// SPDX-License-Identifier: Zlib
/// \file
/// Where a game keeps what it writes: the per-user folders of the XDG base
/// directory conventions, named after the game.
#pragma once
#include <iosfwd>  // std::string, declared
#include "../QelExport.h"

namespace qel {

/// A per-user folder of the game.
enum class UserFolder {
    Data,    ///< saves, replays, scratch state: `$XDG_DATA_HOME/<game>` (`~/.local/share/<game>`)
    State,   ///< the log: `$XDG_STATE_HOME/<game>` (`~/.local/state/<game>`)
    Config,  ///< the player's settings: `$XDG_CONFIG_HOME/<game>` (`~/.config/<game>`)
};

/// Names the game; call once, in main before QelMain (or in the SetDataPathP hook).
/// Its saves, replays and scratch files then go to the Data folder, "Qel.log" to the
/// State folder, and its read-only data is found from the program's own folder
/// (`<exe dir>`, else `<exe dir>/../share/<name>`). A game that names nothing keeps
/// everything in the working directory. desktopId is its reverse-DNS id, the window's
/// class and its desktop entry's name. "" names none again. False, changing
/// nothing, when name cannot be a folder's name (".", "..", or with a "/").
QEL_API bool SetGameIdentity(const std::string& name, const std::string& desktopId);
/// The same, for names a game writes as literals.
QEL_API bool SetGameIdentity(const char* name, const char* desktopId);
/// The game's name as set by SetGameIdentity ("" when none).
QEL_API const std::string& GameName();
/// The game's desktop id as set by SetGameIdentity ("" when none).
QEL_API const std::string& GameDesktopId();
/// The folder's absolute path, without a trailing slash; "" while no game is named.
/// A base variable ($XDG_DATA_HOME ...) counts only when absolute; else $HOME's default.
/// Does not create it: CreateUserFolder does.
QEL_API std::string UserFolderPath(UserFolder folder);
/// Creates the folder and its parents (mode 0700); false when it cannot be made.
QEL_API bool CreateUserFolder(UserFolder folder);
/// The user's pictures folder when it exists: XDG_PICTURES_DIR as
/// $XDG_CONFIG_HOME/user-dirs.dirs (~/.config/user-dirs.dirs) gives it, else as the
/// environment does; "" when neither names an existing folder other than $HOME.
QEL_API std::string PicturesFolder();

}  // namespace qel
