// SPDX-License-Identifier: Zlib
#include <X11/Xlib.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>

#include "platform/X11WindowsInternal.h"

namespace qel {

namespace {

// Closes the display when a Connection leaves scope. This covers every return path, so a
// connection opened for one question never outlives it.
struct Disconnect {
    void operator()(::Display* display) const { XCloseDisplay(display); }
};
using Connection = std::unique_ptr<::Display, Disconnect>;

// Returning 0 tells Xlib the error has been dealt with, so the program carries on instead of
// ending.
int IgnoreError(::Display*, XErrorEvent*) { return 0; }

// True when a stream socket of that family connects to the address within a
// few seconds.
bool Connects(int family, const sockaddr* address, socklen_t length) {
    // SOCK_CLOEXEC keeps this probe socket out of any program the process later execs.
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A three-second send timeout also bounds a blocking connect on Linux, so a host that never
    // replies costs about three seconds.
    const timeval patience{3, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    // A probe only: nothing is sent, and the socket is closed whether or not it connected.
    const bool connected = ::connect(fd, address, length) == 0;
    ::close(fd);
    return connected;
}

// The local server's socket: Linux's abstract name first, then the file.
bool LocalServerAnswers(const std::string& number) {
    // For display number "1" this is "/tmp/.X11-unix/X1".
    const std::string path = "/tmp/.X11-unix/X" + number;
    for (const bool abstract : {true, false}) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The abstract name is the same path after a leading zero byte. The zeroed sockaddr_un
        // already holds that byte, and an offset of 1 skips over it.
        const std::size_t offset = abstract ? 1 : 0;
        // The path must fit with a byte to spare: the terminator for the file form, or the leading
        // zero for the abstract one. Too long gives false without trying the other form.
        if (path.size() + offset >= sizeof address.sun_path) return false;
        std::memcpy(address.sun_path + offset, path.data(), path.size());
        // An abstract name counts exactly its bytes, while a file path includes its terminating
        // zero. For "/tmp/.X11-unix/X0" (17 bytes) both come to the offset of sun_path + 18.
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + offset + path.size() + (abstract ? 0 : 1));
        if (Connects(AF_UNIX, reinterpret_cast<const sockaddr*>(&address), length)) return true;
    }
    return false;
}

// The address family is left unspecified, so each IPv4 or IPv6 address the host resolves to is
// tried in turn until one accepts.
bool RemoteServerAnswers(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // A host name that does not resolve counts as a server not answering.
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
    bool answers = false;
    for (const addrinfo* a = found; a != nullptr && !answers; a = a->ai_next)
        answers = Connects(a->ai_family, a->ai_addr, a->ai_addrlen);
    ::freeaddrinfo(found);
    return answers;
}

}  // namespace

// Replaces the process-wide handler for good.
void X11DropProtocolErrors() { XSetErrorHandler(IgnoreError); }

// Uses a connection of its own to the DISPLAY server, apart from SDL's.
bool X11WindowSize(std::uint64_t id, std::int32_t& width, std::int32_t& height) {
    const Connection connection(XOpenDisplay(nullptr));
    // Id 0 never names a window, so no request is made for it.
    if (!connection || id == 0) return false;
    // The handler is the process's: ours only while this one question runs,
    // on the one thread that talks to the window system.
    auto* previous = XSetErrorHandler(IgnoreError);
    XWindowAttributes attributes{};
    const Status found = XGetWindowAttributes(connection.get(), static_cast<::Window>(id), &attributes);
    // Waits until the server has answered and any error has reached IgnoreError. Only then is the
    // previous handler put back; without the wait, a late error would meet that handler instead.
    XSync(connection.get(), False);
    XSetErrorHandler(previous);
    if (found == 0) return false;
    width = attributes.width;
    height = attributes.height;
    // Width and height are written before this test, even when the answer is false.
    return width > 0 && height > 0;
}

std::uint64_t X11RootWindow() {
    const Connection connection(XOpenDisplay(nullptr));
    return connection ? DefaultRootWindow(connection.get()) : 0;
}

// Uses SDL's own connection so the selected events land in SDL's event queue.
void X11FollowForeignWindow(void* sdlDisplay, std::uint64_t id) {
    auto* display = static_cast<::Display*>(sdlDisplay);
    XWindowAttributes attributes{};
    // An id the server does not know fails here, and nothing is selected.
    if (display == nullptr || XGetWindowAttributes(display, static_cast<::Window>(id), &attributes) == 0) return;
    // Added to what this connection already asked of the window.
    XSelectInput(display, static_cast<::Window>(id), attributes.your_event_mask | StructureNotifyMask | ExposureMask);
    // Sends the request now rather than at the connection's next flush.
    XFlush(display);
}

X11Server X11ServerAt(const std::string& displayName) {
    // [protocol/][host]:number[.screen]
    const std::size_t colon = displayName.rfind(':');
    // Needs a colon. A doubled colon before the number is reported as UnknownName.
    if (colon == std::string::npos || (colon > 0 && displayName[colon - 1] == ':')) return X11Server::UnknownName;
    std::string host = displayName.substr(0, colon), protocol;
    if (const std::size_t slash = host.find('/'); slash != std::string::npos) {
        protocol = host.substr(0, slash);
        host.erase(0, slash + 1);
    }
    // The number runs from the colon to the next dot, or to the end: "host:0.1" gives "0" and
    // ":12" gives "12".
    const std::string number = displayName.substr(colon + 1, displayName.find('.', colon) - colon - 1);
    // Digits only, and at most five of them, so std::stoi below cannot overflow.
    if (number.empty() || number.size() > 5 || number.find_first_not_of("0123456789") != std::string::npos)
        return X11Server::UnknownName;
    // Local unless the protocol is "tcp": ":0" and "unix:0" use the socket, while "localhost:0"
    // and "tcp/localhost:0" go over TCP.
    const bool local = protocol != "tcp" && (host.empty() || host == "unix" || protocol == "unix");
    // The TCP port is 6000 plus the display number: "host:2" connects to port 6002.
    const bool answers = local ? LocalServerAnswers(number) : RemoteServerAnswers(host, 6000 + std::stoi(number));
    return answers ? X11Server::Answering : X11Server::NotAnswering;
}

}  // namespace qel
