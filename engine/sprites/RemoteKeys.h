// SPDX-License-Identifier: Zlib
/// \file
/// A remote player's 256 key states on a sprite. Only the sprites a remote
/// player drives ever change them, so they are made at the first change: until
/// then every key reads as released, and a sprite is made and copied without
/// them (4 KB a sprite).
#pragma once
#include <array>
#include "../QelExport.h"
#include "../foundation/Owned.h"
#include "../input/KeyState.h"

/// A remote player's key states by scan code, held only once one changes.
class QEL_API RemoteKeys {
public:
    /// Number of keys, one per scan code.
    static constexpr int Count = 256;

    /// Every key released.
    RemoteKeys() = default;
    /// A copy of the other's states.
    RemoteKeys(const RemoteKeys& other);
    /// Takes over the other's states; the other reads as released.
    RemoteKeys(RemoteKeys&& other) noexcept = default;
    /// Replaces the states with the other's.
    RemoteKeys& operator=(const RemoteKeys& other);
    /// Takes over the other's states; the other reads as released.
    RemoteKeys& operator=(RemoteKeys&& other) noexcept = default;
    /// Frees the states.
    ~RemoteKeys() = default;

    /// The state of a key, made (every key released) at the first use.
    KeyState& operator[](unsigned char key) { return States()[key]; }
    /// The state of a key; released until a state is held.
    const KeyState& operator[](unsigned char key) const;
    /// Whether any key is down.
    bool AnyPressed() const;
    /// Every key back to released, with no state held.
    void Reset() { states_.reset(); }
    /// Advances every key by one frame (KeyState::NextFrame).
    void NextFrame();
    /// Whether states are held (made since the last Reset).
    bool IsHeld() const { return states_ != nullptr; }

private:
    std::array<KeyState, Count>& States();
    qel::Owned<std::array<KeyState, Count>> states_;
};
