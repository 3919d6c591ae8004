// SPDX-License-Identifier: Zlib
// For the platform layer's own modules only: the folders it makes for the
// player's files. Never included outside engine/platform.
#pragma once
#include <filesystem>

namespace qel {

// Makes the folder and whatever of its parents is missing. Each one made
// (base folders such as ~/.local and ~/.cache too) holds the player's own
// files and is for the player's eyes only (0700). False when it is not a
// folder afterwards.
bool MakePrivateFolders(const std::filesystem::path& path);

}  // namespace qel
