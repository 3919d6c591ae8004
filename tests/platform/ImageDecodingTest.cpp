// SPDX-License-Identifier: Zlib
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "platform/ImageEncoder.h"
#include "platform/ImageLimitsInternal.h"
#include "platform/Surface.h"

#include "../support/ScratchFolder.h"
#include "LargestBlock.h"
#include "common/BmpWriter.h"

namespace {

using qel::Image;
using Bytes = std::vector<std::uint8_t>;

// The 3 x 2 picture every layout below stores, as 0xAARRGGBB, top row first.
constexpr std::uint32_t CheckerColours[2][3] = {{0xFFFF0000, 0xFF00FF00, 0xFF0000FF},
                                                {0xFF102030, 0xFFFFFFFF, 0xFF000000}};

enum class Header { Core = 12, Info = 40, V4 = 108 };

struct Layout {
    const char* name;
    Header header;
    int bits;      // 8 (a colour table of the six colours), 24 or 32
    bool topDown;  // rows stored top first, as a negative height says
};

void PutPixel(Bytes& b, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// The picture as a BMP of that layout, written byte by byte.
Bytes Bmp(const Layout& l) {
    const std::size_t headerSize = std::size_t(l.header);
    const bool core = l.header == Header::Core;
    const std::size_t entryBytes = core ? 3 : 4;
    const std::size_t table = l.bits == 8 ? 6 * entryBytes : 0;
    const std::size_t rowBytes = (std::size_t(3 * l.bits / 8) + 3) & ~std::size_t(3);
    const std::size_t offset = 14 + headerSize + table;
    Bytes b(offset + 2 * rowBytes, 0);
    b[0] = 'B';
    b[1] = 'M';
    PutPixel(b, 2, std::uint32_t(b.size()), 4);
    PutPixel(b, 10, std::uint32_t(offset), 4);
    PutPixel(b, 14, std::uint32_t(headerSize), 4);
    if (core) {
        PutPixel(b, 18, 3, 2), PutPixel(b, 20, 2, 2), PutPixel(b, 22, 1, 2), PutPixel(b, 24, std::uint32_t(l.bits), 2);
    } else {
        PutPixel(b, 18, 3, 4), PutPixel(b, 22, std::uint32_t(l.topDown ? -2 : 2), 4), PutPixel(b, 26, 1, 2);
        PutPixel(b, 28, std::uint32_t(l.bits), 2);
        if (l.bits == 8) PutPixel(b, 46, 6, 4);
        if (l.header == Header::V4) {  // bit fields with an alpha mask, as SDL writes them
            PutPixel(b, 30, 3, 4);
            PutPixel(b, 54, 0x00FF0000, 4), PutPixel(b, 58, 0x0000FF00, 4), PutPixel(b, 62, 0x000000FF, 4),
                PutPixel(b, 66, 0xFF000000, 4);
        }
    }
    for (int i = 0; i < 6; ++i)
        if (l.bits == 8)
            PutPixel(b, 14 + headerSize + std::size_t(i) * entryBytes, CheckerColours[i / 3][i % 3] & 0xFFFFFF, 3);
    for (int y = 0; y < 2; ++y) {
        const std::size_t row = offset + std::size_t(l.topDown ? y : 1 - y) * rowBytes;
        for (int x = 0; x < 3; ++x) {
            const std::uint32_t argb = CheckerColours[y][x];
            if (l.bits == 8)
                b[row + std::size_t(x)] = std::uint8_t(y * 3 + x);
            else if (l.bits == 24)
                PutPixel(b, row + std::size_t(x) * 3, argb & 0xFFFFFF, 3);
            else  // 32 bits: the fourth byte is alpha only with a mask that says so
                PutPixel(b, row + std::size_t(x) * 4, l.header == Header::V4 ? argb : argb & 0xFFFFFF, 4);
        }
    }
    return b;
}

std::string WriteFile(const std::string& name, const Bytes& bytes) {
    const std::string path = ProgramScratch().File(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// Every BMP layout the engine, its tools and SDL write, and the older ones a
// game's art may come in, gives the same picture, from memory and from a file
// (whose plain 24-bit rows are read where they lie).
TEST(ImageDecoding, EveryBmpLayoutGivesThePicture) {
    const Layout layouts[] = {
        {"24 bits, bottom up", Header::Info, 24, false}, {"24 bits, top down", Header::Info, 24, true},
        {"8-bit colour table", Header::Info, 8, false},  {"8-bit, top down", Header::Info, 8, true},
        {"32 bits, no alpha", Header::Info, 32, false},  {"32 bits, alpha mask", Header::V4, 32, false},
        {"OS/2 core, 24 bits", Header::Core, 24, false}, {"OS/2 core, 8 bits", Header::Core, 8, false},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        const Bytes bytes = Bmp(l);
        for (bool fromFile : {false, true}) {
            SCOPED_TRACE(fromFile ? "from a file" : "from memory");
            auto image = fromFile ? Image::FromFile(WriteFile("layout.bmp", bytes))
                                  : Image::FromMemory(bytes.data(), bytes.size());
            ASSERT_NE(image, nullptr);
            ASSERT_EQ(image->Width(), 3);
            ASSERT_EQ(image->Height(), 2);
            EXPECT_TRUE(image->Opaque());
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x) EXPECT_EQ(image->Pixel(x, y), CheckerColours[y][x]) << x << "," << y;
        }
    }
}

// A plain 24-bit BMP file with a fault in its header or rows gives what the
// decoder makes of the same bytes in memory: the same picture, or none.
TEST(ImageDecoding, DamagedPlainBmpFilesGiveWhatTheDecoderGives) {
    const Bytes plain = Bmp({"24 bits", Header::Info, 24, false});
    const struct {
        const char* name;
        std::size_t at;  // where a 4-byte value is put, or the length cut to
        std::uint32_t value;
        bool cut;
    } cases[] = {
        {"last row one byte short", plain.size() - 1, 0, true},
        {"no rows at all", 54, 0, true},
        {"header only in part", 40, 0, true},
        {"rows start past the end", 10, 4096, false},
        {"rows start inside the header", 10, 20, false},
        {"header larger than the file", 14, 1000, false},
        {"width beyond the limit", 18, 1u << 20, false},
        {"height of -2^31", 22, 0x80000000u, false},
        {"height 0", 22, 0, false},
        {"two planes", 26, 2 | 24u << 16, false},
        {"run-length compressed", 30, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes = plain;
        if (c.cut)
            bytes.resize(c.at);
        else
            PutPixel(bytes, c.at, c.value, 4);
        auto expected = Image::FromMemory(bytes.data(), bytes.size());
        auto image = Image::FromFile(WriteFile("damaged.bmp", bytes));
        ASSERT_EQ(image != nullptr, expected != nullptr);
        if (!image) continue;
        ASSERT_EQ(image->Width(), expected->Width());
        ASSERT_EQ(image->Height(), expected->Height());
        for (int y = 0; y < image->Height(); ++y)
            for (int x = 0; x < image->Width(); ++x) EXPECT_EQ(image->Pixel(x, y), expected->Pixel(x, y));
    }
}

// A file of the bitmap harness's corpus.
std::string CorpusFile(const char* name) { return std::string(QEL_FUZZ_CORPUS_DIR "/bitmap/") + name; }

Bytes ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A sound 1 x 1 picture, written by hand: an uncompressed RGB TIFF, and an
// icon of one 32-bit image.
Bytes Tiff() {
    Bytes b(131, 0);
    b[0] = 'I', b[1] = 'I', PutPixel(b, 2, 42, 2), PutPixel(b, 4, 8, 4);
    const std::uint32_t entries[9][3] = {{256, 3, 1},   {257, 3, 1}, {258, 3, 122}, {259, 3, 1}, {262, 3, 2},
                                         {273, 4, 128}, {277, 3, 3}, {278, 3, 1},   {279, 4, 3}};
    PutPixel(b, 8, 9, 2);
    for (std::size_t i = 0; i < 9; ++i) {  // tag, type, count, value
        const std::size_t at = 10 + 12 * i;
        PutPixel(b, at, entries[i][0], 2), PutPixel(b, at + 2, entries[i][1], 2);
        PutPixel(b, at + 4, entries[i][0] == 258 ? 3 : 1, 4), PutPixel(b, at + 8, entries[i][2], 4);
    }
    PutPixel(b, 122, 8, 2), PutPixel(b, 124, 8, 2), PutPixel(b, 126, 8, 2);
    PutPixel(b, 128, 0x336699, 3);
    return b;
}

Bytes Icon() {
    Bytes b(70, 0);
    PutPixel(b, 2, 1, 2), PutPixel(b, 4, 1, 2);                            // an icon file of one image
    b[6] = 1, b[7] = 1, PutPixel(b, 10, 1, 2), PutPixel(b, 12, 32, 2);     // 1 x 1, 32 bits
    PutPixel(b, 14, 48, 4), PutPixel(b, 18, 22, 4);                        // its bytes and where they start
    PutPixel(b, 22, 40, 4), PutPixel(b, 26, 1, 4), PutPixel(b, 30, 2, 4);  // a bitmap header, colour and mask rows
    PutPixel(b, 34, 1, 2), PutPixel(b, 36, 32, 2);
    PutPixel(b, 62, 0xFF336699, 4);
    return b;
}

// The game's art comes as BMP, JPEG (what its screenshots write), PNG, GIF,
// TIFF or an icon, and each is decoded.
TEST(ImageDecoding, EveryFormatOfTheArtIsDecoded) {
    const std::string dir = ProgramScratch().Path().string() + "/";
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, 4, 3, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(picture, nullptr);
    SDL_FillRect(picture, nullptr, 0xFF336699);
    ASSERT_EQ(IMG_SavePNG(picture, (dir + "picture.png").c_str()), 0);
    SDL_FreeSurface(picture);
    auto surface = qel::Surface::Create(4, 3, 32);
    surface->Fill(nullptr, 0x336699);
    ASSERT_TRUE(qel::SaveBmp24(*surface, dir + "picture.bmp"));
    ASSERT_TRUE(qel::SaveJpeg(*surface, dir + "picture.jpg", 100));
    const struct {
        const char* name;
        Bytes bytes;
        int width, height;  // 0: refused
    } cases[] = {{"BMP", ReadWholeFile(dir + "picture.bmp"), 4, 3},
                 {"JPEG", ReadWholeFile(dir + "picture.jpg"), 4, 3},
                 {"PNG", ReadWholeFile(dir + "picture.png"), 4, 3},
                 {"GIF", ReadWholeFile(CorpusFile("gif-plain.gif")), 4, 3},
                 {"TIFF", Tiff(), 1, 1},
                 {"icon", Icon(), 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        SDL_Surface* sound = IMG_Load_RW(SDL_RWFromConstMem(c.bytes.data(), int(c.bytes.size())), 1);
        ASSERT_NE(sound, nullptr) << "SDL_image reads every one";
        SDL_FreeSurface(sound);
        auto image = Image::FromMemory(c.bytes.data(), c.bytes.size());
        ASSERT_EQ(image != nullptr, c.width != 0);
        if (image) {
            EXPECT_EQ(image->Width(), c.width);
            EXPECT_EQ(image->Height(), c.height);
        }
    }
}

// The six colours of the picture as a colour table, and each pixel's index.
std::uint8_t IndexOf(int x, int y) { return std::uint8_t(y * 3 + x); }

// The picture as a run-length compressed BMP, bottom row first, encoded by
// hand: the bottom row in runs of one colour, the top row as one absolute
// stretch, then the end of the picture. RLE8 at 8 bits, RLE4 at 4.
Bytes RleBmp(int bits, std::int32_t width = 3, std::int32_t height = 2) {
    const Bytes rows = bits == 8 ? Bytes{1, 3, 1, 4, 1, 5, 0, 0, 0, 3, 0, 1, 2, 0, 0, 1}
                                 : Bytes{2, 0x34, 1, 0x50, 0, 0, 0, 3, 0x01, 0x20, 0, 1};
    std::vector<std::uint32_t> table;
    for (int i = 0; i < 6; ++i) table.push_back(CheckerColours[i / 3][i % 3] & 0xFFFFFF);
    return bmp24::EncodeRle(bits, width, height, table, rows);
}

TEST(ImageDecoding, RunLengthCompressedBmpsGiveThePicture) {
    for (int bits : {8, 4}) {
        SCOPED_TRACE(bits);
        const Bytes bytes = RleBmp(bits);
        for (bool fromFile : {false, true}) {
            auto image =
                fromFile ? Image::FromFile(WriteFile("rle.bmp", bytes)) : Image::FromMemory(bytes.data(), bytes.size());
            ASSERT_NE(image, nullptr);
            ASSERT_EQ(image->Width(), 3);
            ASSERT_EQ(image->Height(), 2);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x) EXPECT_EQ(image->Pixel(x, y), CheckerColours[y][x]) << x << "," << y;
        }
    }
}

// The picture as a TIFF of that layout, written by libtiff.
struct TiffLayout {
    const char* name;
    std::uint16_t photometric;  // PHOTOMETRIC_RGB or PHOTOMETRIC_PALETTE
    std::uint16_t compression;
    bool alpha;  // a fourth sample of unassociated alpha
    bool tiled;
    std::uint16_t orientation;
};

Bytes WriteTiff(const TiffLayout& l, std::uint32_t alphaOfSecond = 0xFF) {
    const std::string path = ProgramScratch().File("layout.tif");
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tiff, nullptr);
    if (!tiff) return {};
    const bool palette = l.photometric == PHOTOMETRIC_PALETTE;
    const std::uint16_t samples = palette ? 1 : l.alpha ? 4 : 3;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 3u);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 2u);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, l.photometric);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, l.compression);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, l.orientation);
    if (l.alpha) {
        const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
    }
    std::vector<std::uint16_t> red(256), green(256), blue(256);
    for (int i = 0; i < 6; ++i) {
        const std::uint32_t c = CheckerColours[i / 3][i % 3];
        red[std::size_t(i)] = std::uint16_t((c >> 16 & 0xFF) * 257);
        green[std::size_t(i)] = std::uint16_t((c >> 8 & 0xFF) * 257);
        blue[std::size_t(i)] = std::uint16_t((c & 0xFF) * 257);
    }
    if (palette) TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    // Stored row r holds picture row y: bottom up when the orientation says so.
    auto sample = [&](int y, int x, int s) -> std::uint8_t {
        if (palette) return IndexOf(x, y);
        const std::uint32_t argb = CheckerColours[y][x];
        if (s == 3) return std::uint8_t(y == 0 && x == 1 ? alphaOfSecond : 0xFF);
        return std::uint8_t(argb >> (16 - 8 * s));
    };
    const int bottomUp = l.orientation == ORIENTATION_BOTLEFT;
    if (l.tiled) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, 16u);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, 16u);
        std::vector<std::uint8_t> tile(16 * 16 * samples, 0);
        for (int r = 0; r < 2; ++r)
            for (int x = 0; x < 3; ++x)
                for (int s = 0; s < samples; ++s)
                    tile[std::size_t((r * 16 + x) * samples + s)] = sample(bottomUp ? 1 - r : r, x, s);
        EXPECT_GE(TIFFWriteTile(tiff, tile.data(), 0, 0, 0, 0), 0);
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1u);
        for (int r = 0; r < 2; ++r) {
            std::vector<std::uint8_t> row(3 * samples);
            for (int x = 0; x < 3; ++x)
                for (int s = 0; s < samples; ++s)
                    row[std::size_t(x * samples + s)] = sample(bottomUp ? 1 - r : r, x, s);
            EXPECT_EQ(TIFFWriteScanline(tiff, row.data(), std::uint32_t(r), 0), 1);
        }
    }
    TIFFClose(tiff);
    return ReadWholeFile(path);
}

// TIFF pictures of the layouts a paint program writes give the picture;
// unassociated alpha comes back as it was stored, not multiplied in.
TEST(ImageDecoding, TiffLayoutsGiveThePicture) {
    const TiffLayout layouts[] = {
        {"RGB", PHOTOMETRIC_RGB, COMPRESSION_NONE, false, false, ORIENTATION_TOPLEFT},
        {"RGB, LZW", PHOTOMETRIC_RGB, COMPRESSION_LZW, false, false, ORIENTATION_TOPLEFT},
        {"RGB, deflate, tiled", PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, false, true, ORIENTATION_TOPLEFT},
        {"RGB, bottom up", PHOTOMETRIC_RGB, COMPRESSION_NONE, false, false, ORIENTATION_BOTLEFT},
        {"palette, PackBits", PHOTOMETRIC_PALETTE, COMPRESSION_PACKBITS, false, false, ORIENTATION_TOPLEFT},
        {"RGBA", PHOTOMETRIC_RGB, COMPRESSION_NONE, true, false, ORIENTATION_TOPLEFT},
    };
    for (const TiffLayout& l : layouts) {
        SCOPED_TRACE(l.name);
        const Bytes bytes = WriteTiff(l, 0x80);
        auto image = Image::FromMemory(bytes.data(), bytes.size());
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->Width(), 3);
        ASSERT_EQ(image->Height(), 2);
        EXPECT_EQ(image->Opaque(), !l.alpha);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const std::uint32_t expected = l.alpha && y == 0 && x == 1 ? 0x8000FF00 : CheckerColours[y][x];
                EXPECT_EQ(image->Pixel(x, y), expected) << x << "," << y;
            }
    }
}

// Headers that claim a picture beyond the limits are refused before any
// block of its size is asked for, whatever the rest of the file holds.
TEST(ImageDecoding, TiffAndRleBmpBeyondTheLimitsAreRefusedBeforeDecoding) {
    const struct { std::uint32_t width, height; } sizes[] = {{16385, 1}, {1, 16385}, {8193, 8193}, {65535, 65535}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        Bytes tiff = Tiff();
        PutPixel(tiff, 10 + 8, s.width, 4), PutPixel(tiff, 10 + 12 + 8, s.height, 4);
        const Bytes rle = RleBmp(8, std::int32_t(s.width), std::int32_t(s.height));
        for (const Bytes* bytes : {const_cast<const Bytes*>(&tiff), &rle}) {
            LargestBlock largest;
            EXPECT_EQ(Image::FromMemory(bytes->data(), bytes->size()), nullptr);
            EXPECT_LT(largest.Bytes(), std::size_t(1) << 20);
        }
    }
    const Bytes topDown = RleBmp(8, 3, -2);
    EXPECT_EQ(Image::FromMemory(topDown.data(), topDown.size()), nullptr) << "compressed rows are stored bottom up";
}

// The corpus's seeds of the formats other programs write (TIFF layouts and
// compressions, run-length BMPs with every escape, icons and cursors, one
// holding a PNG) each give a picture of its own size.
TEST(ImageDecoding, TheCorpusSeedsOfEveryOtherFormatDecode) {
    const struct {
        const char* name;
        int width, height;
    } seeds[] = {
        {"tiff-rgb.tif", 20, 18},
        {"tiff-rgb-lzw.tif", 20, 18},
        {"tiff-rgba-deflate-tiled.tif", 20, 18},
        {"tiff-rgb-packbits-bottom-up.tif", 20, 18},
        {"tiff-rgb-jpeg.tif", 20, 18},
        {"tiff-rgb-16-separate.tif", 20, 18},
        {"tiff-palette-4.tif", 20, 18},
        {"tiff-palette-8-lzw.tif", 20, 18},
        {"tiff-grey-1-fax.tif", 20, 18},
        {"tiff-grey-8-tiled.tif", 20, 18},
        {"tiff-cmyk.tif", 20, 18},
        {"bmp-rle8.bmp", 12, 6},
        {"bmp-rle4.bmp", 12, 6},
        {"ico-32-bits.ico", 16, 16},
        {"cur-32-bits.cur", 8, 8},
        {"ico-png.ico", 9, 9},
        {"ico-32-bits-no-mask.ico", 2, 2},
        {"jpg-cmyk-adobe.jpg", 12, 9},
        {"jpg-arithmetic.jpg", 12, 9},
        {"jpg-arithmetic-progressive.jpg", 12, 9},
        {"tiff-orientation-RightTop.tif", 9, 12},
        {"tiff-orientation-LeftBottom.tif", 9, 12},
        {"tiff-rgba-unassociated-strips.tif", 12, 9},
        {"tiff-bilevel-g4.tif", 12, 9},
    };
    for (const auto& seed : seeds) {
        SCOPED_TRACE(seed.name);
        const Bytes bytes = ReadWholeFile(CorpusFile(seed.name));
        auto image = Image::FromMemory(bytes.data(), bytes.size());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Width(), seed.width);
        EXPECT_EQ(image->Height(), seed.height);
    }
}

// Files found by fuzzing that claimed huge pictures in headers nobody checked,
// or never ended, or broke the decoder: each is refused without a block beyond
// the image limit (they asked for 1 GB to 277 GB, or hung).
TEST(ImageDecoding, HostilePicturesAreRefusedWithinTheLimit) {
    const char* refused[] = {
        "bmp-core-header-25-bytes.bmp",
        "huge-dimensions-slow-load.bmp",
        "jpeg-fill-byte-skips-size-check.jpg",
        "png-slow.png",
        "png-text-length-hang.png",
        "png-trns-length-hang.png",
        "tiff-2600mb-allocation.bin",
        "tiff-size-unchecked.tif",
        "ico-size-unchecked.ico",
        "cur-size-unchecked.cur",
        "cur-277gb-allocation.bin",
        "gif-second-image-huge.gif",
        "gif-decoder-frees-a-wild-pointer.gif",
        "xcf-huge-allocation",
        "svg-decoder-leak",
        // Huffman tables of more than 256 symbols, which the decoder would build past their end.
        "jpeg-huffman-counts-past-table-1.jpg",
        "jpeg-huffman-counts-past-table-2.jpg",
        "jpeg-huffman-counts-past-table-3.jpg",
    };
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        const Bytes bytes = ReadWholeFile(CorpusFile(name));
        ASSERT_FALSE(bytes.empty());
        LargestBlock largest;
        EXPECT_EQ(Image::FromMemory(bytes.data(), bytes.size()), nullptr);
        EXPECT_LE(largest.Bytes(), std::size_t(qel::MaxImagePixelBytes));
    }
}

// A marker may follow any number of 0xFF fill bytes, before the frame header
// with the picture's size too: such a JPEG decodes as without them.
TEST(ImageDecoding, JpegFillBytesChangeNothing) {
    auto surface = qel::Surface::Create(17, 5, 32);
    surface->Fill(nullptr, 0x345678);
    const std::string path = ProgramScratch().File("fill.jpg");
    ASSERT_TRUE(qel::SaveJpeg(*surface, path, 90));
    const Bytes plain = ReadWholeFile(path);
    Bytes filled(plain.begin(), plain.begin() + 2);
    for (std::size_t at = 2; at + 4 <= plain.size() && plain[at] == 0xFF;) {
        filled.insert(filled.end(), 5, 0xFF);
        const std::size_t length = plain[at + 1] == 0xDA ? plain.size() - at : 2 + (plain[at + 2] << 8 | plain[at + 3]);
        filled.insert(filled.end(), plain.begin() + std::ptrdiff_t(at),
                      plain.begin() + std::ptrdiff_t(std::min(at + length, plain.size())));
        at += length;
    }
    ASSERT_GT(filled.size(), plain.size());
    auto expected = Image::FromMemory(plain.data(), plain.size());
    auto image = Image::FromMemory(filled.data(), filled.size());
    ASSERT_NE(expected, nullptr);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->Width(), 17);
    ASSERT_EQ(image->Height(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 17; ++x) EXPECT_EQ(image->Pixel(x, y), expected->Pixel(x, y));
}

}  // namespace
