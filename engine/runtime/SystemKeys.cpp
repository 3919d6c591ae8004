// SPDX-License-Identifier: Zlib
#include "runtime/SystemKeysInternal.h"

#include <cstdio>

#include "display/DisplayInternal.h"
#include "foundation/Console.h"
#include "foundation/Variable.h"
#include "input/Keyboard.h"
#include "input/Mouse.h"
#include "platform/Clock.h"
#include "runtime/EngineGlobalsInternal.h"
#include "runtime/Game.h"
#include "runtime/GameNode.h"
#include "runtime/PlayerSettingsInternal.h"
#include "runtime/ScreenNoticeInternal.h"
#include "sound/LevelSounds.h"
#include "sound/SoundCard.h"

namespace {

// At 100 ms, the shown rate changes at most ten times a second.
constexpr std::uint32_t FpsRefreshMs = 100;

// Callers test pKeyboard for null first.
bool Triggered(std::uint8_t key) { return pKeyboard->IsTriggered(key); }

bool OnNetworkLevel() { return gNode->NetworkLevel; }
bool Recording() { return myGame->recording; }
bool Replaying() { return myGame->ReplayMode(); }

// A screen saver ends at the first key, button or mouse move, except in the
// preview (windowed). No password can guard it here. True: no keys this frame.
bool EndScreenSaverOnInput() {
    // The mouse counts only when there is one: a button or a move.
    const bool input = !pKeyboard->Nothing() || (pMouse != nullptr && (!pMouse->Nothing() || pMouse->IsMoving()));
    if (!input) return false;
    // A windowed preview keeps running, but its input still swallows every system key this frame.
    if (!_IsWindowed) myGame->EndGame();
    return true;
}

void SwitchFullScreen() {
    ToggleFullScreen();
    playersettings::RecordDisplayMode();
    qel::Sleep(1000);
    sound::RestartWantedMidiFiles(*gNode);
}

// Keyboard input goes on while paused, so that the same key can resume.
void SwitchPause() {
    _IsSuspended = !_IsSuspended;
    if (_IsSuspended) {
        ScreenNotice::Pause().Show("Paused", 0);
        if (pMouse != nullptr) pMouse->StopReceivingData();
        SoundCard::ManageBuffers(false);
    } else {
        ScreenNotice::Pause().Hide();
        gNode->NResetKM();
        if (pMouse != nullptr) pMouse->StartReceivingData();
        SoundCard::ManageBuffers(true);
    }
}

void SwitchConsole() {
    // Flips visibility by setting the negation of the current state.
    if (pConsole != nullptr) pConsole->Show(!pConsole->Show());
}

// A key whose `allowed` answers false is still consumed; its action does not run.
struct SystemKey {
    std::uint8_t key;
    bool (*allowed)();
    void (*action)();
};

// In the order they are tested; only the first key triggered is acted on,
// whether it is allowed or not.
const SystemKey systemKeys[] = {
    {systemkey::SysRq, [] { return !OnNetworkLevel() && !Recording() && !Replaying(); },
     [] { myGame->SaveScreenShot(); }},
    {systemkey::F12, [] { return true; }, SwitchFullScreen},
    {systemkey::F10, [] { return !Recording() && !Replaying(); }, SwitchPause},
    {systemkey::Escape, [] { return gNode->QuitOnEscape(); }, [] { myGame->EndGame(); }},
    {systemkey::F5, [] { return !OnNetworkLevel() && !Replaying(); }, [] { myGame->SaveGame(); }},
    {systemkey::F6, [] { return !OnNetworkLevel() && !Replaying(); }, [] { myGame->LoadGame(); }},
    {systemkey::F7, [] { return !OnNetworkLevel() && !Replaying(); }, [] { myGame->SaveReplay(); }},
    {systemkey::F8, [] { return !OnNetworkLevel() && !Replaying(); }, [] { myGame->LoadReplay(); }},
    {systemkey::F1, [] { return !OnNetworkLevel(); }, [] { myGame->StartRecording(); }},
    {systemkey::F2, [] { return !OnNetworkLevel(); }, [] { myGame->StopRecording(); }},
    {systemkey::F3, [] { return !OnNetworkLevel(); }, [] { myGame->Replay(false); }},
    {systemkey::F9, [] { return true; }, SwitchConsole},
};

// The frame-rate display's state, shared by every level for the whole run.
struct FpsDisplay {
    bool started = false;
    float shownRate = 0.0f;
    std::uint32_t lastRefresh = 0;
    char text[32] = "FPS = ";
};
// One instance for the whole run, so the shown rate and timing carry over from level to level.
FpsDisplay fpsDisplay;

}  // namespace

void HandleSystemKeys() {
    // With no keyboard, game or level, no key is handled.
    if (pKeyboard == nullptr || myGame == nullptr || gNode == nullptr) return;
    if (_IsScreenSaver && EndScreenSaverOnInput()) return;
    // With F5 and F6 both triggered, only F5 is looked at. On a network level F5 is refused, and
    // F6 is still not tried.
    for (const SystemKey& k : systemKeys) {
        if (!Triggered(k.key)) continue;
        if (k.allowed()) k.action();
        return;
    }
}

void UpdateFpsDisplay(Variable& fps) {
    // F11 is tested here, outside the table, so it toggles even in a frame where a table key was
    // acted on.
    if (pKeyboard != nullptr && pKeyboard->IsTriggered(systemkey::F11)) fps.Visible(!fps.Visible());
    const float measured = gNode != nullptr ? gNode->MeasuredRate() : 0.0f;
    const std::uint32_t now = qel::TimeGetTime();
    // The first call shows the measured rate at once rather than 0.
    if (!fpsDisplay.started) {
        fpsDisplay.started = true;
        fpsDisplay.shownRate = measured;
        fpsDisplay.lastRefresh = now;
    }
    // The unsigned difference survives the clock wrapping: last 4294967290 and now 50 give 56,
    // which is too early.
    if (now - fpsDisplay.lastRefresh >= FpsRefreshMs) {
        fpsDisplay.lastRefresh = now;
        fpsDisplay.shownRate = measured;
    }
    // The rate keeps refreshing while hidden; only the text is skipped.
    if (!fps.Visible()) return;
    // A rate of 59.941 reads "FPS = 59.94"; snprintf cuts the text to 31 characters.
    std::snprintf(fpsDisplay.text, sizeof fpsDisplay.text, "FPS = %0.2f", double(fpsDisplay.shownRate));
    fps = fpsDisplay.text;
}
