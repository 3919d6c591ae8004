// SPDX-License-Identifier: Zlib
/// \file
/// Game controllers played as keys: every connected pad's buttons, D-pad, sticks
/// and triggers press the engine's keys (PC scan codes) through the game's
/// mapping, so recording, replays and network play see key presses only.
/// Pads may come and go at any time; a pad pulled out releases its keys.
#pragma once
#include <cstdint>
#include <iosfwd>  // std::string, declared
#include <vector>
#include "../QelExport.h"

namespace qel {

/// A pad's controls, named by position (south is A on most pads, east B).
/// A stick direction or trigger counts as pressed past 30% of its travel and
/// as released below 20%.
enum class PadControl : std::uint8_t {
    South,
    East,
    West,
    North,
    Back,
    Guide,
    Start,
    LeftStickButton,
    RightStickButton,
    LeftShoulder,
    RightShoulder,
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    LeftStickLeft,
    LeftStickRight,
    LeftStickUp,
    LeftStickDown,
    RightStickLeft,
    RightStickRight,
    RightStickUp,
    RightStickDown,
    LeftTrigger,
    RightTrigger,
    Count
};

/// The game's sets of bindings: one while playing, one for menus. The game
/// says which is in use; a control held when the layer changes presses
/// nothing until it is let go.
enum class PadLayer : std::uint8_t { Play, Menu, Count };

/// One control pressing one key (a PC scan code) in one layer. A control may
/// press several keys; several controls may press one key.
struct PadBinding {
    PadLayer layer = PadLayer::Play;         ///< the layer it acts in
    PadControl control = PadControl::South;  ///< the control pressed
    std::uint8_t key = 0;                    ///< the key it presses (a PC scan code)
    /// Same layer, control and key.
    bool operator==(const PadBinding&) const = default;
};
/// A game's whole mapping: every binding of both layers.
using PadMapping = std::vector<PadBinding>;

/// The game's mapping, given once at start-up (and again whenever the player
/// changes it). Pads press nothing until there is one. Keys held through the
/// old mapping are released.
QEL_API void SetPadMapping(const PadMapping& mapping);
/// The mapping in use (empty before the game gives one).
QEL_API const PadMapping& CurrentPadMapping();
/// The mapping as text, one binding a line: "<layer> <control> <key>", e.g.
/// "play south Up"; '#' starts a comment. Layers: play, menu. Controls:
/// south east west north back guide start leftstick rightstick leftshoulder
/// rightshoulder dpup dpdown dpleft dpright leftx- leftx+ lefty- lefty+
/// rightx- rightx+ righty- righty+ lefttrigger righttrigger. Keys: SDL's
/// one-word key names (Up, Return, Escape, Space, Q, F10), or any scan code
/// as 0x01 to 0xFF.
QEL_API std::string PadMappingText();
/// Takes a mapping in PadMappingText's form. False, keeping the current
/// mapping, when a line is not a binding (unknown layer, control or key).
QEL_API bool SetPadMappingText(const std::string& text);

/// Chooses the layer the pads press through (Play at start).
QEL_API void SetPadLayer(PadLayer layer);
/// The layer the pads press through now.
QEL_API PadLayer CurrentPadLayer();

/// Pads connected and opened now.
QEL_API int ConnectedPadCount();

}  // namespace qel
