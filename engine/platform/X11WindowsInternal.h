// SPDX-License-Identifier: Zlib
// For the platform layer's own modules only: questions about X11 windows that
// SDL cannot answer safely (a window id that names nothing ends a program in
// Xlib's default error handler), asked over a connection of their own to the
// X server in DISPLAY.
#pragma once
#include <cstdint>
#include <string>

namespace qel {

// From now on an X protocol error, such as a request SDL makes about a window
// manager's frame just replaced, is dropped: Xlib's default handler would end
// the program, and the player's game with it. SDL's own handler, set when its
// video starts, hands errors on to the one it found: call this before.
void X11DropProtocolErrors();
// True when `id` names a live window; its size then goes to width and height.
bool X11WindowSize(std::uint64_t id, std::int32_t& width, std::int32_t& height);
// The root window of the default screen; 0 without an X server.
std::uint64_t X11RootWindow();
// Asks the server, over SDL's own connection (an Xlib Display*), for the
// window's size changes and exposures, which SDL then reports as for a window
// of its own. Input is not asked for: it stays the owner's.
void X11FollowForeignWindow(void* sdlDisplay, std::uint64_t id);

// Whether an X server takes connections where the display name (DISPLAY's
// form, "host:0.0", ":1") points: what sets a server that is not there apart
// from one that refused this user, which Xlib only writes on standard error.
enum class X11Server { UnknownName, NotAnswering, Answering };
X11Server X11ServerAt(const std::string& displayName);

}  // namespace qel
