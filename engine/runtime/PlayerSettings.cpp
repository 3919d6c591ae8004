// SPDX-License-Identifier: Zlib
#include "runtime/PlayerSettings.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "display/DisplayInternal.h"
#include "foundation/Console.h"
#include "foundation/UserError.h"
#include "platform/AudioDevice.h"
#include "platform/GamePads.h"
#include "platform/Presentation.h"
#include "platform/UserFolders.h"
#include "runtime/EngineGlobals.h"
#include "runtime/PlayerSettingsInternal.h"
#include "runtime/ScreenNoticeInternal.h"
#include "runtime/SettingsFileInternal.h"

namespace {

using qel::PlayerSettings;

PlayerSettings current;
// Said once on the console, as soon as there is one.
std::string problem;

// About two seconds at the usual 60 frames a second.
constexpr int NoticeFrames = 120;

// --- applying one field each: the services that take them ---

void ApplyFullScreen(bool fullScreen) {
    if (_IsWindowed != fullScreen) return;
    ToggleFullScreen();
}

void ApplyWindowSize(int width, int height) { qel::SetWindowedSize(width, height); }

void ApplyVsync(bool vsync) { qel::SetPresentVsync(vsync); }

void ApplyVolumes(const PlayerSettings& s) {
    qel::SetGroupVolume(qel::MixGroup::Music, s.musicVolume);
    qel::SetGroupMuted(qel::MixGroup::Music, s.musicMuted);
    qel::SetGroupVolume(qel::MixGroup::Effects, s.effectsVolume);
    qel::SetGroupMuted(qel::MixGroup::Effects, s.effectsMuted);
}

// The player's mapping replaces the game's; none keeps the game's. One that
// the pads cannot take is said once and the game's stays.
void ApplyPadMapping(const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    if (qel::SetPadMappingText(text) || pConsole == nullptr) return;
    pConsole->Print("The controller mapping of the settings file %s is not one the pads take; the game's is kept.\n",
                    playersettings::FilePath().c_str());
}

void Store() {
    const std::string path = playersettings::FilePath();
    if (path.empty()) return;
    if (qel::CreateUserFolder(qel::UserFolder::Config) && settingsfile::Write(path, current)) return;
    static bool said = false;  // once: a read-only folder stays read-only
    if (!said && pConsole != nullptr) pConsole->Print("The settings file %s cannot be written.\n", path.c_str());
    said = true;
}

// The defaults: the player's choices untouched, the display as the game's Mode hook set it.
PlayerSettings Defaults() {
    PlayerSettings d;
    d.fullScreen = !_IsWindowed;
    return d;
}

// A damaged file is kept beside the new one, so that a typing slip costs nothing.
// Moves a damaged settings file aside under a name no earlier one holds
// (settings.ini.bad, then .bad.2, .bad.3, ...) and answers that name, or ""
// when it stays: only a regular file is moved, never a folder in its place.
std::string PutAside(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error))) return {};
    constexpr int MostKept = 1000;
    for (int n = 1; n <= MostKept; ++n) {
        const std::string aside = path + ".bad" + (n == 1 ? "" : "." + std::to_string(n));
        if (std::filesystem::exists(std::filesystem::symlink_status(aside, error))) continue;
        std::filesystem::rename(path, aside, error);
        return error ? std::string() : aside;
    }
    return {};
}

template <class Change>
void ChangeVolumes(Change change) {
    change(current);
    ApplyVolumes(current);
    Store();
}

std::string Percent(const char* group, int volume, bool muted) {
    if (muted) return std::string(group) + " off";
    return std::string(group) + " " + std::to_string(volume) + "%";
}

void ShowMusic() {
    ScreenNotice::Volume().Show(Percent("Music", current.musicVolume, current.musicMuted), NoticeFrames);
}

void ShowEffects() {
    ScreenNotice::Volume().Show(Percent("Effects", current.effectsVolume, current.effectsMuted), NoticeFrames);
}

}  // namespace

namespace playersettings {

std::string FilePath() {
    const std::string folder = qel::UserFolderPath(qel::UserFolder::Config);
    return folder.empty() ? std::string() : folder + "/" + settingsfile::FileName;
}

void Load() {
    const PlayerSettings defaults = Defaults();
    current = defaults;
    problem.clear();
    const std::string path = FilePath();
    if (!path.empty()) {
        std::string wrong;
        if (auto read = settingsfile::Read(path, defaults, wrong)) {
            current = *read;
        } else if (!wrong.empty()) {
            const std::string aside = PutAside(path);
            problem = "The settings file " + path + " is damaged (" + wrong + "); the defaults replace it" +
                      (aside.empty() ? std::string(".") : " and it is kept as " + aside + ".");
            Store();
        }
    }
    // A screen saver runs as its command line says, whatever the player's game chose.
    if (!_IsScreenSaver) _IsWindowed = !current.fullScreen;
    // Without a file the window opens at the size the display layer chooses.
    if (!(current.windowWidth == defaults.windowWidth && current.windowHeight == defaults.windowHeight))
        ApplyWindowSize(current.windowWidth, current.windowHeight);
    ApplyVsync(current.vsync);
    ApplyVolumes(current);
}

void ApplyPlayersPadMapping() { ApplyPadMapping(current.padMapping); }

void RecordWindowSize() {
    std::int32_t width = 0, height = 0;
    qel::WindowedSize(width, height);
    if (width <= 0 || height <= 0 || (width == current.windowWidth && height == current.windowHeight)) return;
    // A window the player left at the game's own size, with no size of the
    // player's to replace, leaves the file as it was.
    const PlayerSettings defaults;
    if (width == displayWidth && height == displayHeight && current.windowWidth == defaults.windowWidth &&
        current.windowHeight == defaults.windowHeight)
        return;
    current.windowWidth = width;
    current.windowHeight = height;
    Store();
}

void ReportProblem() {
    if (problem.empty() || pConsole == nullptr) return;
    pConsole->Print("%s\n", problem.c_str());
    problem.clear();
}

bool KeepsDisplayMode() { return !_IsScreenSaver && !FilePath().empty(); }

void RecordDisplayMode() {
    if (_IsScreenSaver || current.fullScreen == !_IsWindowed) return;
    current.fullScreen = !_IsWindowed;
    Store();
}

}  // namespace playersettings

namespace qel {

const PlayerSettings& CurrentSettings() { return current; }

void SetFullScreenSetting(bool fullScreen) {
    current.fullScreen = fullScreen;
    ApplyFullScreen(fullScreen);
    Store();
}

void SetWindowSizeSetting(int width, int height) {
    if (width < 1 || height < 1) {
        UserError::Report("void qel::SetWindowSizeSetting(int,int)", "The window size %d x %d is not a size.", width,
                          height);
        return;
    }
    current.windowWidth = width;
    current.windowHeight = height;
    ApplyWindowSize(width, height);
    Store();
}

void SetVsyncSetting(bool vsync) {
    current.vsync = vsync;
    ApplyVsync(vsync);
    Store();
}

void SetMusicVolume(int percent) {
    ChangeVolumes([percent](PlayerSettings& s) { s.musicVolume = std::clamp(percent, 0, 100); });
}

void SetMusicMuted(bool muted) {
    ChangeVolumes([muted](PlayerSettings& s) { s.musicMuted = muted; });
}

void SetEffectsVolume(int percent) {
    ChangeVolumes([percent](PlayerSettings& s) { s.effectsVolume = std::clamp(percent, 0, 100); });
}

void SetEffectsMuted(bool muted) {
    ChangeVolumes([muted](PlayerSettings& s) { s.effectsMuted = muted; });
}

void SetPadMappingSetting(const std::vector<std::string>& lines) {
    current.padMapping = lines;
    ApplyPadMapping(lines);
    Store();
}

// A step is heard: it ends a mute.
void StepMusicVolume(int step) {
    current.musicMuted = false;
    SetMusicVolume(current.musicVolume + step);
    ShowMusic();
}

void StepEffectsVolume(int step) {
    current.effectsMuted = false;
    SetEffectsVolume(current.effectsVolume + step);
    ShowEffects();
}

void ToggleMusicMuted() {
    SetMusicMuted(!current.musicMuted);
    ShowMusic();
}

void ToggleEffectsMuted() {
    SetEffectsMuted(!current.effectsMuted);
    ShowEffects();
}

}  // namespace qel
