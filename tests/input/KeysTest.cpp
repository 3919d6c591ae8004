// SPDX-License-Identifier: Zlib
#include <SDL.h>
#include <gtest/gtest.h>

#include <set>

#include "input/Keys.h"
#include "platform/InputDevices.h"

namespace {

// Pairs an SDL scancode with the qel::Key code the keyboard must report for it. The table is
// checked against ScanCodeOfSdlScancode in both directions by the two tests below. One key code
// may appear under several scancodes, as Backslash does for the backslash and non-US hash
// scancodes, and PrintScreen does for print screen and SysReq.
struct NamedKey {
    // The SDL position of the key. Each scancode appears once in the table.
    SDL_Scancode sdl;
    // The code the mapping must give for sdl. Kept as the enum type so the comparison with the
    // mapping's result is checked against the named constants.
    qel::Key::Code key;
};

// Every key the keyboard reports, by the place SDL gives it.
constexpr NamedKey kNamedKeys[] = {
    {SDL_SCANCODE_ESCAPE, qel::Key::Escape},
    {SDL_SCANCODE_1, qel::Key::Digit1},
    {SDL_SCANCODE_2, qel::Key::Digit2},
    {SDL_SCANCODE_3, qel::Key::Digit3},
    {SDL_SCANCODE_4, qel::Key::Digit4},
    {SDL_SCANCODE_5, qel::Key::Digit5},
    {SDL_SCANCODE_6, qel::Key::Digit6},
    {SDL_SCANCODE_7, qel::Key::Digit7},
    {SDL_SCANCODE_8, qel::Key::Digit8},
    {SDL_SCANCODE_9, qel::Key::Digit9},
    {SDL_SCANCODE_0, qel::Key::Digit0},
    {SDL_SCANCODE_MINUS, qel::Key::Minus},
    {SDL_SCANCODE_EQUALS, qel::Key::Equals},
    {SDL_SCANCODE_BACKSPACE, qel::Key::Backspace},
    {SDL_SCANCODE_TAB, qel::Key::Tab},
    {SDL_SCANCODE_Q, qel::Key::Q},
    {SDL_SCANCODE_W, qel::Key::W},
    {SDL_SCANCODE_E, qel::Key::E},
    {SDL_SCANCODE_R, qel::Key::R},
    {SDL_SCANCODE_T, qel::Key::T},
    {SDL_SCANCODE_Y, qel::Key::Y},
    {SDL_SCANCODE_U, qel::Key::U},
    {SDL_SCANCODE_I, qel::Key::I},
    {SDL_SCANCODE_O, qel::Key::O},
    {SDL_SCANCODE_P, qel::Key::P},
    {SDL_SCANCODE_LEFTBRACKET, qel::Key::LeftBracket},
    {SDL_SCANCODE_RIGHTBRACKET, qel::Key::RightBracket},
    {SDL_SCANCODE_RETURN, qel::Key::Enter},
    {SDL_SCANCODE_LCTRL, qel::Key::LeftControl},
    {SDL_SCANCODE_A, qel::Key::A},
    {SDL_SCANCODE_S, qel::Key::S},
    {SDL_SCANCODE_D, qel::Key::D},
    {SDL_SCANCODE_F, qel::Key::F},
    {SDL_SCANCODE_G, qel::Key::G},
    {SDL_SCANCODE_H, qel::Key::H},
    {SDL_SCANCODE_J, qel::Key::J},
    {SDL_SCANCODE_K, qel::Key::K},
    {SDL_SCANCODE_L, qel::Key::L},
    {SDL_SCANCODE_SEMICOLON, qel::Key::Semicolon},
    {SDL_SCANCODE_APOSTROPHE, qel::Key::Apostrophe},
    {SDL_SCANCODE_GRAVE, qel::Key::Grave},
    {SDL_SCANCODE_LSHIFT, qel::Key::LeftShift},
    {SDL_SCANCODE_BACKSLASH, qel::Key::Backslash},
    {SDL_SCANCODE_NONUSHASH, qel::Key::Backslash},
    {SDL_SCANCODE_Z, qel::Key::Z},
    {SDL_SCANCODE_X, qel::Key::X},
    {SDL_SCANCODE_C, qel::Key::C},
    {SDL_SCANCODE_V, qel::Key::V},
    {SDL_SCANCODE_B, qel::Key::B},
    {SDL_SCANCODE_N, qel::Key::N},
    {SDL_SCANCODE_M, qel::Key::M},
    {SDL_SCANCODE_COMMA, qel::Key::Comma},
    {SDL_SCANCODE_PERIOD, qel::Key::Period},
    {SDL_SCANCODE_SLASH, qel::Key::Slash},
    {SDL_SCANCODE_RSHIFT, qel::Key::RightShift},
    {SDL_SCANCODE_KP_MULTIPLY, qel::Key::KeypadMultiply},
    {SDL_SCANCODE_LALT, qel::Key::LeftAlt},
    {SDL_SCANCODE_SPACE, qel::Key::Space},
    {SDL_SCANCODE_CAPSLOCK, qel::Key::CapsLock},
    {SDL_SCANCODE_F1, qel::Key::F1},
    {SDL_SCANCODE_F2, qel::Key::F2},
    {SDL_SCANCODE_F3, qel::Key::F3},
    {SDL_SCANCODE_F4, qel::Key::F4},
    {SDL_SCANCODE_F5, qel::Key::F5},
    {SDL_SCANCODE_F6, qel::Key::F6},
    {SDL_SCANCODE_F7, qel::Key::F7},
    {SDL_SCANCODE_F8, qel::Key::F8},
    {SDL_SCANCODE_F9, qel::Key::F9},
    {SDL_SCANCODE_F10, qel::Key::F10},
    {SDL_SCANCODE_NUMLOCKCLEAR, qel::Key::NumLock},
    {SDL_SCANCODE_SCROLLLOCK, qel::Key::ScrollLock},
    {SDL_SCANCODE_KP_7, qel::Key::Keypad7},
    {SDL_SCANCODE_KP_8, qel::Key::Keypad8},
    {SDL_SCANCODE_KP_9, qel::Key::Keypad9},
    {SDL_SCANCODE_KP_MINUS, qel::Key::KeypadMinus},
    {SDL_SCANCODE_KP_4, qel::Key::Keypad4},
    {SDL_SCANCODE_KP_5, qel::Key::Keypad5},
    {SDL_SCANCODE_KP_6, qel::Key::Keypad6},
    {SDL_SCANCODE_KP_PLUS, qel::Key::KeypadPlus},
    {SDL_SCANCODE_KP_1, qel::Key::Keypad1},
    {SDL_SCANCODE_KP_2, qel::Key::Keypad2},
    {SDL_SCANCODE_KP_3, qel::Key::Keypad3},
    {SDL_SCANCODE_KP_0, qel::Key::Keypad0},
    {SDL_SCANCODE_KP_PERIOD, qel::Key::KeypadPeriod},
    {SDL_SCANCODE_NONUSBACKSLASH, qel::Key::IsoBackslash},
    {SDL_SCANCODE_F11, qel::Key::F11},
    {SDL_SCANCODE_F12, qel::Key::F12},
    {SDL_SCANCODE_F13, qel::Key::F13},
    {SDL_SCANCODE_F14, qel::Key::F14},
    {SDL_SCANCODE_F15, qel::Key::F15},
    {SDL_SCANCODE_INTERNATIONAL2, qel::Key::Kana},
    {SDL_SCANCODE_INTERNATIONAL1, qel::Key::AbntSlash},
    {SDL_SCANCODE_INTERNATIONAL4, qel::Key::Convert},
    {SDL_SCANCODE_INTERNATIONAL5, qel::Key::NoConvert},
    {SDL_SCANCODE_INTERNATIONAL3, qel::Key::Yen},
    {SDL_SCANCODE_KP_COMMA, qel::Key::AbntKeypadPeriod},
    {SDL_SCANCODE_KP_EQUALS, qel::Key::KeypadEquals},
    {SDL_SCANCODE_AUDIOPREV, qel::Key::PreviousTrack},
    {SDL_SCANCODE_AUDIONEXT, qel::Key::NextTrack},
    {SDL_SCANCODE_KP_ENTER, qel::Key::KeypadEnter},
    {SDL_SCANCODE_RCTRL, qel::Key::RightControl},
    {SDL_SCANCODE_AUDIOMUTE, qel::Key::Mute},
    {SDL_SCANCODE_CALCULATOR, qel::Key::Calculator},
    {SDL_SCANCODE_AUDIOPLAY, qel::Key::PlayPause},
    {SDL_SCANCODE_AUDIOSTOP, qel::Key::MediaStop},
    {SDL_SCANCODE_VOLUMEDOWN, qel::Key::VolumeDown},
    {SDL_SCANCODE_VOLUMEUP, qel::Key::VolumeUp},
    {SDL_SCANCODE_AC_HOME, qel::Key::BrowserHome},
    {SDL_SCANCODE_KP_DIVIDE, qel::Key::KeypadDivide},
    {SDL_SCANCODE_PRINTSCREEN, qel::Key::PrintScreen},
    {SDL_SCANCODE_SYSREQ, qel::Key::PrintScreen},
    {SDL_SCANCODE_RALT, qel::Key::RightAlt},
    {SDL_SCANCODE_PAUSE, qel::Key::Pause},
    {SDL_SCANCODE_HOME, qel::Key::Home},
    {SDL_SCANCODE_UP, qel::Key::Up},
    {SDL_SCANCODE_PAGEUP, qel::Key::PageUp},
    {SDL_SCANCODE_LEFT, qel::Key::Left},
    {SDL_SCANCODE_RIGHT, qel::Key::Right},
    {SDL_SCANCODE_END, qel::Key::End},
    {SDL_SCANCODE_DOWN, qel::Key::Down},
    {SDL_SCANCODE_PAGEDOWN, qel::Key::PageDown},
    {SDL_SCANCODE_INSERT, qel::Key::Insert},
    {SDL_SCANCODE_DELETE, qel::Key::Delete},
    {SDL_SCANCODE_LGUI, qel::Key::LeftSuper},
    {SDL_SCANCODE_RGUI, qel::Key::RightSuper},
    {SDL_SCANCODE_APPLICATION, qel::Key::Menu},
    {SDL_SCANCODE_POWER, qel::Key::Power},
    {SDL_SCANCODE_SLEEP, qel::Key::Sleep},
    {SDL_SCANCODE_AC_SEARCH, qel::Key::BrowserSearch},
    {SDL_SCANCODE_AC_BOOKMARKS, qel::Key::BrowserFavorites},
    {SDL_SCANCODE_AC_REFRESH, qel::Key::BrowserRefresh},
    {SDL_SCANCODE_AC_STOP, qel::Key::BrowserStop},
    {SDL_SCANCODE_AC_FORWARD, qel::Key::BrowserForward},
    {SDL_SCANCODE_AC_BACK, qel::Key::BrowserBack},
    {SDL_SCANCODE_COMPUTER, qel::Key::MyComputer},
    {SDL_SCANCODE_MAIL, qel::Key::Mail},
    {SDL_SCANCODE_MEDIASELECT, qel::Key::MediaSelect},
};

}  // namespace

// First direction: every listed scancode maps to exactly its named code. A mismatch is reported
// with SDL's own name for the scancode, so the failing entry can be found without counting rows.
TEST(Keys, EveryNameIsTheCodeTheKeyboardReportsForItsKey) {
    for (const NamedKey& k : kNamedKeys)
        EXPECT_EQ(qel::ScanCodeOfSdlScancode(k.sdl), k.key) << SDL_GetScancodeName(k.sdl);
}

// Second direction: any scancode that the mapping turns into a nonzero code must land on a code
// that some entry names. A mapping to a code with no name therefore fails here, even if the
// scancode itself is absent from the table. A result of 0 is read as a scancode the keyboard does
// not report and is not checked.
TEST(Keys, EveryCodeTheKeyboardReportsHasAName) {
    // A set of the named codes. Shared codes collapse to one member, so keys listed under two
    // scancodes need no special case.
    std::set<int> named;
    for (const NamedKey& k : kNamedKeys) named.insert(k.key);
    // Walks the whole SDL range, including every scancode absent from the table.
    for (int sdl = 0; sdl < SDL_NUM_SCANCODES; ++sdl) {
        const int code = qel::ScanCodeOfSdlScancode(sdl);
        if (code != 0) {
            // count gives 1 or 0 for a set and serves as the truth value. The message names both
            // the scancode and the unnamed code it produced.
            EXPECT_TRUE(named.count(code)) << SDL_GetScancodeName(SDL_Scancode(sdl)) << " gives " << code;
        }
    }
}
