// SPDX-License-Identifier: Zlib
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "common/BmpWriter.h"
#include "display/DisplayInternal.h"
#include "display/LoadingInternal.h"
#include "display/Screen.h"
#include "display/SurfaceLoadingInternal.h"
#include "platform/AudioBuffer.h"
#include "platform/Display.h"
#include "platform/MessageBox.h"
#include "platform/Palette.h"
#include "platform/Surface.h"
#include "platform/Window.h"
#include "runtime/EngineGlobalsInternal.h"
#include "runtime/Game.h"
#include "runtime/GameNode.h"
#include "sprites/AnimationElem.h"
#include "sprites/FrameElem.h"
#include "sprites/Sprite.h"
#include "sprites/SpriteList.h"
#include "world/Map.h"
#include "world/ViewPort.h"
#include "sound/Sound.h"
#include "../sound/SoundFixture.h"
#include "testing/TestHooks.h"

namespace {

// A game window of the display size, released with the display.
class DisplayTest : public ::testing::Test {
protected:
    // The threadsafe style re-runs the test binary for each EXPECT_EXIT, so the child starts
    // clean. The message-box observer is cleared so no earlier test's observer sees the boxes.
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        qel::SetMessageBoxObserver({});
    }
    // Sets a 64 x 48 mode of the given depth and a desktop depth for the tests, then creates the
    // window. Calling DisplayInit is left to each test.
    void Open(int depth, bool windowed, int desktopDepth) {
        qel::SetDesktopDepthForTests(desktopDepth);
        SetMode(64, 48, depth);
        _IsWindowed = windowed;
        qel::WindowDesc desc;
        desc.clientWidth = 64;
        desc.clientHeight = 48;
        _Ghwnd = qel::Window::Create(desc);
        ASSERT_NE(_Ghwnd, nullptr);
    }
    // Looped tests also call this between cases. It releases the display and the window, then
    // restores the 640 x 480 x 16 mode and a desktop depth of 0, so the next Open starts from
    // those values.
    void TearDown() override {
        DisplayRelease();
        if (_Ghwnd != nullptr) qel::DestroyWindow(_Ghwnd);
        _Ghwnd = nullptr;
        qel::SetDesktopDepthForTests(0);
        SetMode(640, 480, 16);
    }
};

// The expected back-buffer format: bits per pixel, and above 8 bits the red, green and blue masks.
struct Format {
    int bits;
    std::uint32_t red, green, blue;
};

}  // namespace

TEST_F(DisplayTest, SetUpGivesTheBackBufferFormatOfTheMode) {
    struct Case {
        int depth;
        bool windowed;
        int desktop;
        Format format;
    };
    // Windowed modes at the desktop's depth get that depth. Full-screen modes get their own depth
    // whatever the desktop shows. 16 bit means masks 5-6-5, and 24 and 32 bit mean 8-8-8. A
    // windowed 15-bit mode takes the desktop's 32 bits.
    const Case cases[] = {
        {8, true, 8, {8, 0, 0, 0}},
        {16, true, 16, {16, 0xF800, 0x07E0, 0x001F}},
        {24, true, 24, {24, 0xFF0000, 0xFF00, 0xFF}},
        {32, true, 32, {32, 0xFF0000, 0xFF00, 0xFF}},
        {8, false, 32, {8, 0, 0, 0}},
        {16, false, 32, {16, 0xF800, 0x07E0, 0x001F}},
        {24, false, 32, {24, 0xFF0000, 0xFF00, 0xFF}},
        {32, false, 16, {32, 0xFF0000, 0xFF00, 0xFF}},
        {15, true, 32, {32, 0xFF0000, 0xFF00, 0xFF}},  // passes silently in the desktop's format
    };
    for (const Case& c : cases) {
        Open(c.depth, c.windowed, c.desktop);
        ASSERT_TRUE(DisplayInit()) << c.depth;
        ASSERT_NE(pBackBuffer, nullptr);
        const qel::PixelFormat& f = pBackBuffer->Format();
        EXPECT_EQ(f.bitsPerPixel, c.format.bits) << c.depth << (c.windowed ? " windowed" : " full screen");
        // At 8 bits the format is palettised, so the masks are not checked.
        if (c.format.bits > 8) {
            EXPECT_EQ(f.redMask, c.format.red) << c.depth;
            EXPECT_EQ(f.greenMask, c.format.green) << c.depth;
            EXPECT_EQ(f.blueMask, c.format.blue) << c.depth;
        }
        EXPECT_EQ(pBackBuffer->Width(), 64);
        // A gamma control exists in full screen and only there.
        EXPECT_EQ(pGammaControl != nullptr, !c.windowed) << c.depth;
        EXPECT_NE(pScreen, nullptr);
        // Called by hand so that each case opens a fresh window. gtest calls it once more after
        // the test, when the display is already released and the window is null.
        TearDown();
    }
}

TEST_F(DisplayTest, ModeTheDesktopCannotShowEndsTheGame) {
    struct Case {
        int depth;
        bool windowed;
        const char* message;
    };
    const Case cases[] = {
        {8, true, "Please set your display device to 256 colors."},
        {16, true, "Please set your display device to 16 bit."},
        {24, true, "Please set your display device to 24 bit."},
        {32, true, "Please set your display device to 32 bit."},
        {15, false, "The mode 64 X 48 X 15 is not supported."},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                Open(c.depth, c.windowed, c.depth == 32 ? 16 : 32);
                DisplayInit();
            },
            testing::ExitedWithCode(1), c.message)
            << c.depth;
    }
}

// Without a window, DisplayInit returns false and no back buffer is made.
TEST_F(DisplayTest, DisplayWithoutAWindowFails) {
    _Ghwnd = nullptr;
    EXPECT_FALSE(DisplayInit());
    EXPECT_EQ(pBackBuffer, nullptr);
}

TEST_F(DisplayTest, LoadingScreenIsRedTextOnBlackAtTheTopLeft) {
    Open(32, true, 32);
    ASSERT_TRUE(DisplayInit());
    // Starts from white, so any part of the frame the loading screen failed to cover would count
    // as a pixel that is neither black nor red.
    pBackBuffer->Fill(nullptr, 0x00FFFFFF);  // a white frame before
    pDirectDraw->SetFrameCapture(true);
    GameNode level;
    gNode = &level;
    {
        Loading loading;
        // The loading screen is up only for the lifetime of the Loading object and ends when it is
        // destroyed.
        EXPECT_TRUE(_IsLoading);
    }
    EXPECT_FALSE(_IsLoading);
    gNode = nullptr;
    const std::vector<std::uint32_t>& frame = pDirectDraw->LastFrame();
    ASSERT_EQ(frame.size(), 64u * 48u);
    int red = 0, other = 0, redOutsideBox = 0;
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
            const std::uint32_t p = frame[y * 64 + x];
            if (p == 0) continue;
            // Anti-aliased text may blend red into black, never other hues.
            if ((p & 0x00FFFF) == 0 && (p >> 16) > 0) {
                ++red;
                // Rows from 24 down, the lower half of the 48-row frame, must stay black.
                if (y >= 24) ++redOutsideBox;
            } else {
                ++other;
            }
        }
    }
    // More than 10 red pixels shows that text was drawn at all.
    EXPECT_GT(red, 10);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(redOutsideBox, 0);
    Game::gameNodeList.del();
}

TEST_F(DisplayTest, FullScreenSwitchAndBackRebuildsTheDisplayAndPlacesTheWindow) {
    struct Case {
        int desktopWidth, desktopHeight;
        int x, y;                                 // the window's place once windowed again
        int resizedWidth = 0, resizedHeight = 0;  // the size the player gave the window before
    };
    // The window returns centred on the desktop. For example, (1000 - 64) / 2 = 468 and (800 - 48)
    // / 2 = 376, and a 200 x 150 size the player gave gives 400 and 325. If it fits on either axis
    // not at all, both coordinates are 0, as in 60 x 800 or 150 x 800 with 200 x 150.
    const Case cases[] = {
        {1000, 800, (1000 - 64) / 2, (800 - 48) / 2},
        {60, 800, 0, 0},  // a desktop narrower than the window
        {1000, 40, 0, 0},
        {1000, 800, (1000 - 200) / 2, (800 - 150) / 2, 200, 150},
        {150, 800, 0, 0, 200, 150},
    };
    for (const Case& c : cases) {
        Open(32, true, 32);
        ASSERT_TRUE(DisplayInit());
        // These size globals are set by hand here and put back to 0 after the loop.
        screenWidth = c.desktopWidth;
        screenHeight = c.desktopHeight;
        windowWidth = 64;
        windowHeight = 48;
        // Only the last two cases resize the window before the switch.
        if (c.resizedWidth != 0) _Ghwnd->SetWindowedSize(c.resizedWidth, c.resizedHeight);

        // The first toggle goes full screen at 32 bits with a gamma control, and leaves no loading
        // screen showing.
        ToggleFullScreen();
        EXPECT_FALSE(_IsWindowed);
        EXPECT_TRUE(_Ghwnd->IsFullScreen());
        ASSERT_NE(pBackBuffer, nullptr);
        EXPECT_EQ(pBackBuffer->Format().bitsPerPixel, 32);
        EXPECT_NE(pGammaControl, nullptr);
        EXPECT_NE(pScreen, nullptr);
        EXPECT_FALSE(_IsLoading);

        // The second toggle brings the window back with a 64 x 48 back buffer and client area,
        // even after a 200 x 150 resize, and with no gamma control.
        ToggleFullScreen();
        EXPECT_TRUE(_IsWindowed);
        EXPECT_FALSE(_Ghwnd->IsFullScreen());
        ASSERT_NE(pBackBuffer, nullptr);
        EXPECT_EQ(pBackBuffer->Width(), 64);
        EXPECT_EQ(pBackBuffer->Height(), 48);
        EXPECT_EQ(pGammaControl, nullptr);
        EXPECT_EQ(_Ghwnd->ClientWidth(), 64);
        EXPECT_EQ(_Ghwnd->ClientHeight(), 48);
        EXPECT_EQ(_Ghwnd->X(), c.x) << c.desktopWidth << " x " << c.desktopHeight;
        EXPECT_EQ(_Ghwnd->Y(), c.y) << c.desktopWidth << " x " << c.desktopHeight;
        TearDown();
    }
    screenWidth = screenHeight = windowWidth = windowHeight = 0;
}

TEST_F(DisplayTest, FullScreenSwitchPausesAndResumesTheLevelsSound) {
    // The process id keeps the folders of concurrent test processes apart.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qel-display-sound-" + std::to_string(::getpid()));
    soundtest::WriteFile(folder / "fx.wav", soundtest::Wave(1, 8, 44100, soundtest::Ramp(4000)));
    const String savedSfx = sfxFolder;
    // The folder is given with a trailing '/'. The old value, saved above, is put back at the end
    // for later tests.
    sfxFolder = (folder.string() + "/").c_str();
    GameNode level;
    gNode = &level;
    auto* playing = new Sound("playing", "fx.wav", true, 0);
    auto* lost = new Sound("lost", "fx.wav", false, 0);
    level.Sounds().add(playing);
    level.Sounds().add(lost);
    playing->Play();
    // The second sound's buffer is lost before the switch, so the resume has to restore it.
    lost->Buffer()->Lose();

    Open(32, true, 32);
    ASSERT_TRUE(DisplayInit());
    ToggleFullScreen();
    EXPECT_TRUE(playing->IsPlaying());
    // After the full switch, the playing sound plays on and is no longer marked as paused.
    EXPECT_FALSE(playing->PausedByCard()) << "paused for the switch and resumed after it";
    EXPECT_FALSE(lost->IsBufferLost()) << "the resume restores lost buffers";
    // A restored buffer is not started, because that sound was not playing.
    EXPECT_FALSE(lost->IsPlaying());

    level.Sounds().del();
    gNode = nullptr;
    sfxFolder = savedSfx;
    std::filesystem::remove_all(folder);
}

TEST_F(DisplayTest, LostPresentationRebuildsTheDisplayOnceAtATime) {
    Open(32, true, 32);
    ASSERT_TRUE(DisplayInit());
    GameNode level;
    gNode = &level;  // the loading screen of the rebuild is presented
    // Lost once: rebuilt, the loading screen and then the frame presented.
    qel::Surface::ForceLostForTests(1);
    PresentBackBuffer();
    ASSERT_NE(pDirectDraw, nullptr);
    EXPECT_NE(pBackBuffer, nullptr);
    EXPECT_NE(pScreen, nullptr);
    EXPECT_FALSE(_IsLoading);
    // Two presents: the loading screen of the rebuild, then the frame itself.
    EXPECT_EQ(pDirectDraw->PresentCount(), 2u);
    // Lost for good: every loss met while rebuilding waits for that rebuild.
    qel::Surface::ForceLostForTests(1000);
    // A loss on every try: each loss met during the rebuild waits for that rebuild instead of
    // starting another. With the losses cleared, a plain present adds exactly one.
    PresentBackBuffer();
    qel::Surface::ForceLostForTests(0);
    ASSERT_NE(pDirectDraw, nullptr);
    const std::uint32_t presented = pDirectDraw->PresentCount();
    PresentBackBuffer();
    EXPECT_EQ(pDirectDraw->PresentCount(), presented + 1);
    gNode = nullptr;
}

// A map and a sprite drawn while the surfaces are lost: the display is rebuilt
// with the level's bitmaps, and the blit is made again from the new surfaces.
TEST_F(DisplayTest, ALostBlitOfAMapOrASpriteRebuildsTheDisplayAndDrawsAgain) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qel-lost-blit-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Solid colours let one pixel show which surface was drawn: 0x204080 for the map and 0xC03010
    // for the sprite.
    ASSERT_TRUE(bmp24::WriteSolid((folder / "ground.bmp").string(), 64, 48, 0x204080));
    ASSERT_TRUE(bmp24::WriteSolid((folder / "walker.bmp").string(), 8, 8, 0xC03010));
    const String path = (folder.string() + "/").c_str();
    // All three asset folders point at the temporary folder, so the map and the actor frame both
    // load from it.
    mapsFolder = actorsFolder = currentAssetFolder = path;
    Open(32, true, 32);
    ASSERT_TRUE(DisplayInit());
    {
        GameNode level;
        gNode = &level;
        level.GetViewPort() = ViewPort(64, 48, 0, 0, 64, 48);
        Map ground("ground", "ground.bmp", Map::MasterMap, 0, 0, 0, true, zrect);
        level.Add(ground);
        // Slot 7 of SpriteList is filled by hand with one animation of one 8 x 8 frame. It is
        // emptied after the cases.
        constexpr int Walker = 7;
        SpriteElem& slot = SpriteList[Walker];
        slot.Animations = new AnimationElem[1];
        slot.AnimationCount = 1;
        slot.Animations[0].Frames = new FrameElem[1];
        slot.Animations[0].FrameCount = 1;
        FrameElem& frame = slot.Animations[0].Frames[0];
        frame.FileName = "walker.bmp";
        frame.Width = frame.Height = 8;
        LoadActorSurfaces();
        Sprite walker;
        walker.Name("walker");
        walker.BelongToMap("ground");
        walker.ActorIndex(Walker);
        // At (20, 10) the 8 x 8 sprite covers x 20 to 27 and y 10 to 17, so the sampled pixel (23,
        // 13) lies inside it. The map pixel (5, 40) lies outside it.
        walker.MapPosition(20, 10, false);
        level.Add(walker);

        struct Case {
            const char* what;
            std::function<void()> draw;
            int x, y;
            std::uint32_t colour;
        };
        const Case cases[] = {
            {"map", [] { Map::Search("ground")->DisplayMap(); }, 5, 40, 0x204080},
            {"sprite", [] { Sprite::Search("walker")->DisplaySprite(); }, 23, 13, 0xC03010},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            ClearBackBuffer();
            // One forced loss makes the draw fail. The draw must rebuild the display and blit
            // again, so afterwards no forced loss is left and the pixel has the expected colour.
            qel::Surface::ForceLostForTests(1);
            c.draw();
            EXPECT_FALSE(qel::Surface::TakeForcedLost());
            ASSERT_NE(pBackBuffer, nullptr);
            // The top byte is masked off so only the 24 colour bits are compared.
            EXPECT_EQ(pBackBuffer->GetRawPixel(c.x, c.y) & 0xFFFFFF, c.colour);
        }
        // Display lists and maps are emptied, and actor surfaces released, before the stack level
        // and sprite go out of scope.
        for (int n = 0; n < GameNode::DisplayListCount; ++n) level.DisplayList(n).del();
        level.Maps().del();
        ReleaseActorSurfaces();
        slot.Empty();
        gNode = nullptr;
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

namespace {

// A BMP of a 40-byte header (or another size) and `colours` table entries.
void WriteBmp(const std::string& path, std::uint32_t headerSize, std::uint16_t bitCount, std::uint32_t colours,
              std::size_t tableEntries) {
    // Writes the 14-byte file header, a 40-byte info header and the colour table, with no pixel
    // data. The table always starts at offset 54, even when headerSize gives another size.
    std::vector<unsigned char> b(14 + 40 + 4 * tableEntries, 0);
    b[0] = 'B';
    b[1] = 'M';
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(v >> (8 * i));
    };
    // The info header starts at offset 14: its size at 14, the bit count at 14 + 14, and the
    // colours-used count at 14 + 32.
    put32(14, headerSize);
    b[14 + 14] = std::uint8_t(bitCount);
    put32(14 + 32, colours);
    for (std::size_t i = 0; i < tableEntries; ++i) {
        // Each table entry is blue, green, red, then a zero byte. Entry i gets blue i + 1, so
        // entries can be told apart.
        b[54 + 4 * i] = std::uint8_t(i + 1);  // blue
        b[54 + 4 * i + 1] = 0x80;             // green
        b[54 + 4 * i + 2] = 0xF0;             // red
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

}  // namespace

TEST(DisplayPalette, BitmapColourTableFillsTheMiddleAndTheSystemColoursTheEnds) {
    const std::string folder = std::filesystem::temp_directory_path().string() + "/qel-palette-test/";
    std::filesystem::create_directories(folder);
    mapsFolder = folder.c_str();
    struct Case {
        const char* name;
        std::uint32_t headerSize;
        std::uint16_t bitCount;
        std::uint32_t colours;
        std::size_t tableEntries;
        bool palette;
        int filled;  // entries from 10 on taken from the table
    };
    // The table fills entries from 10 on: all 16 of a 4-bit table, or only 3 when colours-used
    // says 3. A 12-byte header or a 24-bit image fills none. A 4-bit table of only 5 entries, or a
    // missing file, makes the load fail.
    const Case cases[] = {
        {"sixteen.bmp", 40, 4, 0, 16, true, 16}, {"used.bmp", 40, 8, 3, 3, true, 3},
        {"core.bmp", 12, 8, 0, 256, true, 0},    {"truecolour.bmp", 40, 24, 0, 0, true, 0},
        {"short.bmp", 40, 4, 0, 5, false, 0},    {"missing.bmp", 0, 0, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        if (c.headerSize != 0) WriteBmp(folder + c.name, c.headerSize, c.bitCount, c.colours, c.tableEntries);
        qel::PaletteEntries palette;
        ASSERT_EQ(LoadBmpFile(c.name, palette), c.palette) << c.name;
        if (!c.palette) continue;
        for (int i = 0; i < 256; ++i) {
            const qel::PaletteEntry& e = palette[i];
            // Entries 0 to 9 and 246 to 255 always hold the system palette.
            if (i < 10 || i > 245) {
                const qel::PaletteEntry s = qel::SystemPaletteEntry(i);
                EXPECT_EQ(std::vector<int>({e.red, e.green, e.blue}), std::vector<int>({s.red, s.green, s.blue}))
                    << c.name << " " << i;
            } else if (i - 10 < c.filled) {
                // The file stores blue first, so red 0xF0 and blue i - 10 + 1 show that the bytes
                // were swapped into place. For example, entry 12 holds table entry 2, whose blue
                // is 3.
                EXPECT_EQ(e.red, 0xF0) << c.name << " " << i;  // red and blue exchanged
                EXPECT_EQ(e.blue, i - 10 + 1) << c.name << " " << i;
                EXPECT_EQ(e.flags, qel::PaletteNoCollapse);
            } else {
                // Entries past the filled ones are zero in every channel and in their flags.
                EXPECT_EQ(e.red | e.green | e.blue | e.flags, 0) << c.name << " " << i;
            }
        }
    }
    // Loading a bitmap leaves currentAssetFolder set to the maps folder.
    EXPECT_EQ(std::string(currentAssetFolder), folder);
    mapsFolder = "";
    std::filesystem::remove_all(folder);
}
