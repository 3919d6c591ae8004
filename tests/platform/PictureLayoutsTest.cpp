// SPDX-License-Identifier: Zlib
// Picture layouts other programs write that a viewer shows: turned TIFFs,
// CMYK and arithmetic-coded JPEGs; and what a refused picture says of itself.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Image.h"
#include "platform/ImageDecoderInternal.h"

#include "../support/ScratchFolder.h"

namespace {

using qel::Image;
using Bytes = std::vector<std::uint8_t>;

Bytes ReadLayoutFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The colour of stored pixel (c, r): each its own.
std::uint32_t StoredColour(std::uint32_t c, std::uint32_t r) { return 0xFF000000u | (r * 40 + 10) << 16 | c * 50 << 8; }

// A picture of `width` x `height` stored pixels as an RGB TIFF (or, with
// `bilevel`, black and white: a pixel is white when c + r is even).
Bytes StoredTiff(std::uint32_t width, std::uint32_t height, std::uint16_t orientation, bool bilevel) {
    const std::string path = ProgramScratch().File("turned.tif");
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tiff, nullptr);
    if (!tiff) return {};
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bilevel ? 1 : 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, bilevel ? 1 : 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, bilevel ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, orientation);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    for (std::uint32_t r = 0; r < height; ++r) {
        Bytes row(bilevel ? (width + 7) / 8 : width * 3, 0);
        for (std::uint32_t c = 0; c < width; ++c) {
            if (bilevel) {
                // Min-is-white: a set bit is black.
                if ((c + r) % 2) row[c / 8] |= std::uint8_t(0x80 >> (c % 8));
                continue;
            }
            const std::uint32_t colour = StoredColour(c, r);
            row[c * 3] = std::uint8_t(colour >> 16), row[c * 3 + 1] = std::uint8_t(colour >> 8);
            row[c * 3 + 2] = std::uint8_t(colour);
        }
        EXPECT_EQ(TIFFWriteScanline(tiff, row.data(), r, 0), 1);
    }
    TIFFClose(tiff);
    return ReadLayoutFile(path);
}

// Every orientation shows the stored picture as the orientation's name says:
// the stored row 0 and column 0 land on the sides it names, the last four
// turned a quarter, rows becoming columns. Bilevel pictures (read a row at a
// time) and colour ones (read whole) alike.
TEST(PictureLayouts, TiffOrientationsShowThePictureTurnedAndMirrored) {
    constexpr std::uint32_t W = 5, H = 3;  // as stored
    for (bool bilevel : {false, true}) {
        for (std::uint16_t o = ORIENTATION_TOPLEFT; o <= ORIENTATION_LEFTBOT; ++o) {
            SCOPED_TRACE(testing::Message() << "orientation " << o << (bilevel ? ", bilevel" : ", RGB"));
            const Bytes bytes = StoredTiff(W, H, o, bilevel);
            auto image = Image::FromMemory(bytes.data(), bytes.size());
            ASSERT_NE(image, nullptr);
            const bool turned = o >= ORIENTATION_LEFTTOP;
            ASSERT_EQ(image->Width(), std::int32_t(turned ? H : W));
            ASSERT_EQ(image->Height(), std::int32_t(turned ? W : H));
            for (std::uint32_t r = 0; r < H; ++r)
                for (std::uint32_t c = 0; c < W; ++c) {
                    // Where the stored pixel is shown.
                    const std::uint32_t shown[9][2] = {{0, 0},         {c, r}, {W - 1 - c, r}, {W - 1 - c, H - 1 - r},
                                                       {c, H - 1 - r}, {r, c}, {H - 1 - r, c}, {H - 1 - r, W - 1 - c},
                                                       {r, W - 1 - c}};
                    const std::uint32_t expected =
                        bilevel ? ((c + r) % 2 ? 0xFF000000u : 0xFFFFFFFFu) : StoredColour(c, r);
                    EXPECT_EQ(image->Pixel(std::int32_t(shown[o][0]), std::int32_t(shown[o][1])), expected)
                        << "stored " << c << "," << r;
                }
        }
    }
}

// A JPEG of two flat 8 x 8 halves written by libjpeg: `left` and `right` are
// the samples of each half in the input colour space (RGB, or CMYK inks).
struct JpegLayout {
    const char* name;
    J_COLOR_SPACE input;
    J_COLOR_SPACE stored;
    bool adobeMarker;
    bool arithmetic;
    std::vector<std::uint8_t> left, right;
    std::uint32_t leftShown, rightShown;  // 0xAARRGGBB as a viewer shows them
};

Bytes WriteJpeg(const JpegLayout& l) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    const int components = int(l.left.size());
    info.image_width = 16;
    info.image_height = 8;
    info.input_components = components;
    info.in_color_space = l.input;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, l.stored);
    jpeg_set_quality(&info, 100, TRUE);
    info.write_Adobe_marker = l.adobeMarker ? TRUE : FALSE;
    info.arith_code = l.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row;
    for (int x = 0; x < 16; ++x)
        row.insert(row.end(), (x < 8 ? l.left : l.right).begin(), (x < 8 ? l.left : l.right).end());
    while (info.next_scanline < info.image_height) {
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes bytes(out, out + size);
    std::free(out);
    return bytes;
}

bool NearColour(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) return false;
    return true;
}

// CMYK is shown as each ink's absence times the black's: Adobe's files (with
// their marker) store inks inverted, 255 for none; YCCK is CMYK stored as
// YCC. Arithmetic coding decodes as Huffman coding does. Flat 8 x 8 blocks at
// quality 100 come back within 2 levels.
TEST(PictureLayouts, CmykYcckAndArithmeticJpegsAreShownAsViewersShowThem) {
    // Inks of each half: none but magenta (255 ink-free when inverted), then some of each.
    const std::vector<std::uint8_t> magenta = {255, 0, 255, 255}, mixed = {127, 255, 255, 204};
    const std::vector<std::uint8_t> plainMagenta = {0, 255, 0, 0}, plainMixed = {128, 0, 0, 51};
    const JpegLayout layouts[] = {
        {"Adobe CMYK (inverted inks)", JCS_CMYK, JCS_CMYK, true, false, magenta, mixed, 0xFFFF00FF, 0xFF66CCCC},
        {"Adobe YCCK", JCS_CMYK, JCS_YCCK, true, false, magenta, mixed, 0xFFFF00FF, 0xFF66CCCC},
        {"CMYK, no Adobe marker", JCS_CMYK, JCS_CMYK, false, false, plainMagenta, plainMixed, 0xFFFF00FF, 0xFF66CCCC},
        {"arithmetic RGB", JCS_RGB, JCS_YCbCr, false, true, {200, 30, 60}, {10, 120, 250}, 0xFFC81E3C, 0xFF0A78FA},
        {"arithmetic grey", JCS_GRAYSCALE, JCS_GRAYSCALE, false, true, {40}, {220}, 0xFF282828, 0xFFDCDCDC},
    };
    for (const JpegLayout& l : layouts) {
        SCOPED_TRACE(l.name);
        const Bytes bytes = WriteJpeg(l);
        std::string why;
        auto image = Image::FromMemory(bytes.data(), bytes.size(), &why);
        ASSERT_NE(image, nullptr) << why;
        ASSERT_EQ(image->Width(), 16);
        ASSERT_EQ(image->Height(), 8);
        for (int y = 0; y < 8; ++y) {
            EXPECT_PRED3(NearColour, image->Pixel(2, y), l.leftShown, 2) << std::hex << image->Pixel(2, y);
            EXPECT_PRED3(NearColour, image->Pixel(13, y), l.rightShown, 2) << std::hex << image->Pixel(13, y);
        }
    }
}

// A refused picture says which format it took the file for and why.
TEST(PictureLayouts, EveryRefusalNamesTheFormatAndTheReason) {
    const Bytes jpeg = WriteJpeg({"", JCS_RGB, JCS_YCbCr, false, false, {1, 2, 3}, {4, 5, 6}, 0, 0});
    Bytes hugeJpeg = jpeg;
    for (std::size_t at = 2; at + 8 < hugeJpeg.size(); ++at)
        if (hugeJpeg[at] == 0xFF && hugeJpeg[at + 1] == 0xC0) {  // the frame header: height, then width
            hugeJpeg[at + 5] = 0x7F, hugeJpeg[at + 6] = 0xFF, hugeJpeg[at + 7] = 0x7F, hugeJpeg[at + 8] = 0xFF;
            break;
        }
    const struct {
        const char* what;
        Bytes bytes;
        const char* format;
        const char* reason;  // a part of the reason
    } cases[] = {
        {"an empty file", {}, "unknown", "empty"},
        {"a text", {'h', 'e', 'l', 'l', 'o'}, "unknown", "none of BMP"},
        {"a JPEG cut short", Bytes(jpeg.begin(), jpeg.begin() + 20), "JPEG", ""},
        {"a JPEG beyond the limits", hugeJpeg, "JPEG", "beyond the image limits"},
        {"a PNG of its signature only", {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, "PNG", "ends early"},
        {"a GIF of its signature only", {'G', 'I', 'F', '8', '9', 'a'}, "GIF", ""},
        {"a TIFF header only", {'I', 'I', 42, 0, 8, 0, 0, 0}, "TIFF", ""},
        {"a BMP header cut short", {'B', 'M', 0, 0}, "BMP", "cut short"},
        {"an icon directory only", {0, 0, 1, 0, 1, 0}, "icon", "more pictures than the file holds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qel::PictureRefusal refusal;
        qel::ArgbCanvas canvas;
        EXPECT_FALSE(qel::DecodePicture(c.bytes.data(), c.bytes.size(), canvas, &refusal));
        EXPECT_EQ(refusal.format, c.format);
        EXPECT_FALSE(refusal.reason.empty());
        EXPECT_NE(refusal.reason.find(c.reason), std::string::npos) << refusal.reason;
        std::string why;
        EXPECT_EQ(Image::FromMemory(c.bytes.data(), c.bytes.size(), &why), nullptr);
        EXPECT_EQ(why, refusal.Text());
    }
}

}  // namespace
