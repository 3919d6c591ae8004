// SPDX-License-Identifier: Zlib
// For the platform layer's own modules only: the pads' side of the event pump.
// Every function here runs with the input devices' lock held, unless it says.
#pragma once
#include <cstdint>
#include <vector>

union SDL_Event;

namespace qel {

// Opens the system's controller service and the pads already connected; the
// last StopPads closes them, releasing their keys.
void StartPads();
void StopPads();

// Takes a controller event (plugged in, pulled out, button, axis): true when
// it was one. Presses and releases the mapped keys.
bool RoutePadEvent(const SDL_Event& event);

// A controller event while a modal dialog is up (takes the devices' lock
// itself): the pads' state follows it, nothing new reaches the game, and the
// keys its presses stand for in the Menu layer come back for the dialog.
std::vector<std::uint8_t> RouteDialogPadEvent(const SDL_Event& event);

// The devices were emptied (focus lost): every control held now presses
// nothing until it is let go.
void ForgetHeldPadControls();

// A stick direction's or trigger's state after a reading of `travel` (0 to
// 32768 towards that direction): pressed past 30%, released below 20%.
bool StickDirectionHeld(bool wasHeld, std::int32_t travel);

}  // namespace qel
