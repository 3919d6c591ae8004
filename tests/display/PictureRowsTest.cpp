// SPDX-License-Identifier: Zlib
// Pictures whose decoders give rows of colour indices (bilevel and grey TIFF,
// run-length and 8-bit BMP, GIF) or rows of one colour (the rows a BMP's codes
// leave, a GIF's screen around its image) are written into their surface a
// run at a time. The surface must hold, byte for byte, what the plain path
// writes, every pixel given to it one by one as 0xAARRGGBB: at every depth,
// odd widths, with and without a key, with the key among the picture's
// colours, and with transparent pixels. A grey TIFF's samples, expanded a
// byte at a time, are held against the picture written.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/BmpWriter.h"
#include "platform/ImageDecoderInternal.h"
#include "platform/ImageInternal.h"
#include "platform/Surface.h"

#include "../support/ScratchFolder.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A row of indices below `colours` in runs of lengths around the word and
// long-run boundaries, index 0 among them.
std::vector<std::uint8_t> Runs(std::mt19937& random, int width, int colours) {
    static constexpr int Lengths[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 24, 40};
    std::vector<std::uint8_t> row;
    while (int(row.size()) < width) {
        const int length = Lengths[random() % std::size(Lengths)];
        row.insert(row.end(), std::size_t(length), std::uint8_t(random() % unsigned(colours)));
    }
    row.resize(std::size_t(width));
    return row;
}

// A TIFF of one grey sample a pixel, `bits` 1 or 8, written by libtiff, and
// the picture it shows as 0xAARRGGBB, row by row.
struct GreyPicture {
    Bytes file;
    std::vector<std::uint32_t> shown;
};

GreyPicture GreyTiff(const ScratchFolder& folder, int width, int height, int bits, int photometric, int orientation,
                     int compression) {
    const std::string path = folder.File("grey.tif");
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff) return {};
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    GreyPicture picture;
    picture.shown.resize(std::size_t(width) * std::size_t(height));
    const bool mirrorX = orientation == ORIENTATION_TOPRIGHT || orientation == ORIENTATION_BOTRIGHT;
    const bool mirrorY = orientation == ORIENTATION_BOTRIGHT || orientation == ORIENTATION_BOTLEFT;
    std::mt19937 random{std::uint32_t(width * 31 + bits)};
    for (int y = 0; y < height; ++y) {
        const std::vector<std::uint8_t> samples = Runs(random, width, bits == 1 ? 2 : 5);
        std::vector<std::uint8_t> line(std::size_t(bits == 1 ? (width + 7) / 8 : width), 0);
        for (int x = 0; x < width; ++x) {
            const std::uint8_t sample = samples[std::size_t(x)];
            if (bits == 8)
                line[std::size_t(x)] = std::uint8_t(sample * 60);
            else if (sample)
                line[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
            std::uint32_t grey = bits == 8 ? sample * 60u : sample * 255u;
            if (photometric == PHOTOMETRIC_MINISWHITE) grey ^= 0xFF;
            const int sx = mirrorX ? width - 1 - x : x, sy = mirrorY ? height - 1 - y : y;
            picture.shown[std::size_t(sy) * std::size_t(width) + std::size_t(sx)] = 0xFF000000u | grey * 0x010101u;
        }
        TIFFWriteScanline(tiff, line.data(), std::uint32_t(y), 0);
    }
    TIFFClose(tiff);
    picture.file = ScratchFolder::ReadAll(path);
    return picture;
}

// A run-length BMP (RLE8, or RLE4 with two indices a code), its codes made
// from runs; with `delta` a jump right and up mid-picture, with `endEarly`
// the picture ended halfway, its last rows left to the first colour.
Bytes RleBmp(int bits, int width, int height, bool delta, bool endEarly) {
    std::mt19937 random{std::uint32_t(width * 7 + bits)};
    Bytes codes;
    const int colours = bits == 8 ? 6 : 4;
    for (int y = 0; y < height; ++y) {
        if (endEarly && y == height / 2) {
            const std::vector<std::uint8_t> part = Runs(random, width / 2, colours);
            for (std::uint8_t index : part)
                codes.insert(codes.end(), {1, std::uint8_t(bits == 8 ? index : index * 17)});
            codes.insert(codes.end(), {0, 1});
            return bmp24::EncodeRle(bits, width, height, {0x000000, 0xFF00FF, 0x336699, 0xFFFFFF, 0x102030, 0x000001},
                                    codes);
        }
        if (delta && y == 1) {
            codes.insert(codes.end(), {0, 2, std::uint8_t(width / 3), 1});
            continue;
        }
        const std::vector<std::uint8_t> row = Runs(random, width, colours);
        for (std::size_t x = 0; x < row.size();) {
            std::size_t end = x;
            while (end < row.size() && row[end] == row[x] && end - x < 255) ++end;
            codes.insert(codes.end(), {std::uint8_t(end - x), std::uint8_t(bits == 8 ? row[x] : row[x] * 17)});
            x = end;
        }
        codes.insert(codes.end(), {0, 0});
    }
    codes.insert(codes.end(), {0, 1});
    return bmp24::EncodeRle(bits, width, height, {0x000000, 0xFF00FF, 0x336699, 0xFFFFFF, 0x102030, 0x000001}, codes);
}

// An uncompressed 8-bit BMP with a colour table, read by SDL's reader.
Bytes PalettedBmp(int width, int height) {
    const int stride = (width + 3) & ~3;
    const std::size_t offset = 14 + 40 + 4 * 256;
    Bytes b(offset + std::size_t(stride * height), 0);
    const auto put = [&b](std::size_t at, std::uint32_t v, int count) {
        for (int i = 0; i < count; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(2, std::uint32_t(b.size()), 4);
    put(10, std::uint32_t(offset), 4);
    put(14, 40, 4);
    put(18, std::uint32_t(width), 4);
    put(22, std::uint32_t(height), 4);
    put(26, 1, 2);
    put(28, 8, 2);
    put(46, 256, 4);
    for (std::uint32_t i = 1; i < 256; ++i) put(54 + 4 * i, i * 0x010305u, 3);
    put(54 + 4 * 7, 0xFF00FF, 3);
    std::mt19937 random{std::uint32_t(width)};
    for (int y = 0; y < height; ++y) {
        const std::vector<std::uint8_t> row = Runs(random, width, 9);
        std::copy(row.begin(), row.end(), b.begin() + std::ptrdiff_t(offset) + std::ptrdiff_t(y) * stride);
    }
    return b;
}

int AppendGif(GifFileType* gif, const GifByteType* data, int size) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + size);
    return size;
}

// A GIF whose first image lies at (left, top) on a screen; index 2 of its 8
// colours (black, magenta, ...) is transparent when `transparent`.
Bytes Gif(int screenWidth, int screenHeight, int left, int top, int width, int height, bool interlaced,
          bool transparent) {
    Bytes out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, AppendGif, &error);
    const GifColorType colours[8] = {{0, 0, 0}, {255, 0, 255}, {10, 20, 30}, {255, 255, 255},
                                     {0, 0, 1}, {40, 50, 60},  {90, 80, 70}, {1, 0, 0}};
    ColorMapObject* table = GifMakeMapObject(8, colours);
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, table);
    if (transparent) {
        const GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, 2};
        GifByteType extension[4];
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(EGifGCBToExtension(&control, extension)), extension);
    }
    EGifPutImageDesc(gif, left, top, width, height, interlaced, nullptr);
    std::mt19937 random{std::uint32_t(width * 3 + height)};
    for (int y = 0; y < height; ++y) {
        std::vector<std::uint8_t> line = Runs(random, width, 8);
        EGifPutLine(gif, line.data(), width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(table);
    return out;
}

struct Decoded {
    std::unique_ptr<qel::Surface> surface;
    bool opaque = false;
};

Decoded Decode(const Bytes& file, int depth, COLORREF key, bool plain) {
    const qel::Image::FilledSurfaceMaker make = [depth](std::int32_t w, std::int32_t h, qel::ByteBlock::Fill fill) {
        return qel::Surface::Create(w, h, depth, fill);
    };
    Decoded d;
    std::string why;
    d.surface = qel::DecodeIntoSurface(file.data(), file.size(), key, make, &d.opaque, why, plain);
    EXPECT_NE(d.surface, nullptr) << why;
    return d;
}

// The surface's pixels and opacities are the plain path's, byte for byte.
void ExpectAsPlain(const Bytes& file, const std::string& what) {
    ASSERT_FALSE(file.empty()) << what;
    const COLORREF keys[] = {qel::InvalidColor, QelRGB(0, 0, 0), QelRGB(255, 0, 255), QelRGB(255, 255, 255)};
    for (int depth : {8, 16, 24, 32})
        for (COLORREF key : keys) {
            SCOPED_TRACE(testing::Message() << what << " at " << depth << " bits, key " << std::hex << key);
            const Decoded fast = Decode(file, depth, key, false), plain = Decode(file, depth, key, true);
            ASSERT_TRUE(fast.surface && plain.surface);
            const qel::Surface &a = *fast.surface, &b = *plain.surface;
            ASSERT_EQ(a.Width(), b.Width());
            ASSERT_EQ(a.Height(), b.Height());
            EXPECT_EQ(fast.opaque, plain.opaque);
            ASSERT_EQ(a.HasAlpha(), b.HasAlpha());
            const std::size_t rowBytes = std::size_t(a.Width()) * std::size_t(a.BytesPerPixel());
            for (std::int32_t y = 0; y < a.Height(); ++y) {
                ASSERT_EQ(std::memcmp(a.Row(y), b.Row(y), rowBytes), 0) << "row " << y;
                for (std::int32_t x = 0; a.HasAlpha() && x < a.Width(); ++x)
                    ASSERT_EQ(a.AlphaAt(x, y), b.AlphaAt(x, y)) << x << "," << y;
            }
        }
}

// The grey picture's pixels as its decoder gives them: its samples expanded
// a byte at a time are the samples as stored.
void ExpectShown(const GreyPicture& picture, const std::string& what) {
    SCOPED_TRACE(what);
    const qel::DecodedPixels decoded = qel::DecodePicture(picture.file.data(), picture.file.size());
    ASSERT_NE(decoded.pixels, nullptr);
    ASSERT_EQ(std::size_t(decoded.width) * std::size_t(decoded.height), picture.shown.size());
    for (std::int32_t y = 0; y < decoded.height; ++y)
        for (std::int32_t x = 0; x < decoded.width; ++x) {
            std::uint32_t argb;
            std::memcpy(&argb, decoded.pixels + std::size_t(y) * std::size_t(decoded.pitch) + std::size_t(x) * 4, 4);
            ASSERT_EQ(argb, picture.shown[std::size_t(y) * std::size_t(decoded.width) + std::size_t(x)])
                << x << "," << y;
        }
}

TEST(PictureRows, IndexedAndSolidRowsWriteWhatThePlainPathWrites) {
    const ScratchFolder folder("qel-picture-rows");
    for (int width : {1, 7, 9, 37, 100}) {
        const std::string w = " " + std::to_string(width) + " wide";
        for (int photometric : {PHOTOMETRIC_MINISWHITE, PHOTOMETRIC_MINISBLACK})
            for (int orientation : {ORIENTATION_TOPLEFT, ORIENTATION_TOPRIGHT, ORIENTATION_BOTRIGHT}) {
                const std::string how =
                    " photometric " + std::to_string(photometric) + " orientation " + std::to_string(orientation) + w;
                const GreyPicture fax = GreyTiff(folder, width, 6, 1, photometric, orientation, COMPRESSION_CCITTFAX4);
                ExpectShown(fax, "bilevel G4 TIFF" + how);
                ExpectAsPlain(fax.file, "bilevel G4 TIFF" + how);
                const GreyPicture grey = GreyTiff(folder, width, 6, 8, photometric, orientation, COMPRESSION_NONE);
                ExpectShown(grey, "8-bit grey TIFF" + how);
                ExpectAsPlain(grey.file, "8-bit grey TIFF" + how);
            }
        const GreyPicture bilevel =
            GreyTiff(folder, width, 5, 1, PHOTOMETRIC_MINISBLACK, ORIENTATION_TOPLEFT, COMPRESSION_NONE);
        ExpectShown(bilevel, "bilevel uncompressed TIFF" + w);
        ExpectAsPlain(bilevel.file, "bilevel uncompressed TIFF" + w);
        for (int bits : {4, 8}) {
            const std::string rle = "RLE" + std::to_string(bits) + w;
            ExpectAsPlain(RleBmp(bits, width, 7, false, false), rle);
            ExpectAsPlain(RleBmp(bits, width, 7, true, false), rle + " with a delta");
            ExpectAsPlain(RleBmp(bits, width, 7, false, true), rle + " ended early");
        }
        ExpectAsPlain(PalettedBmp(width, 5), "8-bit BMP" + w);
        for (bool transparent : {false, true}) {
            const std::string gif = transparent ? " GIF with a transparent colour" + w : " GIF" + w;
            ExpectAsPlain(Gif(width, 9, 0, 0, width, 9, false, transparent), "screen-wide" + gif);
            ExpectAsPlain(Gif(width, 9, 0, 0, width, 9, true, transparent), "interlaced screen-wide" + gif);
            ExpectAsPlain(Gif(width + 5, 12, 2, 3, width, 6, false, transparent), "placed" + gif);
        }
    }
}

}  // namespace
