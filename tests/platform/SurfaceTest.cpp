// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Palette.h"
#include "platform/Surface.h"

namespace {

using qel::BlitResult;
using qel::Surface;

// A w x h surface whose pixel (x, y) holds the raw value 1 + x + 10 * y.
std::unique_ptr<Surface> Numbered(int w, int h, int bpp) {
    // For example, pixel (2, 1) holds 13; the value 0 never occurs, so untouched zero pixels stand
    // out.
    auto s = Surface::Create(w, h, bpp);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) s->SetRawPixel(x, y, std::uint32_t(1 + x + 10 * y));
    return s;
}

// Raw values row by row from the top, each row left to right.
std::vector<std::uint32_t> PixelsOf(const Surface& s) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < s.Height(); ++y)
        for (int x = 0; x < s.Width(); ++x) out.push_back(s.GetRawPixel(x, y));
    return out;
}

TEST(Surface, ColorrefMapsToRawPixelsPerDepth) {
    struct Case {
        int bpp;
        COLORREF colour;
        std::uint32_t raw;
    };
    // COLORREF is 0x00BBGGRR, and 16 bits pack it as 5-6-5 by dropping low bits: 0x00DC00FF has R
    // 0xFF, G 0 and B 0xDC, giving 31 << 11 | 0 << 5 | 0xDC >> 3 = 0xF81B. Likewise 0x00080408
    // gives 0x0821, while 0x00070307 truncates to 0. At 24 and 32 bits the value is stored as
    // 0x00RRGGBB.
    const Case cases[] = {
        {16, 0x00FFFFFF, 0xFFFF},
        {16, 0x000000FF, 0xF800},
        {16, 0x0000FF00, 0x07E0},
        {16, 0x00FF0000, 0x001F},
        {16, 0x00DC00FF, 0xF81B},
        {16, 0x00070307, 0x0000},
        {16, 0x00080408, 0x0821},
        {24, 0x00112233, 0x332211},
        {24, 0x00DC00FF, 0xFF00DC},
        {32, 0x00112233, 0x00332211},
        {32, 0x00FFFFFF, 0x00FFFFFF},
        {32, 0, 0},
        {16, qel::InvalidColor, qel::InvalidColor},
        {32, qel::InvalidColor, qel::InvalidColor},
    };
    // Each case uses a fresh 2 x 2 surface of its depth, and InvalidColor passes through unchanged
    // at every depth.
    for (const Case& c : cases) {
        auto s = Surface::Create(2, 2, c.bpp);
        EXPECT_EQ(s->MapColor(c.colour), c.raw) << c.bpp << " bits, colour " << std::hex << c.colour;
    }
}

TEST(Surface, EightBitColoursMapToTheNearestSharedPaletteEntry) {
    // Every entry left zero is black.
    qel::PaletteEntries entries{};
    // RawToColor(3) below shows that the first three fields are red, green and blue.
    entries[3] = {255, 0, 0, 0};
    entries[7] = {0, 0, 250, 0};
    entries[9] = {0, 0, 250, 0};  // same colour again: the lower index wins
    // The palette is shared rather than held per surface, so the test resets it at the end.
    qel::SetDisplayPalette(entries);
    auto s = Surface::Create(2, 2, 8);
    // Red 0xF0 lies closer to entry 3 than to blue or black.
    EXPECT_EQ(s->MapColor(0x000000F0), 3u);  // near red
    EXPECT_EQ(s->MapColor(0x00FF0000), 7u);  // blue
    EXPECT_EQ(s->MapColor(0x00000000), 0u);  // black entries: the first one
    EXPECT_EQ(s->RawToColor(3), 0x000000FFu);
    qel::SetDisplayPalette({});
}

TEST(Surface, FormatsDescribeTheirMasksAndRejectOtherDepths) {
    auto s16 = Surface::Create(3, 1, 16);
    EXPECT_EQ(s16->Format().redMask, 0xF800u);
    EXPECT_EQ(s16->Format().greenMask, 0x07E0u);
    EXPECT_EQ(s16->Format().blueMask, 0x001Fu);
    auto s24 = Surface::Create(3, 1, 24);
    EXPECT_EQ(s24->Format().redMask, 0xFF0000u);
    s24->SetRawPixel(0, 0, 0x332211);
    // 24-bit pixels are stored low byte first, so 0x332211 lies in memory as 11 22 33.
    EXPECT_EQ(s24->Pixels()[0], 0x11);  // blue byte first
    EXPECT_EQ(s24->Pixels()[2], 0x33);
    // Rows are padded to a multiple of four bytes.
    EXPECT_EQ(s24->Pitch() % 4, 0);
    // Each depth listed here, and each size with a side of zero or less below, gives no surface.
    for (int bad : {0, 1, 15, 31, 64}) EXPECT_EQ(Surface::Create(4, 4, bad), nullptr) << bad;
    EXPECT_EQ(Surface::Create(0, 4, 32), nullptr);
    EXPECT_EQ(Surface::Create(4, -1, 32), nullptr);
    // A new surface starts zero-filled.
    EXPECT_EQ(PixelsOf(*Surface::Create(2, 2, 32)), std::vector<std::uint32_t>(4, 0));
}

TEST(Surface, CopiesArePixelExactWithAndWithoutTheSourceKey) {
    for (int bpp : {8, 16, 24, 32}) {
        SCOPED_TRACE(bpp);
        // Source 3 x 2: keyed value 5 in two places.
        auto src = Surface::Create(3, 2, bpp);
        const std::uint32_t pattern[6] = {1, 5, 2, 3, 4, 5};
        // Lays the pattern out row by row: 1 5 2 over 3 4 5.
        for (int i = 0; i < 6; ++i) src->SetRawPixel(i % 3, i / 3, pattern[i]);
        src->SetColorKey(5);

        auto plain = Surface::Create(4, 3, bpp);
        plain->Fill(nullptr, 9);
        // Rectangles are left, top, right, bottom, with right and bottom exclusive, so {1, 1, 4,
        // 3} is the 3 x 2 area starting at (1, 1).
        EXPECT_EQ(plain->Blit({1, 1, 4, 3}, *src, {0, 0, 3, 2}), BlitResult::Ok);
        EXPECT_EQ(PixelsOf(*plain), (std::vector<std::uint32_t>{9, 9, 9, 9, 9, 1, 5, 2, 9, 3, 4, 5}));

        auto keyed = Surface::Create(4, 3, bpp);
        keyed->Fill(nullptr, 9);
        // With the key flag the two 5s are skipped, and the 9s beneath them stay.
        EXPECT_EQ(keyed->Blit({1, 1, 4, 3}, *src, {0, 0, 3, 2}, qel::BlitSourceKey), BlitResult::Ok);
        EXPECT_EQ(PixelsOf(*keyed), (std::vector<std::uint32_t>{9, 9, 9, 9, 9, 1, 9, 2, 9, 3, 4, 9}));
    }
}

TEST(Surface, KeyFlagWithoutAKeyCopiesEverything) {
    auto src = Numbered(2, 1, 32);
    auto dst = Surface::Create(2, 1, 32);
    // No key was set on src, so the flag has nothing to skip.
    EXPECT_EQ(dst->Blit({0, 0, 2, 1}, *src, {0, 0, 2, 1}, qel::BlitSourceKey), BlitResult::Ok);
    EXPECT_EQ(PixelsOf(*dst), (std::vector<std::uint32_t>{1, 2}));
}

TEST(Surface, EightBitCopiesKeepRawIndicesWhateverThePalette) {
    qel::PaletteEntries entries{};
    entries[200] = {1, 2, 3, 0};
    qel::SetDisplayPalette(entries);
    auto src = Surface::Create(2, 1, 8);
    src->SetRawPixel(0, 0, 200);
    src->SetRawPixel(1, 0, 17);
    auto dst = Surface::Create(2, 1, 8);
    // Index 200 has a coloured entry and 17 a black one; both arrive unchanged.
    dst->Blit({0, 0, 2, 1}, *src, {0, 0, 2, 1});
    EXPECT_EQ(PixelsOf(*dst), (std::vector<std::uint32_t>{200, 17}));
    qel::SetDisplayPalette({});
}

TEST(Surface, MirroredCopies) {
    struct Case {
        std::uint32_t flags;
        std::vector<std::uint32_t> expected;
    };
    // Source rows: 1 2 3 / 11 12 13.
    const Case cases[] = {
        {qel::BlitMirrorLeftRight, {3, 2, 1, 13, 12, 11}},
        {qel::BlitMirrorUpDown, {11, 12, 13, 1, 2, 3}},
        {qel::BlitMirrorLeftRight | qel::BlitMirrorUpDown, {13, 12, 11, 3, 2, 1}},
    };
    for (int bpp : {8, 16, 24, 32}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << bpp << " bits, flags " << c.flags);
            auto src = Numbered(3, 2, bpp);
            auto dst = Surface::Create(3, 2, bpp);
            // Mirroring reverses the columns, the rows or both within the destination rectangle,
            // at every depth.
            EXPECT_EQ(dst->Blit({0, 0, 3, 2}, *src, {0, 0, 3, 2}, c.flags), BlitResult::Ok);
            EXPECT_EQ(PixelsOf(*dst), c.expected);
        }
    }
}

TEST(Surface, MirroredCopyKeepsKeyPixelsAndKeyedMirrorSkipsThem) {
    auto src = Numbered(3, 1, 32);
    src->SetColorKey(1);
    auto raw = Surface::Create(3, 1, 32);
    // Without BlitSourceKey the key value 1 is copied like any other.
    raw->Blit({0, 0, 3, 1}, *src, {0, 0, 3, 1}, qel::BlitMirrorLeftRight);
    EXPECT_EQ(PixelsOf(*raw), (std::vector<std::uint32_t>{3, 2, 1}));
    auto keyed = Surface::Create(3, 1, 32);
    keyed->Blit({0, 0, 3, 1}, *src, {0, 0, 3, 1}, qel::BlitMirrorLeftRight | qel::BlitSourceKey);
    // With the flag, the key pixel, mirrored to the right end, is skipped and the zero there
    // remains.
    EXPECT_EQ(PixelsOf(*keyed), (std::vector<std::uint32_t>{3, 2, 0}));
}

TEST(Surface, InvalidRectanglesDrawNothing) {
    struct Case {
        const char* what;
        QelRect dst;
        QelRect src;
    };
    const Case cases[] = {
        {"source past the right edge", {0, 0, 3, 2}, {1, 0, 4, 2}},
        {"source above the top", {0, 0, 3, 2}, {0, -1, 3, 1}},
        {"empty source and destination", {1, 1, 1, 1}, {0, 0, 0, 0}},
        {"inverted rectangles", {3, 2, 0, 0}, {3, 2, 0, 0}},
        {"different sizes (no stretching)", {0, 0, 4, 3}, {0, 0, 3, 2}},
        {"destination outside a surface without clip", {2, 2, 5, 4}, {0, 0, 3, 2}},
        {"destination left of a surface without clip", {-1, 0, 2, 2}, {0, 0, 3, 2}},
    };
    for (const Case& c : cases) {
        auto src = Numbered(3, 2, 32);
        auto dst = Surface::Create(4, 3, 32);
        // Without a clip rectangle, a destination that leaves the surface is rejected whole rather
        // than cut.
        EXPECT_EQ(dst->Blit(c.dst, *src, c.src), BlitResult::InvalidRect) << c.what;
        EXPECT_EQ(PixelsOf(*dst), std::vector<std::uint32_t>(12, 0)) << c.what;
    }
    auto a = Surface::Create(2, 2, 32);
    auto b = Surface::Create(2, 2, 16);
    // Source and destination must share a depth, since no conversion is done.
    EXPECT_EQ(a->Blit({0, 0, 2, 2}, *b, {0, 0, 2, 2}), BlitResult::InvalidRect) << "depths differ";
}

TEST(Surface, ClipRectangleCutsTheDestinationAndShiftsTheSource) {
    struct Case {
        const char* what;
        QelRect dst;
        std::uint32_t flags;
        std::vector<std::uint32_t> expected;
    };
    // Source 3 x 2 numbered; destination 3 x 3 with clip (0, 0, 3, 3), zero-filled.
    const Case cases[] = {
        {"hanging off the left and top", {-1, -1, 2, 1}, 0, {12, 13, 0, 0, 0, 0, 0, 0, 0}},
        {"hanging off the right and bottom", {2, 2, 5, 4}, 0, {0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"mirrored, hanging off the left", {-1, 0, 2, 2}, qel::BlitMirrorLeftRight, {2, 1, 0, 12, 11, 0, 0, 0, 0}},
        {"mirrored up-down, off the bottom", {0, 2, 3, 4}, qel::BlitMirrorUpDown, {0, 0, 0, 0, 0, 0, 11, 12, 13}},
        {"wholly outside: nothing, but no error", {5, 5, 8, 7}, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // For the first case, destination {-1, -1, 2, 1} is cut to (0, 0)-(2, 1) and the source is
    // shifted by the same one column and one row, so 12 and 13 land in the top row.
    for (const Case& c : cases) {
        auto src = Numbered(3, 2, 32);
        auto dst = Surface::Create(3, 3, 32);
        dst->SetClipRect({0, 0, 3, 3});
        // Every case returns Ok, even one wholly outside the clip, unlike the unclipped rejections
        // above.
        EXPECT_EQ(dst->Blit(c.dst, *src, {0, 0, 3, 2}, c.flags), BlitResult::Ok) << c.what;
        EXPECT_EQ(PixelsOf(*dst), c.expected) << c.what;
    }
}

TEST(Surface, FillsRespectRectanglesAndClip) {
    auto s = Surface::Create(3, 2, 16);
    EXPECT_EQ(s->Fill(nullptr, 0xABCD), BlitResult::Ok);
    EXPECT_EQ(PixelsOf(*s), std::vector<std::uint32_t>(6, 0xABCD));
    QelRect part{1, 0, 3, 1};
    // part covers (1, 0) and (2, 0), the right two pixels of the top row.
    EXPECT_EQ(s->Fill(&part, 7), BlitResult::Ok);
    EXPECT_EQ(PixelsOf(*s), (std::vector<std::uint32_t>{0xABCD, 7, 7, 0xABCD, 0xABCD, 0xABCD}));
    QelRect outside{2, 1, 4, 2};
    // Without a clip, a rectangle partly outside the surface is rejected.
    EXPECT_EQ(s->Fill(&outside, 1), BlitResult::InvalidRect);
    QelRect empty{1, 1, 1, 2};
    // A rectangle whose left equals its right is empty and is rejected too.
    EXPECT_EQ(s->Fill(&empty, 1), BlitResult::InvalidRect);
    s->SetClipRect({0, 0, 3, 2});
    // With a clip, the same rectangle is cut to its one pixel inside, (2, 1).
    EXPECT_EQ(s->Fill(&outside, 1), BlitResult::Ok);
    EXPECT_EQ(PixelsOf(*s), (std::vector<std::uint32_t>{0xABCD, 7, 7, 0xABCD, 0xABCD, 1}));
}

TEST(Surface, CopyOntoItselfWithOverlap) {
    auto s = Numbered(4, 1, 32);
    // Overlapping source and destination on one surface behave as if the source were read before
    // any write, so 1 2 3 shifted right gives 1 1 2 3.
    EXPECT_EQ(s->Blit({1, 0, 4, 1}, *s, {0, 0, 3, 1}), BlitResult::Ok);
    EXPECT_EQ(PixelsOf(*s), (std::vector<std::uint32_t>{1, 1, 2, 3}));
    auto m = Numbered(4, 1, 32);
    // Mirrored, the source 2 3 4 lands reversed in columns 0 to 2, and column 3 keeps its 4.
    EXPECT_EQ(m->Blit({0, 0, 3, 1}, *m, {1, 0, 4, 1}, qel::BlitMirrorLeftRight), BlitResult::Ok);
    EXPECT_EQ(PixelsOf(*m), (std::vector<std::uint32_t>{4, 3, 2, 4}));
}

TEST(Surface, ForcedLostAnswersLostOnceAndDrawsNothing) {
    auto src = Numbered(2, 1, 32);
    auto dst = Surface::Create(2, 1, 32);
    // The argument 1 makes exactly the next blit report Lost, as the two blits below show.
    Surface::ForceLostForTests(1);
    // A lost blit leaves the destination untouched.
    EXPECT_EQ(dst->Blit({0, 0, 2, 1}, *src, {0, 0, 2, 1}), BlitResult::Lost);
    EXPECT_EQ(PixelsOf(*dst), (std::vector<std::uint32_t>{0, 0}));
    EXPECT_EQ(dst->Blit({0, 0, 2, 1}, *src, {0, 0, 2, 1}), BlitResult::Ok);
    EXPECT_EQ(PixelsOf(*dst), (std::vector<std::uint32_t>{1, 2}));
}

TEST(Surface, LockGivesStablePointerAndPitch) {
    auto s = Surface::Create(5, 3, 24);
    std::int32_t pitch = 0;
    std::uint8_t* p = s->Lock(&pitch);
    EXPECT_TRUE(s->IsLocked());
    EXPECT_EQ(pitch, 16);  // 15 bytes rounded up to 4
    // Row 2, byte 3 is the first byte of pixel (1, 2), its low (blue) byte, so the raw value reads
    // 0x44.
    p[pitch * 2 + 3] = 0x44;
    s->Unlock();
    EXPECT_FALSE(s->IsLocked());
    EXPECT_EQ(s->GetRawPixel(1, 2), 0x44u);
    // Locking again gives the same pointer.
    EXPECT_EQ(s->Lock(), p);
    s->Unlock();
}

}  // namespace

namespace {

// A keyed copy from a surface without key pixels copies whole rows; once a
// key pixel appears, however it got there, the next keyed copy leaves it out.
TEST(Surface, KeyedCopiesSeeKeyPixelsAddedAfterAnEarlierCopy) {
    // 7 is not among the source's values 1, 2 and 3 until a case writes it at (1, 0).
    constexpr std::uint32_t key = 7;
    struct Case {
        const char* how;
        void (*addKey)(Surface& s);
    };
    const Case cases[] = {
        {"set pixel", [](Surface& s) { s.SetRawPixel(1, 0, key); }},
        {"locked write",
         [](Surface& s) {
             std::int32_t pitch = 0;
             std::uint8_t* p = s.Lock(&pitch);
             // Writes the low byte of pixel (1, 0); its other bytes are zero, so it reads as 7 at
             // every depth.
             p[s.BytesPerPixel()] = std::uint8_t(key);
             s.Unlock();
         }},
        {"fill",
         [](Surface& s) {
             const QelRect one{1, 0, 2, 1};
             s.Fill(&one, key);
         }},
        {"blit into it",
         [](Surface& s) {
             auto dot = Surface::Create(1, 1, s.BitsPerPixel());
             dot->SetRawPixel(0, 0, key);
             // The key reaches the source through Blit, from another surface.
             s.Blit({1, 0, 2, 1}, *dot, {0, 0, 1, 1});
         }},
        {"row write", [](Surface& s) { s.Row(0)[s.BytesPerPixel()] = std::uint8_t(key); }},
        {"new key", [](Surface& s) { s.SetColorKey(2); }},  // pixel (1, 0) holds 2
    };
    for (int bpp : {8, 16, 24, 32}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.how) + " at " + std::to_string(bpp));
            auto src = Numbered(3, 1, bpp);  // 1, 2, 3
            src->SetColorKey(key);
            auto dst = Surface::Create(3, 1, bpp);
            ASSERT_EQ(dst->Blit({0, 0, 3, 1}, *src, {0, 0, 3, 1}, qel::BlitSourceKey), BlitResult::Ok);
            // The first keyed copy finds no key pixel and copies all three.
            EXPECT_EQ(PixelsOf(*dst), (std::vector<std::uint32_t>{1, 2, 3}));
            c.addKey(*src);
            // Refilled with 9 so that a skipped pixel shows as 9.
            dst->Fill(nullptr, 9);
            ASSERT_EQ(dst->Blit({0, 0, 3, 1}, *src, {0, 0, 3, 1}, qel::BlitSourceKey), BlitResult::Ok);
            // Pixel (1, 0) now holds the key, whatever wrote it, and is left out.
            EXPECT_EQ(PixelsOf(*dst), (std::vector<std::uint32_t>{1, 9, 3}));
        }
    }
}

}  // namespace

namespace {

// Large surfaces take memory that earlier ones gave back; each still starts
// zero-filled, whatever the earlier one held and whatever its size.
TEST(Surface, NewSurfacesStartZeroWhenTheirMemoryIsReused) {
    // Sizes repeat and vary, and each surface is freed at the end of its iteration, so later
    // surfaces may get the memory of earlier ones.
    const int sides[][2] = {{700, 500}, {700, 500}, {300, 300}, {1000, 600}, {16, 16}};
    for (const auto& side : sides) {
        SCOPED_TRACE(std::to_string(side[0]) + " x " + std::to_string(side[1]));
        for (int bpp : {8, 32}) {
            auto s = Surface::Create(side[0], side[1], bpp);
            ASSERT_NE(s, nullptr);
            const std::uint8_t* bytes = s->Pixels();
            // Pitch times height counts the padding bytes too, and all of them must be zero.
            const std::size_t size = std::size_t(s->Pitch()) * std::size_t(side[1]);
            EXPECT_TRUE(std::all_of(bytes, bytes + size, [](std::uint8_t b) { return b == 0; })) << bpp;
            // Leaves non-zero bytes behind, which the next surface would show if its memory were
            // not zeroed.
            s->Fill(nullptr, 0xFFFFFF);
        }
    }
}

}  // namespace

namespace {

// Every way of writing a surface, each on one of two surfaces sharing their
// pixels: the one written changes, the other keeps the picture they shared.
TEST(Surface, SharedPixelsStayTheOthersWhicheverSurfaceIsWritten) {
    struct Writer {
        const char* name;
        void (*write)(Surface& s);
    };
    const Writer writers[] = {
        {"SetRawPixel", [](Surface& s) { s.SetRawPixel(1, 1, 999); }},
        {"Row", [](Surface& s) { s.Row(1)[4] = 0xEE; }},
        {"Lock",
         [](Surface& s) {
             s.Lock()[0] = 0xEE;
             s.Unlock();
         }},
        {"Fill", [](Surface& s) { s.Fill(nullptr, 7); }},
        {"FillClipped",
         [](Surface& s) {
             s.FillClipped({0, 0, 2, 2}, 7);
         }},
        {"Blit",
         [](Surface& s) {
             const auto other = Surface::Create(2, 2, 32);
             // A zero-filled 2 x 2 copied over the numbered corner changes its pixels.
             s.Blit({0, 0, 2, 2}, *other, {0, 0, 2, 2});
         }},
    };
    for (const Writer& w : writers) {
        for (const bool writeTheCopy : {true, false}) {
            SCOPED_TRACE(std::string(w.name) + (writeTheCopy ? " on the copy" : " on the original"));
            auto original = Numbered(5, 4, 32);
            // The copy starts on the same pixel buffer as the original.
            auto copy = Surface::SharingPixelsOf(*original);
            ASSERT_EQ(copy->Pixels(), original->Pixels());
            EXPECT_FALSE(copy->HasColorKey());
            // A snapshot taken before the write, for the comparisons below.
            const std::vector<std::uint32_t> before = PixelsOf(*original);
            Surface& written = writeTheCopy ? *copy : *original;
            Surface& kept = writeTheCopy ? *original : *copy;
            w.write(written);
            // Any write gives the written surface a buffer of its own first, so the two pointers
            // part.
            EXPECT_NE(written.Pixels(), kept.Pixels());
            // The surface left alone still shows the shared picture, whichever of the two was
            // written.
            EXPECT_EQ(PixelsOf(kept), before);
            EXPECT_NE(PixelsOf(written), before);
        }
    }
}

TEST(Surface, ASurfaceLockedWhenSharedGivesACopy) {
    auto original = Numbered(3, 3, 32);
    std::uint8_t* locked = original->Lock();
    auto copy = Surface::SharingPixelsOf(*original);
    // Shared while the original is locked, the new surface gets its own copy at once.
    EXPECT_NE(copy->Pixels(), original->Pixels());
    locked[0] = 0xEE;
    original->Unlock();
    // The write through the earlier lock reaches the original only.
    EXPECT_EQ(copy->GetRawPixel(0, 0), 1u);
    EXPECT_NE(original->GetRawPixel(0, 0), 1u);
}

}  // namespace
