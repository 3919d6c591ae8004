// SPDX-License-Identifier: Zlib
#include "platform/Window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "platform/EventsInternal.h"
#include "platform/IconDecoder.h"
#include "platform/Presentation.h"
#include "platform/Resources.h"
#include "platform/Text1252.h"
#include "platform/WindowInternal.h"
#include "platform/X11WindowsInternal.h"

namespace qel {

// Each Window owns one Impl through impl_ and deletes it in its destructor. width and height
// follow only the game's frame size; windowedWidth and windowedHeight follow what the player does
// to the window.
struct Window::Impl {
    SDL_Window* window = nullptr;
    SDL_Cursor* cursor = nullptr;
    WindowProcedure procedure;
    std::string title;
    std::int32_t width = 0;  // the client size the game asked for: its frame's
    std::int32_t height = 0;
    std::int32_t windowedWidth = 0;  // the window's size out of full screen, as the player left it
    std::int32_t windowedHeight = 0;
    bool fullScreen = false;
    bool maximizedBeforeFullScreen = false;  // maximised again when full screen ends
    // True for a window made by CreateForeign from another program's X11 window. Title, position,
    // size, showing, hiding, minimising and full screen then change nothing in the system window;
    // only the stored values follow.
    bool foreign = false;
    // Owner key and callback pairs. DestroyWindow runs each of them once, after the window has
    // left liveWindows. RemoveDestroyListener drops every pair whose owner matches.
    std::vector<std::pair<const void*, std::function<void()>>> destroyListeners;
};

namespace {
// Every Window made by Adopt, kept until DestroyWindow removes it. IsWindow compares handles
// against it, so a handle that was destroyed is refused. FirstWindow gives the oldest window still
// alive.
std::vector<Window*> liveWindows;
// Zero means the depth is read from the desktop mode; SetDesktopDepthForTests sets any other
// value.
std::int32_t desktopDepthOverride = 0;
// Read by other threads (they may ask, never change).
std::atomic<std::int32_t> cursorCounter{0};
// The thread that first reached Create's exchange; it is never replaced after that. While it still
// holds the default id, IsUiThread answers true on any thread.
std::atomic<std::thread::id> uiThread{};
// The windowed size the player chose, for the next window to come.
std::int32_t chosenWidth = 0, chosenHeight = 0;
// Why the last window could not be made, in SDL's words.
std::string windowFailure;

// A null name or a resource that is not found gives an empty DecodedIcon. The caller owns any
// image surface it returns and must free it.
DecodedIcon ResourceIcon(const char* type, const char* name) {
    const ResourceEntry* entry = name ? FindProgramResource(type, name) : nullptr;
    return entry ? DecodeIcon(entry->data, entry->size) : DecodedIcon{};
}

// The player's window size held to the screen's usable area: a larger one
// (a settings file may say 16384 x 16384) shows nothing more and costs its
// frame's memory.
void HoldToUsableArea(std::int32_t& width, std::int32_t& height) {
    // When video is unavailable or the usable bounds cannot be read, the size is left as it is.
    // The size is only ever shrunk: 16384 x 16384 on a usable 1920 x 1040 becomes 1920 x 1040,
    // while 800 x 600 stays 800 x 600.
    SDL_Rect usable{};
    if (!EnsureVideo() || SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) return;
    width = std::min(width, std::int32_t(usable.w));
    height = std::min(height, std::int32_t(usable.h));
}

// Without video, or when the query fails, the mode falls back to 640 x 480 RGB888. DesktopWidth
// and DesktopHeight then give 640 and 480, and DesktopDepth gives 32 from RGB888's four bytes.
SDL_DisplayMode DesktopMode() {
    SDL_DisplayMode mode{};
    if (!EnsureVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0)
        mode = {SDL_PIXELFORMAT_RGB888, 640, 480, 0, nullptr};
    return mode;
}
}  // namespace

Window::Window(Impl* impl) : impl_(impl) {}

Window::~Window() { delete impl_; }

// Wraps a system window and registers it in liveWindows. From then on DestroyWindow destroys the
// SDL window. The windowed size is passed separately because it may differ from the client size in
// desc.
Window* Window::Adopt(void* system, const WindowDesc& desc, std::int32_t windowedWidth, std::int32_t windowedHeight,
                      WindowProcedure procedure) {
    auto* impl = new Impl;
    impl->window = static_cast<SDL_Window*>(system);
    impl->procedure = std::move(procedure);
    impl->title = desc.title;
    impl->width = desc.clientWidth;
    impl->height = desc.clientHeight;
    impl->windowedWidth = windowedWidth;
    impl->windowedHeight = windowedHeight;
    impl->fullScreen = desc.fullScreen;
    Window* window = new Window(impl);
    liveWindows.push_back(window);
    return window;
}

// Drawn into as it is: nothing of it is changed, not even shown.
Window* Window::CreateForeign(const WindowDesc& desc, WindowProcedure procedure) {
    // The copy takes the foreign window's current size as its client size. Null when the video
    // driver is not x11 or that size cannot be read.
    WindowDesc own = desc;
    if (!CanDrawIntoOtherWindows() || !X11WindowSize(desc.drawInto, own.clientWidth, own.clientHeight)) return nullptr;
    SDL_Window* system =
        SDL_CreateWindowFrom(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(desc.drawInto)));
    if (!system) return nullptr;
    Window* window = Adopt(system, own, own.clientWidth, own.clientHeight, std::move(procedure));
    // Set after Adopt, so every later call to this window leaves the other program's window alone.
    window->impl_->foreign = true;
    // The owner may resize the window (a preview pane does): the frame follows.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // Following the owner's resizes is only set up when SDL reports an X11 window.
    if (SDL_GetWindowWMInfo(system, &info) && info.subsystem == SDL_SYSWM_X11)
        X11FollowForeignWindow(info.info.x11.display, desc.drawInto);
    // The screen saver stays off while any window lives; DestroyWindow turns it back on when the
    // last one goes.
    SDL_DisableScreenSaver();
    return window;
}

Window* Window::Create(const WindowDesc& desc, WindowProcedure procedure) {
    // A call refused here, for no video or a size that is not positive, does not claim the UI
    // thread.
    if (!EnsureVideo() || desc.clientWidth <= 0 || desc.clientHeight <= 0) return nullptr;
    std::thread::id none{};
    // This only succeeds while no thread is recorded, so the first thread to create a window stays
    // the UI thread.
    uiThread.compare_exchange_strong(none, std::this_thread::get_id());
    // A foreign window gets no icon, cursor, centring or showing.
    if (desc.drawInto != 0) return CreateForeign(desc, std::move(procedure));
    // The frame scales to whatever size the player gives the window, in
    // pixels of the drawable (a HiDPI screen's own).
    const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                         (desc.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // A size stored by SetWindowedSize before any window existed is used once and then cleared.
    // For example, a stored 3000 x 2000 on a usable 1920 x 1040 opens a 1920 x 1040 window, while
    // the frame stays at desc's client size.
    const bool chosen = chosenWidth > 0 && chosenHeight > 0;
    std::int32_t windowedWidth = chosen ? chosenWidth : desc.clientWidth;
    std::int32_t windowedHeight = chosen ? chosenHeight : desc.clientHeight;
    if (chosen) HoldToUsableArea(windowedWidth, windowedHeight);
    chosenWidth = chosenHeight = 0;
    // Cleared so that windowFailure records this creation's error and not an older one.
    SDL_ClearError();
    SDL_Window* system = SDL_CreateWindow(Cp1252ToUtf8(desc.title).c_str(), SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, windowedWidth, windowedHeight, flags);
    if (!system) {
        windowFailure = SDL_GetError();
        return nullptr;
    }
    Window* window = Adopt(system, desc, windowedWidth, windowedHeight, std::move(procedure));
    // The decoded surface is freed as soon as it has been given to the window.
    if (SDL_Surface* icon = ResourceIcon("ICON", desc.iconName).image) {
        SDL_SetWindowIcon(system, icon);
        SDL_FreeSurface(icon);
    }
    const DecodedIcon cursor = ResourceIcon("CURSOR", desc.cursorName);
    if (cursor.image) {
        // When the cursor can be made it becomes the current one. DestroyWindow resets the current
        // cursor to the default and frees this one.
        window->impl_->cursor = SDL_CreateColorCursor(cursor.image, cursor.hotX, cursor.hotY);
        SDL_FreeSurface(cursor.image);
        if (window->impl_->cursor) SDL_SetCursor(window->impl_->cursor);
    }
    SDL_DisableScreenSaver();
    // The window is created hidden and centred before it is shown, so it first appears in its
    // place.
    window->CentreOnDesktop();
    if (desc.visible) window->Show();
    return window;
}

void Window::SetProcedure(WindowProcedure procedure) { impl_->procedure = std::move(procedure); }
const WindowProcedure& Window::Procedure() const { return impl_->procedure; }

void Window::SetTitle(const char* text) {
    impl_->title = text ? text : "";
    if (!impl_->foreign) SDL_SetWindowTitle(impl_->window, Cp1252ToUtf8(impl_->title).c_str());
}
const std::string& Window::Title() const { return impl_->title; }

std::int32_t Window::ClientWidth() const { return impl_->width; }
std::int32_t Window::ClientHeight() const { return impl_->height; }

// Example: the frame is 640 x 480 and the player has resized the window to 1280 x 960. Asking for
// 640 x 480 again keeps 1280 x 960; asking for 800 x 600 sets the window to 800 x 600. In full
// screen the sizes are only stored, and leaving full screen applies them.
void Window::SetClientSize(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return;
    // A new frame size starts the window at it; the same one keeps the size
    // the player gave the window.
    if (width != impl_->width || height != impl_->height) {
        impl_->windowedWidth = width;
        impl_->windowedHeight = height;
    }
    impl_->width = width;
    impl_->height = height;
    if (!impl_->fullScreen && !impl_->foreign)
        SDL_SetWindowSize(impl_->window, impl_->windowedWidth, impl_->windowedHeight);
}

// Changes the window's size but not the frame size the game draws at.
void Window::SetWindowedSize(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return;
    impl_->windowedWidth = width;
    impl_->windowedHeight = height;
    if (!impl_->fullScreen && !impl_->foreign) SDL_SetWindowSize(impl_->window, width, height);
}

// Gives an empty string when video works and no creation failure has been recorded. Otherwise it
// explains from DISPLAY, WAYLAND_DISPLAY and XAUTHORITY why no display could be opened.
std::string WhyNoWindow() {
    if (EnsureVideo()) {
        if (windowFailure.empty()) return {};
        return "The window cannot be opened on this display (" + windowFailure + ").";
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0'))
        return "There is no display to open the window on: start the game from a desktop session, or set DISPLAY "
               "(an X server's display, such as :0) or WAYLAND_DISPLAY.";
    const std::string prefix = "There is no display to open the window on: ";
    const std::string orSet = ", or set DISPLAY or WAYLAND_DISPLAY to a display that does.";
    if (x11 != nullptr && *x11 != '\0') {
        // SDL only says that its X11 driver is not available: why is asked of
        // the server's socket.
        const std::string named = std::string("DISPLAY=") + x11;
        switch (X11ServerAt(x11)) {
            case X11Server::NotAnswering:
                return prefix + "no X server answers at " + named + ". Start the game where one runs" + orSet;
            case X11Server::Answering: {
                const char* authority = std::getenv("XAUTHORITY");
                const char* home = std::getenv("HOME");
                // When XAUTHORITY is set and not empty, the message names that file. Otherwise it
                // names $HOME/.Xauthority, written as "~" when HOME is unset.
                const std::string keys = authority != nullptr && *authority != '\0'
                                             ? std::string("XAUTHORITY=") + authority + " holds no key it takes"
                                             : std::string("XAUTHORITY is not set, and ") +
                                                   (home != nullptr ? home : "~") +
                                                   "/.Xauthority holds no key it takes";
                return prefix + "the X server at " + named + " refused this user: " + keys +
                       ". Set XAUTHORITY to the file that holds the server's key" + orSet;
            }
            case X11Server::UnknownName:
                return prefix + named +
                       " is no X display's name (such as :0 or host:0). Set DISPLAY or "
                       "WAYLAND_DISPLAY to a display that runs.";
        }
    }
    // The Wayland message, for when the X11 checks above gave no answer; SDL's own reason is added
    // in parentheses when it has one.
    const std::string said = VideoFailure();
    return prefix + "WAYLAND_DISPLAY=" + wayland + " cannot be opened" +
           (said.empty() ? std::string() : " (" + said + ")") + ". Check that its compositor runs" + orSet;
}

std::int32_t Window::WindowedWidth() const { return impl_->windowedWidth; }
std::int32_t Window::WindowedHeight() const { return impl_->windowedHeight; }

// Records a size the player gave the window as its windowed size. A dead handle, a full-screen
// window, a size that is not positive and a maximised window are all ignored.
void NoteWindowResized(HWND window, std::int32_t width, std::int32_t height) {
    if (!IsWindow(window) || window->IsFullScreen() || width <= 0 || height <= 0) return;
    // A maximised window goes back to the size it had; that one is kept.
    if (SDL_GetWindowFlags(window->impl().window) & SDL_WINDOW_MAXIMIZED) return;
    window->impl().windowedWidth = width;
    window->impl().windowedHeight = height;
}

// With a window open, the size is held to the usable area and applied at once. Without one, it is
// stored for the next Create, which holds it to the usable area then. The result is true for any
// positive size.
bool SetWindowedSize(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return false;
    if (HWND window = FirstWindow()) {
        HoldToUsableArea(width, height);
        window->SetWindowedSize(width, height);
        return true;
    }
    chosenWidth = width;
    chosenHeight = height;
    return true;
}

// With no window open and no size stored, this gives 0 x 0.
void WindowedSize(std::int32_t& width, std::int32_t& height) {
    const HWND window = FirstWindow();
    width = window ? window->WindowedWidth() : chosenWidth;
    height = window ? window->WindowedHeight() : chosenHeight;
}

void Window::SetPosition(std::int32_t x, std::int32_t y) {
    if (!impl_->foreign) SDL_SetWindowPosition(impl_->window, x, y);
}

std::int32_t Window::X() const {
    int x = 0, y = 0;
    SDL_GetWindowPosition(impl_->window, &x, &y);
    return x;
}

std::int32_t Window::Y() const {
    int x = 0, y = 0;
    SDL_GetWindowPosition(impl_->window, &x, &y);
    return y;
}

// Example: on a 1920 x 1080 desktop an 800 x 600 window goes to (560, 240). A window wider or
// taller than the desktop goes to (0, 0). The desktop size comes from display 0.
void Window::CentreOnDesktop() {
    const std::int32_t dw = DesktopWidth(), dh = DesktopHeight();
    const std::int32_t w = impl_->windowedWidth, h = impl_->windowedHeight;
    if (w <= dw && h <= dh)
        SetPosition((dw - w) / 2, (dh - h) / 2);
    else
        SetPosition(0, 0);
}

void Window::Show() {
    if (!impl_->foreign) SDL_ShowWindow(impl_->window);
}
void Window::Hide() {
    if (!impl_->foreign) SDL_HideWindow(impl_->window);
}
bool Window::IsVisible() const { return SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_SHOWN; }
void Window::Minimize() {
    if (!impl_->foreign) SDL_MinimizeWindow(impl_->window);
}
bool Window::IsMinimized() const { return SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_MINIMIZED; }

// Asking for the state the window is already in does nothing. For a foreign window only the flag
// changes.
void Window::SetFullScreen(bool fullScreen) {
    if (fullScreen == impl_->fullScreen) return;
    impl_->fullScreen = fullScreen;
    // Another program's window keeps its place and size: only the scaling follows.
    if (impl_->foreign) return;
    SDL_Window* system = impl_->window;
    if (fullScreen) {
        // The full-screen request is a window manager's to grant; without one
        // nothing acts on it, so the window first covers the desktop itself,
        // without borders.
        impl_->maximizedBeforeFullScreen = SDL_GetWindowFlags(system) & SDL_WINDOW_MAXIMIZED;
        // The desktop size at the origin is used unless the bounds of the window's own display can
        // be read. A display index of -1, which means an error, is treated as display 0.
        SDL_Rect desktop{0, 0, DesktopWidth(), DesktopHeight()};
        if (EnsureVideo()) SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(system)), &desktop);
        SDL_SetWindowBordered(system, SDL_FALSE);
        SDL_SetWindowPosition(system, desktop.x, desktop.y);
        SDL_SetWindowSize(system, desktop.w, desktop.h);
        SDL_SetWindowFullscreen(system, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        // The order of steps: leave full screen, restore the border and the windowed size, centre
        // the window, then maximise it last if it was maximised before.
        SDL_SetWindowFullscreen(system, 0);
        SDL_SetWindowBordered(system, SDL_TRUE);
        SDL_SetWindowSize(system, impl_->windowedWidth, impl_->windowedHeight);
        CentreOnDesktop();
        if (impl_->maximizedBeforeFullScreen) SDL_MaximizeWindow(system);
    }
}

bool Window::IsFullScreen() const { return impl_->fullScreen; }

bool Window::IsForeign() const { return impl_->foreign; }

void* Window::NativeHandle() const { return impl_->window; }

bool IsWindow(HWND window) {
    return window && std::find(liveWindows.begin(), liveWindows.end(), window) != liveWindows.end();
}

// False for a handle that is not live. Listeners are moved out of the window before they run, so a
// listener that adds or removes listeners cannot change the list while it is being walked.
bool DestroyWindow(HWND window) {
    if (!IsWindow(window)) return false;
    // The procedure sees Destroy while the window still exists, as it expects.
    Message destroy{window, Msg::Destroy, 0, 0};
    if (window->impl_->procedure) window->impl_->procedure(destroy);
    // The procedure may have called DestroyWindow itself; the work has been done then and is not
    // repeated.
    if (!IsWindow(window)) return true;  // the procedure destroyed it itself
    liveWindows.erase(std::find(liveWindows.begin(), liveWindows.end(), window));
    auto listeners = std::move(window->impl_->destroyListeners);
    for (auto& [owner, onDestroy] : listeners) onDestroy();
    RemoveMessagesOf(window);
    SDL_DestroyWindow(window->impl_->window);
    // The default cursor is made current before this one is freed, so the freed cursor is never
    // the current one.
    if (window->impl_->cursor) {
        SDL_SetCursor(SDL_GetDefaultCursor());
        SDL_FreeCursor(window->impl_->cursor);
    }
    delete window;
    if (liveWindows.empty()) SDL_EnableScreenSaver();
    return true;
}

SDL_Window* SystemWindow(HWND window) { return IsWindow(window) ? window->impl().window : nullptr; }

// Searches the live windows for the SDL window id; null when no live window has it.
HWND WindowFromSystemId(std::uint32_t id) {
    for (Window* w : liveWindows)
        if (SDL_GetWindowID(static_cast<SDL_Window*>(w->NativeHandle())) == id) return w;
    return nullptr;
}

HWND FirstWindow() { return liveWindows.empty() ? nullptr : liveWindows.front(); }

void AddDestroyListener(HWND window, const void* owner, std::function<void()> onDestroy) {
    if (IsWindow(window)) window->impl().destroyListeners.emplace_back(owner, std::move(onDestroy));
}

void RemoveDestroyListener(HWND window, const void* owner) {
    if (!IsWindow(window)) return;
    std::erase_if(window->impl().destroyListeners, [owner](const auto& l) { return l.first == owner; });
}

// Only the x11 video driver can adopt another program's window; without video this is false.
bool CanDrawIntoOtherWindows() {
    const char* driver = EnsureVideo() ? SDL_GetCurrentVideoDriver() : nullptr;
    return driver != nullptr && std::strcmp(driver, "x11") == 0;
}

std::uint64_t RootWindowId() { return CanDrawIntoOtherWindows() ? X11RootWindow() : 0; }

std::int32_t DesktopWidth() { return DesktopMode().w; }
std::int32_t DesktopHeight() { return DesktopMode().h; }

// Four or more bytes a pixel give 32; fewer give bytes times 8, so 3 gives 24 and 2 gives 16.
std::int32_t DesktopDepth() {
    if (desktopDepthOverride) return desktopDepthOverride;
    SDL_DisplayMode mode = DesktopMode();
    int bytes = SDL_BYTESPERPIXEL(mode.format);
    return bytes >= 4 ? 32 : bytes * 8;
}

void SetDesktopDepthForTests(std::int32_t bitsPerPixel) { desktopDepthOverride = bitsPerPixel; }

bool IsUiThread() {
    const std::thread::id ui = uiThread.load();
    return ui == std::thread::id{} || ui == std::this_thread::get_id();
}

// Showing adds one to the counter and hiding takes one away; the cursor is shown while the counter
// is 0 or more. Starting from 0, a hide gives -1 and the cursor is hidden, and a show then gives 0
// and it is shown again. A thread other than the UI thread gets the counter back unchanged.
std::int32_t ShowCursor(bool show) {
    if (!IsUiThread()) return cursorCounter.load();
    const std::int32_t counter = cursorCounter += show ? 1 : -1;
    if (EnsureVideo()) SDL_ShowCursor(counter >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return counter;
}

}  // namespace qel
