// SPDX-License-Identifier: Zlib
// A remote player's sprite keeps its own keyboard and mouse: the player's
// per-frame batches of key and mouse events arrive on the network thread,
// wait in the sprite's queue and are applied by the sprite's own update.
#include <cstring>
#include <mutex>

#include "foundation/ByteReaderInternal.h"
#include "input/Mouse.h"
#include "input/MouseEvent.h"
#include "runtime/EngineGlobalsInternal.h"
#include "sprites/Sprite.h"

namespace {

// Record type tags. HandleQ reads only these two kinds; a record of any other type is skipped and
// then freed with the rest by ClearQ.
constexpr std::uint8_t KeyEventsRecord = 9;
constexpr std::uint8_t MouseEventsRecord = 10;
// A key entry is the key code, then a pressed byte where any nonzero value means pressed.
constexpr std::uint32_t KeyEntrySize = 2;
// A mouse entry is kind (1 byte), signed value (1), two bytes that are skipped, then a 32-bit
// position: 1 + 1 + 2 + 4 = 8.
constexpr std::uint32_t MouseEntrySize = 8;
constexpr int ButtonCount = 3;
// Indexes into remoteFlags, which HandleQ clears each frame and sets only for the fields it
// received. The relative and wheel getters return 0 when their flag is unset.
enum RemoteFlag { MovedX = 0, MovedY = 1, WheelMoved = 2 };

// Nulling data lets ClearQ and HandleQ meet a freed record without deleting it twice.
void FreeRecord(_NETMSGQ& m) {
    delete[] m.data;
    m.data = nullptr;
    m.type = 0;
}

// Keeps a coordinate within [low, high - 1], as the local mouse keeps its own.
std::int32_t KeepWithin(std::int64_t v, std::int32_t low, std::int32_t high) {
    // The value is 64-bit so that mouseX plus a step cannot overflow. With low 0 and high 640, a
    // value of 700 gives 639 and -3 gives 0.
    if (v >= high) return high - 1;
    if (v < low) return low;
    return std::int32_t(v);
}

bool ValidButton(unsigned char b) { return b < ButtonCount; }

}  // namespace

// Called from the network thread; NetQueueLock keeps the push and trim apart from HandleQ on the
// update side. The record is copied in and the caller's data pointer is nulled, so only the queue
// frees the buffer.
void Sprite::AddToQ(_NETMSGQ& message) {
    std::lock_guard<qel::CriticalSection> hold(NetQueueLock);
    inputQueue.push_back(message);
    message.data = nullptr;  // the queue owns it now
    // A sprite whose queue is not handled (paused or parked) must not collect
    // input without bound: its oldest records go.
    while (inputQueue.size() > MaxQueuedRecords) {
        // Records are freed before they are erased, oldest first, until MaxQueuedRecords remain.
        FreeRecord(inputQueue.front());
        inputQueue.erase(inputQueue.begin());
    }
}

void Sprite::ClearQ() {
    std::lock_guard<qel::CriticalSection> hold(NetQueueLock);
    for (_NETMSGQ& m : inputQueue) FreeRecord(m);
    inputQueue.clear();
}

void Sprite::HandleQ() {
    std::lock_guard<qel::CriticalSection> hold(NetQueueLock);
    // The counter counts HandleQ calls and serves as the clock for double clicks.
    ++remoteFrameCounter;
    // Double-click and movement flags last one frame: they are reset here before this frame's
    // records are applied.
    for (bool& f : doubleClicked) f = false;
    for (bool& f : remoteFlags) f = false;

    for (const _NETMSGQ& m : inputQueue) {
        if (m.data == nullptr) continue;
        if (m.type == KeyEventsRecord) {
            for (qel::ByteReader in(m.data, m.size); in.Left() >= KeyEntrySize;) {
                const std::uint8_t key = in.U8();
                // Entries are applied in arrival order, so the last entry for a key in this frame
                // wins.
                keys[key].pressed = in.U8() != 0 ? 1 : 0;
            }
        } else if (m.type == MouseEventsRecord) {
            for (qel::ByteReader in(m.data, m.size); in.Left() >= MouseEntrySize;) {
                const std::uint8_t kind = in.U8();
                // The value is read as signed, so a move step lies in -128..127.
                const std::int8_t value = std::int8_t(in.U8());
                in.Skip(2);
                const std::int32_t position = in.I32();
                const QelRect motion =
                    pMouse != nullptr ? pMouse->MotionRect() : QelRect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
                switch (kind) {
                    case MouseEvent::Button0: mouseButtons[0].pressed = value != 0; break;
                    case MouseEvent::Button1: mouseButtons[1].pressed = value != 0; break;
                    case MouseEvent::Button2: mouseButtons[2].pressed = value != 0; break;
                    case MouseEvent::MoveX:
                        remoteFlags[MovedX] = true;
                        mouseRelX = value;
                        // For example, mouseX 10 with a step of -15 and motion.left 0 gives 0.
                        mouseX = KeepWithin(std::int64_t(mouseX) + value, motion.left, motion.right);
                        // The world position is stored as sent, without clamping.
                        mouseWorldX = position;
                        break;
                    case MouseEvent::MoveY:
                        remoteFlags[MovedY] = true;
                        mouseRelY = value;
                        mouseY = KeepWithin(std::int64_t(mouseY) + value, motion.top, motion.bottom);
                        mouseWorldY = position;
                        break;
                    case MouseEvent::Wheel:
                        remoteFlags[WheelMoved] = true;
                        mouseWheel = value;
                        break;
                    default: break;
                }
            }
        }
    }
    // Every record is freed here once it has been read, whatever its type.
    ClearQ();

    // The per-frame key state is stepped only after all of this frame's presses are applied, and
    // the triggered flags read below come after this step.
    keys.NextFrame();
    for (KeyState& b : mouseButtons) b.NextFrame();

    // With no local mouse both bounds are 0. The first click was stored in an earlier call, so the
    // gap is at least 1 and no double click is reported.
    const std::uint32_t minimum = pMouse != nullptr ? pMouse->DoubleClickMinimum() : 0;
    const std::uint32_t maximum = pMouse != nullptr ? pMouse->DoubleClickMaximum() : 0;
    for (int b = 0; b < ButtonCount; ++b) {
        if (!mouseButtons[b].triggered) continue;
        // For example, a trigger at frame 100 stores 100, and the next at 112 gives a gap of 12.
        // With bounds 5..20 that counts as a double click. Either way the slot resets, so a third
        // click starts a new pair.
        if (lastClick[b] != 0) {
            const std::uint32_t gap = remoteFrameCounter - lastClick[b];
            if (gap >= minimum && gap <= maximum) doubleClicked[b] = true;
            lastClick[b] = 0;
        } else {
            lastClick[b] = remoteFrameCounter;
        }
    }
}

// --- keyboard ---

bool Sprite::Keyboard_IsPressed(unsigned char key) const { return keys[key].pressed != 0; }
bool Sprite::Keyboard_IsNotPressed(unsigned char key) const { return keys[key].pressed == 0; }
bool Sprite::Keyboard_IsTriggered(unsigned char key) const { return keys[key].triggered != 0; }
bool Sprite::Keyboard_IsNotTriggered(unsigned char key) const { return keys[key].triggered == 0; }
unsigned int Sprite::Keyboard_TapCounter(unsigned char key) { return keys[key].TapCounter(); }
unsigned int Sprite::Keyboard_HoldCounter(unsigned char key) const { return keys[key].holdFrames; }
bool Sprite::Keyboard_Nothing() const { return !Keyboard_Any(); }

bool Sprite::Keyboard_Any() const { return keys.AnyPressed(); }

bool Sprite::Keyboard_GetKey(unsigned char& key) const {
    // Scans from code 0, so the lowest triggered key is returned.
    for (int k = 0; k < 256; ++k)
        if (keys[k].triggered) {
            key = static_cast<unsigned char>(k);
            return true;
        }
    return false;
}

// --- mouse ---

bool Sprite::Mouse_IsPressed(unsigned char b) const { return ValidButton(b) && mouseButtons[b].pressed != 0; }
bool Sprite::Mouse_IsNotPressed(unsigned char b) const { return !Mouse_IsPressed(b); }
bool Sprite::Mouse_IsTriggered(unsigned char b) const { return ValidButton(b) && mouseButtons[b].triggered != 0; }
bool Sprite::Mouse_IsNotTriggered(unsigned char b) const { return !Mouse_IsTriggered(b); }
bool Sprite::Mouse_IsDoubleClicked(unsigned char b) const { return doubleClicked[b < 2 ? b : 2]; }
unsigned int Sprite::Mouse_TapCounter(unsigned char b) { return ValidButton(b) ? mouseButtons[b].TapCounter() : 0; }
unsigned int Sprite::Mouse_HoldCounter(unsigned char b) const {
    return ValidButton(b) ? mouseButtons[b].holdFrames : 0;
}
bool Sprite::Mouse_Nothing() const { return !Mouse_Any(); }

bool Sprite::Mouse_Any() const {
    for (const KeyState& b : mouseButtons)
        if (b.pressed) return true;
    return false;
}

bool Sprite::Mouse_GetKey(unsigned char& button) const {
    for (int b = 0; b < ButtonCount; ++b)
        if (mouseButtons[b].triggered) {
            button = static_cast<unsigned char>(b);
            return true;
        }
    return false;
}

bool Sprite::Mouse_IsMoving() const { return remoteFlags[MovedX] || remoteFlags[MovedY]; }
int Sprite::Mouse_RelX() const { return remoteFlags[MovedX] ? mouseRelX : 0; }
int Sprite::Mouse_RelY() const { return remoteFlags[MovedY] ? mouseRelY : 0; }

int Sprite::Mouse_Wheel() const {
    if (!remoteFlags[WheelMoved]) return 0;
    // Only the direction is returned: 3 gives 1 and -2 gives -1.
    return mouseWheel < 1 ? -1 : 1;
}

bool Sprite::Mouse_InRect(QelRect* r) const {
    if (r == nullptr) return false;
    // Left and top are inclusive, right and bottom exclusive.
    return mouseX >= r->left && mouseX < r->right && mouseY >= r->top && mouseY < r->bottom;
}
