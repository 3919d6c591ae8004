// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../support/VirtualDisplay.h"
#include "platform/UserFolders.h"
#include "platform/Window.h"

namespace {

// A window manager matches the window to the game's desktop entry by its class.
// The window is made by a process of its own, this program started again for
// this test alone, whose video starts on the test's X server: the test's own
// video may have started already, and once per process.
constexpr const char* ChildVariable = "QEL_WINDOW_CLASS_DESKTOP_ID";

// In the started program: the game's window, shown until the test kills it.
void ShowWindowOfGame(const char* desktopId) {
    qel::SetGameIdentity("classtest", desktopId);
    qel::WindowDesc desc;
    desc.title = "Class test";
    if (qel::Window::Create(desc) == nullptr) ::_exit(1);
    ::pause();
    ::_exit(0);
}

TEST(WindowClass, IsTheGamesDesktopIdOrElseTheProgramsName) {
    if (const char* desktopId = std::getenv(ChildVariable)) ShowWindowOfGame(desktopId);
    VirtualDisplay x;
    REQUIRE_VIRTUAL_DISPLAY(x);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() +
                             std::string(".") + testing::UnitTest::GetInstance()->current_test_info()->name();
    struct Case {
        const char* desktopId;
        std::string expected;
    };
    const Case cases[] = {{"org.qelengine.classtest", "org.qelengine.classtest"}, {"", "test_platform"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.desktopId);
        ChildProcess::Options options;
        options.arguments = {self, "--gtest_filter=" + test};
        options.variables = {{"DISPLAY", x.Name()}, {"SDL_VIDEODRIVER", "x11"}, {ChildVariable, c.desktopId}};
        options.unset = {"SDL_VIDEO_X11_WMCLASS"};
        ChildProcess child(options);
        ASSERT_TRUE(child.Started());
        const Window window = x.WaitForWindow("Class test", std::chrono::seconds(10));
        const auto names = window != 0 ? x.ClassOf(window) : std::pair<std::string, std::string>{};
        child.Signal(SIGKILL);
        child.WaitFor(ChildProcess::EndPatience);
        ASSERT_NE(window, 0u) << "the window never showed";
        EXPECT_EQ(names.first, c.expected);
        EXPECT_EQ(names.second, c.expected);
    }
}

}  // namespace
