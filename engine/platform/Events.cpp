// SPDX-License-Identifier: Zlib
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/EventsInternal.h"
#include "platform/InputDevicesInternal.h"
#include "platform/MessageQueue.h"
#include "platform/QuitSignalsInternal.h"
#include "platform/UserFolders.h"
#include "platform/WindowInternal.h"
#include "platform/X11WindowsInternal.h"

namespace qel {

namespace {
std::once_flag videoOnce;
bool videoUp = false;
std::string videoFailure;

void Queue(HWND window, Msg message, std::uint64_t wParam = 0) { PostWindowEvent({window, message, wParam, 0}); }

// A signal's request to end reaches the game as the system's own quit does;
// it waits while there is no window to close.
void HandOverQuitRequest() {
    HWND window = FirstWindow();
    if (window != nullptr && TakeQuitRequest()) Queue(window, Msg::Close);
}

// A window manager matches the window to the game's desktop entry by the
// window's class (X11) or app id (Wayland), which SDL reads from these
// variables when video starts; without a desktop id SDL takes the program's
// name. A class the user set stays.
void NameWindowClass() {
    const std::string& id = GameDesktopId();
    if (id.empty()) return;
    setenv("SDL_VIDEO_X11_WMCLASS", id.c_str(), 0);
    setenv("SDL_VIDEO_WAYLAND_WMCLASS", id.c_str(), 0);
}

void Translate(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
        // The session ending (signals come through HandOverQuitRequest): the
        // windows close themselves.
        if (HWND w = FirstWindow()) Queue(w, Msg::Close);
        return;
    }
    if (event.type != SDL_WINDOWEVENT) return;
    HWND window = WindowFromSystemId(event.window.windowID);
    if (!window) return;
    switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED: Queue(window, Msg::SetFocus); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: Queue(window, Msg::KillFocus); break;
        case SDL_WINDOWEVENT_EXPOSED: Queue(window, Msg::Paint); break;
        case SDL_WINDOWEVENT_MINIMIZED: Queue(window, Msg::SysCommand, SysCommandMinimize); break;
        case SDL_WINDOWEVENT_CLOSE: Queue(window, Msg::Close); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED: NoteWindowResized(window, event.window.data1, event.window.data2); break;
        default: break;
    }
}
}  // namespace

namespace {

// SDL falls back to its offscreen driver when no display can be reached: a
// game started that way would run unseen for ever. That driver serves only
// whoever asks for it by name.
bool DriverAcceptable() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "offscreen") != 0) return true;
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return asked && std::strstr(asked, "offscreen") != nullptr;
}

}  // namespace

void PrepareSdl() {
    static std::once_flag once;
    std::call_once(once, [] {
        // SDL's threads read its hints without a lock: every hint is set here,
        // before the first service starts a thread (the sound's may be first).
        // Closing the last window must not end the run by itself: the window
        // procedure decides.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
        // The devices take input only while the window has the focus; SDL's own
        // filter would also drop a pad's release that comes while it has not.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        InstallQuitSignals();
    });
}

bool EnsureVideo() {
    // Once per process, whichever thread asks first (a message box may come
    // from a worker thread).
    std::call_once(videoOnce, [] {
        PrepareSdl();
        NameWindowClass();
        // What SDL says last may belong to another service (a sound device
        // it could not name): only what this start says is its reason.
        SDL_ClearError();
        X11DropProtocolErrors();
        videoUp = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
        if (!videoUp) videoFailure = SDL_GetError();
        if (videoUp && !DriverAcceptable()) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            videoUp = false;
        }
    });
    return videoUp;
}

std::string VideoFailure() {
    EnsureVideo();
    return videoFailure;
}

bool HasRealDisplay() {
    if (!EnsureVideo()) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0 &&
           std::strcmp(driver, "evdev") != 0;
}

void PumpSystemEvents() {
    if (!EnsureVideo()) return;
    HandOverQuitRequest();
    {
        auto lock = LockInputDevices();
        SettleWaitingPadKeys(SDL_GetTicks());
    }
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (RouteInputEvent(event)) continue;
        Translate(event);
    }
}

}  // namespace qel
