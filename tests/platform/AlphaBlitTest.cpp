// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/Surface.h"

namespace {

using qel::Surface;

// A picture of one row with an opacity per pixel, as the picture loader
// leaves one with alpha.
std::unique_ptr<Surface> AlphaPicture(int depth, const COLORREF* colours, const std::uint8_t* alphas, int count) {
    auto s = Surface::Create(count, 1, depth);
    for (int x = 0; x < count; ++x) s->SetRawPixel(x, 0, s->MapColor(colours[x]));
    std::uint8_t* alpha = s->MakeAlpha();
    for (int x = 0; x < count; ++x) alpha[x] = alphas[x];
    return s;
}

bool Near(COLORREF a, COLORREF b, int within) {
    return std::abs(RedOf(a) - RedOf(b)) <= within && std::abs(GreenOf(a) - GreenOf(b)) <= within &&
           std::abs(BlueOf(a) - BlueOf(b)) <= within;
}

constexpr COLORREF Grey = QelRGB(128, 128, 128), Red = QelRGB(255, 0, 0), White = QelRGB(255, 255, 255);

// Half red over grey is (191, 64, 64), within the depth's own steps; a
// transparent pixel leaves the grey, an opaque one is its own colour, a
// quarter of white lightens the grey a quarter of the way. Forwards, mirrored
// and clipped alike.
TEST(AlphaBlit, EachPixelLandsByItsOpacityAtEveryDepth) {
    const COLORREF colours[] = {Red, Red, Red, White};
    const std::uint8_t alphas[] = {128, 0, 255, 64};
    const COLORREF expected[] = {QelRGB(191, 64, 64), Grey, Red, QelRGB(160, 160, 160)};
    const struct {
        int depth;
        int within;  // the depth's rounding
    } depths[] = {{32, 2}, {24, 2}, {16, 9}};
    for (const auto& d : depths) {
        SCOPED_TRACE(d.depth);
        auto picture = AlphaPicture(d.depth, colours, alphas, 4);
        for (std::uint32_t flags : {std::uint32_t(qel::BlitNone), std::uint32_t(qel::BlitMirrorLeftRight)}) {
            SCOPED_TRACE(flags);
            const bool mirrored = flags & qel::BlitMirrorLeftRight;
            auto back = Surface::Create(6, 1, d.depth);
            back->Fill(nullptr, back->MapColor(Grey));
            ASSERT_EQ(back->Blit({1, 0, 5, 1}, *picture, {0, 0, 4, 1}, flags), qel::BlitResult::Ok);
            EXPECT_EQ(back->GetRawPixel(0, 0), back->MapColor(Grey));
            EXPECT_EQ(back->GetRawPixel(5, 0), back->MapColor(Grey));
            for (int x = 0; x < 4; ++x) {
                const COLORREF drawn = back->RawToColor(back->GetRawPixel(mirrored ? 4 - x : 1 + x, 0));
                EXPECT_TRUE(Near(drawn, expected[x], d.within))
                    << "pixel " << x << " drew " << std::hex << drawn << " for " << expected[x];
            }
            // Clipped on the left: the pixels that land are the same ones.
            auto clipped = Surface::Create(6, 1, d.depth);
            clipped->SetClipRect({0, 0, 6, 1});
            clipped->Fill(nullptr, clipped->MapColor(Grey));
            clipped->Blit({-1, 0, 3, 1}, *picture, {0, 0, 4, 1}, flags);
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(clipped->GetRawPixel(x, 0), back->GetRawPixel(x + 2, 0)) << "clipped, pixel " << x;
        }
    }
}

// Many pixels in a row (the blocks the 32-bit rows go by), against the same
// pixels one at a time.
TEST(AlphaBlit, LongRowsBlendAsSinglePixelsDo) {
    constexpr int Count = 53;
    COLORREF colours[Count];
    std::uint8_t alphas[Count];
    for (int x = 0; x < Count; ++x) {
        colours[x] = QelRGB(std::uint8_t(x * 5), std::uint8_t(255 - x * 3), std::uint8_t(x * 7));
        alphas[x] = x < 20 ? 0 : std::uint8_t(x * 29);
    }
    for (int depth : {32, 16}) {
        SCOPED_TRACE(depth);
        auto row = AlphaPicture(depth, colours, alphas, Count);
        auto back = Surface::Create(Count, 1, depth);
        back->Fill(nullptr, back->MapColor(QelRGB(30, 60, 90)));
        back->Blit({0, 0, Count, 1}, *row, {0, 0, Count, 1});
        for (int x = 0; x < Count; ++x) {
            auto one = AlphaPicture(depth, colours + x, alphas + x, 1);
            auto under = Surface::Create(1, 1, depth);
            under->Fill(nullptr, under->MapColor(QelRGB(30, 60, 90)));
            under->Blit({0, 0, 1, 1}, *one, {0, 0, 1, 1});
            EXPECT_EQ(back->GetRawPixel(x, 0), under->GetRawPixel(0, 0)) << x;
        }
    }
}

// With the source key asked for, key pixels are left out as well, however
// opaque; without it they draw.
TEST(AlphaBlit, AKeyedBlitLeavesTheKeyOutToo) {
    const COLORREF key = QelRGB(0, 255, 0);
    const COLORREF colours[] = {key, Red};
    const std::uint8_t alphas[] = {255, 128};
    for (int depth : {32, 16}) {
        auto picture = AlphaPicture(depth, colours, alphas, 2);
        picture->SetColorKey(picture->MapColor(key));
        for (bool keyed : {true, false}) {
            SCOPED_TRACE(keyed);
            auto back = Surface::Create(2, 1, depth);
            back->Fill(nullptr, back->MapColor(Grey));
            back->Blit({0, 0, 2, 1}, *picture, {0, 0, 2, 1}, keyed ? qel::BlitSourceKey : qel::BlitNone);
            EXPECT_EQ(back->GetRawPixel(0, 0), back->MapColor(keyed ? Grey : key));
            EXPECT_TRUE(Near(back->RawToColor(back->GetRawPixel(1, 0)), QelRGB(191, 64, 64), depth == 32 ? 2 : 9));
        }
    }
}

// A copy asked to keep the alpha takes the opacities with the pixels,
// mirrored as they are; where nothing was copied it is transparent.
TEST(AlphaBlit, ACopyKeepingAlphaTakesTheOpacitiesMirrored) {
    const COLORREF colours[] = {Red, White, Red};
    const std::uint8_t alphas[] = {0, 100, 255};
    auto picture = AlphaPicture(32, colours, alphas, 3);
    auto copy = Surface::Create(4, 1, 32);
    copy->Blit({0, 0, 3, 1}, *picture, {0, 0, 3, 1}, qel::BlitMirrorLeftRight | qel::BlitCopyAlpha);
    ASSERT_TRUE(copy->HasAlpha());
    const std::uint8_t mirrored[] = {255, 100, 0, 0};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(copy->AlphaAt(x, 0), mirrored[x]) << x;
    EXPECT_EQ(copy->GetRawPixel(1, 0), copy->MapColor(White)) << "the colour itself, not blended";
    EXPECT_TRUE(picture->HasAlpha()) << "the source keeps its own";
}

// Any other write of the pixels makes the surface opaque again; a surface
// sharing the pixels shares the opacities.
TEST(AlphaBlit, WritingTheSurfaceEndsItsAlpha) {
    const COLORREF colours[] = {Red, Red};
    const std::uint8_t alphas[] = {0, 128};
    auto other = Surface::Create(2, 1, 32);
    const struct {
        const char* name;
        void (*write)(Surface&, Surface&);
    } writes[] = {
        {"fill", [](Surface& s, Surface&) { s.Fill(nullptr, 0); }},
        {"pixel", [](Surface& s, Surface&) { s.SetRawPixel(0, 0, 0); }},
        {"row", [](Surface& s, Surface&) { s.Row(0)[0] = 1; }},
        {"lock",
         [](Surface& s, Surface&) {
             s.Lock();
             s.Unlock();
         }},
        {"blit into",
         [](Surface& s, Surface& o) {
             s.Blit({0, 0, 2, 1}, o, {0, 0, 2, 1});
         }},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        auto picture = AlphaPicture(32, colours, alphas, 2);
        auto sharing = Surface::SharingPixelsOf(*picture);
        EXPECT_EQ(sharing->AlphaAt(1, 0), 128);
        w.write(*picture, *other);
        EXPECT_FALSE(picture->HasAlpha());
        EXPECT_EQ(picture->AlphaAt(0, 0), 255);
        EXPECT_TRUE(sharing->HasAlpha());
    }
}

}  // namespace
