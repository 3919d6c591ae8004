// SPDX-License-Identifier: Zlib
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "../support/VirtualDisplay.h"
#include "platform/UserFolders.h"
#include "platform/Window.h"

namespace {

// A window manager matches the window to the game's desktop entry by its class.
// The window is made by a child process of its own, whose video starts on the
// test's X server.
TEST(WindowClass, IsTheGamesDesktopIdOrElseTheProgramsName) {
    VirtualDisplay x;
    REQUIRE_VIRTUAL_DISPLAY(x);
    if (SDL_WasInit(SDL_INIT_VIDEO)) GTEST_SKIP() << "video already started in this process";
    struct Case {
        const char* desktopId;
        std::string expected;
    };
    const Case cases[] = {{"org.qelengine.classtest", "org.qelengine.classtest"}, {"", "test_platform"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktopId);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::setenv("DISPLAY", x.Name().c_str(), 1);
            ::setenv("SDL_VIDEODRIVER", "x11", 1);
            ::unsetenv("SDL_VIDEO_X11_WMCLASS");
            qel::SetGameIdentity("classtest", c.desktopId);
            qel::WindowDesc desc;
            desc.title = "Class test";
            if (qel::Window::Create(desc) == nullptr) ::_exit(1);
            ::pause();
            ::_exit(0);
        }
        const Window window = x.WaitForWindow("Class test", std::chrono::seconds(10));
        const auto names = window != 0 ? x.ClassOf(window) : std::pair<std::string, std::string>{};
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ASSERT_NE(window, 0u) << "the window never showed";
        EXPECT_EQ(names.first, c.expected);
        EXPECT_EQ(names.second, c.expected);
    }
}

}  // namespace
