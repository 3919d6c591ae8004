// SPDX-License-Identifier: Zlib
// The program's icon, drawn from the game's own art: the player's yellow figure on a
// rounded tile of night sky, its corners see-through.
#pragma once
#include <string>

// Writes the icon at size x size pixels as an RGBA PNG; false when it cannot.
bool WriteIcon(const std::string& path, int size);
// Writes an icon file (.ico) whose one picture is that PNG file, byte for byte.
bool WriteWindowIcon(const std::string& path, const std::string& png);
