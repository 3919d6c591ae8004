// SPDX-License-Identifier: Zlib
#include "platform/GamePads.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <sstream>

#include "platform/EventsInternal.h"
#include "platform/GamePadsInternal.h"
#include "platform/InputDevices.h"
#include "platform/InputDevicesInternal.h"

namespace qel {

namespace {

// The number of real controls. PadControl::Count itself also serves as "no control" in
// ButtonControl and MoveAxis.
constexpr std::size_t kControls = std::size_t(PadControl::Count);

// Indexed by PadLayer value, so the order must stay Play, Menu, because ParseLine casts a found
// index straight to the enum.
constexpr const char* kLayerNames[] = {"play", "menu"};
// One word per PadControl, in the enum's exact order: ParseLine casts the found index to
// PadControl, and PadMappingText indexes by the enum.
constexpr const char* kControlNames[kControls] = {
    "south",     "east",       "west",         "north",         "back",   "guide",   "start",
    "leftstick", "rightstick", "leftshoulder", "rightshoulder", "dpup",   "dpdown",  "dpleft",
    "dpright",   "leftx-",     "leftx+",       "lefty-",        "lefty+", "rightx-", "rightx+",
    "righty-",   "righty+",    "lefttrigger",  "righttrigger"};

// Full travel of a stick or trigger reading.
constexpr std::int32_t kFullTravel = 32767;
// Integer thresholds: a press needs more than 9830 and a release comes below 6553, so a stick
// resting near 30% does not flicker on and off.
constexpr std::int32_t kPressTravel = kFullTravel * 3 / 10;
constexpr std::int32_t kReleaseTravel = kFullTravel * 2 / 10;

// One opened controller, known by SDL's joystick instance id, which is the id that button, axis
// and removal events carry.
struct Pad {
    SDL_GameController* controller = nullptr;
    SDL_JoystickID id = -1;
    std::array<bool, kControls> pressed{};
    // The keys each control holds down now (none for a control pressed before
    // the layer or mapping changed).
    std::array<std::vector<std::uint8_t>, kControls> holds;
};

// Module state shared by everything below. Public entry points take LockInputDevices first;
// internal ones run with it already held.
std::vector<Pad> pads;
// StartPads calls not yet matched by StopPads. Only the first start and the last stop touch SDL.
int users = 0;
PadMapping mapping;
PadLayer layer = PadLayer::Play;
// While a dialog routes an event: where its presses' Menu keys go instead of
// to the game.
std::vector<std::uint8_t>* dialogKeys = nullptr;

// Returns a pointer into pads, which any later push_back or erase invalidates.
Pad* FindPad(SDL_JoystickID id) {
    for (Pad& p : pads)
        if (p.id == id) return &p;
    return nullptr;
}

// Sends key-up for each key this control pressed, then forgets them, so a second release sends
// nothing.
void LetGo(Pad& pad, std::size_t control, std::uint32_t time) {
    for (std::uint8_t key : pad.holds[control]) PadKeyUp(key, time);
    pad.holds[control].clear();
}

void LetGoAll(Pad& pad, std::uint32_t time) {
    for (std::size_t c = 0; c < kControls; ++c) LetGo(pad, c, time);
}

// A repeated down or up does nothing. A release lets go of what the press recorded, not what the
// mapping says now, so a later mapping or layer change cannot leave a key stuck down.
void SetControl(Pad& pad, PadControl control, bool down, std::uint32_t time) {
    const std::size_t c = std::size_t(control);
    if (pad.pressed[c] == down) return;
    pad.pressed[c] = down;
    if (!down) {
        LetGo(pad, c, time);
        return;
    }
    for (const PadBinding& b : mapping) {
        // While a dialog routes the event, the control's Menu keys are collected whatever the
        // current layer. Nothing is pressed or recorded in holds, so the later release sends no
        // key-up.
        if (dialogKeys != nullptr) {
            if (b.layer == PadLayer::Menu && b.control == control) dialogKeys->push_back(b.key);
            continue;
        }
        if (b.layer != layer || b.control != control) continue;
        // Recorded before the key-down so that LetGo undoes exactly this press.
        pad.holds[c].push_back(b.key);
        PadKeyDown(b.key, time);
    }
}

void OpenPad(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    // Skips a pad that is already open, such as one opened at start that also arrives as a
    // device-added event.
    if (FindPad(SDL_JoystickGetDeviceInstanceID(deviceIndex))) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) return;
    Pad pad;
    pad.controller = controller;
    // The device index is not kept; later events name the pad by this instance id.
    pad.id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    pads.push_back(std::move(pad));
}

void ClosePad(SDL_JoystickID id, std::uint32_t time) {
    Pad* pad = FindPad(id);
    if (!pad) return;
    LetGoAll(*pad, time);
    SDL_GameControllerClose(pad->controller);
    // Erases by the pointer's offset into the vector, so pad must not be used after this line.
    pads.erase(pads.begin() + (pad - pads.data()));
}

PadControl ButtonControl(std::uint8_t button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return PadControl::South;
        case SDL_CONTROLLER_BUTTON_B: return PadControl::East;
        case SDL_CONTROLLER_BUTTON_X: return PadControl::West;
        case SDL_CONTROLLER_BUTTON_Y: return PadControl::North;
        case SDL_CONTROLLER_BUTTON_BACK: return PadControl::Back;
        case SDL_CONTROLLER_BUTTON_GUIDE: return PadControl::Guide;
        case SDL_CONTROLLER_BUTTON_START: return PadControl::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return PadControl::LeftStickButton;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return PadControl::RightStickButton;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return PadControl::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return PadControl::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadControl::DpadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadControl::DpadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadControl::DpadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadControl::DpadRight;
        default: return PadControl::Count;
    }
}

// An axis drives up to two controls, and each is judged with its own hysteresis.
void MoveAxis(Pad& pad, std::uint8_t axis, std::int32_t value, std::uint32_t time) {
    // The controls an axis drives: towards its negative end, towards its positive end.
    PadControl negative = PadControl::Count, positive = PadControl::Count;
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            negative = PadControl::LeftStickLeft, positive = PadControl::LeftStickRight;
            break;
        case SDL_CONTROLLER_AXIS_LEFTY: negative = PadControl::LeftStickUp, positive = PadControl::LeftStickDown; break;
        case SDL_CONTROLLER_AXIS_RIGHTX:
            negative = PadControl::RightStickLeft, positive = PadControl::RightStickRight;
            break;
        case SDL_CONTROLLER_AXIS_RIGHTY:
            negative = PadControl::RightStickUp, positive = PadControl::RightStickDown;
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: positive = PadControl::LeftTrigger; break;
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: positive = PadControl::RightTrigger; break;
        default: return;
    }
    if (negative != PadControl::Count) {
        // The negative direction sees the reading negated. A left-stick X of -20000 gives 20000
        // towards Left (pressed) and -20000 towards Right (released); even -32768 negates within
        // int32.
        const bool held = StickDirectionHeld(pad.pressed[std::size_t(negative)], -value);
        SetControl(pad, negative, held, time);
    }
    // Triggers have only this positive control.
    SetControl(pad, positive, StickDirectionHeld(pad.pressed[std::size_t(positive)], value), time);
}

// Every key a pad holds goes up; controls still held press nothing more.
void ReleaseEveryPadKey() {
    // No event time is at hand here, so SDL's current tick count stamps the releases.
    const std::uint32_t now = SDL_GetTicks();
    for (Pad& pad : pads) LetGoAll(pad, now);
}

template <std::size_t N>
int IndexOf(const char* const (&names)[N], const std::string& word) {
    for (std::size_t i = 0; i < N; ++i)
        if (word == names[i]) return int(i);
    return -1;
}

// A key in the mapping text: SDL's name of the key where that is one word
// ("Up", "Return", "Q", "F10"), else its scan code ("0x56").
std::string KeyWord(std::uint8_t key) {
    // Takes the first scancode mapping to this key whose name is one non-empty word, so that
    // ParseKey can read it back.
    for (int s = 0; s < SDL_NUM_SCANCODES; ++s) {
        if (ScanCodeOfSdlScancode(s) != key) continue;
        const std::string name = SDL_GetScancodeName(SDL_Scancode(s));
        if (!name.empty() && name.find(' ') == std::string::npos) return name;
    }
    // The fallback form, for example "0x56"; 8 bytes hold "0xFF" and its terminator.
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", unsigned(key));
    return code;
}

bool ParseKey(const std::string& word, std::uint8_t& key) {
    // A word that is not "0x" or "0X" plus at least one more character is looked up as an SDL key
    // name. A result of 0 is taken as unknown.
    if (word.size() < 3 || word[0] != '0' || (word[1] != 'x' && word[1] != 'X')) {
        key = ScanCodeOfSdlScancode(SDL_GetScancodeFromName(word.c_str()));
        return key != 0;
    }
    unsigned value = 0;
    const char* end = word.data() + word.size();
    const auto [last, error] = std::from_chars(word.data() + 2, end, value, 16);
    // Everything after "0x" must be hex and from 1 to 0xFF, so "0x1G", "0x00" and "0x100" all
    // fail.
    if (error != std::errc() || last != end || value == 0 || value > 0xFF) return false;
    key = std::uint8_t(value);
    return true;
}

bool ParseLine(std::string line, PadMapping& into) {
    // Cuts from the first '#'. With no '#', find gives npos and substr keeps the whole line.
    line = line.substr(0, line.find('#'));
    std::istringstream words(line);
    std::string layerWord, controlWord, keyWord, extra;
    if (!(words >> layerWord)) return true;  // blank or comment only
    // Exactly three words are allowed; fewer, or a fourth, rejects the line.
    if (!(words >> controlWord >> keyWord) || (words >> extra)) return false;
    const int layerIndex = IndexOf(kLayerNames, layerWord);
    const int controlIndex = IndexOf(kControlNames, controlWord);
    std::uint8_t key = 0;
    if (layerIndex < 0 || controlIndex < 0 || !ParseKey(keyWord, key)) return false;
    into.push_back({PadLayer(layerIndex), PadControl(controlIndex), key});
    return true;
}

}  // namespace

// For example, a reading of 9000 does not press a released direction (that needs more than 9830)
// but keeps a held one held (that needs at least 6553).
bool StickDirectionHeld(bool wasHeld, std::int32_t travel) {
    return wasHeld ? travel >= kReleaseTravel : travel > kPressTravel;
}

void StartPads() {
    // Post-increment: only the call that takes users from 0 to 1 starts anything. The count rises
    // even when SDL's controller start fails.
    if (users++ > 0) return;
    PrepareSdl();
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
    // Pads already there announce themselves only to the service's first user.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) OpenPad(i);
}

void StopPads() {
    // A stop with no users is ignored. Otherwise only the call that brings users to 0 goes on.
    if (users == 0 || --users > 0) return;
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
    // Pads close from the back, releasing each one's keys before SDL's controller service shuts.
    const std::uint32_t now = SDL_GetTicks();
    while (!pads.empty()) ClosePad(pads.back().id, now);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool RoutePadEvent(const SDL_Event& e) {
    switch (e.type) {
        // Device-added carries a device index and removal an instance id. Additions are ignored
        // while nobody has started the pads.
        case SDL_CONTROLLERDEVICEADDED:
            if (users > 0) OpenPad(e.cdevice.which);
            return true;
        case SDL_CONTROLLERDEVICEREMOVED: ClosePad(e.cdevice.which, e.cdevice.timestamp); return true;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            Pad* pad = FindPad(e.cbutton.which);
            // A button or axis event is consumed (true) even when it maps to nothing or its pad is
            // unknown.
            const PadControl control = ButtonControl(e.cbutton.button);
            if (pad && control != PadControl::Count)
                SetControl(*pad, control, e.type == SDL_CONTROLLERBUTTONDOWN, e.cbutton.timestamp);
            return true;
        }
        case SDL_CONTROLLERAXISMOTION:
            if (Pad* pad = FindPad(e.caxis.which)) MoveAxis(*pad, e.caxis.axis, e.caxis.value, e.caxis.timestamp);
            return true;
        default: return false;
    }
}

std::vector<std::uint8_t> RouteDialogPadEvent(const SDL_Event& event) {
    auto lock = LockInputDevices();
    std::vector<std::uint8_t> keys;
    // Points SetControl at this local vector for one event only, then clears the pointer so that
    // later presses reach the game again.
    dialogKeys = &keys;
    RoutePadEvent(event);
    dialogKeys = nullptr;
    return keys;
}

// Sends no key-up because the devices are already emptied. pressed stays set, so a held control
// must be let go before it can press again.
void ForgetHeldPadControls() {
    for (Pad& pad : pads)
        for (auto& keys : pad.holds) keys.clear();
}

void SetPadMapping(const PadMapping& newMapping) {
    auto lock = LockInputDevices();
    // Keys held through the old mapping go up before the new mapping takes over.
    ReleaseEveryPadKey();
    mapping = newMapping;
}

const PadMapping& CurrentPadMapping() { return mapping; }

// One line per binding, in mapping order, in the form that SetPadMappingText reads back.
std::string PadMappingText() {
    std::string text;
    for (const PadBinding& b : mapping)
        text += std::string(kLayerNames[std::size_t(b.layer)]) + ' ' + kControlNames[std::size_t(b.control)] + ' ' +
                KeyWord(b.key) + '\n';
    return text;
}

// The whole text is parsed into a separate mapping first, so a bad line anywhere leaves the
// current mapping untouched.
bool SetPadMappingText(const std::string& text) {
    PadMapping parsed;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (!ParseLine(line, parsed)) return false;
    SetPadMapping(parsed);
    return true;
}

void SetPadLayer(PadLayer newLayer) {
    if (newLayer >= PadLayer::Count) return;
    auto lock = LockInputDevices();
    // Choosing the current layer again releases nothing.
    if (newLayer == layer) return;
    ReleaseEveryPadKey();
    layer = newLayer;
}

PadLayer CurrentPadLayer() { return layer; }

int ConnectedPadCount() {
    auto lock = LockInputDevices();
    return int(pads.size());
}

}  // namespace qel
