// SPDX-License-Identifier: Zlib
// The text of the player's settings file: `key = value` lines, '#' starts a
// comment, blank lines are skipped. Keys missing from a file keep their
// defaults; an unknown key, a value out of range or a key given twice makes
// the whole file unusable.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include "runtime/PlayerSettings.h"

namespace settingsfile {

constexpr const char* FileName = "settings.ini";

// The text written for the settings, with a comment naming each key's values.
std::string Format(const qel::PlayerSettings& settings);
// The settings of a text, `defaults` where it is silent; none, with what is
// wrong (line number first) in `problem`, when it is not a settings text.
std::optional<qel::PlayerSettings> Parse(std::string_view text, const qel::PlayerSettings& defaults,
                                         std::string& problem);

// The settings of a file, likewise: none, with the problem, when it cannot be
// read or parsed. A missing file is no problem: `problem` stays empty.
std::optional<qel::PlayerSettings> Read(const std::string& path, const qel::PlayerSettings& defaults,
                                        std::string& problem);
// Writes the file whole in place of the old one; false when that cannot be done.
bool Write(const std::string& path, const qel::PlayerSettings& settings);

}  // namespace settingsfile
