// SPDX-License-Identifier: Zlib
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/IconDecoder.h"

#include "RgbaPng.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using qel::DecodeIcon;

// Writes the low `bytes` bytes of v at `at`, lowest byte first; for example, Put(b, 4, 0x0102, 2)
// gives b[4] = 0x02 and b[5] = 0x01. b.at throws std::out_of_range past the end rather than
// growing the buffer.
void Put(Bytes& b, std::size_t at, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.at(at + std::size_t(i)) = std::uint8_t(v >> (8 * i));
}

// One picture of an icon file: `colours` are 0xAARRGGBB, top row first; a
// paletted picture stores each colour's index in `palette` (0xRRGGBB);
// `masked` marks the pixels the transparency mask covers.
struct Picture {
    int width;
    int height;
    // 24 or 32 takes each pixel straight from `colours`; any smaller depth packs `indices` into
    // the rows and leaves `colours` unread.
    int bits;
    std::vector<std::uint32_t> colours;
    std::vector<bool> masked;
    std::vector<std::uint32_t> palette;
    std::vector<int> indices;  // paletted pictures: the index of each pixel
};

// Lays out a 40-byte bitmap header, the palette at 4 bytes an entry, every colour row, then every
// mask row, with both sets of rows stored bottom row first.
Bytes Dib(const Picture& p) {
    // Rows round up to whole 32-bit words: 3 pixels at 4 bits are 12 bits, so 4 bytes; at 24 bits
    // they are 72 bits, so 12 bytes.
    const std::size_t colourStride = (std::size_t(p.width) * std::size_t(p.bits) + 31) / 32 * 4;
    // The mask has one bit a pixel, so a width of 3 still takes one 4-byte word.
    const std::size_t maskStride = (std::size_t(p.width) + 31) / 32 * 4;
    const std::size_t table = 4 * p.palette.size();
    // For example, a 3 x 2 picture at 8 bits with 6 palette entries takes 40 + 24 + 2 * (4 + 4) =
    // 80 bytes.
    Bytes b(40 + table + std::size_t(p.height) * (colourStride + maskStride), 0);
    Put(b, 0, 40, 4);
    Put(b, 4, std::uint32_t(p.width), 4);
    // The header's height counts the colour rows and the mask rows together, hence twice the
    // picture's height.
    Put(b, 8, std::uint32_t(2 * p.height), 4);
    Put(b, 12, 1, 2);
    Put(b, 14, std::uint32_t(p.bits), 2);
    // Entry count of the palette; the "larger palette" refusal case patches this field.
    Put(b, 32, std::uint32_t(p.palette.size()), 4);
    for (std::size_t i = 0; i < p.palette.size(); ++i) Put(b, 40 + 4 * i, p.palette[i], 4);
    for (int y = 0; y < p.height; ++y) {
        // Top row y = 0 lands in the last stored row.
        const std::size_t row = 40 + table + std::size_t(p.height - 1 - y) * colourStride;
        const std::size_t maskRow =
            40 + table + std::size_t(p.height) * colourStride + std::size_t(p.height - 1 - y) * maskStride;
        for (int x = 0; x < p.width; ++x) {
            const std::size_t i = std::size_t(y * p.width + x);
            if (p.bits >= 24) {
                // Lowest byte first puts 0xAARRGGBB down as B, G, R, A; at 24 bits the alpha byte
                // is dropped.
                Put(b, row + std::size_t(x) * std::size_t(p.bits / 8), p.colours[i], p.bits / 8);
            } else {
                const std::size_t bit = std::size_t(x) * std::size_t(p.bits);
                // Indices fill each byte from its high bits: at 4 bits, x = 0 shifts by 4 and x =
                // 1 by 0; at 1 bit, x = 0 shifts by 7.
                b[row + bit / 8] |= std::uint8_t(p.indices[i] << (8 - p.bits - int(bit % 8)));
            }
            // Mask bits also run from the high bit of each byte.
            if (p.masked[i]) b[maskRow + std::size_t(x) / 8] |= std::uint8_t(0x80 >> (x % 8));
        }
    }
    return b;
}

// An icon (type 1) or cursor (type 2) file of the pictures, with each
// picture's hot spot in its directory entry.
Bytes IconFile(int type, const std::vector<Picture>& pictures, const std::vector<std::pair<int, int>>& hotSpots = {}) {
    // A 6-byte header and one 16-byte entry a picture; each picture's bytes are appended after all
    // the entries.
    Bytes file(6 + 16 * pictures.size(), 0);
    Put(file, 2, std::uint32_t(type), 2);
    Put(file, 4, std::uint32_t(pictures.size()), 2);
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        const Bytes dib = Dib(pictures[i]);
        const std::size_t entry = 6 + 16 * i;
        file[entry] = std::uint8_t(pictures[i].width);
        file[entry + 1] = std::uint8_t(pictures[i].height);
        // Pictures with no hot spot given keep 0, 0.
        if (i < hotSpots.size()) {
            Put(file, entry + 4, std::uint32_t(hotSpots[i].first), 2);
            Put(file, entry + 6, std::uint32_t(hotSpots[i].second), 2);
        }
        Put(file, entry + 8, std::uint32_t(dib.size()), 4);
        // The offset is the file's length before the append, which is exactly where this picture's
        // bytes begin.
        Put(file, entry + 12, std::uint32_t(file.size()), 4);
        file.insert(file.end(), dib.begin(), dib.end());
    }
    return file;
}

// Reads the surface as 32 bits a pixel, stepping rows by pitch, so row padding never shifts the
// result.
std::uint32_t PixelOf(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(s->pixels) + y * s->pitch)[x];
}

// A file that cannot be opened gives an empty buffer.
Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A 3 x 2 picture: red, green, blue over grey, white, black; the mask covers
// the green and the white pixel.
const std::vector<bool> Mask = {false, true, false, false, true, false};
// The six colours fully opaque; ShownIcon is the same with the two masked pixels, green and white,
// made fully transparent.
const std::vector<std::uint32_t> Opaque = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF808080, 0xFFFFFFFF, 0xFF000000};
const std::vector<std::uint32_t> ShownIcon = {0xFFFF0000, 0, 0xFF0000FF, 0xFF808080, 0, 0xFF000000};

// Direct colours, paletted ones and the mask must all come out in 0xAARRGGBB, top row first.
TEST(IconDecoding, EveryDepthGivesItsColoursWithTheMaskOrItsOwnAlpha) {
    const std::vector<std::uint32_t> ownAlpha = {0x80FF0000, 0xFF00FF00, 0x000000FF,
                                                 0x40808080, 0xFFFFFFFF, 0xFF000000};
    const std::vector<std::uint32_t> noAlpha = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00808080, 0x00FFFFFF, 0x00000000};
    const std::vector<std::uint32_t> palette = {0xFF0000, 0x00FF00, 0x0000FF, 0x808080, 0xFFFFFF, 0x000000};
    const std::vector<int> indices = {0, 1, 2, 3, 4, 5};
    const struct {
        const char* what;
        Picture picture;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        {"32 bits with alpha: the mask is not used", {3, 2, 32, ownAlpha, Mask, {}, {}}, ownAlpha},
        {"32 bits, every alpha 0: the mask decides", {3, 2, 32, noAlpha, Mask, {}, {}}, ShownIcon},
        {"24 bits", {3, 2, 24, Opaque, Mask, {}, {}}, ShownIcon},
        {"8 bits", {3, 2, 8, {}, Mask, palette, indices}, ShownIcon},
        {"4 bits", {3, 2, 4, {}, Mask, palette, indices}, ShownIcon},
        {"1 bit",
         {3, 2, 1, {}, {false, false, false, false, false, true}, {0x000000, 0xFFFFFF}, {1, 0, 1, 0, 1, 0}},
         {0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0xFF000000, 0xFFFFFFFF, 0}},
        {"an index past the palette is black",
         {3, 2, 8, {}, {}, {0xFF0000}, {0, 1, 0, 9, 0, 0}},
         {0xFFFF0000, 0xFF000000, 0xFFFF0000, 0xFF000000, 0xFFFF0000, 0xFFFF0000}},
    };
    // Taken by copy so an empty mask can be filled in below.
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        // Only the out-of-palette case gives no mask; it gets six unmasked pixels.
        if (c.picture.masked.empty()) c.picture.masked.assign(6, false);
        const Bytes file = IconFile(1, {c.picture});
        const qel::DecodedIcon icon = DecodeIcon(file.data(), file.size());
        ASSERT_NE(icon.image, nullptr);
        ASSERT_EQ(icon.image->w, 3);
        ASSERT_EQ(icon.image->h, 2);
        // Pixel i is at column i % 3 and row i / 3.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(PixelOf(icon.image, i % 3, i / 3), c.expected[std::size_t(i)]) << i;
        // These are type 1 icons, written with no hot spot, so the decoder must report 0, 0.
        EXPECT_EQ(icon.hotX, 0);
        EXPECT_EQ(icon.hotY, 0);
        SDL_FreeSurface(icon.image);
    }
}

// A 32-bit picture may leave its mask out, as favicons written by newer tools
// do: its alpha stands alone, and a picture whose alpha is all 0 shows every
// pixel. Any other depth needs its mask.
TEST(IconDecoding, ThirtyTwoBitPicturesWithoutTheirMaskAreRead) {
    const std::vector<std::uint32_t> ownAlpha = {0x80FF0000, 0xFF00FF00, 0x000000FF,
                                                 0x40808080, 0xFFFFFFFF, 0xFF000000};
    const std::vector<std::uint32_t> noAlpha = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00808080, 0x00FFFFFF, 0x00000000};
    // Width 3 needs one 4-byte mask word a row, and there are two rows.
    const std::size_t maskBytes = 2 * 4;  // two rows of one 32-bit word
    for (const auto& [colours, expected] : {std::pair{ownAlpha, ownAlpha}, std::pair{noAlpha, Opaque}}) {
        for (int type : {1, 2}) {
            Bytes file = IconFile(type, {{3, 2, 32, colours, Mask, {}, {}}});
            // The only picture is last in the file, so its mask is the file's final bytes.
            file.resize(file.size() - maskBytes);
            // The directory entry's length field: 40 header bytes plus 3 * 2 pixels at 4 bytes.
            Put(file, 6 + 8, std::uint32_t(40 + 3 * 2 * 4), 4);  // the picture's length without the mask
            const qel::DecodedIcon icon = DecodeIcon(file.data(), file.size());
            ASSERT_NE(icon.image, nullptr) << icon.refusal;
            for (int i = 0; i < 6; ++i) EXPECT_EQ(PixelOf(icon.image, i % 3, i / 3), expected[std::size_t(i)]) << i;
            SDL_FreeSurface(icon.image);
        }
    }
    Bytes file = IconFile(1, {{3, 2, 24, Opaque, Mask, {}, {}}});
    file.resize(file.size() - maskBytes);
    // At 24 bits a row of 3 pixels is 12 bytes, so the colour rows are 2 * 12.
    Put(file, 6 + 8, std::uint32_t(40 + 2 * 12), 4);
    const qel::DecodedIcon icon = DecodeIcon(file.data(), file.size());
    EXPECT_EQ(icon.image, nullptr) << "a 24-bit picture without its mask";
    EXPECT_NE(std::string(icon.refusal), "");
}

// Of three pictures, the two 5 x 4 ones outrank the 3 x 2 one, and the 24-bit one outranks the
// 8-bit one of the same size, even though it comes last.
TEST(IconDecoding, TheLargestPictureIsTakenWithItsCursorHotSpot) {
    const Picture small{3, 2, 32, Opaque, Mask, {}, {}};
    Picture large{5, 4, 24, std::vector<std::uint32_t>(20, 0xFF123456), std::vector<bool>(20, false), {}, {}};
    Picture largeFewerColours{5, 4, 8, {}, std::vector<bool>(20, false), {0xABCDEF}, std::vector<int>(20, 0)};
    const Bytes file = IconFile(2, {small, largeFewerColours, large}, {{1, 1}, {0, 0}, {3, 9}});
    const qel::DecodedIcon cursor = DecodeIcon(file.data(), file.size());
    ASSERT_NE(cursor.image, nullptr);
    EXPECT_EQ(cursor.image->w, 5);
    EXPECT_EQ(PixelOf(cursor.image, 2, 2), 0xFF123456u);
    EXPECT_EQ(cursor.hotX, 3);
    // The stored hot spot y of 9 lies below a picture 4 rows high; it comes back as 3, the last
    // row.
    EXPECT_EQ(cursor.hotY, 3) << "kept within the picture";
    SDL_FreeSurface(cursor.image);
}

// An icon whose pictures are the given files' bytes, each given as w x h in
// its directory entry.
Bytes IconOfFiles(const std::vector<std::pair<Bytes, int>>& files) {
    // Like IconFile, but each picture is raw bytes and one number fills both the width byte and
    // the height byte.
    Bytes icon(6 + 16 * files.size(), 0);
    Put(icon, 2, 1, 2);
    Put(icon, 4, std::uint32_t(files.size()), 2);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::size_t entry = 6 + 16 * i;
        icon[entry] = icon[entry + 1] = std::uint8_t(files[i].second);
        Put(icon, entry + 8, std::uint32_t(files[i].first.size()), 4);
        Put(icon, entry + 12, std::uint32_t(icon.size()), 4);
        icon.insert(icon.end(), files[i].first.begin(), files[i].first.end());
    }
    return icon;
}

// Newer icons store their largest picture as a PNG file, alpha and all.
TEST(IconDecoding, PicturesStoredAsPngAreReadWithTheirAlpha) {
    const std::uint32_t argb[4] = {0xFFFF0000, 0x8000FF00, 0x000000FF, 0xFF102030};
    std::uint8_t rgba[16];
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c) rgba[i * 4 + c] = std::uint8_t(argb[i] >> (c == 3 ? 24 : 16 - 8 * c));
    const Bytes png = RgbaPng(rgba, 2, 2);
    const Picture small{1, 1, 32, {0xFF123456}, {false}, {}, {}};
    // The 1 x 1 bitmap comes first and the 2 x 2 PNG second; the larger PNG has to be chosen.
    const Bytes icon = IconOfFiles({{Dib(small), 1}, {png, 2}});
    const qel::DecodedIcon decoded = DecodeIcon(icon.data(), icon.size());
    ASSERT_NE(decoded.image, nullptr);
    ASSERT_EQ(decoded.image->w, 2);
    ASSERT_EQ(decoded.image->h, 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(PixelOf(decoded.image, i % 2, i / 2), argb[i]) << i;
    SDL_FreeSurface(decoded.image);

    Bytes wide = png;
    // The PNG's big-endian width follows its 8-byte signature, 4-byte length and 4-byte chunk
    // name, at offset 16; its top two bytes are already 0, so bytes 18 and 19 set to 1 give 0x0101
    // = 257.
    wide[16 + 2] = 0x01, wide[16 + 3] = 0x01;  // 257 wide: beyond what an icon holds, refused unread
    const Bytes refused = IconOfFiles({{wide, 0}});
    EXPECT_EQ(DecodeIcon(refused.data(), refused.size()).image, nullptr);
}

TEST(IconDecoding, TheGamesIconAndCursorAreRead) {
    // The window's icon is made with the game's art; the cursor is kept in the tree.
    const struct {
        std::string path;
        int side;
    } files[] = {{QEL_BINARY_DIR "/game/WindowIcon.ico", 64},
                 {QEL_FUZZ_CORPUS_DIR "/../../game/resources/nolt.cur", 32}};
    for (const auto& file : files) {
        SCOPED_TRACE(file.path);
        // Only the window icon may be absent; the cursor file has to be there.
        if (file.side == 64 && !std::filesystem::exists(file.path)) continue;  // a build without the game
        const Bytes bytes = ReadAll(file.path);
        ASSERT_FALSE(bytes.empty());
        const qel::DecodedIcon icon = DecodeIcon(bytes.data(), bytes.size());
        ASSERT_NE(icon.image, nullptr);
        EXPECT_EQ(icon.image->w, file.side);
        EXPECT_EQ(icon.image->h, file.side);
        SDL_FreeSurface(icon.image);
    }
}

TEST(IconDecoding, AnythingElseIsRefused) {
    const Picture good{3, 2, 8, {}, Mask, {0xFF0000, 0x00FF00, 0x0000FF}, {0, 1, 2, 2, 1, 0}};
    const Bytes file = IconFile(1, {good});
    // Each case is a copy of the good file with one field overwritten.
    auto changed = [&file](std::size_t at, std::uint32_t value, int bytes) {
        Bytes b = file;
        Put(b, at, value, bytes);
        return b;
    };
    // 6 header bytes plus one 16-byte entry: the picture's header starts right after the
    // directory. Within this test it hides the Dib function.
    constexpr std::size_t Dib = 22;  // the one picture's header
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"cut in the picture's mask", Bytes(file.begin(), file.end() - 1)},
        {"cut in the directory", Bytes(file.begin(), file.begin() + 20)},
        {"file type 3", changed(2, 3, 2)},
        {"a directory longer than the file", changed(4, 0xFFFF, 2)},
        {"picture past the end", changed(18, 0xFFFFFFF0, 4)},
        {"compressed picture (PNG)", changed(Dib, 0x474E5089, 4)},
        {"compression", changed(Dib + 16, 1, 4)},
        {"width 0", changed(Dib + 4, 0, 4)},
        {"width 257", changed(Dib + 4, 257, 4)},
        {"odd height", changed(Dib + 8, 3, 4)},
        {"negative height", changed(Dib + 8, 0xFFFFFFFC, 4)},
        {"16 bits", changed(Dib + 14, 16, 2)},
        {"larger palette than the depth has", changed(Dib + 32, 257, 4)},
        {"BMP file", ReadAll(QEL_FUZZ_CORPUS_DIR "/bitmap/bmp-core-header-25-bytes.bmp")},
        // Found by fuzzing an image library's readers: sizes nobody checked.
        {"ico-size-unchecked", ReadAll(QEL_FUZZ_CORPUS_DIR "/bitmap/ico-size-unchecked.ico")},
        {"cur-size-unchecked", ReadAll(QEL_FUZZ_CORPUS_DIR "/bitmap/cur-size-unchecked.cur")},
        {"cur-277gb-allocation", ReadAll(QEL_FUZZ_CORPUS_DIR "/bitmap/cur-277gb-allocation.bin")},
    };
    // The unchanged file has to decode, so each refusal below comes from its one change.
    const qel::DecodedIcon fine = DecodeIcon(file.data(), file.size());
    ASSERT_NE(fine.image, nullptr);
    SDL_FreeSurface(fine.image);
    for (const auto& c : cases) {
        const qel::DecodedIcon icon = DecodeIcon(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(icon.image, nullptr) << c.what;
        // Each refusal has to carry a reason.
        EXPECT_STRNE(icon.refusal, "") << c.what;
        // Frees a surface that a case was wrongly decoded into, so the failure does not leak.
        if (icon.image) SDL_FreeSurface(icon.image);
    }
}

}  // namespace
