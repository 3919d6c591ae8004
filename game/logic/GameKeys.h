// SPDX-License-Identifier: Zlib
// The keys the game reads, by the engine's names (key::Left is qel::Key::Left),
// and the engine keyboard's per-frame states of them; before the keyboard exists no key is down.
#pragma once
#include <QelEngine/input/Keyboard.h>
#include <QelEngine/input/Keys.h>
#include <QelEngine/runtime/EngineGlobals.h>

namespace key {

using namespace qel::Key;

inline bool Pressed(unsigned char k) { return pKeyboard != nullptr && pKeyboard->IsPressed(k); }
inline bool Triggered(unsigned char k) { return pKeyboard != nullptr && pKeyboard->IsTriggered(k); }

}  // namespace key
