// SPDX-License-Identifier: Zlib
#include <X11/Xlib.h>

#include <memory>

#include "platform/X11WindowsInternal.h"

namespace qel {

namespace {

struct Disconnect {
    void operator()(::Display* display) const { XCloseDisplay(display); }
};
using Connection = std::unique_ptr<::Display, Disconnect>;

int IgnoreError(::Display*, XErrorEvent*) { return 0; }

}  // namespace

bool X11WindowSize(std::uint64_t id, std::int32_t& width, std::int32_t& height) {
    const Connection connection(XOpenDisplay(nullptr));
    if (!connection || id == 0) return false;
    // The handler is the process's: ours only while this one question runs,
    // on the one thread that talks to the window system.
    auto* previous = XSetErrorHandler(IgnoreError);
    XWindowAttributes attributes{};
    const Status found = XGetWindowAttributes(connection.get(), static_cast<::Window>(id), &attributes);
    XSync(connection.get(), False);
    XSetErrorHandler(previous);
    if (found == 0) return false;
    width = attributes.width;
    height = attributes.height;
    return width > 0 && height > 0;
}

std::uint64_t X11RootWindow() {
    const Connection connection(XOpenDisplay(nullptr));
    return connection ? DefaultRootWindow(connection.get()) : 0;
}

void X11FollowForeignWindow(void* sdlDisplay, std::uint64_t id) {
    auto* display = static_cast<::Display*>(sdlDisplay);
    XWindowAttributes attributes{};
    if (display == nullptr || XGetWindowAttributes(display, static_cast<::Window>(id), &attributes) == 0) return;
    // Added to what this connection already asked of the window.
    XSelectInput(display, static_cast<::Window>(id), attributes.your_event_mask | StructureNotifyMask | ExposureMask);
    XFlush(display);
}

}  // namespace qel
