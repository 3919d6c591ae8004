// SPDX-License-Identifier: Zlib
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/Display.h"
#include "platform/DisplayInternal.h"
#include "platform/InputDevices.h"
#include "platform/MessageQueue.h"
#include "platform/PresentPacerInternal.h"
#include "platform/Window.h"

namespace {

using qel::FrameRect;
using qel::FrameScaling;

TEST(FrameScaling, LargestAspectKeepingScaleWithWholeScaleNearestThenOneSmoothPass) {
    struct Case {
        int outW, outH;
        FrameScaling expected;
    };
    // Each case pairs the letterbox rect with, following the test's name, a whole-number
    // nearest-sampled scale and a flag for one smooth pass. 2560 x 1440 fits exactly 3 times, so
    // no smooth pass is needed, while 1366 x 768 needs 1.6, so it uses scale 1 and then a smooth
    // pass. 1281 x 961 gives 1281 x 960 at just over 2, so it uses scale 2 plus smoothing, and
    // outputs below the frame size keep scale 1.
    const Case cases[] = {
        {640, 480, {{0, 0, 640, 480}, 1, false}},       {1280, 960, {{0, 0, 1280, 960}, 2, false}},
        {1280, 1024, {{0, 32, 1280, 960}, 2, false}},    // bars above and below
        {2560, 1440, {{320, 0, 1920, 1440}, 3, false}},  // bars left and right
        {1366, 768, {{171, 0, 1024, 768}, 1, true}},    {1920, 1080, {{240, 0, 1440, 1080}, 2, true}},
        {3840, 2160, {{480, 0, 2880, 2160}, 4, true}},  {800, 600, {{0, 0, 800, 600}, 1, true}},
        {320, 240, {{0, 0, 320, 240}, 1, true}},  // smaller than the frame
        {1281, 961, {{0, 0, 1281, 960}, 2, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qel::ScaleFrame(c.outW, c.outH, 640, 480), c.expected) << c.outW << " x " << c.outH;
}

TEST(FrameScaling, PointerPositionsMapBackToTheFramePixelUnderThem) {
    struct Case {
        const char* what;
        int x, y, winW, winH, outW, outH;
        int frameX, frameY;
    };
    // Window positions are scaled by outW / winW, made relative to the letterbox, divided by its
    // scale and truncated. At 1366 x 768 the box starts at 171 with a scale of 1.6, so a point 512
    // past its start maps to 512 / 1.6 = 320. Points on a bar or outside the output clamp to 0,
    // 639 or 479.
    const Case cases[] = {
        {"one to one", 100, 200, 640, 480, 640, 480, 100, 200},
        {"double, last pixel of a block", 201, 401, 1280, 960, 1280, 960, 100, 200},
        {"letterboxed at 1366 x 768", 171 + 512, 384, 1366, 768, 1366, 768, 320, 240},
        {"on the left bar", 10, 384, 1366, 768, 1366, 768, 0, 240},
        {"past the right bar", 1365, 767, 1366, 768, 1366, 768, 639, 479},
        {"HiDPI: 2 pixels a unit", 160, 120, 640, 480, 1280, 960, 160, 120},
        {"HiDPI letterboxed", 683, 192, 683, 384, 1366, 768, 639, 240},
        {"full screen 1920 x 1080", 240 + 1439, 1079, 1920, 1080, 1920, 1080, 639, 479},
        {"outside above and left", -50, -50, 1280, 960, 1280, 960, 0, 0},
    };
    for (const Case& c : cases) {
        int fx = -1, fy = -1;
        qel::MapPointerToFrame(c.x, c.y, c.winW, c.winH, c.outW, c.outH, 640, 480, fx, fy);
        EXPECT_EQ(fx, c.frameX) << c.what;
        EXPECT_EQ(fy, c.frameY) << c.what;
    }
}

// A resized window shows every frame pixel as an even block of output pixels,
// with bars where the window is wider than the frame's aspect.
TEST(FrameScaling, AWiderWindowShowsEachPixelAsATwoByTwoBlockBetweenBars) {
    qel::WindowDesc desc;
    desc.clientWidth = 8;
    desc.clientHeight = 6;
    qel::Window* window = qel::Window::Create(desc);
    ASSERT_NE(window, nullptr);
    // A 20 x 12 client against an 8 x 6 frame gives a scale of min(2.5, 2) = 2, so the frame fills
    // 16 x 12 with 2-pixel bars at x 0..1 and x 18..19.
    window->SetWindowedSize(20, 12);
    {
        // The display lives in this block so that it is destroyed before the window.
        auto display = qel::Display::Create(window, 8, 6, 32);
        ASSERT_NE(display, nullptr);
        qel::Surface& bb = display->BackBuffer();
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 8; ++x)
                reinterpret_cast<std::uint32_t*>(bb.Row(y))[x] = (x + y) % 2 ? 0xFFFFFF : 0x000000;
        ASSERT_EQ(display->Present(), qel::BlitResult::Ok);
        SDL_Renderer* renderer = SDL_GetRenderer(static_cast<SDL_Window*>(window->NativeHandle()));
        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(renderer, &outW, &outH);
        ASSERT_EQ(outW, 20);
        ASSERT_EQ(outH, 12);
        qel::DrawDisplayFrame(window);
        std::vector<std::uint32_t> pixels(20 * 12);
        ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(), 20 * 4), 0)
            << SDL_GetError();
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 20; ++x) {
                const bool bar = x < 2 || x >= 18;
                // Output pixel (x, y) between the bars shows frame pixel ((x - 2) / 2, y / 2).
                const bool white = !bar && ((x - 2) / 2 + y / 2) % 2 == 1;
                EXPECT_EQ(pixels[y * 20 + x] & 0xFFFFFF, white ? 0xFFFFFFu : 0u) << x << ", " << y;
            }
        }
    }
    qel::DestroyWindow(window);
}

// The game's mouse moves as far in the frame as the pointer did over it.
TEST(FrameScaling, PointerMotionOverAWindowAtTwiceTheFrameCountsInFramePixels) {
    qel::Window* window = qel::Window::Create({});
    ASSERT_NE(window, nullptr);
    // The window is 1280 x 960, twice the 640 x 480 frame each way.
    window->SetWindowedSize(1280, 960);
    {
        auto display = qel::Display::Create(window, 640, 480, 32);
        ASSERT_NE(display, nullptr);
        qel::InputDevice mouse(qel::InputDeviceKind::Mouse);
        ASSERT_EQ(mouse.Acquire(), qel::kInputOk);
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(window->NativeHandle()));
        e.motion.x = 400;
        e.motion.y = 300;
        // A relative motion of 200 by 100 window pixels must arrive as 100 by 50 frame pixels.
        e.motion.xrel = 200;
        e.motion.yrel = 100;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        qel::Message m;
        // The queue is drained so that the pushed event is processed before the mouse is read.
        while (qel::PeekMessage(m)) {
        }
        qel::InputRecord records[4];
        // count goes in as the capacity of records and comes back as the number filled: one record
        // for x and one for y.
        std::uint32_t count = 4;
        mouse.Read(records, count);
        ASSERT_EQ(count, 2u);
        EXPECT_EQ(records[0].offset, qel::kMouseOffsetX);
        EXPECT_EQ(std::int32_t(records[0].data), 100);
        EXPECT_EQ(records[1].offset, qel::kMouseOffsetY);
        EXPECT_EQ(std::int32_t(records[1].data), 50);
    }
    qel::DestroyWindow(window);
}

TEST(PresentPacer, WaitsForTheBlankOnlyWhenItComesBeforeTheFrameIsDue) {
    struct Case {
        const char* what;
        double lastBlankAt;  // < 0: none seen
        double now, slack;
        bool mayWait;
    };
    // The refresh period is 16.67 ms, and each recorded present waits until lastBlankAt, which the
    // cases treat as a blank. With the blank at 90, the next one falls at 106.67, which is 6.67 ms
    // after now = 100: 10 ms of slack allows a wait but 7 ms does not. With the blank at 100 and
    // now at 100.67, the next blank is 16 ms away, beyond 15 ms of slack.
    const Case cases[] = {
        {"no blank seen yet: one present waits to find one", -1, 100, 2, true},
        {"blank due in 6.7 ms, 10 ms left", 90, 100, 10, true},
        {"blank due in 6.7 ms, 7 ms left", 90, 100, 7, false},
        {"blank due in 16 ms, 15 ms left", 100, 100.67, 15, false},
        {"deadline passed", 90, 100, -3, false},
    };
    for (const Case& c : cases) {
        qel::PresentPacer pacer;
        pacer.SetRefreshPeriod(1000.0 / 60.0);
        if (c.lastBlankAt >= 0) pacer.NoteWaitingPresent(c.lastBlankAt - 5, c.lastBlankAt);
        EXPECT_EQ(pacer.MayWait(c.now, c.slack), c.mayWait) << c.what;
    }
}

TEST(PresentPacer, PresentsThatBlockFarLongerThanARefreshGiveWaitingUp) {
    qel::PresentPacer pacer;
    pacer.SetRefreshPeriod(1000.0 / 60.0);
    double t = 0;
    // Each of these presents blocks for 30 ms, close to two refresh periods.
    for (int i = 0; i < 4; ++i, t += 40) pacer.NoteWaitingPresent(t, t + 30);
    pacer.NoteWaitingPresent(t, t + 10);  // one normal wait starts the count again
    t += 40;
    for (int i = 0; i < 4; ++i, t += 40) pacer.NoteWaitingPresent(t, t + 30);
    EXPECT_FALSE(pacer.GaveUp());
    // The fifth long block in a row makes the pacer give up, after which it refuses to wait even
    // with 1000 ms of slack.
    pacer.NoteWaitingPresent(t, t + 30);
    EXPECT_TRUE(pacer.GaveUp());
    EXPECT_FALSE(pacer.MayWait(t + 31, 1000));
}

}  // namespace
