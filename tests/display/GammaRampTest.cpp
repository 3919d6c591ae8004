// SPDX-License-Identifier: Zlib
#include <cstdint>
#include <vector>

#include "EffectsFixture.h"
#include "display/GammaRamp.h"

namespace {

// Runs each test with a full-screen gamma display already open, so pGammaControl points at it from
// the start; a test mimics windowed mode by clearing that pointer and must restore it before it
// starts another case.
class GammaRampTest : public EffectsFixture {
protected:
    // The base SetUp must run first, because it records the display globals and clears _UE before
    // UseGammaControl creates the window and display.
    void SetUp() override {
        EffectsFixture::SetUp();
        UseGammaControl();
    }
    // Entry i of the display's current ramp, all three channels checked equal.
    std::uint16_t Shown(int i) {
        // The display's ramp is read on every call, so the value reflects whichever effect updated
        // it last.
        const qel::GammaRamp& r = display->CurrentGammaRamp();
        EXPECT_EQ(r.red[i], r.green[i]);
        EXPECT_EQ(r.red[i], r.blue[i]);
        return r.red[i];
    }
    // Identity means all three channels match qel::GammaRamp::Identity; the fade-out cases show
    // its entry 255 as 65025.
    bool ShowsIdentity() {
        const qel::GammaRamp& r = display->CurrentGammaRamp();
        const qel::GammaRamp id = qel::GammaRamp::Identity();
        return r.red == id.red && r.green == id.green && r.blue == id.blue;
    }
};

TEST_F(GammaRampTest, FadeInBrightensOnceAFrameAndStopsAtTheNormalRamp) {
    // Entry 255 of the ramp set at each update; -1 marks the update that stops.
    struct Case {
        int frames;
        std::vector<int> entry255;
    };
    // Example for 4 frames: step 255 / 4 = 63.75, so entry 255 at step n is 255 * 63.75 * n
    // truncated: 16256, 32512, 48768, then 65025. The start and the first update both show step
    // one, and the fade stops at update frames + 1.
    const Case cases[] = {
        {4, {16256, 32512, 48768, 65025, -1}},  // step 63.75: 255 * 63.75 * n
        {1, {65025, -1}},
        {0, {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        GammaRamp effect;
        effect.FadeIn(c.frames);
        EXPECT_TRUE(effect.IsRunning());
        // The start sets the first step's ramp; zero frames start all black.
        EXPECT_EQ(Shown(255), c.frames == 0 ? 0 : c.entry255[0]);
        // Entry i of the first step is i times the step, truncated: 4 frames give 128 * 63.75 =
        // 8160, and 1 frame gives 128 * 255 = 32640.
        EXPECT_EQ(Shown(128), c.frames == 0 ? 0 : std::uint16_t(128 * (255.0 / c.frames)));
        for (int expected : c.entry255) {
            effect.Update();
            // The update that stops the fade-in also puts back the normal ramp.
            if (expected < 0) {
                EXPECT_FALSE(effect.IsRunning());
                EXPECT_TRUE(ShowsIdentity());
            } else {
                EXPECT_TRUE(effect.IsRunning());
                EXPECT_EQ(Shown(255), expected);
            }
        }
    }
}

TEST_F(GammaRampTest, FadeOutDarkensHoldsTheDelayAndRestoresOnlyWhenAsked) {
    struct Case {
        int frames, delay;
        bool restore;
        std::vector<int> entry255;  // after each update; -1 = stopped
        bool identityAtEnd;
    };
    // The stopping update comes at frames + delay + 2 in every case here: 4 + 2 + 2 = 8 and 0 + 3
    // + 2 = 5. The darkest ramp reached is step one (16256), never black.
    const Case cases[] = {
        // step 63.75: darkens at updates 1 to 3, holds at 4 to 7, stops at 8.
        {4, 2, true, {48768, 32512, 16256, 16256, 16256, 16256, 16256, -1}, true},
        {4, 2, false, {48768, 32512, 16256, 16256, 16256, 16256, 16256, -1}, false},
        // Zero frames never darkens: identity until it stops at update delay + 2.
        {0, 3, false, {65025, 65025, 65025, 65025, -1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " " << c.delay << " " << c.restore);
        GammaRamp effect;
        effect.FadeOut(c.frames, c.delay, c.restore);
        // Starting a fade-out leaves the ramp alone; only updates darken it.
        EXPECT_TRUE(ShowsIdentity()) << "a fade out starts from the normal ramp";
        for (int expected : c.entry255) {
            effect.Update();
            if (expected < 0) {
                EXPECT_FALSE(effect.IsRunning());
            } else {
                EXPECT_TRUE(effect.IsRunning());
                EXPECT_EQ(Shown(255), expected);
            }
        }
        // Only restore decides whether the stopping update brings back the identity. The
        // zero-frame case ends at identity even without restore because it never changed the ramp.
        EXPECT_EQ(ShowsIdentity(), c.identityAtEnd);
        if (!c.identityAtEnd) {
            EXPECT_EQ(Shown(255), 16256) << "left dark: the last ramp set stays";
        }
    }
}

TEST_F(GammaRampTest, FilterKeepsItsTintUntilTheUpdateAfterItsFrames) {
    GammaRamp effect;
    // The colour is a COLORREF, so 0x0000FF is pure red; red entry i becomes i * 255 and the other
    // channels drop to 0.
    effect.Filter(0x0000FF, 10);
    const qel::GammaRamp& r = display->CurrentGammaRamp();
    // The tint holds through 11 updates, which is frames + 1, and the 12th update ends the filter
    // and restores identity.
    for (int update = 1; update <= 11; ++update) {
        EXPECT_EQ(r.red[200], 200 * 255) << update;
        EXPECT_EQ(r.green[200], 0) << update;
        EXPECT_EQ(r.blue[255], 0) << update;
        effect.Update();
        EXPECT_TRUE(effect.IsRunning()) << update;
    }
    effect.Update();  // update 12
    EXPECT_FALSE(effect.IsRunning());
    EXPECT_TRUE(ShowsIdentity());

    // Here r is read after a second filter starts, so it must follow the display's current ramp.
    GammaRamp mixed;
    mixed.Filter(0x204080, 1);
    // 0x204080 holds red in its low byte: red 0x80, green 0x40, blue 0x20. Each entry i is i times
    // that component, so red[10] = 1280.
    EXPECT_EQ(r.red[10], 0x80 * 10);
    EXPECT_EQ(r.green[10], 0x40 * 10);
    EXPECT_EQ(r.blue[10], 0x20 * 10);
}

TEST_F(GammaRampTest, NegativeFramesNeverWrapTheRamp) {
    GammaRamp effect;
    effect.FadeIn(-5);
    // A negative count starts all black, just as zero frames does, and stops at the first update.
    EXPECT_EQ(Shown(255), 0);
    effect.Update();
    EXPECT_FALSE(effect.IsRunning());
    GammaRamp out;
    out.FadeOut(-3, 0, true);
    out.Update();
    // The ramp is checked here, not the running flag, after a single update of the negative-count
    // fade-out.
    EXPECT_TRUE(ShowsIdentity());
}

TEST_F(GammaRampTest, StartersAreRefusedWindowedOrWhileRunning) {
    struct Case {
        const char* effect;
        const char* target;
        void (*start)(GammaRamp&);
    };
    // Each target string is the signature recorded in _UE.TargetFunction by the starter that
    // refused.
    const Case cases[] = {
        {"Filter", "void GammaRamp::Filter(COLORREF,int)", [](GammaRamp& g) { g.Filter(0x00FF00, 5); }},
        {"FadeIn", "void GammaRamp::FadeIn(int)", [](GammaRamp& g) { g.FadeIn(5); }},
        {"FadeOut", "void GammaRamp::FadeOut(int,int,bool)", [](GammaRamp& g) { g.FadeOut(5, 1, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        // Running: the running fade goes on untouched.
        GammaRamp effect;
        effect.FadeIn(8);
        effect.Update();
        const std::uint16_t before = Shown(255);
        c.start(effect);
        EXPECT_STREQ(_UE.TargetFunction, c.target);
        EXPECT_EQ(std::string(_UE.ErrorMessage),
                  std::string("The effect ") + c.effect + " can't be set because another GammaRamp effect is running.");
        // The refused start leaves the kind, the counter and the ramp as the one update made them.
        EXPECT_EQ(effect.Kind(), GammaRamp::FadeInKind);
        EXPECT_EQ(effect.Counter(), 1);
        EXPECT_EQ(Shown(255), before);

        // Windowed: the gamma-control test comes first, even while running.
        pGammaControl = nullptr;
        c.start(effect);
        EXPECT_EQ(std::string(_UE.ErrorMessage),
                  std::string("The effect ") + c.effect + " can't be set because full screen mode is required.");
        GammaRamp idle;
        c.start(idle);
        EXPECT_FALSE(idle.IsRunning());
        EXPECT_EQ(idle.Kind(), GammaRamp::Idle);
        // Restored so the next case can start its running fade.
        pGammaControl = display.get();
    }
}

TEST_F(GammaRampTest, LosingFullScreenEndsTheFadeWithoutTouchingTheDisplay) {
    GammaRamp effect;
    effect.FadeOut(4, 0, true);
    effect.Update();
    const std::uint16_t dark = Shown(255);
    pGammaControl = nullptr;
    // An update without gamma control stops the effect and goes idle. It does not restore the
    // ramp, even with restore set, so the dark ramp stays on screen.
    effect.Update();
    EXPECT_FALSE(effect.IsRunning());
    EXPECT_EQ(effect.Kind(), GammaRamp::Idle);
    EXPECT_EQ(Shown(255), dark);
}

TEST_F(GammaRampTest, ASavedFadeResumesFromItsCounter) {
    GammaRamp effect;
    effect.FadeIn(5);
    effect.Update();
    effect.Update();
    const std::vector<unsigned char> bytes = SaveBytes(effect);
    // The record is four 32-bit fields (kind, then counter), a running byte at offset 16, the
    // 1536-byte ramp (3 channels * 256 entries * 2 bytes) at offset 17, then five more bytes: 1558
    // in all.
    ASSERT_EQ(bytes.size(), 4u * 4 + 1 + 1536 + 4 + 1);
    EXPECT_EQ(bytes[0], 1) << "kind first";
    EXPECT_EQ(bytes[4], 2) << "then the counter";
    // The ramp shown, each channel's entries in turn, each little-endian.
    const qel::GammaRamp& shown = display->CurrentGammaRamp();
    std::vector<unsigned char> ramp;
    for (const auto* channel : {&shown.red, &shown.green, &shown.blue})
        for (std::uint16_t v : *channel) ramp.insert(ramp.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 17, bytes.begin() + 17 + 1536), ramp);

    GammaRamp loaded;
    ASSERT_TRUE(LoadBytes(loaded, bytes));
    // Saving the loaded effect must reproduce the record byte for byte.
    EXPECT_EQ(SaveBytes(loaded, "again.bin"), bytes);
    EXPECT_TRUE(loaded.IsRunning());
    // Each effect sets the shared display ramp on its own update, so the value is read right after
    // each one to compare them.
    for (int update = 3; update <= 5; ++update) {
        effect.Update();
        const std::uint16_t fromOriginal = Shown(255);
        loaded.Update();
        EXPECT_EQ(Shown(255), fromOriginal) << update;
    }
    // A 5-frame fade stops at update 6, so the loaded copy ends on time.
    loaded.Update();
    EXPECT_FALSE(loaded.IsRunning());
}

TEST_F(GammaRampTest, CorruptRecordsAreRefusedAndChangeNothing) {
    GammaRamp source;
    source.FadeOut(6, 2, false);
    const std::vector<unsigned char> good = SaveBytes(source);
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    std::vector<unsigned char> unknownKind = good, idleRunning = good, stoppedWithKind = good;
    // A kind of 7 is unknown, and -1 is the idle kind paired with the running byte still set.
    PutI32(unknownKind, 0, 7);
    PutI32(idleRunning, 0, -1);
    // Byte 16 is the running flag; clearing it leaves a fade-out kind with nothing running.
    stoppedWithKind[16] = 0;
    const Case cases[] = {
        {"unknown kind", unknownKind},
        {"running without a kind", idleRunning},
        {"a kind but not running", stoppedWithKind},
        {"truncated", std::vector<unsigned char>(good.begin(), good.begin() + 100)},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GammaRamp target;
        target.FadeIn(3);
        target.Update();
        // The target is mid-fade, so a refused load must leave its full record unchanged, byte for
        // byte.
        const std::vector<unsigned char> before = SaveBytes(target, "before.bin");
        EXPECT_FALSE(LoadBytes(target, c.bytes));
        EXPECT_EQ(SaveBytes(target, "after.bin"), before);
        // Five more updates take the 3-frame fade past its stop at update 4, which shows the kept
        // state still ends normally.
        for (int i = 0; i < 5; ++i) target.Update();
        EXPECT_FALSE(target.IsRunning());
    }
}

}  // namespace
