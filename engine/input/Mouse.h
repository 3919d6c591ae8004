// SPDX-License-Identifier: Zlib
/// \file
/// The mouse, read once per frame: a cursor position in viewport coordinates
/// moved by scaled relative motion inside a motion rectangle, the last motion
/// and wheel deltas, three buttons with double-click detection, the frame's
/// events for the network exchange, and recording and playback.
#pragma once
#include <cstdint>
#include "../QelExport.h"
#include "../foundation/Types.h"
#include "DirectInput.h"
#include "KeyState.h"
#include "MouseEvent.h"
#include "../platform/Handles.h"
#include "../platform/Resources.h"

struct MoImp;
class Keyboard;

/// The mouse's part of a level's saved record, in its stored order.
struct MouseRecord {
    /// Scale of the motion.
    float sensitivity = 1.0f;
    /// Cursor position, last motion and wheel.
    ///@{
    std::int32_t x = 0, y = 0, relX = 0, relY = 0, wheel = 0;
    ///@}
    /// The rectangle the cursor moves in.
    QelRect motionRect;
    /// Moved along X, along Y this frame.
    ///@{
    bool movedX = false, movedY = false;
    ///@}
    /// Double-click window, in frames.
    ///@{
    std::uint32_t accuracy = 10, minimum = 5, maximum = 25;
    ///@}
    /// Buttons 0 and 1 double-clicked.
    ///@{
    bool doubleClicked0 = false, doubleClicked1 = false;
    ///@}
    /// Frame of each button's first click (0: none).
    std::uint32_t firstPress[3] = {0, 0, 0};
};

/// The mouse, read once per frame by the engine (pMouse): a cursor in screen pixels, three buttons, the wheel.
class QEL_API Mouse {
public:
    /// Number of buttons.
    static constexpr unsigned int ButtonCount = 3;

    /// The mouse of the window; the engine makes the one pMouse.
    Mouse(HWND hwnd, HINSTANCE hinst);
    ~Mouse();
    Mouse(const Mouse&) = delete;
    Mouse& operator=(const Mouse&) = delete;

    /// Once per frame, before the keyboard. `out` points to room for 256 events
    /// and stays pointing there. Returns the events written.
    std::uint32_t Update(MouseEvent*& out);

    /// Buttons 0 left, 1 right, 2 middle; any other number is never pressed.
    bool IsPressed(unsigned char b) const;
    /// True while the button is up.
    bool IsNotPressed(unsigned char b) const { return !IsPressed(b); }
    /// True in the first frame of a press only.
    bool IsTriggered(unsigned char b) const;
    /// False in the first frame of a press only.
    bool IsNotTriggered(unsigned char b) const { return !IsTriggered(b); }
    /// While held: released frames between the last two clicks, then 0; while released: frames since release.
    std::uint32_t TapCounter(unsigned char b);
    /// Frames the button has been held.
    std::uint32_t HoldCounter(unsigned char b) const;
    /// Buttons 0 and 1 their own flag; every other number reads button 2's.
    bool IsDoubleClicked(unsigned char b) const;

    /// Frames of tolerance around the double-click speed.
    ///@{
    void DoubleClickAccuracy(unsigned int a) { accuracy = a; }
    unsigned int DoubleClickAccuracy() const { return accuracy; }
    ///@}
    /// The double-click window becomes [s - accuracy, s + accuracy] (s at least accuracy).
    void DoubleClickSpeed(unsigned int s);
    /// The double-click speed, in frames between the clicks.
    unsigned int DoubleClickSpeed() const { return minimum + accuracy; }
    /// True when the mouse has a wheel.
    bool HaveWheel() const { return hasWheel != 0; }
    /// 0 normal, 1 half, 2 double; other levels change nothing.
    void SetSensitivity(int level);

    /// The cursor on the screen, in pixels.
    ///@{
    int ViewportX() const { return x; }
    int ViewportY() const { return y; }
    ///@}
    /// The cursor in world pixels.
    ///@{
    int WorldX() const;
    int WorldY() const;
    ///@}
    /// The same as WorldX() and WorldY().
    ///@{
    int X() const { return WorldX(); }
    int Y() const { return WorldY(); }
    ///@}
    /// This frame's motion, in scaled pixels (0 when it did not move that way).
    ///@{
    int RelX() const { return movedX ? relX : 0; }
    int RelY() const { return movedY ? relY : 0; }
    ///@}
    /// 0 without wheel motion this frame, else its direction.
    int Wheel() const;
    /// True when the mouse moved this frame.
    bool IsMoving() const { return movedX || movedY; }
    /// True when no button is held.
    bool Nothing() const;
    /// True when some button is held.
    bool Any() const { return !Nothing(); }
    /// The lowest button that went down this frame; false (b untouched) when none.
    bool GetKey(unsigned char& b) const;
    /// (X, Y) inside r: left and top inside, right and bottom outside.
    bool InRect(QelRect* r) const;
    /// Puts the cursor at screen pixel x, y; a point outside the motion rectangle
    /// is reported and changes nothing.
    void Locate(unsigned int x, unsigned int y);
    /// The rectangle, in screen pixels, the cursor moves in; the cursor goes to its
    /// top-left corner. Null or an empty rectangle is reported and changes nothing.
    void SetMotionRect(QelRect* r);
    /// See SetMotionRect().
    const QelRect& MotionRect() const { return motionRect; }
    /// The double-click window's bounds, in frames.
    ///@{
    unsigned int DoubleClickMinimum() const { return minimum; }
    unsigned int DoubleClickMaximum() const { return maximum; }
    ///@}

    /// Releases every button.
    void ResetKeys();
    /// ResetKeys, then acquire: 0 when acquired (or already), else the device's result.
    int StartReceivingData();
    /// Stops reading the device (buttons read as released).
    void StopReceivingData();

    /// The state a level's save keeps, and its return; a restored record that
    /// does not fit (empty motion rectangle) keeps the current rectangle and the
    /// position is brought inside it.
    MouseRecord Record() const;
    /// See Record().
    void Restore(const MouseRecord& record);

private:
    friend class Keyboard;

    bool ReadDevice();
    std::uint32_t ApplyEvents(MouseEvent* out);
    std::uint32_t PlayBack();
    void EndPlayback();
    void MoveAxis(std::int32_t& position, std::int32_t delta, std::int32_t low, std::int32_t high);
    void NextFrame();

    std::uint32_t accuracy = 10;
    std::uint32_t minimum = 5;
    std::uint32_t maximum = 25;
    std::uint32_t frameCounter = 0;
    std::uint32_t firstPress[ButtonCount] = {0, 0, 0};
    std::uint8_t doubleClicked[ButtonCount] = {0, 0, 0};
    std::uint8_t hasWheel = 0;
    float sensitivity = 1.0f;
    std::int32_t x = 0, y = 0;
    std::int32_t relX = 0, relY = 0, wheel = 0;
    [[maybe_unused]] HWND window;  // kept: the layout games were built against
    QelRect motionRect;
    KeyState buttons[ButtonCount];
    std::uint32_t eventCount = 0;
    MoImp* imp;
    DirectInput directInput;
    std::uint8_t movedX = 0, movedY = 0, movedWheel = 0;
    std::uint32_t replayIndex = 0;
    std::int32_t lastResult = 0;
};
