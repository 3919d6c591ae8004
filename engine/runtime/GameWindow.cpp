// SPDX-License-Identifier: Zlib
#include "runtime/GameWindowInternal.h"

#include "display/DisplayInternal.h"
#include "input/Keyboard.h"
#include "input/Mouse.h"
#include "foundation/Console.h"
#include "platform/Display.h"
#include "platform/SleepInhibitor.h"
#include "platform/Text1252.h"
#include "platform/UserFolders.h"
#include "platform/Window.h"
#include "runtime/EngineGlobalsInternal.h"
#include "runtime/GameNode.h"
#include "runtime/PlayerSettingsInternal.h"
#include "sound/SoundCard.h"

namespace {

// The system draws the frame around the client area itself and reports no
// border, caption or edge sizes, so the outer size is the display size.
constexpr std::int32_t FrameWidth = 0;
constexpr std::int32_t FrameHeight = 0;

qel::SleepInhibitor sleepLock;

void PlaceWindow(qel::Window& window) {
    if (windowWidth <= screenWidth && windowHeight <= screenHeight)
        window.SetPosition((screenWidth - windowWidth) / 2, (screenHeight - windowHeight) / 2);
    else
        window.SetPosition(0, 0);
}

void StartInput() {
    if (pKeyboard != nullptr) pKeyboard->StartReceivingData();
    if (pMouse != nullptr) pMouse->StartReceivingData();
}

// A networked level goes on without the focus: the other players wait for
// this peer's frames and would end the session after ten seconds without
// them. Only this window's input stops, its held keys released on every peer.
bool runningWithoutFocus = false;

void OnFocusGained() {
    SetDisplayPalette();
    if (runningWithoutFocus) {
        runningWithoutFocus = false;
        StartInput();
        if (gNode != nullptr) gNode->NResetKM();
        return;
    }
    if (!minimizedWhileSuspended) {
        _IsSuspended = false;
        if (gNode != nullptr) {
            SoundCard::ManageBuffers(true);
            gNode->NResetKM();
        }
        StartInput();
    } else {
        // Minimised while already paused: only input comes back; the game
        // stays suspended with its sound paused.
        minimizedWhileSuspended = false;
        StartInput();
        if (gNode != nullptr) gNode->NResetKM();
    }
}

void OnFocusLost() {
    SetDisplayPalette();
    if (pKeyboard != nullptr) pKeyboard->StopReceivingData();
    if (pMouse != nullptr) pMouse->StopReceivingData();
    if (gNode != nullptr && gNode->NetworkLevel) {
        runningWithoutFocus = true;
        gNode->NResetKM();
        return;
    }
    _IsSuspended = true;
    if (gNode != nullptr) SoundCard::ManageBuffers(false);
}

}  // namespace

void ComputeWindowSize() {
    windowWidth = displayWidth + FrameWidth;
    windowHeight = displayHeight + FrameHeight;
}

bool CreateGameWindow(HINSTANCE instance, int showCommand) {
    gameInstance = instance;
    qel::WindowDesc desc;
    desc.title = "Qel";
    desc.clientWidth = displayWidth;
    desc.clientHeight = displayHeight;
    desc.iconName = "ICON";
    desc.cursorName = "CURSOR";
    desc.visible = false;
    if (_IsScreenSaver) _IsWindowed = screenSaverPreview;
    desc.fullScreen = !_IsWindowed;
    // A screen saver draws into the window it was given (a preview scaled to
    // that window, a run letterboxed in it); where windows cannot be shared,
    // it runs in a window of its own.
    if (_IsScreenSaver && screenSaverParent != 0 && qel::CanDrawIntoOtherWindows())
        desc.drawInto = static_cast<std::uint32_t>(screenSaverParent);
    qel::Window* window = qel::Window::Create(desc, WindowProc);
    if (window == nullptr) return false;
    screenWidth = qel::DesktopWidth();
    screenHeight = qel::DesktopHeight();
    if (_IsWindowed)
        PlaceWindow(*window);
    else
        window->SetPosition(0, 0);
    _Ghwnd = window;
    // The show command of a hidden start (0) is honoured.
    if (showCommand != 0) window->Show();
    return true;
}

std::int64_t WindowProc(const qel::Message& message) {
    switch (message.message) {
        case qel::Msg::Destroy:
            // The window's size is read while there still is one: every way
            // of ending the game (Esc, the window's close, a quit signal)
            // passes here before the window goes.
            playersettings::RecordWindowSize();
            qel::PostQuitMessage(0);
            return 0;
        case qel::Msg::SetFocus: OnFocusGained(); return 0;
        case qel::Msg::KillFocus: OnFocusLost(); return 0;
        case qel::Msg::Paint:
            if (pPrimary != nullptr) pPrimary->Present();
            return 0;
        case qel::Msg::SysCommand:
            if (message.wParam == qel::SysCommandMinimize && _IsSuspended) minimizedWhileSuspended = true;
            return qel::DefWindowProc(message);
        default: return qel::DefWindowProc(message);
    }
}

void RefuseSuspend() {
    std::string who = qel::GameName();
    if (who.empty() && _Ghwnd != nullptr) who = qel::Cp1252ToUtf8(_Ghwnd->Title());
    if (sleepLock.Acquire(who, "A game is running.") || pConsole == nullptr) return;
    pConsole->WriteToLog(("The computer may be suspended during the game: " + sleepLock.Failure() + "\n").c_str());
}

void AllowSuspend() { sleepLock.Release(); }
