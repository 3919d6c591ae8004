// SPDX-License-Identifier: Zlib
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "display/Screen.h"
#include "platform/Palette.h"
#include "platform/Surface.h"
#include "runtime/EngineGlobals.h"

namespace {

std::uint32_t PixelAt(const qel::Surface& s, int x, int y) {
    const std::uint8_t* p = s.Row(y) + x * s.BytesPerPixel();
    std::uint32_t v = 0;
    for (int i = 0; i < s.BytesPerPixel(); ++i) v |= std::uint32_t(p[i]) << (8 * i);
    return v;
}

}  // namespace

TEST(Screen, PacksColoursForEveryDepth) {
    struct Case {
        int depth;
        COLORREF colour;
        std::uint32_t raw;
    };
    const Case cases[] = {
        {16, 0x00FFFFFF, 0xFFFF},     {16, 0x000000FF, 0xF800},   {16, 0x0000FF00, 0x07E0},
        {16, 0x00FF0000, 0x001F},     {24, 0x00112233, 0x332211}, {32, 0x00112233, 0x00332211},
        {32, 0x00FFFFFF, 0x00FFFFFF}, {8, 0x00000123, 0x23},  // the low byte is the index, no colour matching
    };
    for (const Case& c : cases) {
        // A width whose rows are padded tests the pitch.
        auto surface = qel::Surface::Create(3, 4, c.depth);
        ASSERT_TRUE(surface) << c.depth;
        Screen screen(*surface);
        screen.Start();
        screen.SetPixel(2, 3, c.colour);
        screen.Stop();
        EXPECT_EQ(PixelAt(*surface, 2, 3), c.raw) << c.depth << " " << std::hex << c.colour;
        EXPECT_EQ(PixelAt(*surface, 1, 3), 0u) << c.depth;
        EXPECT_EQ(PixelAt(*surface, 2, 2), 0u) << c.depth;
    }
}

TEST(Screen, TwentyFourBitWriteLeavesTheNextByteAlone) {
    auto surface = qel::Surface::Create(4, 1, 24);
    surface->Row(0)[3] = 0xAB;
    Screen screen(*surface);
    screen.Start();
    screen.SetPixel(0, 0, 0x00FFFFFF);
    screen.Stop();
    EXPECT_EQ(surface->Row(0)[3], 0xAB);
}

TEST(Screen, WritesAfterStopAreDropped) {
    auto surface = qel::Surface::Create(4, 4, 32);
    Screen screen(*surface);
    screen.Start();
    screen.Stop();
    screen.SetPixel(1, 1, 0x00FFFFFF);
    screen.Rect(0, 0, 4, 4, 0x00FFFFFF);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) EXPECT_EQ(surface->Row(y)[x], 0) << x << "," << y;
}

TEST(Screen, EveryWriteIsClippedToTheSurface) {
    struct Case {
        int x, y, width, height;
        int written;  // pixels set in a 4 x 3 surface
    };
    const Case cases[] = {{-1, 0, 1, 1, 0},  {4, 0, 1, 1, 0}, {0, 3, 1, 1, 0}, {0, -1, 1, 1, 0},
                          {-2, -2, 4, 4, 4}, {3, 2, 5, 5, 1}, {0, 0, 4, 3, 12}};
    for (int depth : {8, 16, 24, 32}) {
        for (const Case& c : cases) {
            auto surface = qel::Surface::Create(4, 3, depth);
            Screen screen(*surface);
            screen.Start();
            if (c.width == 1 && c.height == 1) {
                screen.SetPixel(c.x, c.y, 0x00FFFFFF);
                screen.Color(0x00FFFFFF);
                screen.SetPixel(c.x, c.y);
            } else {
                screen.Rect(c.x, c.y, c.width, c.height, 0x00FFFFFF);
                // Index 7 at 8 bits; the current colour (white) above.
                screen.PaletteRect(c.x, c.y, c.width, c.height, 7);
            }
            screen.Stop();
            int written = 0;
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x) written += PixelAt(*surface, x, y) != 0;
            EXPECT_EQ(written, c.written) << depth << ": " << c.x << "," << c.y;
        }
    }
}

TEST(Screen, EightBitColourTakesTheNearestPaletteEntryWhileSetPixelTakesTheLowByte) {
    const bool windowed = _IsWindowed;
    _IsWindowed = false;  // full screen reads the display's palette
    qel::PaletteEntries palette{};
    palette[200] = {250, 10, 10, 0};  // nearly red
    qel::SetDisplayPalette(palette);
    auto surface = qel::Surface::Create(2, 1, 8);
    Screen screen(*surface);
    screen.Start();
    screen.Color(0x000000FF);
    EXPECT_EQ(screen.CurrentPaletteIndex(), 200);
    screen.SetPixel(0, 0);
    screen.SetPixel(1, 0, 0x000000FF);
    screen.Stop();
    EXPECT_EQ(surface->Row(0)[0], 200);
    EXPECT_EQ(surface->Row(0)[1], 0xFF);
    EXPECT_EQ(screen.GetPixel(0, 0), 0u);
    qel::SetDisplayPalette(qel::PaletteEntries{});
    _IsWindowed = windowed;
}

// A rectangle is painted a row at a time in whole pixels; each of its pixels
// painted alone must give the same bytes, at every depth, for rectangles
// inside, across every edge and corner, outside, empty, and so wide that
// their far edge overflows an int. The surfaces start with every byte set, the
// rows' padding included, so that a byte written too many or too few shows.
TEST(Screen, ARectangleGivesTheBytesOfItsPixelsPaintedOneByOne) {
    constexpr int W = 7, H = 5;  // rows padded at 8, 16 and 24 bits
    struct Area {
        int x, y, width, height;
    };
    const Area areas[] = {
        {1, 1, 3, 2},
        {0, 0, W, H},
        {-2, 1, 4, 2},
        {5, 1, 4, 2},
        {1, -3, 2, 4},
        {1, 4, 2, 3},
        {-1, -1, 2, 2},
        {6, 4, 5, 5},
        {-3, 0, 3, H},
        {W, 0, 2, 2},
        {0, -2, 3, 2},
        {0, H, 3, 2},
        {2, 2, 0, 3},
        {2, 2, 3, 0},
        {3, 3, -2, 2},
        {W - 1, H - 1, 1, 1},
        {-5, -5, INT_MAX, INT_MAX},
        {2, 1, INT_MAX, 1},
        {INT_MAX, 0, INT_MAX, H},
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX},
    };
    // Black and white are one byte repeated at every depth, which the fill takes another way.
    const COLORREF colours[] = {0x00C01F8E, 0x00000000, 0x00FFFFFF};
    constexpr unsigned char Index = 0x9C;
    auto fresh = [](int depth) {
        auto surface = qel::Surface::Create(W, H, depth);
        std::int32_t pitch = 0;
        std::memset(surface->Lock(&pitch), 0xA5, std::size_t(pitch) * H);
        surface->Unlock();
        return surface;
    };
    auto bytes = [](const qel::Surface& s) {
        return std::vector<std::uint8_t>(s.Pixels(), s.Pixels() + std::size_t(s.Pitch()) * std::size_t(s.Height()));
    };
    for (const COLORREF colour : colours)
        for (int depth : {8, 16, 24, 32})
            for (const Area& a : areas)
                for (const bool palette : {false, true})
                    for (const bool started : {true, false}) {
                        SCOPED_TRACE(testing::Message()
                                     << std::hex << colour << std::dec << ", " << depth << " bits, " << a.x << ","
                                     << a.y << " " << a.width << "x" << a.height << (palette ? ", palette" : "")
                                     << (started ? "" : ", not started"));
                        auto block = fresh(depth), single = fresh(depth);
                        Screen byBlock(*block), byPixel(*single);
                        if (started) {
                            byBlock.Start();
                            byPixel.Start();
                        }
                        if (palette) {
                            byBlock.PaletteRect(a.x, a.y, a.width, a.height, Index);
                            byPixel.PaletteColor(Index);
                        } else {
                            byBlock.Rect(a.x, a.y, a.width, a.height, colour);
                            byPixel.Color(colour);
                        }
                        // SetPixel clips each pixel itself: the walk goes a little
                        // beyond the surface on every side.
                        const long left = std::max<long>(a.x, -2), top = std::max<long>(a.y, -2);
                        const long right = std::min<long>(long(a.x) + a.width, W + 2);
                        const long bottom = std::min<long>(long(a.y) + a.height, H + 2);
                        for (long y = top; y < bottom; ++y)
                            for (long x = left; x < right; ++x) byPixel.SetPixel(int(x), int(y));
                        byBlock.Stop();
                        byPixel.Stop();
                        EXPECT_EQ(bytes(*block), bytes(*single));
                    }
}
