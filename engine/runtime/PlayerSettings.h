// SPDX-License-Identifier: Zlib
/// \file
/// The player's settings, kept between runs beside the saves: "settings.ini" in
/// the game's config folder (`$XDG_CONFIG_HOME/<game>`), one `key = value` a line,
/// which a person can edit. A game that names no folder keeps them for the run only.
#pragma once
#include <iosfwd>  // std::string, declared
#include <vector>
#include "../QelExport.h"

namespace qel {

/// What the player chose, as the settings file keeps it.
struct PlayerSettings {
    bool fullScreen = false;              ///< full screen, else a window
    int windowWidth = 640;                ///< pixels, the window's width when not full screen
    int windowHeight = 480;               ///< pixels, the window's height when not full screen
    bool vsync = true;                    ///< presents wait for the display's blank
    int musicVolume = 100;                ///< percent: streamed sounds and MIDI
    bool musicMuted = false;              ///< the music is silent, its volume kept
    int effectsVolume = 100;              ///< percent: every other sound
    bool effectsMuted = false;            ///< the effects are silent, their volume kept
    std::vector<std::string> padMapping;  ///< the controller mapping, one line each (none: the game's)

    /// Field by field.
    bool operator==(const PlayerSettings&) const = default;
};

/// The settings in force: those read at start-up, as changed since.
QEL_API const PlayerSettings& CurrentSettings();

/// Sets full screen or window, applies it at once and writes the settings file.
QEL_API void SetFullScreenSetting(bool fullScreen);
/// Sets the window's size out of full screen (pixels); a size below 1 is refused (UserError).
QEL_API void SetWindowSizeSetting(int width, int height);
/// Sets vsync, applies it and writes the settings file.
QEL_API void SetVsyncSetting(bool vsync);
/// Sets the music's volume in percent, clamped to 0-100, and writes the settings file.
QEL_API void SetMusicVolume(int percent);
/// Mutes or unmutes the music, keeping its volume.
QEL_API void SetMusicMuted(bool muted);
/// Sets the effects' volume in percent, clamped to 0-100, and writes the settings file.
QEL_API void SetEffectsVolume(int percent);
/// Mutes or unmutes the effects, keeping their volume.
QEL_API void SetEffectsMuted(bool muted);
/// Sets the controller mapping (lines in the pads' text form) and writes the settings file.
QEL_API void SetPadMappingSetting(const std::vector<std::string>& lines);

/// For a game's volume keys: changes the music's volume by `step` percent
/// points (ending a mute) and shows the new level on the frame for about two seconds.
QEL_API void StepMusicVolume(int step);
/// The same for the effects.
QEL_API void StepEffectsVolume(int step);
/// Switches the music's mute and shows it on the frame.
QEL_API void ToggleMusicMuted();
/// Switches the effects' mute and shows it on the frame.
QEL_API void ToggleEffectsMuted();

}  // namespace qel
