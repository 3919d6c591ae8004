// SPDX-License-Identifier: Zlib
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/MessageQueue.h"
#include "platform/Presentation.h"
#include "platform/Window.h"

namespace {

using qel::Message;
using qel::Msg;
using qel::SimulatedEvent;

// A visible window whose procedure records every message it is given.
class WindowFixture : public testing::Test {
protected:
    // The procedure records each message before passing it on to DefWindowProc, and on Destroy it
    // posts Quit, which is how tests see the loop end.
    void SetUp() override {
        window = qel::Window::Create({}, [this](const Message& m) {
            seen.push_back(m.message);
            if (m.message == Msg::Destroy) qel::PostQuitMessage(0);
            return qel::DefWindowProc(m);
        });
        ASSERT_NE(window, nullptr);
        // Creation leaves messages in the queue; they are removed without dispatch and seen is
        // cleared, so each test sees only its own messages.
        Message m;
        while (qel::PeekMessage(m)) {
        }  // whatever the system said on creation
        seen.clear();
    }
    void TearDown() override {
        // A test that took the focus away gives it back: the input devices follow it.
        if (qel::IsWindow(window)) {
            // Only a live window gets the focus back, and the messages this produces are removed
            // without dispatch.
            qel::SimulateWindowEvent(window, SimulatedEvent::FocusGained);
            Message m;
            while (qel::PeekMessage(m)) {
            }
        }
        // ClearMessageQueue drops the Quit that the procedure posted on Destroy, and the empty
        // hook undoes any test's SetFrameHook, so neither reaches the next test.
        qel::DestroyWindow(window);
        qel::ClearMessageQueue();
        qel::SetFrameHook({});
    }
    // Messages removed one per pass, as the main loop does, until the queue is empty.
    std::vector<Msg> Drain() {
        std::vector<Msg> out;
        Message m;
        while (qel::PeekMessage(m)) {
            out.push_back(m.message);
            // Quit is returned but not dispatched; every other message reaches the procedure, so
            // Drain's result and seen together show which messages were dispatched.
            if (m.message != Msg::Quit) qel::DispatchMessage(m);
        }
        return out;
    }

    HWND window = nullptr;
    std::vector<Msg> seen;
};

TEST_F(WindowFixture, WindowEventsBecomeMessagesInOrderOnePerPass) {
    qel::SimulateWindowEvent(window, SimulatedEvent::FocusLost);
    qel::SimulateWindowEvent(window, SimulatedEvent::FocusGained);
    qel::SimulateWindowEvent(window, SimulatedEvent::Exposed);
    Message m;
    // Three events give three messages in their order, one per PeekMessage and carrying the
    // window; a fourth call finds nothing.
    ASSERT_TRUE(qel::PeekMessage(m));
    EXPECT_EQ(m.message, Msg::KillFocus);
    EXPECT_EQ(m.window, window);
    ASSERT_TRUE(qel::PeekMessage(m));
    EXPECT_EQ(m.message, Msg::SetFocus);
    ASSERT_TRUE(qel::PeekMessage(m));
    EXPECT_EQ(m.message, Msg::Paint);
    EXPECT_FALSE(qel::PeekMessage(m));
}

TEST_F(WindowFixture, MinimiseArrivesBeforeTheFocusLossItCaused) {
    qel::SimulateWindowEvent(window, SimulatedEvent::FocusLost);
    qel::SimulateWindowEvent(window, SimulatedEvent::Minimized);
    // Minimized was sent second, yet its SysCommand, with wParam SysCommandMinimize, comes out
    // ahead of KillFocus.
    std::vector<Message> got;
    Message m;
    while (qel::PeekMessage(m)) got.push_back(m);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, Msg::SysCommand);
    EXPECT_EQ(got[0].wParam, qel::SysCommandMinimize);
    EXPECT_EQ(got[1].message, Msg::KillFocus);
}

TEST_F(WindowFixture, MinimiseReportedOnALaterPassStillPrecedesTheQueuedFocusLoss) {
    struct Case {
        const char* what;
        std::vector<SimulatedEvent> first;
        std::vector<Msg> expected;
    };
    // In the first case FocusLost is still queued when the minimise arrives, so SysCommand goes
    // ahead of it; in the second, focus has already returned, so the minimise is new and comes
    // last.
    const Case cases[] = {
        {"loss still queued",
         {SimulatedEvent::Exposed, SimulatedEvent::FocusLost},
         {Msg::Paint, Msg::SysCommand, Msg::KillFocus}},
        {"focus came back in between: the minimise is new",
         {SimulatedEvent::Exposed, SimulatedEvent::FocusLost, SimulatedEvent::FocusGained},
         {Msg::Paint, Msg::KillFocus, Msg::SetFocus, Msg::SysCommand}},
    };
    for (const Case& c : cases) {
        for (SimulatedEvent e : c.first) qel::SimulateWindowEvent(window, e);
        Message m;
        ASSERT_TRUE(qel::PeekMessage(m)) << c.what;  // this pass reads every event, removes one
        std::vector<Msg> got{m.message};
        // Minimized arrives only after one pass has already read the earlier events.
        qel::SimulateWindowEvent(window, SimulatedEvent::Minimized);
        while (qel::PeekMessage(m)) got.push_back(m.message);
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

TEST_F(WindowFixture, CloseDestroysTheWindowAndTheProcedureEndsTheLoop) {
    qel::SimulateWindowEvent(window, SimulatedEvent::CloseRequested);
    // Close is queued and dispatched, and handling it destroys the window, which calls the
    // procedure with Destroy directly (it is in seen but never queued); the procedure's
    // PostQuitMessage then queues the Quit.
    EXPECT_EQ(Drain(), (std::vector<Msg>{Msg::Close, Msg::Quit}));
    EXPECT_EQ(seen, (std::vector<Msg>{Msg::Close, Msg::Destroy}));
    EXPECT_FALSE(qel::IsWindow(window));
    // Destroying a handle that is already gone returns false.
    EXPECT_FALSE(qel::DestroyWindow(window));
}

TEST_F(WindowFixture, DestroyWindowSendsDestroyAtOnceAndDropsQueuedMessages) {
    // DestroyWindow drops the queued Paint, so only the procedure's Quit remains, with no window
    // and exit code 0 in wParam.
    qel::PostMessage({window, Msg::Paint, 0, 0});
    ASSERT_TRUE(qel::IsWindow(window));
    EXPECT_TRUE(qel::DestroyWindow(window));
    EXPECT_EQ(seen, (std::vector<Msg>{Msg::Destroy}));
    Message m;
    ASSERT_TRUE(qel::PeekMessage(m));
    EXPECT_EQ(m.message, Msg::Quit);
    EXPECT_EQ(m.window, nullptr);
    EXPECT_EQ(m.wParam, 0u);
    EXPECT_FALSE(qel::PeekMessage(m));
    EXPECT_EQ(qel::DispatchMessage({window, Msg::Paint, 0, 0}), 0);  // a dead window is not called
}

TEST_F(WindowFixture, FrameHookRunsOncePerPassBeforeEventsArePumped) {
    int passes = 0;
    // The hook runs at the start of each PeekMessage: on the first call nothing is queued, and on
    // the second the hook's event is pumped within that call, so passes is 2 when SetFocus comes
    // out.
    qel::SetFrameHook([&] {
        if (++passes == 2) qel::SimulateWindowEvent(window, SimulatedEvent::FocusGained);
    });
    Message m;
    EXPECT_FALSE(qel::PeekMessage(m));
    ASSERT_TRUE(qel::PeekMessage(m));
    EXPECT_EQ(m.message, Msg::SetFocus);
    EXPECT_EQ(passes, 2);
}

TEST_F(WindowFixture, TitleKeepsItsBytesAndStateIsTracked) {
    // A default WindowDesc gives the title "Qel" and a 640 by 480 client area.
    EXPECT_EQ(window->Title(), "Qel");
    // Title must give back exactly the bytes passed to SetTitle.
    const char title[] = "Caf\xE9 \x93Qel\x94";
    window->SetTitle(title);
    EXPECT_EQ(window->Title(), title);
    EXPECT_EQ(window->ClientWidth(), 640);
    EXPECT_EQ(window->ClientHeight(), 480);
    EXPECT_FALSE(window->IsFullScreen());
    window->SetFullScreen(true);
    EXPECT_TRUE(window->IsFullScreen());
    window->SetFullScreen(false);
    EXPECT_FALSE(window->IsFullScreen());
    // Leaving full screen restores the client width it had before.
    EXPECT_EQ(window->ClientWidth(), 640);
}

TEST(Window, CentredOnTheDesktopOrAtTheOriginWhenLarger) {
    const int dw = qel::DesktopWidth(), dh = qel::DesktopHeight();
    ASSERT_GT(dw, 200);
    HWND small = qel::Window::Create({"small", 200, 100, false, false});
    ASSERT_NE(small, nullptr);
    // Centring uses integer division, so a desktop 1920 wide puts the window 200 wide at (1920 -
    // 200) / 2 = 860; a window wider than the desktop goes to 0,0 instead of a negative x.
    EXPECT_EQ(small->X(), (dw - 200) / 2);
    EXPECT_EQ(small->Y(), (dh - 100) / 2);
    HWND large = qel::Window::Create({"large", dw + 10, 100, false, false});
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->X(), 0);
    EXPECT_EQ(large->Y(), 0);
    qel::DestroyWindow(small);
    qel::DestroyWindow(large);
    // Without the fixture, this test clears what the two destroys left in the queue.
    qel::ClearMessageQueue();
}

TEST(Window, DesktopDepthIsInjectableForTests) {
    // The reported depth is whole bytes; a set override of 16 is returned, and setting 0 brings a
    // nonzero depth back.
    EXPECT_EQ(qel::DesktopDepth() % 8, 0);
    qel::SetDesktopDepthForTests(16);
    EXPECT_EQ(qel::DesktopDepth(), 16);
    qel::SetDesktopDepthForTests(0);
    EXPECT_NE(qel::DesktopDepth(), 0);
}

TEST(Window, CursorDisplayCounter) {
    HWND w = qel::Window::Create({"cursor", 64, 64, false, false});
    ASSERT_NE(w, nullptr);
    // ShowCursor returns the counter after its change, so subtracting one recovers the value
    // before; starting from 0, this gives start 0 and the next hide returns 0.
    const int start = qel::ShowCursor(true) - 1;
    EXPECT_EQ(qel::ShowCursor(false), start);
    EXPECT_EQ(qel::ShowCursor(false), start - 1);
    EXPECT_EQ(qel::ShowCursor(true), start);
    int fromOtherThread = 0;
    std::thread([&] { fromOtherThread = qel::ShowCursor(false); }).join();
    EXPECT_EQ(fromOtherThread, start);  // ignored off the window's thread
    EXPECT_EQ(qel::ShowCursor(true), start + 1);
    // Going from start + 1 down by one leaves the counter where the test found it.
    qel::ShowCursor(false);
    qel::DestroyWindow(w);
    qel::ClearMessageQueue();
}

}  // namespace

namespace {

// Reads the size SDL holds for the native window, which the tests compare against the game's
// client size.
void WindowSize(HWND window, int& width, int& height) {
    SDL_GetWindowSize(static_cast<SDL_Window*>(window->NativeHandle()), &width, &height);
}

// The size the player gives the window outlives full screen and a new client
// size that is the same; the game works in its client size throughout.
TEST_F(WindowFixture, ThePlayersWindowSizeIsKeptThroughFullScreenAndAskedForAgain) {
    // Drain dispatches the resize events, so the recorded windowed size becomes 900 by 700.
    SDL_SetWindowSize(static_cast<SDL_Window*>(window->NativeHandle()), 900, 700);  // as a window manager does
    Drain();
    std::int32_t w = 0, h = 0;
    qel::WindowedSize(w, h);
    EXPECT_EQ(w, 900);
    EXPECT_EQ(h, 700);
    window->SetFullScreen(true);
    Drain();
    window->SetFullScreen(false);
    // A client size equal to the current 640 by 480 does not resize the shown window, so the
    // player's 900 by 700 survives.
    window->SetClientSize(640, 480);
    Drain();
    int shownW = 0, shownH = 0;
    WindowSize(window, shownW, shownH);
    EXPECT_EQ(shownW, 900);
    EXPECT_EQ(shownH, 700);
    EXPECT_EQ(window->ClientWidth(), 640);
    EXPECT_EQ(window->ClientHeight(), 480);

    // A live window is resized at once, and a zero or negative side is rejected without changing
    // the recorded 1000 by 750.
    EXPECT_TRUE(qel::SetWindowedSize(1000, 750));
    WindowSize(window, shownW, shownH);
    EXPECT_EQ(shownW, 1000);
    EXPECT_EQ(shownH, 750);
    EXPECT_FALSE(qel::SetWindowedSize(0, 750));
    EXPECT_FALSE(qel::SetWindowedSize(1000, -1));
    qel::WindowedSize(w, h);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 750);
}

TEST(Window, OnlyTheNextWindowOpensAtTheWindowedSizeSetBeforeIt) {
    // A size set while no window exists applies to the next window created; the window after it
    // opens at the default 640 by 480.
    ASSERT_TRUE(qel::SetWindowedSize(800, 600));
    HWND window = qel::Window::Create({});
    ASSERT_NE(window, nullptr);
    int w = 0, h = 0;
    WindowSize(window, w, h);
    qel::DestroyWindow(window);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    window = qel::Window::Create({});
    ASSERT_NE(window, nullptr);
    WindowSize(window, w, h);
    qel::DestroyWindow(window);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
}

// A player's size beyond the screen (a settings file allows 16384 a side) is
// held to the screen's usable area, before the window and on a live one.
TEST(Window, APlayersSizeIsHeldToTheScreensUsableArea) {
    // 16384 a side is clamped to display 0's usable bounds both at creation and on the live
    // window, one side at a time: usable.w + 1 by 200 gives usable.w by 200, and the call still
    // returns true.
    ASSERT_TRUE(qel::SetWindowedSize(16384, 16384));
    HWND window = qel::Window::Create({});
    ASSERT_NE(window, nullptr);
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0) << SDL_GetError();
    int w = 0, h = 0;
    qel::WindowedSize(w, h);
    EXPECT_EQ(w, usable.w);
    EXPECT_EQ(h, usable.h);
    EXPECT_TRUE(qel::SetWindowedSize(usable.w + 1, 200));
    qel::WindowedSize(w, h);
    qel::DestroyWindow(window);
    EXPECT_EQ(w, usable.w);
    EXPECT_EQ(h, 200);
}

}  // namespace
