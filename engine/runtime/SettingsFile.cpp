// SPDX-License-Identifier: Zlib
#include <charconv>
#include <filesystem>
#include <functional>
#include <map>
#include <system_error>
#include <vector>

#include "foundation/AssetName.h"
#include "foundation/File.h"
#include "runtime/SettingsFileInternal.h"
#include "runtime/WholeFileInternal.h"

namespace settingsfile {

namespace {

using qel::PlayerSettings;

// A settings file is a few hundred bytes; anything far larger is not one.
constexpr std::size_t MaxFileBytes = 64 * 1024;
// The largest window_width and window_height a file may give.
constexpr int MaxWindowSide = 16384;

// Carriage returns go too, so a file with CRLF line ends reads the same; an all-blank string gives
// an empty one.
std::string_view Trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Only these exact lowercase words count ("Yes" fails); on failure out is left as it was.
bool ParseBool(std::string_view value, bool& out) {
    if (value == "yes" || value == "true" || value == "on" || value == "1") {
        out = true;
        return true;
    }
    if (value == "no" || value == "false" || value == "off" || value == "0") {
        out = false;
        return true;
    }
    return false;
}

// The whole value must be a decimal integer in range: "12px" stops short of the end, "99999999999"
// overflows, "+5" is not read by from_chars, and each leaves out unchanged.
bool ParseInt(std::string_view value, int low, int high, int& out) {
    int v = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (error != std::errc() || end != value.data() + value.size() || v < low || v > high) return false;
    out = v;
    return true;
}

// One key of the file: how its value is read into the settings and written out.
struct Key {
    const char* name;
    const char* values;  // for the comment above it and the problem report
    std::function<bool(std::string_view, PlayerSettings&)> read;
    std::function<std::string(const PlayerSettings&)> write;
};

// The member pointer lets one table entry both read and write its own field.
Key BoolKey(const char* name, bool PlayerSettings::*field) {
    return {name, "yes or no", [field](std::string_view v, PlayerSettings& s) { return ParseBool(v, s.*field); },
            [field](const PlayerSettings& s) { return std::string(s.*field ? "yes" : "no"); }};
}

Key IntKey(const char* name, const char* values, int PlayerSettings::*field, int low, int high) {
    return {name, values,
            [field, low, high](std::string_view v, PlayerSettings& s) { return ParseInt(v, low, high, s.*field); },
            [field](const PlayerSettings& s) { return std::to_string(s.*field); }};
}

// Built once at first call; its order is the order Format writes the keys in.
const std::vector<Key>& Keys() {
    static const std::vector<Key> keys = {
        BoolKey("fullscreen", &PlayerSettings::fullScreen),
        IntKey("window_width", "pixels, 1-16384", &PlayerSettings::windowWidth, 1, MaxWindowSide),
        IntKey("window_height", "pixels, 1-16384", &PlayerSettings::windowHeight, 1, MaxWindowSide),
        BoolKey("vsync", &PlayerSettings::vsync),
        IntKey("music_volume", "percent, 0-100", &PlayerSettings::musicVolume, 0, 100),
        BoolKey("music_muted", &PlayerSettings::musicMuted),
        IntKey("effects_volume", "percent, 0-100", &PlayerSettings::effectsVolume, 0, 100),
        BoolKey("effects_muted", &PlayerSettings::effectsMuted),
    };
    return keys;
}

// The controller mapping takes one line per entry, so its key may repeat.
constexpr std::string_view PadMappingKey = "pad_mapping";

// An exact, case-sensitive match; pad_mapping is not in the table.
const Key* FindKey(std::string_view name) {
    for (const Key& k : Keys())
        if (name == k.name) return &k;
    return nullptr;
}

std::string AtLine(int line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

}  // namespace

// Each key carries its allowed values after a '#', which Parse strips; mapping lines carry none,
// since Parse keeps their '#'.
std::string Format(const PlayerSettings& settings) {
    std::string text = "# The player's settings: one `key = value` a line; '#' starts a comment.\n";
    for (const Key& k : Keys()) text += std::string(k.name) + " = " + k.write(settings) + "  # " + k.values + "\n";
    text += "# The controller mapping, one line each.\n";
    for (const std::string& line : settings.padMapping) text += std::string(PadMappingKey) + " = " + line + "\n";
    return text;
}

// Starts from the defaults, so an absent key keeps its default, but the mapping starts empty, so
// the file's mapping lines replace the defaults' mapping whole. The first problem ends the parse
// with nullopt and a 1-based line number in problem.
std::optional<PlayerSettings> Parse(std::string_view text, const PlayerSettings& defaults, std::string& problem) {
    PlayerSettings settings = defaults;
    settings.padMapping.clear();
    std::map<std::string, int, std::less<>> seenAt;
    int number = 0;
    while (!text.empty()) {
        ++number;
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without '\n' is still read, and a final '\n' adds no empty line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.find('\0') != std::string_view::npos) {
            problem = AtLine(number, "it is not text");
            return std::nullopt;
        }
        const std::string_view content = Trimmed(line);
        // The mapping's own lines may hold a '#' (its GUIDs do not, its names may).
        const bool mapping = content.substr(0, PadMappingKey.size()) == PadMappingKey;
        // "vsync = yes  # yes or no" becomes "vsync = yes"; a mapping line keeps everything after
        // its key.
        line = Trimmed(mapping ? content : content.substr(0, content.find('#')));
        if (line.empty()) continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            problem = AtLine(number, "no '=' in \"" + std::string(line) + "\"");
            return std::nullopt;
        }
        const std::string_view name = Trimmed(line.substr(0, equals));
        const std::string_view value = Trimmed(line.substr(equals + 1));
        // Repeated mapping lines are all kept in order and never enter seenAt.
        if (name == PadMappingKey) {
            settings.padMapping.emplace_back(value);
            continue;
        }
        const Key* key = FindKey(name);
        if (key == nullptr) {
            problem = AtLine(number, "unknown key \"" + std::string(name) + "\"");
            return std::nullopt;
        }
        if (const auto seen = seenAt.find(name); seen != seenAt.end()) {
            problem = AtLine(
                number, std::string(name) + " is given again (first on line " + std::to_string(seen->second) + ")");
            return std::nullopt;
        }
        seenAt.emplace(std::string(name), number);
        if (!key->read(value, settings)) {
            problem =
                AtLine(number, std::string(name) + " must be " + key->values + ", not \"" + std::string(value) + "\"");
            return std::nullopt;
        }
    }
    return settings;
}

std::optional<PlayerSettings> Read(const std::string& path, const PlayerSettings& defaults, std::string& problem) {
    // Cleared first, so nullopt with an empty problem means there is no file at all.
    problem.clear();
    std::error_code error;
    // symlink_status looks at a link itself, so a link whose target is gone counts as present and
    // goes on to the read below.
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return std::nullopt;
    std::vector<unsigned char> bytes;
    if (!ReadRegularFile(path, MaxFileBytes, bytes)) {
        problem = "it cannot be read as a file of at most " + std::to_string(MaxFileBytes) + " bytes";
        return std::nullopt;
    }
    // The bytes are viewed as chars in place, with no copy.
    return Parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), defaults, problem);
}

bool Write(const std::string& path, const PlayerSettings& settings) {
    // The text is built in full before the file is opened.
    const std::string text = Format(settings);
    return WriteWholeFile(path.c_str(), [&text](File& file) { file.Write(text.data(), int(text.size())); });
}

}  // namespace settingsfile
