// SPDX-License-Identifier: Zlib
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/BmpWriter.h"
#include "platform/Image.h"
#include "platform/ImageEncoder.h"
#include "platform/Palette.h"
#include "platform/Resources.h"
#include "platform/Surface.h"

namespace {

namespace fs = std::filesystem;
using qel::Image;
using qel::Surface;

// Fixture for the tests below: SetUp gives each test a new, empty temporary folder, and TearDown
// removes it and clears any program resource table a test installed.
class ImageFixture : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the six X characters in place, so it needs the writable buffer that
        // pattern.data() gives; dir is only set once that succeeds.
        std::string pattern = (fs::temp_directory_path() / "qel-image-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        // The resource table one test installs lives on that test's stack, so it is cleared here
        // before the next test can look anything up in it.
        qel::SetProgramResources(nullptr);
        fs::remove_all(dir);
    }
    // Joins a bare file name onto the test's own folder.
    std::string Path(const char* name) const { return (fs::path(dir) / name).string(); }

    // A 5 x 3 32-bit picture: red left column, magenta key in the middle, rest blue.
    static std::unique_ptr<Surface> Picture(int bpp = 32) {
        // MapColor takes blue in the high byte: 0x00FF0000 is blue and 0x000000FF red, which Pixel
        // later reports as 0xFF0000FF and 0xFFFF0000. Magenta 0x00FF00FF reads the same either
        // way.
        auto s = Surface::Create(5, 3, bpp);
        s->Fill(nullptr, s->MapColor(0x00FF0000));
        for (int y = 0; y < 3; ++y) s->SetRawPixel(0, y, s->MapColor(0x000000FF));
        s->SetRawPixel(2, 1, s->MapColor(0x00FF00FF));
        return s;
    }

    std::string dir;
};

// Reads the whole file as bytes. A file that cannot be opened gives an empty vector.
std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(ImageFixture, BmpIsTwentyFourBitsAndLoadsBackExactly) {
    auto picture = Picture();
    ASSERT_TRUE(qel::SaveBmp24(*picture, Path("shot.bmp")));
    std::vector<unsigned char> bytes = ReadFile(Path("shot.bmp"));
    ASSERT_GT(bytes.size(), 54u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    // Byte 28 is the bits-per-pixel field: 14 bytes of file header, then 14 into the info header.
    EXPECT_EQ(bytes[28], 24) << "bits per pixel";
    auto image = Image::FromFile(Path("shot.bmp"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 5);
    EXPECT_EQ(image->Height(), 3);
    // Image row 2 is the bottom row, and column 0 is the red column.
    EXPECT_EQ(image->Pixel(0, 2), 0xFFFF0000u);
    EXPECT_EQ(image->Pixel(2, 1), 0xFFFF00FFu);
    EXPECT_EQ(image->Pixel(4, 0), 0xFF0000FFu);
}

// An artist saving over a picture while the game runs cuts its file short:
// the loaded image keeps its pixels whatever happens to the file.
TEST_F(ImageFixture, ALoadedImageOutlivesItsFileBeingCutShortOrRemoved) {
    auto picture = Picture();
    // Pass one empties the loaded file; pass two empties it and then deletes it. The pixels are
    // read only afterwards.
    for (bool removed : {false, true}) {
        const std::string path = Path(removed ? "removed.bmp" : "cut.bmp");
        ASSERT_TRUE(qel::SaveBmp24(*picture, path));
        auto image = Image::FromFile(path);
        ASSERT_NE(image, nullptr);
        fs::resize_file(path, 0);
        if (removed) fs::remove(path);
        EXPECT_EQ(image->Pixel(0, 2), 0xFFFF0000u);
        EXPECT_EQ(image->Pixel(4, 0), 0xFF0000FFu);
    }
}

// A plain 24-bit BMP file is not read whole: its rows are read as they are
// drawn, a band of them at a time. Drawn, it is the picture the whole file
// holds, stored bottom up or top down, with padded rows and over several bands.
TEST_F(ImageFixture, PlainBmpsReadAsTheyAreDrawnAreTheWholeFilesPicture) {
    const struct {
        int width, height;
        bool topDown;
    } cases[] = {{1, 1, false}, {5, 3, true}, {7, 9, false}, {700, 300, false}, {700, 300, true}, {4099, 70, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << (c.topDown ? " top down" : " bottom up"));
        // Hashes x and y into a 24-bit colour, so a row or column landing in the wrong place shows
        // up as a mismatch.
        auto pixel = [](int x, int y) {
            return (std::uint32_t(x) * 0x9E3779B1u ^ std::uint32_t(y) * 0x85EBCA77u) & 0xFFFFFF;
        };
        std::vector<unsigned char> bytes = bmp24::Encode(c.width, c.height, pixel);
        if (c.topDown) {
            // Rows are padded to four bytes: a width of 5 gives 15 + 3 = 18, masked to 16; a width
            // of 4099 gives 12297, padded to 12300.
            const std::size_t stride = std::size_t(c.width * 3 + 3) & ~std::size_t(3);
            std::vector<unsigned char> rows(bytes.begin() + 54, bytes.end());
            // Stored row y takes the row that sat at height - 1 - y, so the file's rows run top
            // first.
            for (int y = 0; y < c.height; ++y)
                std::copy_n(rows.begin() + std::ptrdiff_t(stride * std::size_t(c.height - 1 - y)), stride,
                            bytes.begin() + 54 + std::ptrdiff_t(stride * std::size_t(y)));
            // The height field at offset 22 is made negative, which marks the rows as stored top
            // down.
            const std::uint32_t negative = std::uint32_t(-c.height);
            for (int i = 0; i < 4; ++i) bytes[std::size_t(22 + i)] = static_cast<unsigned char>(negative >> (8 * i));
        }
        std::ofstream(Path("plain.bmp"), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // The folder is passed with a trailing backslash, the form the asset paths use.
        auto image = Image::Load("plain.bmp", dir + "\\");
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->Width(), c.width);
        ASSERT_EQ(image->Height(), c.height);
        auto s = Surface::Create(c.width, c.height, 32);
        ASSERT_TRUE(image->DrawInto(*s, 0, 0, qel::InvalidColor));
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) ASSERT_EQ(s->GetRawPixel(x, y), pixel(x, y)) << x << "," << y;
    }
}

// Cut short between loading and drawing, such a file fails the drawing, and
// nothing is read from beyond its end.
TEST_F(ImageFixture, APlainBmpCutShortBeforeItIsDrawnFailsTheDrawing) {
    // 0 empties the file, 54 keeps only the headers, and 54 + 2100 * 200 keeps 200 of the 300
    // rows. A 700-pixel row is 2100 bytes, which needs no padding.
    for (std::uintmax_t left : {std::uintmax_t(0), std::uintmax_t(54), std::uintmax_t(54 + 2100 * 200)}) {
        SCOPED_TRACE(left);
        bmp24::WriteSolid(Path("cut.bmp"), 700, 300, 0x00336699);
        auto image = Image::Load("cut.bmp", dir + "\\");
        ASSERT_NE(image, nullptr);
        // The cut comes after Load succeeded, so the fault can only show when the rows are read
        // for drawing.
        fs::resize_file(Path("cut.bmp"), left);
        auto s = Surface::Create(700, 300, 32);
        EXPECT_FALSE(image->DrawInto(*s, 0, 0, qel::InvalidColor));
    }
}

// A pipe with no writer, a folder or a device is refused at once, by name
// and by asset path alike: none of them ever ends.
TEST_F(ImageFixture, OnlyARegularFileIsAPicture) {
    // Opening a pipe that has no writer for reading blocks. A folder and /dev/zero never give an
    // end of file either, so each has to be refused before it is read.
    ASSERT_EQ(::mkfifo(Path("pipe.bmp").c_str(), 0600), 0);
    fs::create_directory(Path("folder.bmp"));
    for (const char* name : {"pipe.bmp", "folder.bmp"}) {
        EXPECT_EQ(Image::FromFile(Path(name)), nullptr) << name;
        EXPECT_EQ(Image::Load(name, dir + "\\"), nullptr) << name;
    }
    EXPECT_EQ(Image::FromFile("/dev/zero"), nullptr);
}

TEST_F(ImageFixture, EveryDepthGivesATwentyFourBitScreenshotOfItsSize) {
    // Entry 7 is the palette's only non-black entry, so at 8 bits the blue fill can only map to
    // it. Reading it back as 0xFF0000FF shows the palette colour was written out.
    qel::PaletteEntries palette{};
    palette[7] = {0, 0, 255, 0};
    qel::SetDisplayPalette(palette);
    for (int bpp : {8, 16, 24}) {
        auto s = Surface::Create(9, 4, bpp);
        s->Fill(nullptr, s->MapColor(0x00FF0000));
        std::string path = Path(("d" + std::to_string(bpp) + ".bmp").c_str());
        ASSERT_TRUE(qel::SaveBmp24(*s, path)) << bpp;
        // Whatever the surface depth, the screenshot's bits-per-pixel byte is 24.
        EXPECT_EQ(ReadFile(path)[28], 24) << bpp;
        auto image = Image::FromFile(path);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Width(), 9);
        EXPECT_EQ(image->Height(), 4);
        EXPECT_EQ(image->Pixel(8, 3), 0xFF0000FFu) << bpp;
    }
    // The shared display palette is put back to all zeros so later tests do not see entry 7.
    qel::SetDisplayPalette({});
}

TEST_F(ImageFixture, JpegLoadsBackWithItsSize) {
    auto s = Surface::Create(64, 48, 32);
    s->Fill(nullptr, 0x208040);
    // The same flat picture is saved at quality 100 and at quality 10. The lower quality must give
    // the smaller file.
    for (int quality : {100, 10}) {
        std::string path = Path(("q" + std::to_string(quality) + ".jpg").c_str());
        ASSERT_TRUE(qel::SaveJpeg(*s, path, quality));
        std::vector<unsigned char> bytes = ReadFile(path);
        ASSERT_GT(bytes.size(), 2u);
        EXPECT_EQ(bytes[0], 0xFF);
        EXPECT_EQ(bytes[1], 0xD8);
        auto image = Image::FromFile(path);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Width(), 64);
        EXPECT_EQ(image->Height(), 48);
    }
    EXPECT_GT(fs::file_size(Path("q100.jpg")), fs::file_size(Path("q10.jpg")));
    auto best = Image::FromFile(Path("q100.jpg"));
    std::uint32_t p = best->Pixel(30, 20);
    // A lossy encode of a flat 0x208040 fill may move each channel slightly, so a tolerance of 3
    // is allowed at quality 100.
    EXPECT_NEAR(int((p >> 16) & 0xFF), 0x20, 3);
    EXPECT_NEAR(int((p >> 8) & 0xFF), 0x80, 3);
    EXPECT_NEAR(int(p & 0xFF), 0x40, 3);
}

TEST_F(ImageFixture, FailedWritesLeaveNoFile) {
    auto s = Picture();
    // The nested folders do not exist, so opening the file fails. The empty folder check then
    // shows that neither encoder leaves a partial file behind.
    std::string missingFolder = Path("no/such/folder/shot.bmp");
    EXPECT_FALSE(qel::SaveBmp24(*s, missingFolder));
    EXPECT_FALSE(qel::SaveJpeg(*s, Path("no/such/folder/shot.jpg"), 100));
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(ImageFixture, EncodersAreFoundByMimeType) {
    EXPECT_GE(qel::ImageEncoderIndex("image/bmp"), 0);
    EXPECT_GE(qel::ImageEncoderIndex("image/jpeg"), 0);
    EXPECT_NE(qel::ImageEncoderIndex("image/bmp"), qel::ImageEncoderIndex("image/jpeg"));
    // Matching is exact: a different case, a trailing space or an empty string gives -1, as does a
    // null pointer.
    for (const char* other : {"image/png", "image/BMP", "", "image/jpeg "})
        EXPECT_EQ(qel::ImageEncoderIndex(other), -1) << other;
    EXPECT_EQ(qel::ImageEncoderIndex(nullptr), -1);
}

TEST_F(ImageFixture, ResourceComesBeforeTheFileAndBackslashPathsWork) {
    auto onDisk = Surface::Create(4, 4, 32);
    ASSERT_TRUE(qel::SaveBmp24(*onDisk, Path("frame.bmp")));
    ASSERT_TRUE(qel::SaveBmp24(*Picture(), Path("resource.bmp")));
    std::vector<unsigned char> bytes = ReadFile(Path("resource.bmp"));
    // The resource is registered under the same name as the 4-wide file on disk but holds the
    // 5-wide picture. The width Load returns shows which source won.
    const qel::ResourceEntry entries[] = {{"BITMAP", "frame.bmp", bytes.data(), std::uint32_t(bytes.size())}};
    const qel::ResourceTable table{entries, 1};

    std::string folder = dir + "\\";
    auto fromFile = Image::Load("frame.bmp", folder);
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->Width(), 4);
    qel::SetProgramResources(&table);
    auto fromResource = Image::Load("frame.bmp", folder);
    ASSERT_NE(fromResource, nullptr);
    EXPECT_EQ(fromResource->Width(), 5);
    EXPECT_EQ(Image::Load("missing.bmp", folder), nullptr);
    EXPECT_EQ(Image::Load(nullptr, folder), nullptr);
    // The "BM" signature followed by three bytes is too short to hold a header, and must be
    // refused.
    const unsigned char junk[] = {'B', 'M', 1, 2, 3};
    EXPECT_EQ(Image::FromMemory(junk, sizeof junk), nullptr);
}

TEST_F(ImageFixture, PicturesWiderOrTallerThanTheLimitAreRefused) {
    const struct {
        int width, height;
        bool loads;
    } cases[] = {{16384, 1, true}, {16385, 1, false}, {1, 16384, true}, {1, 16385, false}};
    for (const auto& c : cases) {
        const std::string path = Path("side.bmp");
        bmp24::WriteSolid(path, c.width, c.height, 0x00336699);
        std::ifstream in(path, std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(Image::FromFile(path) != nullptr, c.loads) << c.width << " x " << c.height;
        EXPECT_EQ(Image::FromMemory(bytes.data(), bytes.size()) != nullptr, c.loads) << c.width << " x " << c.height;
    }
}

TEST_F(ImageFixture, DrawingLeavesTheKeyColourOut) {
    ASSERT_TRUE(qel::SaveBmp24(*Picture(), Path("p.bmp")));
    auto image = Image::FromFile(Path("p.bmp"));
    ASSERT_NE(image, nullptr);
    for (int bpp : {16, 32}) {
        SCOPED_TRACE(bpp);
        // The 5 x 3 picture is drawn at (1, 1) onto a 6 x 4 surface filled with a colour the
        // picture never uses, so image pixel (x, y) lands at (x + 1, y + 1).
        auto s = Surface::Create(6, 4, bpp);
        const std::uint32_t fill = s->MapColor(0x00DC00FF);
        s->Fill(nullptr, fill);
        image->DrawInto(*s, 1, 1, 0x00FF00FF);
        // The key pixel sits at image (2, 1), which lands at (3, 2).
        EXPECT_EQ(s->GetRawPixel(3, 2), fill) << "key pixel keeps the fill";
        EXPECT_EQ(s->GetRawPixel(1, 1), s->MapColor(0x000000FF));
        // Surface (5, 1) is image (4, 0), a blue pixel, hence the MapColor of 0x00FF0000.
        EXPECT_EQ(s->GetRawPixel(5, 1), s->MapColor(0x00FF0000));
        EXPECT_EQ(s->GetRawPixel(0, 0), fill) << "outside the image";
        image->DrawInto(*s, 1, 1, qel::InvalidColor);
        EXPECT_EQ(s->GetRawPixel(3, 2), s->MapColor(0x00FF00FF)) << "no key: drawn";
        // At x = -3, only image columns 3 and 4 land, at surface columns 0 and 1. Image rows 0 and
        // 1 land at surface rows 2 and 3, and row 2 falls off the bottom.
        image->DrawInto(*s, -3, 2, 0x00FF00FF);  // clipped at the left and bottom
        // Surface (0, 3) is image (3, 1), which is blue.
        EXPECT_EQ(s->GetRawPixel(0, 3), s->MapColor(0x00FF0000));
    }
}

// Every colour lands as the surface itself stores that colour, at each depth
// (at 8 bits the nearest entry of the shared palette).
TEST_F(ImageFixture, DrawnPixelsAreTheSurfacesOwnValueOfEachColourAtEveryDepth) {
    auto many = Surface::Create(37, 11, 32);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 37; ++x)
            many->SetRawPixel(x, y, (std::uint32_t(x) * 0x9E3779B1u ^ std::uint32_t(y) * 0x85EBCA77u) & 0xFFFFFF);
    ASSERT_TRUE(qel::SaveBmp24(*many, Path("many.bmp")));
    auto image = Image::FromFile(Path("many.bmp"));
    ASSERT_NE(image, nullptr);
    // The expected value at each depth is the surface's own MapColor of the colour read back, so
    // at 8 bits it follows the nearest-palette choice rather than the exact colour.
    for (int bpp : {8, 16, 24, 32}) {
        SCOPED_TRACE(bpp);
        auto s = Surface::Create(37, 11, bpp);
        image->DrawInto(*s, 0, 0, qel::InvalidColor);
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 37; ++x) {
                const std::uint32_t p = image->Pixel(x, y);
                // Pixel gives 0xAARRGGBB, so red is taken from bits 16 to 23 and passed to QelRGB.
                const COLORREF colour = QelRGB(std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p));
                ASSERT_EQ(s->GetRawPixel(x, y), s->MapColor(colour)) << x << "," << y;
            }
    }
}

// Pictures stored with a palette, with an alpha channel or as plain 24-bit
// colour read back alike: each pixel's colour and opacity, whether the whole
// is opaque, and how it lands on a surface (transparent pixels keep what is
// there, half-transparent ones blend over it).
TEST_F(ImageFixture, PalettedAlphaAndPlainPicturesReadAndDrawAlike) {
    struct Case {
        const char* file;
        Uint32 format;
        bool opaque;
    };
    // SDL_SaveBMP writes each case in a different stored form: a colour table, plain 24-bit rows,
    // or 32 bits with an alpha mask.
    const Case cases[] = {
        {"paletted.bmp", SDL_PIXELFORMAT_INDEX8, true},
        {"plain.bmp", SDL_PIXELFORMAT_BGR24, true},
        {"alpha.bmp", SDL_PIXELFORMAT_ARGB8888, false},
    };
    // Left to right: red, green, blue, half-transparent white, transparent black.
    const std::uint32_t argb[5] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80FFFFFF, 0x00000000};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const bool alpha = !c.opaque;
        SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 5, 2, SDL_BITSPERPIXEL(c.format), c.format);
        ASSERT_NE(picture, nullptr) << SDL_GetError();
        // Only the indexed surface has a palette. Its first three entries are set to red, green
        // and blue, so filling by mapped colour picks indexes 0 to 2.
        if (picture->format->palette) {
            const SDL_Color colours[3] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
            SDL_SetPaletteColors(picture->format->palette, colours, 0, 3);
        }
        // Formats without alpha fill only the three opaque columns. Columns 3 and 4 stay at zero
        // and are never checked.
        for (int x = 0; x < (alpha ? 5 : 3); ++x) {
            const std::uint32_t p = argb[x];
            const SDL_Rect column{x, 0, 1, 2};
            SDL_FillRect(picture, &column,
                         SDL_MapRGBA(picture->format, Uint8(p >> 16), Uint8(p >> 8), Uint8(p), Uint8(p >> 24)));
        }
        const std::string path = Path(c.file);
        ASSERT_EQ(SDL_SaveBMP(picture, path.c_str()), 0) << SDL_GetError();
        SDL_FreeSurface(picture);

        auto image = Image::FromFile(path);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Opaque(), c.opaque);
        for (int x = 0; x < (alpha ? 5 : 3); ++x) EXPECT_EQ(image->Pixel(x, 1), argb[x]) << x;

        auto s = Surface::Create(5, 2, 32);
        s->Fill(nullptr, 0x102030);
        image->DrawInto(*s, 0, 0, qel::InvalidColor);
        EXPECT_EQ(s->GetRawPixel(0, 0), 0xFF0000u);
        EXPECT_EQ(s->GetRawPixel(2, 1), 0x0000FFu);
        if (alpha) {
            // Blending 0x80 of white over 0x10 gives 16 + 239 * 128 / 255, about 136 (0x88). In
            // the same way 0x20 becomes 0x90 and 0x30 becomes 0x98.
            EXPECT_EQ(s->GetRawPixel(3, 0), 0x889098u) << "half white over 0x102030";
            EXPECT_EQ(s->GetRawPixel(4, 0), 0x102030u) << "transparent";
        }
    }
}

}  // namespace
