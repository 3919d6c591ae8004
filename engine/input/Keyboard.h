// SPDX-License-Identifier: Zlib
/// \file
/// The keyboard, read once per frame: one KeyState per scan code, the frame's
/// key events for the network exchange, recording and playback of the keys held
/// in every frame, and simple text entry with a US layout.
#pragma once
#include <cstdint>
#include "../QelExport.h"
#include "DirectInput.h"
#include "KeyState.h"
#include "../platform/Handles.h"
#include "../platform/Resources.h"

struct KImp;

/// The keyboard, read once per frame by the engine (pKeyboard): one KeyState per scan code. Keys are named by their
/// scan codes (0x01 Esc, 0x1C Enter, 0x39 Space, 0xC8 Up, 0xD0 Down, 0xCB Left, 0xCD Right).
class QEL_API Keyboard {
public:
    /// Number of scan codes.
    static constexpr unsigned int KeyCount = 256;

    /// The keyboard of the window; the engine makes the one pKeyboard.
    Keyboard(HWND hwnd, HINSTANCE hinst);
    ~Keyboard();
    Keyboard(const Keyboard&) = delete;
    Keyboard& operator=(const Keyboard&) = delete;

    /// Once per frame. `out` points to room for 512 bytes: one (scan code, down)
    /// pair per event read, and stays pointing there. Returns the pairs written.
    std::uint32_t Update(unsigned char*& out);

    /// True while the key (a scan code) is held down.
    bool IsPressed(unsigned char k) const { return keys[k].pressed != 0; }
    /// True while the key is up.
    bool IsNotPressed(unsigned char k) const { return !IsPressed(k); }
    /// True in the first frame of a press only.
    bool IsTriggered(unsigned char k) const { return keys[k].triggered != 0; }
    /// False in the first frame of a press only.
    bool IsNotTriggered(unsigned char k) const { return !IsTriggered(k); }
    /// While held: released frames between the last two presses, then 0; while released: frames since release.
    std::uint32_t TapCounter(unsigned char k) { return keys[k].TapCounter(); }
    /// Frames the key has been held.
    std::uint32_t HoldCounter(unsigned char k) const { return keys[k].holdFrames; }
    /// True when no key is held.
    bool Nothing() const;
    /// True when some key is held.
    bool Any() const { return !Nothing(); }
    /// The lowest triggered scan code; false (k untouched) when none.
    bool GetKey(unsigned char& k) const;
    /// Releases every key.
    void Reset();

    /// Reset, then acquire: 0 when acquired (or already), else the device's result.
    int StartReceivingData();
    /// Stops reading the device (keys read as released).
    void StopReceivingData();

    /// The character of the lowest triggered key, or "" (one shared buffer).
    const char* GetCharAsString();
    /// One frame of line editing on buf (room for max + 1 bytes): 1 on Enter,
    /// 2 when buf is full, else 0.
    int GetString(char* buf, unsigned int max);

private:
    bool ReadDevice();
    std::uint32_t ApplyEvents(std::uint32_t count, unsigned char* out);
    void RecordHeldKeys();
    std::uint32_t PlayBack();
    void NextFrame();

    [[maybe_unused]] HWND window;  // kept: the layout games were built against
    KeyState keys[KeyCount];
    std::uint32_t eventCount = 0;
    KImp* imp;
    DirectInput directInput;
    std::uint32_t replayIndex = 0;
    std::int32_t lastResult = 0;
};
