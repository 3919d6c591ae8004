// SPDX-License-Identifier: Zlib
// The event pump's side of the input devices: SDL events in, device records out.
#pragma once
#include <cstdint>
#include <mutex>

union SDL_Event;

namespace qel {

// Offers one SDL event to the input devices. Keyboard and mouse events go into
// the buffers of the acquired devices (key auto-repeat is dropped) and answer
// true: the pump has nothing more to do with them. Window focus changes are
// noted and answer false, so the pump still turns them into window messages.
bool RouteInputEvent(const SDL_Event& event);

// The devices' lock, for the pads' changes made outside the event pump.
std::unique_lock<std::mutex> LockInputDevices();

// A pad's control starts or stops holding a key (devices' lock held). A key
// held by the keyboard and by pads is down while any of them holds it. A pad's
// press or release waits until the keyboard has been read since the key's
// last change, so that the game sees each for at least one frame.
void PadKeyDown(std::uint8_t code, std::uint32_t time);
void PadKeyUp(std::uint8_t code, std::uint32_t time);
// Passes on the pads' changes that waited for the keyboard's read (devices'
// lock held).
void SettleWaitingPadKeys(std::uint32_t time);

}  // namespace qel
