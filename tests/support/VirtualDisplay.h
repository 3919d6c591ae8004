// SPDX-License-Identifier: Zlib
// An X server of the test's own (Xvfb, without a window manager unless asked
// for openbox) on a display number it picks itself, and what a person does
// there: look for a window by its name, look at its pixels, press keys. The
// keys go through XTest, so they reach whichever window has the keyboard, as a
// person's would.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ChildProcess.h"

// In a test: skips it where Xvfb is not installed, fails it where it did not start.
#define REQUIRE_VIRTUAL_DISPLAY(x)                                                  \
    if (VirtualDisplay::ServerProgram().empty()) GTEST_SKIP() << "Xvfb is missing"; \
    ASSERT_TRUE((x).Available()) << "Xvfb did not start"

// The same with a window manager: skipped where openbox is missing.
#define REQUIRE_WINDOW_MANAGER(x)                                                               \
    REQUIRE_VIRTUAL_DISPLAY(x);                                                                 \
    if (VirtualDisplay::ProgramOnPath("openbox").empty()) GTEST_SKIP() << "openbox is missing"; \
    ASSERT_TRUE((x).Managed()) << "openbox did not start"

class VirtualDisplay {
public:
    struct Picture {
        int width = 0, height = 0;
        std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row
        // 0 outside the picture (a window that went has an empty one).
        std::uint32_t At(int x, int y) const {
            return x >= 0 && y >= 0 && x < width && y < height ? pixels[std::size_t(y) * width + x] : 0;
        }
    };

    enum Manager { NoWindowManager, WithWindowManager };

    static std::string ServerProgram() { return ProgramOnPath("Xvfb"); }

    // The program's path where PATH finds it, else empty.
    static std::string ProgramOnPath(const std::string& name) {
        const char* path = std::getenv("PATH");
        std::string folders = path ? path : "/usr/bin:/bin";
        for (std::size_t start = 0; start <= folders.size();) {
            std::size_t end = folders.find(':', start);
            if (end == std::string::npos) end = folders.size();
            const std::string candidate = folders.substr(start, end - start) + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) return candidate;
            start = end + 1;
        }
        return std::string();
    }

    // `keyFile`: the server lets in only clients that hold the key written
    // there (an X authority file); the test's own connection holds it.
    explicit VirtualDisplay(Manager manager = NoWindowManager, const std::string& keyFile = "") {
        const std::string program = ServerProgram();
        int numberPipe[2];
        if (program.empty() || ::pipe(numberPipe) != 0) return;
        const std::string key = keyFile.empty() ? std::string() : NewKey();
        std::vector<std::string> arguments = {
            program, "-displayfd", std::to_string(numberPipe[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
        if (!key.empty() && WriteKeyFile(keyFile, key)) arguments.insert(arguments.end(), {"-auth", keyFile});
        // The server writes the display number it chose to this descriptor.
        server_ =
            std::make_unique<ChildProcess>(ChildProcess::Options{arguments, {}, "", "/dev/null", false, numberPipe[1]});
        ::close(numberPipe[1]);
        name_ = ReadDisplayName(numberPipe[0]);
        ::close(numberPipe[0]);
        // A window may go between finding it and asking about it: Xlib's own
        // handler would end the test program.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        if (!key.empty())
            XSetAuthorization(const_cast<char*>(KeyKind), int(std::strlen(KeyKind)), const_cast<char*>(key.data()),
                              int(key.size()));
        if (!name_.empty()) connection_ = XOpenDisplay(name_.c_str());
        if (!key.empty()) XSetAuthorization(nullptr, 0, nullptr, 0);
        if (manager == WithWindowManager && connection_ != nullptr) StartWindowManager();
    }
    ~VirtualDisplay() {
        if (connection_ != nullptr) XCloseDisplay(connection_);
        if (manager_) manager_->Signal(SIGTERM);
        if (manager_) manager_->WaitFor(std::chrono::seconds(5));
        if (server_) server_->Signal(SIGTERM);
        if (server_) server_->WaitFor(std::chrono::seconds(5));
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool Available() const { return connection_ != nullptr; }
    bool Managed() const { return managed_; }
    const std::string& Name() const { return name_; }

    static constexpr const char* KeyKind = "MIT-MAGIC-COOKIE-1";

    // 16 random bytes.
    static std::string NewKey() {
        std::string key(16, '\0');
        std::ifstream("/dev/urandom", std::ios::binary).read(key.data(), std::streamsize(key.size()));
        return key;
    }

    // An X authority file of one key that serves every display.
    static bool WriteKeyFile(const std::string& path, const std::string& key) {
        std::string entry;
        const auto field = [&](const std::string& bytes) {
            entry += char(bytes.size() >> 8), entry += char(bytes.size() & 0xFF), entry += bytes;
        };
        entry += "\xFF\xFF";  // any address
        field("");
        field("");  // any display number
        field(KeyKind);
        field(key);
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << entry;
        return bool(file.flush());
    }

    // A top-level window with that name, or 0; under a window manager, the
    // program's own window inside the manager's frame.
    Window FindWindow(const std::string& name) {
        for (Window top : TopLevelWindows()) {
            if (NameOf(top) == name) return top;
            if (!managed_) continue;
            for (Window inner : ChildrenOf(top))
                if (NameOf(inner) == name) return inner;
        }
        return 0;
    }

    // Full screen as a window manager makes it: the state says so and the
    // window covers the screen.
    bool FullScreen(Window window) {
        int x = 0, y = 0, width = 0, height = 0;
        if (!Placement(window, x, y, width, height) || x != 0 || y != 0 ||
            width != DisplayWidth(connection_, DefaultScreen(connection_)) ||
            height != DisplayHeight(connection_, DefaultScreen(connection_)))
            return false;
        Atom type = 0;
        int format = 0;
        unsigned long length = 0, after = 0;
        unsigned char* value = nullptr;
        const Atom state = XInternAtom(connection_, "_NET_WM_STATE", False),
                   fullScreen = XInternAtom(connection_, "_NET_WM_STATE_FULLSCREEN", False);
        if (XGetWindowProperty(connection_, window, state, 0, 64, False, XA_ATOM, &type, &format, &length, &after,
                               &value) != Success ||
            value == nullptr)
            return false;
        bool found = false;
        for (unsigned long i = 0; i < length; ++i) found = found || reinterpret_cast<Atom*>(value)[i] == fullScreen;
        XFree(value);
        return found;
    }

    // Keys pressed now reach `window`: the keyboard's focus is on it or inside it.
    bool HasFocus(Window window) {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(connection_, &focus, &revert);
        while (focus != 0 && focus != PointerRoot && focus != window) {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(connection_, focus, &root, &parent, &children, &count) == 0) return false;
            if (children != nullptr) XFree(children);
            focus = parent == root ? 0 : parent;
        }
        return focus == window;
    }

    // Waits up to `timeout` for `done`, asking every 20 ms.
    static bool WaitUntil(std::chrono::milliseconds timeout, const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    Window Root() { return DefaultRootWindow(connection_); }

    // The root's children, as another program sees them.
    std::vector<Window> TopLevelWindows() { return ChildrenOf(Root()); }

    std::vector<Window> ChildrenOf(Window window) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        std::vector<Window> windows;
        if (XQueryTree(connection_, window, &root, &parent, &children, &count) == 0) return windows;
        windows.assign(children, children + count);
        if (children != nullptr) XFree(children);
        return windows;
    }

    // A black window of this test's own, shown at (0, 0), as a screen saver
    // program makes one for the savers it runs.
    Window CreateWindow(int width, int height) {
        const int screen = DefaultScreen(connection_);
        const Window window = XCreateSimpleWindow(connection_, Root(), 0, 0, unsigned(width), unsigned(height), 0,
                                                  BlackPixel(connection_, screen), BlackPixel(connection_, screen));
        XMapWindow(connection_, window);
        XSync(connection_, False);
        return window;
    }

    void Resize(Window window, int width, int height) {
        XResizeWindow(connection_, window, unsigned(width), unsigned(height));
        XSync(connection_, False);
    }

    Window WaitForWindow(const std::string& name, std::chrono::milliseconds timeout) {
        Window found = 0;
        WaitUntil(timeout, [&] { return (found = FindWindow(name)) != 0; });
        return found;
    }

    // The window's rectangle on the screen.
    bool Placement(Window window, int& x, int& y, int& width, int& height) {
        XWindowAttributes attributes{};
        Window child = 0;
        if (XGetWindowAttributes(connection_, window, &attributes) == 0) return false;
        XTranslateCoordinates(connection_, window, DefaultRootWindow(connection_), 0, 0, &x, &y, &child);
        width = attributes.width;
        height = attributes.height;
        return true;
    }

    Picture Grab(Window window) {
        Picture picture;
        int x = 0, y = 0;
        if (!Placement(window, x, y, picture.width, picture.height)) return Picture{};
        XImage* image =
            XGetImage(connection_, window, 0, 0, unsigned(picture.width), unsigned(picture.height), AllPlanes, ZPixmap);
        if (image == nullptr) return Picture{};
        picture.pixels.resize(std::size_t(picture.width) * picture.height);
        for (int row = 0; row < picture.height; ++row)
            for (int column = 0; column < picture.width; ++column)
                picture.pixels[std::size_t(row) * picture.width + column] =
                    std::uint32_t(XGetPixel(image, column, row)) & 0xFFFFFFu;
        XDestroyImage(image);
        return picture;
    }

    // The window's class as a window manager reads it (WM_CLASS: name, class).
    std::pair<std::string, std::string> ClassOf(Window window) {
        XClassHint hint{};
        if (XGetClassHint(connection_, window, &hint) == 0) return {};
        std::pair<std::string, std::string> names{hint.res_name ? hint.res_name : "",
                                                  hint.res_class ? hint.res_class : ""};
        if (hint.res_name) XFree(hint.res_name);
        if (hint.res_class) XFree(hint.res_class);
        return names;
    }

    // Pressed and released where the keyboard is.
    void PressKey(KeySym key) {
        const KeyCode code = XKeysymToKeycode(connection_, key);
        XTestFakeKeyEvent(connection_, code, True, CurrentTime);
        XFlush(connection_);
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        XTestFakeKeyEvent(connection_, code, False, CurrentTime);
        XFlush(connection_);
    }

private:
    // The UTF-8 name modern programs give, else the classic one.
    std::string NameOf(Window window) {
        std::string name;
        Atom type = 0;
        int format = 0;
        unsigned long length = 0, after = 0;
        unsigned char* value = nullptr;
        const Atom netName = XInternAtom(connection_, "_NET_WM_NAME", False);
        if (XGetWindowProperty(connection_, window, netName, 0, 1024, False, AnyPropertyType, &type, &format, &length,
                               &after, &value) == Success &&
            value != nullptr) {
            name.assign(reinterpret_cast<const char*>(value), length);
            XFree(value);
            if (!name.empty()) return name;
        }
        char* title = nullptr;
        if (XFetchName(connection_, window, &title) != 0 && title != nullptr) {
            name = title;
            XFree(title);
        }
        return name;
    }

    // openbox on this display, waited for until it has announced itself on
    // the root window (its _NET_SUPPORTING_WM_CHECK window), as a running
    // window manager does.
    void StartWindowManager() {
        const std::string program = ProgramOnPath("openbox");
        if (program.empty()) return;
        manager_ = std::make_unique<ChildProcess>(
            ChildProcess::Options{{program}, {{"DISPLAY", name_}}, "", "/dev/null", false, -1});
        const Atom check = XInternAtom(connection_, "_NET_SUPPORTING_WM_CHECK", False);
        managed_ = WaitUntil(std::chrono::seconds(60),
                             [&] {
                                 Atom type = 0;
                                 int format = 0;
                                 unsigned long length = 0, after = 0;
                                 unsigned char* value = nullptr;
                                 const bool announced =
                                     XGetWindowProperty(connection_, Root(), check, 0, 1, False, XA_WINDOW, &type,
                                                        &format, &length, &after, &value) == Success &&
                                     value != nullptr && length == 1;
                                 if (value != nullptr) XFree(value);
                                 return announced || !manager_->Running();
                             }) &&
                   manager_->Running();
    }

    static std::string ReadDisplayName(int from) {
        std::string number;
        pollfd wait{from, POLLIN, 0};
        char c = 0;
        while (::poll(&wait, 1, 10000) == 1 && ::read(from, &c, 1) == 1 && c != '\n') number += c;
        return number.empty() || c != '\n' ? std::string() : ":" + number;
    }

    std::unique_ptr<ChildProcess> server_, manager_;
    std::string name_;
    bool managed_ = false;
    Display* connection_ = nullptr;
};
