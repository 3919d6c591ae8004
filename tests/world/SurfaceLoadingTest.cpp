// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include "WorldFixture.h"
#include "display/GeometricsDrawn.h"
#include "display/SurfaceLoadingInternal.h"
#include "foundation/UserError.h"
#include "input/QelCursor.h"
#include "platform/Resources.h"
#include "sprites/AnimationElem.h"
#include "sprites/FrameElem.h"
#include "sprites/SpriteListInternal.h"

// Resource table defined elsewhere in the test program; the lookup test installs it so that its
// both.bmp, 3 pixels wide, is found before the 5-pixel file of the same name.
extern const qel::ResourceTable worldTestResources;

namespace {

using SurfaceLoading = WorldFixture;

// Used both as the transparent colour passed to LoadImageFile and as the TransparentColor of every
// frame that OneFrame builds.
constexpr COLORREF kKey = 0xDC00FF;  // COLORREF of red 0xFF, green 0x00, blue 0xDC

// A 6 x 4 picture: key pixels in column 0, near-key in column 1, ids elsewhere.
std::uint32_t KeyedPicture(int x, int y) {
    if (x == 0) return 0xFF00DC;  // the key as 0x00RRGGBB
    if (x == 1) return 0xFF00DB;  // one step off the key in blue
    return IdColour(x, y);
}

// Loads the same file at each display depth and checks that the stored key equals the key mapped
// into the surface's own format. It then blits with source keying onto a green-filled target, so
// keyed pixels leave the background showing.
TEST_F(SurfaceLoading, ColourKeyRoundTripsAtEveryDepth) {
    Bitmap("keyed.bmp", 6, 4, KeyedPicture);
    for (int depth : {32, 24, 16}) {
        displayDepth = depth;
        qel::Surface* s = LoadImageFile(nullptr, "keyed.bmp", kKey);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Width(), 6);
        EXPECT_EQ(s->ColorKey(), ColorMatch(s, kKey));
        // At 16 bits the key packs as 5-6-5: red 0xFF >> 3 = 31, shifted by 11, gives 0xF800;
        // green is 0; blue 0xDC >> 3 = 27 = 0x1B; together 0xF81B. Blue 0xDB also shifts to 27,
        // which is why column 1 turns transparent below.
        if (depth == 16) {
            EXPECT_EQ(ColorMatch(s, kKey), 0xF81Bu);
        }
        // The target has the loaded surface's depth, so its raw pixels compare directly with the
        // mapped background value.
        auto target = qel::Surface::Create(6, 4, depth);
        const std::uint32_t background = target->MapColor(0x00FF00);
        target->Fill(nullptr, background);
        target->Blit(QelRect{0, 0, 6, 4}, *s, QelRect{0, 0, 6, 4}, qel::BlitSourceKey);
        for (int y = 0; y < 4; ++y) {
            EXPECT_EQ(target->GetRawPixel(0, y), background) << depth;
            // At 16 bits the near-key colour packs to the key's value and turns
            // transparent too; at 24 and 32 bits it stays.
            EXPECT_EQ(target->GetRawPixel(1, y) == background, depth == 16) << depth;
            // Column 3 holds id colours, which never equal the key, so it must be drawn at every
            // depth.
            EXPECT_NE(target->GetRawPixel(3, y), background) << depth;
        }
        ReleaseSurface(s);
        // ReleaseSurface takes the pointer by reference and clears it, as this check requires.
        EXPECT_EQ(s, nullptr);
    }
}

// A program resource shadows a file of the same name. A missing image gives a null surface, while
// the size queries fall back to 32 instead of failing.
TEST_F(SurfaceLoading, LookupOrderAndMissingImages) {
    Bitmap("both.bmp", 5, 5);
    qel::SetProgramResources(&worldTestResources);
    qel::Surface* s = LoadImageFile(nullptr, "both.bmp", 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Width(), 3) << "the program's resource comes first";
    ReleaseSurface(s);
    // With the table removed, the size queries read the 5 x 5 file written above.
    qel::SetProgramResources(nullptr);
    // The const_cast is there only because the size queries take a non-const char pointer.
    EXPECT_EQ(GetBmpWidth(const_cast<char*>("both.bmp")), 5);
    EXPECT_EQ(GetBmpHeight(const_cast<char*>("both.bmp")), 5);
    EXPECT_EQ(LoadImageFile(nullptr, "missing.bmp", 0), nullptr);
    EXPECT_EQ(GetBmpWidth(const_cast<char*>("missing.bmp")), 32);
    // A null name gets the same fallback size as a missing file.
    EXPECT_EQ(GetBmpHeight(nullptr), 32);
}

class ActorSurfaces : public WorldFixture {
protected:
    // Empties the actor table that OneFrame filled before the base fixture restores the display
    // depth and the view.
    void TearDown() override {
        EmptyActorTable();
        WorldFixture::TearDown();
    }
    // Gives the actor in this slot one animation holding one frame, built with new[]. It returns
    // the frame so the test can read the Surfaces array that LoadActorSurfaces fills.
    FrameElem& OneFrame(int slot, const char* file, int w, int h, bool hflip, bool vflip) {
        SpriteElem& s = SpriteList[slot];
        s.AnimationCount = 1;
        s.Animations = new AnimationElem[1];
        s.Animations[0].FrameCount = 1;
        s.Animations[0].Frames = new FrameElem[1];
        FrameElem& f = s.Animations[0].Frames[0];
        f.FileName = file;
        f.Width = w;
        f.Height = h;
        f.HasHFlip = hflip;
        f.HasVFlip = vflip;
        f.TransparentColor = kKey;
        return f;
    }
};

// The unflipped surface keeps the whole 7 x 5 picture, while each mirrored copy is cut to the
// frame's 6 x 4 and reversed inside it. With a horizontal flip, copy column 0 reads picture column
// 5 and column 5 reads column 0; picture column 6 and row 4 appear in no copy.
TEST_F(ActorSurfaces, MirroredCopiesArePixelExact) {
    Bitmap("actor.bmp", 7, 5);
    FrameElem& f = OneFrame(3, "actor.bmp", 6, 4, true, true);  // the top-left 6 x 4
    LoadActorSurfaces();
    const qel::Surface* plain = f.Surfaces[FrameElem::Unflipped];
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Width(), 7) << "the image keeps its own size";
    const struct {
        int index;
        bool h, v;
    } variants[] = {
        {FrameElem::HorizontalFlip, true, false},
        {FrameElem::VerticalFlip, false, true},
        {FrameElem::BothFlips, true, true},
    };
    for (const auto& v : variants) {
        const qel::Surface* m = f.Surfaces[v.index];
        ASSERT_NE(m, nullptr) << v.index;
        ASSERT_EQ(m->Width(), 6);
        ASSERT_EQ(m->Height(), 4);
        EXPECT_EQ(m->ColorKey(), plain->ColorKey());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ(m->GetRawPixel(x, y), plain->GetRawPixel(v.h ? 5 - x : x, v.v ? 3 - y : y))
                    << "variant " << v.index << " at " << x << "," << y;
    }
    // A second load makes nothing new.
    qel::Surface* before[4];
    // The pointers are kept so the test can check that a second LoadActorSurfaces reuses each
    // surface instead of replacing it.
    for (int i = 0; i < 4; ++i) before[i] = f.Surfaces[i];
    LoadActorSurfaces();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f.Surfaces[i], before[i]);
    ReleaseActorSurfaces();
    // ReleaseActorSurfaces clears all four slots, the plain one included.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f.Surfaces[i], nullptr);
}

// A frame whose picture cannot be found gets no surfaces at all, and a frame with a zero side gets
// its plain surface but no flipped copies.
TEST_F(ActorSurfaces, FlippedFramesWithoutAnImageOrASizeMakeNoCopies) {
    FrameElem& missing = OneFrame(0, "missing.bmp", 8, 8, true, true);
    Bitmap("tiny.bmp", 4, 4);
    FrameElem& zero = OneFrame(1, "tiny.bmp", 0, 4, true, true);
    SpriteList[2].AnimationCount = 1;
    // AnimationCount says 1 but no frames are set, so LoadActorSurfaces must step over an
    // animation that has no frame array.
    SpriteList[2].Animations = new AnimationElem[1];  // an animation without frames
    LoadActorSurfaces();
    // missing.bmp is never written, so there is no plain surface to mirror.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(missing.Surfaces[i], nullptr) << i;
    EXPECT_NE(zero.Surfaces[FrameElem::Unflipped], nullptr);
    // Slots 0 to 2 must be empty while the plain slot is filled, so these are the three copies. A
    // width of 0 stops them even though tiny.bmp loads.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(zero.Surfaces[i], nullptr) << i;
}

// A size that no picture has is told once per frame, with the frame's place;
// a size of 0 (nothing drawn on purpose) is not.
TEST_F(ActorSurfaces, AFrameSizedBelowZeroOrPastAnyPictureIsReportedWithItsPlace) {
    Bitmap("walker.bmp", 4, 4);
    const struct {
        int slot, width, height;
        const char* reported;  // null: nothing
    } cases[] = {
        {0, -32, 32, "Frame 0 of animation 0 of actor 0 (walker.bmp) is -32 x 32 pixels"},
        {1, 32, -1, "Frame 0 of animation 0 of actor 1 (walker.bmp) is 32 x -1 pixels"},
        {2, FrameElem::MaxSide + 1, 4, "Frame 0 of animation 0 of actor 2 (walker.bmp) is 16385 x 4 pixels"},
        {3, 0, 0, nullptr},
        {4, FrameElem::MaxSide, 4, nullptr},
    };
    // Every case uses the same 4 x 4 picture, so only the frame's own size decides whether it is
    // reported.
    for (const auto& c : cases) OneFrame(c.slot, "walker.bmp", c.width, c.height, true, false);
    UserError::Errors.Clear();
    LoadActorSurfaces();
    // The second load must add no report, because each bad frame is told only once.
    LoadActorSurfaces();  // a level's second load
    unsigned reported = 0;
    for (const auto& c : cases) {
        if (c.reported == nullptr) continue;
        // Reports must come in slot order, one for each case that has a text.
        ASSERT_LT(reported, UserError::Errors.Size());
        const UserError& report = UserError::Errors[reported++];
        EXPECT_STREQ(report.ObjectType, "Frame");
        EXPECT_EQ(std::string(report.ErrorMessage),
                  std::string(c.reported) + ": its Width and Height must be the size of its picture, 0 to 16384.");
    }
    // Case 3 (0 x 0) and case 4 (exactly MaxSide wide) add nothing, so the count ends at three.
    EXPECT_EQ(UserError::Errors.Size(), reported);
}

// A frame without its picture is drawn as nothing: the game is told once per
// file, with the path the picture was looked for at.
TEST_F(ActorSurfaces, AFrameWhosePictureCannotBeHadIsReportedWithItsPath) {
    Bitmap("good.bmp", 4, 4);
    // Six bytes that start like a bitmap but hold no image: the file exists yet fails to load,
    // which gives the second kind of message.
    ScratchFolder::WriteAll(dir.File("broken.bmp"), {'B', 'M', 0, 1, 2, 3});
    OneFrame(0, "good.bmp", 4, 4, false, false);
    OneFrame(1, "missing.bmp", 4, 4, false, false);
    OneFrame(2, "broken.bmp", 4, 4, false, false);
    OneFrame(3, "missing.bmp", 4, 4, false, false);  // the same file in another actor
    // The built-in cursor's picture, a resource the program need not have.
    OneFrame(QelCursor::BuiltInActor, "TEXTSCURSOR", 10, 19, false, false);
    UserError::Errors.Clear();  // what earlier tests reported of the same files
    LoadActorSurfaces();
    LoadActorSurfaces();  // a level's second load
    // Two reports, not four: the cursor's picture adds none, and missing.bmp, used by two actors
    // and loaded twice, is told once.
    ASSERT_EQ(UserError::Errors.Size(), 2u);
    const struct {
        const char* file;
        std::string message;
    } expected[] = {
        {"missing.bmp", "The bitmap file " + dir.File("missing.bmp") + " does not exist."},
        {"broken.bmp", "Error loading the " + dir.File("broken.bmp") + " bitmap file."},
    };
    for (unsigned i = 0; i < 2; ++i) {
        const UserError& report = UserError::Errors[i];
        EXPECT_STREQ(report.ObjectType, "Frame");
        EXPECT_STREQ(report.ObjectName, expected[i].file);
        EXPECT_EQ(report.ErrorMessage, expected[i].message);
    }
    EXPECT_STREQ(_UE.ObjectType, "") << "the game's context is given back";
}

// ResetView(100, 50) puts world point (100, 50) at screen pixel (0, 0), so the drawing calls take
// world coordinates while pixels are read on screen.
TEST_F(SurfaceLoading, LinesAndCirclesInWorldCoordinates) {
    ResetView(100, 50);
    ClearBack(0);
    GeometricsDrawn draw;
    draw.Line(100, 50, 110, 50, 0xFFFFFF);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(Pixel(x, 0), 0xFFFFFFu) << x;
    EXPECT_EQ(Pixel(10, 0), 0u) << "the end pixel is not drawn";

    ClearBack(0);
    // The colour is a COLORREF with blue in its high byte, so 0x0000FF is red and reads back as
    // 0xFF0000 from the 0x00RRGGBB raw pixel.
    draw.Line(105, 50, 0x0000FF);  // from the screen's top-left corner
    EXPECT_EQ(Pixel(0, 0), 0xFF0000u);
    // Screen x 4 is the last pixel before world x 105.
    EXPECT_EQ(Pixel(4, 0), 0xFF0000u);

    ClearBack(0);
    // World centre (120, 70) is screen (20, 20), so with radius 10 every lit pixel must lie in
    // columns and rows 10 to 29.
    draw.Circle(120, 70, 10, 0x00FF00);  // box (10,10)-(30,30) on screen
    int drawn = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            if (Pixel(x, y) == 0) continue;
            ++drawn;
            EXPECT_TRUE(x >= 10 && x < 30 && y >= 10 && y < 30) << x << "," << y;
            // The circle must be symmetric about 19.5 on both axes, so x = 10 pairs with 29.
            EXPECT_NE(Pixel(39 - x, y), 0u) << "mirror of " << x << "," << y;
            EXPECT_NE(Pixel(x, 39 - y), 0u) << "mirror of " << x << "," << y;
        }
    // More than 40 lit pixels shows the outline was actually drawn and not left almost empty.
    EXPECT_GT(drawn, 40);

    ClearBack(0);
    ResetView(0, 0);
    // End points a million pixels off screen must be clipped to the 64 visible columns of row 5,
    // leaving rows 4 and 6 untouched.
    draw.Line(-1e6f, 5, 1e6f, 5, 0xFFFFFF);
    for (int x = 0; x < 64; ++x) EXPECT_EQ(Pixel(x, 5), 0xFFFFFFu) << x;
    EXPECT_EQ(Pixel(0, 4), 0u);
    EXPECT_EQ(Pixel(0, 6), 0u);
}

}  // namespace
