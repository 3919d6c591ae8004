// The player's settings, kept between runs beside the saves: "settings.ini" in
// the game's config folder ($XDG_CONFIG_HOME/<game>), one `key = value` a line,
// which a person can edit. A game that names no folder keeps them for the run only.
#pragma once
#include <string>
#include <vector>
#include "QelExport.h"

namespace qel {

struct PlayerSettings {
    bool fullScreen = false;
    int windowWidth = 640;  // pixels, the window's size when not full screen
    int windowHeight = 480;
    bool vsync = true;
    int musicVolume = 100;  // percent: streamed sounds and MIDI
    bool musicMuted = false;
    int effectsVolume = 100;  // percent: every other sound
    bool effectsMuted = false;
    std::vector<std::string> padMapping;  // the controller mapping, one line each

    bool operator==(const PlayerSettings&) const = default;
};

// The settings in force: those read at start-up, as changed since.
QEL_API const PlayerSettings& CurrentSettings();

// Each sets one field, applies it at once and writes the settings file.
// Volumes are clamped to 0-100; a window size below 1 is refused (UserError).
QEL_API void SetFullScreenSetting(bool fullScreen);
QEL_API void SetWindowSizeSetting(int width, int height);
QEL_API void SetVsyncSetting(bool vsync);
QEL_API void SetMusicVolume(int percent);
QEL_API void SetMusicMuted(bool muted);
QEL_API void SetEffectsVolume(int percent);
QEL_API void SetEffectsMuted(bool muted);
QEL_API void SetPadMappingSetting(const std::vector<std::string>& lines);

// For a game's volume keys: changes the volume by `step` percent points (or
// switches the mute) and shows the new level on the frame for about two seconds.
QEL_API void StepMusicVolume(int step);
QEL_API void StepEffectsVolume(int step);
QEL_API void ToggleMusicMuted();
QEL_API void ToggleEffectsMuted();

}  // namespace qel
