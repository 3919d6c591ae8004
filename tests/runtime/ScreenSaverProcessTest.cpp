// SPDX-License-Identifier: Zlib
// A game run as a screen saver under an X server, as a screen saver program
// such as xscreensaver runs it: it draws into the window it is given (named on
// its command line or in XSCREENSAVER_WINDOW, or the root) and makes no window
// of its own; SIGTERM ends it at once with status 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "../support/ChildProcess.h"
#include "TestGameProcess.h"
#include "common/BmpWriter.h"
#include "../support/SanitizedBuild.h"
#include "../support/VirtualDisplay.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Start-up on a busy machine, which ThreadSanitizer slows several times over.
constexpr auto Patience = ThreadSanitizedBuild ? 60s : 20s;
constexpr std::uint32_t GameColour = 0xC82878;  // the picture the test game shows

class ScreenSaverProcess : public TestGameProcess {
protected:
    void SetUp() override {
        TestGameProcess::SetUp();
        fs::create_directories(root / "Art Assets" / "Maps");
        bmp24::WriteSolid((root / "Art Assets" / "Maps" / "saver.bmp").string(), 640, 480, GameColour);
    }

    std::unique_ptr<ChildProcess> StartSaver(const VirtualDisplay& x, const std::string& commandLine,
                                             const std::string& environmentWindow = "") {
        std::vector<std::string> arguments = {QEL_TESTGAME_PROGRAM, "--close-after", "0", "--screen-saver"};
        for (std::size_t start = 0; start < commandLine.size();) {
            std::size_t end = commandLine.find(' ', start);
            if (end == std::string::npos) end = commandLine.size();
            if (end > start) arguments.push_back(commandLine.substr(start, end - start));
            start = end + 1;
        }
        std::map<std::string, std::string> variables = {
            {"SDL_VIDEODRIVER", "x11"},
            {"SDL_AUDIODRIVER", "dummy"},
            {"DISPLAY", x.Name()},
            {"XDG_RUNTIME_DIR", RuntimeFolder().string()},
            {"LSAN_OPTIONS", "suppressions=" QEL_LSAN_SUPPRESSIONS},
            // No session bus is started on the display for SDL's services:
            // its window would be one more on the screen.
            {"DBUS_SESSION_BUS_ADDRESS", "disabled:"},
        };
        if (!environmentWindow.empty()) variables["XSCREENSAVER_WINDOW"] = environmentWindow;
        return std::make_unique<ChildProcess>(
            ChildProcess::Options{arguments, variables, root.string(), (root / "stderr").string(), false});
    }
};

std::string Decimal(Window window) { return std::to_string(window); }

std::string Hex(Window window) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", window);
    return text;
}

TEST_F(ScreenSaverProcess, DrawsIntoTheWindowItIsGivenAndMakesNoWindowOfItsOwn) {
    VirtualDisplay x;
    REQUIRE_VIRTUAL_DISPLAY(x);
    enum class Into { Parent, Root };
    struct Case {
        const char* name;
        Into into;
        std::function<std::string(Window)> commandLine;
        std::function<std::string(Window)> environment;
        bool stretched;  // a preview fills the window; a run keeps the frame's shape
    };
    const auto none = [](Window) { return std::string(); };
    const Case cases[] = {
        {"preview letter", Into::Parent, [](Window w) { return "/p " + Decimal(w); }, none, true},
        {"-window-id in hexadecimal", Into::Parent, [](Window w) { return "-window-id " + Hex(w); }, none, true},
        {"-window-id in decimal", Into::Parent, [](Window w) { return "-window-id " + Decimal(w); }, none, true},
        {"run letter, window in the environment", Into::Parent, [](Window) { return std::string("/s"); }, Hex, false},
        {"-root, window in the environment", Into::Parent, [](Window) { return std::string("-root"); }, Hex, false},
        {"no command line, window in the environment", Into::Parent, none, Hex, false},
        {"-root alone", Into::Root, [](Window) { return std::string("-root"); }, none, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Wider than the frame's shape, so a run leaves black bars at its sides.
        const Window target = c.into == Into::Root ? x.Root() : x.CreateWindow(400, 150);
        std::vector<Window> before = x.TopLevelWindows();
        auto saver = StartSaver(x, c.commandLine(target), c.environment(target));
        ASSERT_TRUE(saver->Started());
        VirtualDisplay::Picture picture;
        const bool drawn = VirtualDisplay::WaitUntil(Patience, [&] {
            picture = x.Grab(target);
            return picture.At(picture.width / 2, picture.height / 2) == GameColour;
        });
        EXPECT_TRUE(drawn) << saver->ErrorText();
        if (drawn) {
            const std::uint32_t corner = picture.At(2, picture.height / 2);
            if (c.stretched) {
                EXPECT_EQ(corner, GameColour) << "the preview fills the window it was given";
            } else if (c.into == Into::Parent) {
                EXPECT_EQ(corner, 0u) << "a run keeps the frame's shape, letterboxed";
            }
        }
        std::vector<Window> after = x.TopLevelWindows();
        std::sort(before.begin(), before.end());
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, before) << "no window of its own";

        saver->Signal(SIGTERM);
        const std::optional<int> status = saver->WaitFor(Patience);
        ASSERT_TRUE(status.has_value()) << "it did not end on SIGTERM";
        EXPECT_EQ(*status, 0) << saver->ErrorText();
        EXPECT_FALSE(x.Grab(target).pixels.empty()) << "the window stays its owner's";
    }
}

TEST_F(ScreenSaverProcess, APreviewFollowsItsWindowWhenTheOwnerResizesIt) {
    VirtualDisplay x;
    REQUIRE_VIRTUAL_DISPLAY(x);
    const Window pane = x.CreateWindow(160, 120);
    auto saver = StartSaver(x, "-window-id " + Hex(pane));
    const auto colourAt = [&](int px, int py) { return x.Grab(pane).At(px, py) == GameColour; };
    ASSERT_TRUE(VirtualDisplay::WaitUntil(Patience, [&] { return colourAt(80, 60); })) << saver->ErrorText();
    x.Resize(pane, 480, 300);
    EXPECT_TRUE(VirtualDisplay::WaitUntil(Patience, [&] { return colourAt(470, 290); }))
        << "the frame is drawn over the whole of the larger window";
    saver->Signal(SIGTERM);
    const std::optional<int> status = saver->WaitFor(Patience);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 0) << saver->ErrorText();
}

// The start stops with the box the window's failure shows, as a window that
// could not be made does; Xlib's own handler would have ended the program.
TEST_F(ScreenSaverProcess, AWindowThatDoesNotExistStopsTheStartWithItsBox) {
    VirtualDisplay x;
    REQUIRE_VIRTUAL_DISPLAY(x);
    auto saver = StartSaver(x, "-window-id 0x7ffffff");
    EXPECT_NE(x.WaitForWindow("Exit error.", Patience), 0u) << saver->ErrorText();
    if (ThreadSanitizedBuild) GTEST_SKIP() << "no signal reaches SDL's box under ThreadSanitizer";
    saver->Signal(SIGTERM);
    const std::optional<int> status = saver->WaitFor(Patience);
    ASSERT_TRUE(status.has_value()) << "it did not end on SIGTERM under its box";
    EXPECT_TRUE(WIFEXITED(*status) || WTERMSIG(*status) == SIGTERM) << "wait status " << *status;
}

TEST_F(ScreenSaverProcess, ConfigureLetterShowsItsBoxOnlyWithAWindowNumber) {
    VirtualDisplay x;
    REQUIRE_VIRTUAL_DISPLAY(x);
    {
        auto saver = StartSaver(x, "/c");
        const std::optional<int> status = saver->WaitFor(Patience);
        ASSERT_TRUE(status.has_value());
        EXPECT_EQ(*status, 0);
        EXPECT_EQ(x.FindWindow("Information"), 0u);
    }
    const Window parent = x.CreateWindow(200, 100);
    auto saver = StartSaver(x, "/c:" + Decimal(parent));
    EXPECT_NE(x.WaitForWindow("Information", Patience), 0u) << saver->ErrorText();
    if (ThreadSanitizedBuild) GTEST_SKIP() << "no signal reaches SDL's box under ThreadSanitizer";
    saver->Signal(SIGTERM);
    const std::optional<int> status = saver->WaitFor(Patience);
    ASSERT_TRUE(status.has_value()) << "it did not end on SIGTERM under its box";
}

}  // namespace
