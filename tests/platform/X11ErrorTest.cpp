// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "../support/VirtualDisplay.h"
#include "platform/Window.h"

namespace {

// A window manager may replace a window's frame while SDL asks about it: the
// X server answers with an error, which Xlib's default handler takes for a
// reason to end the program. The game's window is made by a process of its
// own, this program started again for this test alone, so that no handler of
// the test's own stands in the way.
constexpr const char* ChildVariable = "QEL_X11_ERROR_CHILD";

// In the started program: the game's window, then a request on a window that
// does not exist. Living past it is the answer.
[[noreturn]] void AskAboutAWindowThatIsGone() {
    qel::WindowDesc desc;
    desc.title = "Error test";
    if (qel::Window::Create(desc) == nullptr) ::_exit(2);
    Display* connection = XOpenDisplay(nullptr);
    if (connection == nullptr) ::_exit(2);
    XWindowAttributes attributes{};
    XGetWindowAttributes(connection, DefaultRootWindow(connection) + 0x7FFF, &attributes);
    XSync(connection, False);
    XCloseDisplay(connection);
    ::_exit(0);
}

TEST(X11Error, ARequestOnAWindowThatIsGoneLeavesTheGameRunning) {
    if (std::getenv(ChildVariable) != nullptr) AskAboutAWindowThatIsGone();
    VirtualDisplay x;
    REQUIRE_VIRTUAL_DISPLAY(x);
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() +
                             std::string(".") + testing::UnitTest::GetInstance()->current_test_info()->name();
    ChildProcess::Options options;
    options.arguments = {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=" + test};
    options.variables = {{"DISPLAY", x.Name()}, {"SDL_VIDEODRIVER", "x11"}, {ChildVariable, "1"}};
    options.errorFile = testing::TempDir() + "x11-error-child.txt";
    ChildProcess child(options);
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.WaitForEnd("the window's process"), std::optional<int>(0)) << child.ErrorText();
}

}  // namespace
