// SPDX-License-Identifier: Zlib
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "EffectsFixture.h"
#include "display/RandomDissolve.h"

namespace {

// Fixture helpers for the dissolve tests: they read the block grid through Columns, Rows and
// Marked and read the back buffer through the fixture's Pixel.
class RandomDissolveTest : public EffectsFixture {
protected:
    // Sums Marked over the whole Columns by Rows grid, so it is 0 for the empty grid of a display
    // smaller than one block.
    int MarkedCount(const RandomDissolve& d) const {
        int n = 0;
        for (int x = 0; x < d.Columns(); ++x)
            for (int y = 0; y < d.Rows(); ++y) n += d.Marked(x, y);
        return n;
    }
    void Step(RandomDissolve& d) {
        // Clearing the back buffer to 0 before each Update means the pixels read afterwards are
        // only what that one update painted.
        back->Fill(nullptr, 0);
        d.Update();
    }
    std::vector<std::uint32_t> Pixels() const {
        std::vector<std::uint32_t> v;
        for (int y = 0; y < back->Height(); ++y)
            for (int x = 0; x < back->Width(); ++x) v.push_back(Pixel(x, y));
        return v;
    }
};

TEST_F(RandomDissolveTest, TheGridAndBlocksPerFrameComeFromTheDisplay) {
    struct Case {
        int width, height, frames;
        int columns, rows, perFrame;
    };
    // Blocks are 5 pixels square: 640 x 480 gives 128 x 96 = 12288 blocks; 64 x 48 gives 12 x 9 =
    // 108, and 108 / 10 = 10.8 is truncated to 10; a 4 x 4 display holds no whole block.
    const Case cases[] = {
        {640, 480, 60, 128, 96, 204},                           // 12288 / 60, truncated
        {64, 48, 10, 12, 9, 10},      {64, 48, 0, 12, 9, 108},  // no frames to spread over: every block at once
        {64, 48, -3, 12, 9, 108},     {4, 4, 5, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.frames);
        displayWidth = c.width;
        displayHeight = c.height;
        RandomDissolve d;
        EXPECT_EQ(d.Columns(), c.columns);
        EXPECT_EQ(d.Rows(), c.rows);
        d.OneColor(0xFF, c.frames, 0);
        EXPECT_EQ(d.BlocksPerFrame(), c.perFrame);
    }
}

TEST_F(RandomDissolveTest, OneColorCoversEveryBlockOnceAndLeavesTheRaggedEdgeAlone) {
    // 64 x 48: 12 x 9 blocks cover 60 x 45 pixels.
    UseDisplay(64, 48);
    RandomDissolve d;
    // A delay of 300 keeps the dissolve running well after all 108 blocks are marked, so the loop
    // ends on the count and IsRunning is still true.
    d.OneColor(0x0000FF, 10, 300);
    int marked = 0;
    int update = 0;
    while (MarkedCount(d) < 108 && update < 300) {
        Step(d);
        ++update;
        const int now = MarkedCount(d);
        EXPECT_GE(now, marked);
        // Each update marks between none and BlocksPerFrame new blocks, and marks are never taken
        // back while it runs.
        EXPECT_LE(now - marked, d.BlocksPerFrame()) << "never more than blocks per frame";
        marked = now;
    }
    ASSERT_EQ(MarkedCount(d), 108);
    EXPECT_TRUE(d.IsRunning());
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) ASSERT_EQ(Pixel(x, y), (x < 60 && y < 45) ? 0xFF0000u : 0u) << x << "," << y;
}

TEST_F(RandomDissolveTest, EndsTheUpdateAfterItsCounterPassesFramesPlusDelay) {
    UseDisplay(64, 48);
    RandomDissolve d;
    // With 30 frames and a delay of 1, the dissolve still runs after 32 updates and stops on the
    // 33rd; at 3 blocks an update at most 96 of the 108 blocks are marked by then.
    d.OneColor(0xFFFFFF, 30, 1);  // 3 blocks per update
    for (int update = 1; update <= 32; ++update) {
        Step(d);
        EXPECT_TRUE(d.IsRunning()) << update;
    }
    EXPECT_GT(MarkedCount(d), 0);
    EXPECT_LT(MarkedCount(d), 108) << "ends with blocks still unmarked";
    Step(d);
    // The stopping update returns to Idle, clears every mark and BlocksPerFrame, and paints
    // nothing into the cleared buffer.
    EXPECT_FALSE(d.IsRunning());
    EXPECT_EQ(d.Kind(), RandomDissolve::Idle);
    EXPECT_EQ(MarkedCount(d), 0);
    EXPECT_EQ(d.BlocksPerFrame(), 0);
    for (std::uint32_t p : Pixels()) ASSERT_EQ(p, 0u) << "nothing painted by the stopping update";
}

TEST_F(RandomDissolveTest, ColoursFollowTheKindAndTheDepth) {
    struct Case {
        int depth;
        bool blackAndWhite;
    };
    for (const Case& c : {Case{8, true}, Case{32, true}, Case{8, false}, Case{32, false}}) {
        SCOPED_TRACE(testing::Message() << c.depth << (c.blackAndWhite ? " black and white" : " multi colour"));
        UseDisplay(64, 48, c.depth);
        RandomDissolve d;
        if (c.blackAndWhite) {
            // One frame spreads all 108 blocks over a single update, so after the first Step every
            // block is marked.
            d.BlackAndWhite(1, 0);
        } else {
            d.MultiColor(1, 0);
        }
        Step(d);
        std::set<std::uint32_t> seen;
        for (int x = 0; x < 12; ++x)
            for (int y = 0; y < 9; ++y) {
                if (!d.Marked(x, y)) continue;
                const std::uint32_t p = Pixel(5 * x, 5 * y);
                // Each block's anti-diagonal must match its top-left pixel, which checks that a
                // block is filled with one colour.
                for (int i = 0; i < 5; ++i) ASSERT_EQ(Pixel(5 * x + i, 5 * y + 4 - i), p) << "one colour per block";
                seen.insert(p);
            }
        if (c.depth == 8 && c.blackAndWhite) {
            // At 8 bits black and white use only the pixel values 0 and 255; at 32 bits the check
            // below wants the three colour bytes equal and the top byte 0.
            EXPECT_EQ(seen, (std::set<std::uint32_t>{0, 255}));
        } else {
            EXPECT_GT(seen.size(), 5u);
        }
        if (c.depth == 32 && c.blackAndWhite) {
            for (std::uint32_t p : seen) EXPECT_TRUE((p & 0xFF) == ((p >> 8) & 0xFF) && (p & 0xFF) == (p >> 16)) << p;
        }
        // Every marked block is painted again with new colours each update.
        const std::vector<std::uint32_t> first = Pixels();
        Step(d);
        EXPECT_NE(Pixels(), first);
    }
}

TEST_F(RandomDissolveTest, StartersAreRefusedWhileADissolveRuns) {
    UseDisplay(64, 48);
    struct Case {
        const char* effect;
        const char* target;
        void (*start)(RandomDissolve&);
    };
    const Case cases[] = {
        {"OneColor", "void RandomDissolve::OneColor(COLORREF,int,int)", [](RandomDissolve& d) { d.OneColor(1, 2, 3); }},
        {"BlackAndWhite", "void RandomDissolve::BlackAndWhite(int,int)",
         [](RandomDissolve& d) { d.BlackAndWhite(2, 3); }},
        {"MultiColor", "void RandomDissolve::MultiColor(int,int)", [](RandomDissolve& d) { d.MultiColor(2, 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        RandomDissolve d;
        // Twenty frames and one Step leave this dissolve running, so every starter below meets a
        // running one.
        d.MultiColor(20, 0);
        Step(d);
        const std::vector<unsigned char> before = SaveBytes(d);
        c.start(d);
        EXPECT_STREQ(_UE.TargetFunction, c.target);
        EXPECT_EQ(std::string(_UE.ErrorMessage), std::string("The effect ") + c.effect +
                                                     " can't be set because another RandomDissolve effect is running.");
        // A refused starter must leave the saved record byte for byte as it was.
        EXPECT_EQ(SaveBytes(d, "after.bin"), before);
    }
}

TEST_F(RandomDissolveTest, ASavedDissolveContinuesTheSameSequence) {
    UseDisplay(64, 48);
    RandomDissolve d;
    d.BlackAndWhite(8, 2);
    Step(d);
    Step(d);
    const std::vector<unsigned char> bytes = SaveBytes(d);
    // For the 12 x 9 grid the record is 277 bytes: three 32-bit fields, one byte for each of the
    // 108 blocks, then fixed-size state.
    ASSERT_EQ(bytes.size(), 3u * 4 + 108 + 4 * 4 + 1 + 4 + 136);
    RandomDissolve loaded;
    ASSERT_TRUE(LoadBytes(loaded, bytes));
    EXPECT_EQ(SaveBytes(loaded, "again.bin"), bytes);
    // Both dissolves must paint the same pixels from update 3 on; with 8 frames and a delay of 2
    // they stop by update 12, as the 30-plus-1 case stops on update 33.
    for (int update = 3; update <= 12; ++update) {
        Step(d);
        const std::vector<std::uint32_t> expected = Pixels();
        Step(loaded);
        ASSERT_EQ(Pixels(), expected) << update;
        EXPECT_EQ(loaded.IsRunning(), d.IsRunning());
    }
    EXPECT_FALSE(loaded.IsRunning());
}

TEST_F(RandomDissolveTest, HostileRecordsAreRefusedWithoutTouchingTheDissolve) {
    UseDisplay(64, 48);
    RandomDissolve source;
    source.OneColor(0xFF, 5, 0);
    Step(source);
    const std::vector<unsigned char> good = SaveBytes(source);
    std::vector<unsigned char> negative = good, huge = good, wide = good, tooManyBlocks = good;
    // The fields at offsets 0, 4 and 8 hold the column count, the row count and the marked-block
    // count; 109 is more than the 108-block grid holds.
    PutI32(negative, 0, -12);
    PutI32(huge, 0, 0x7FFFFFFF);
    PutI32(wide, 4, 100000);  // 12 x 100000 bytes: more than the file holds
    PutI32(tooManyBlocks, 8, 109);
    const std::vector<unsigned char> cases[] = {
        negative, huge, wide, tooManyBlocks, std::vector<unsigned char>(good.begin(), good.begin() + 50), {}};
    for (const auto& bad : cases) {
        RandomDissolve target;
        target.MultiColor(4, 0);
        Step(target);
        const std::vector<unsigned char> before = SaveBytes(target, "before.bin");
        EXPECT_FALSE(LoadBytes(target, bad));
        EXPECT_EQ(SaveBytes(target, "after.bin"), before);
        // The target keeps its own 4-frame run after a refused load, so it stops within these six
        // more updates.
        for (int i = 0; i < 6; ++i) Step(target);
        EXPECT_FALSE(target.IsRunning());
    }
}

TEST_F(RandomDissolveTest, AGridFromAnotherDisplaySizePaintsOnlyWhatFits) {
    // A record from a 640 x 480 display loaded while the display is 64 x 48.
    displayWidth = 640;
    displayHeight = 480;
    RandomDissolve big;
    // One frame puts all 12288 blocks of the 640 x 480 grid in the first update; big is saved
    // before any Step.
    big.OneColor(0xFFFFFF, 1, 1);
    std::vector<unsigned char> bytes = SaveBytes(big);
    UseDisplay(64, 48);
    RandomDissolve small;
    ASSERT_TRUE(LoadBytes(small, bytes));
    EXPECT_EQ(small.Columns(), 128);
    Step(small);
    int white = 0;
    for (std::uint32_t p : Pixels()) white += p == 0xFFFFFF;
    // The blocks that fit cover 60 x 45 = 2700 of the 3072 pixels, well over half.
    EXPECT_GT(white, 64 * 48 / 2) << "the blocks that fit are painted, the rest clipped";
    Step(small);
    Step(small);
    Step(small);
    // One frame and a delay of 1 end on the fourth update, as frames plus delay plus 2 did above.
    EXPECT_FALSE(small.IsRunning());
}

}  // namespace
