// SPDX-License-Identifier: Zlib
#include "platform/IconDecoder.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "foundation/ByteReaderInternal.h"
#include "platform/PngDecoderInternal.h"

namespace qel {

namespace {

constexpr std::size_t DirectorySize = 6;
constexpr std::size_t EntrySize = 16;
constexpr std::uint32_t InfoHeaderSize = 40;
constexpr std::int32_t MostSide = 256;
constexpr std::uint16_t CursorType = 2;

// One picture of the file: a device-independent bitmap whose height counts
// the colour rows and then the transparency mask's rows, bottom row first.
struct Picture {
    const std::uint8_t* header = nullptr;
    std::size_t size = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;  // of the image alone
    std::uint32_t bits = 0;
    std::uint32_t colours = 0;  // palette entries
    std::size_t colourStride = 0;
    std::size_t maskStride = 0;
    bool png = false;     // stored as a PNG file, with its own alpha
    bool masked = false;  // a transparency mask follows the colour rows

    // The header's first 32-bit value is its own size, and the palette follows right after it:
    // with the usual 40-byte header, the palette starts at header + 40.
    const std::uint8_t* Palette() const { return header + ByteReader(header, 4).U32(); }
    // Rows are stored bottom first, so row y is stored row height - 1 - y. With height 32, y = 0
    // is the last colour row in the file.
    const std::uint8_t* ColourRow(std::int32_t y) const {
        return Palette() + 4 * std::size_t(colours) + std::size_t(height - 1 - y) * colourStride;
    }
    // The mask rows start after all colour rows and are also stored bottom first, each padded to
    // maskStride bytes.
    const std::uint8_t* MaskRow(std::int32_t y) const {
        return Palette() + 4 * std::size_t(colours) + std::size_t(height) * colourStride +
               std::size_t(height - 1 - y) * maskStride;
    }
    // One bit per pixel, leftmost pixel in the most significant bit. For x = 10 this reads byte 1,
    // bit 5; a set bit means the pixel is transparent.
    bool Masked(const std::uint8_t* maskRow, std::int32_t x) const { return (maskRow[x / 8] >> (7 - x % 8)) & 1; }
};

// A picture stored as PNG (as the largest pictures of newer icons are): its
// size from its header, decoded only if it is the one chosen.
bool ReadPngPicture(const std::uint8_t* data, std::size_t size, Picture& picture) {
    constexpr std::size_t SizeEnd = 24;  // signature, the header chunk's length and name, width, height
    if (size < SizeEnd || !IsPng(data, size)) return false;
    // The PNG header chunk's width and height are big-endian, at bytes 16 to 23 of the file.
    ByteReader in(data + 16, 8);
    const std::uint32_t width = in.BigU32(), height = in.BigU32();
    if (width == 0 || width > MostSide || height == 0 || height > MostSide) return false;
    picture = {};
    picture.header = data;
    picture.size = size;
    picture.width = std::int32_t(width);
    picture.height = std::int32_t(height);
    picture.bits = 32;
    picture.png = true;
    return true;
}

bool ReadPicture(const std::uint8_t* data, std::size_t size, Picture& picture) {
    if (ReadPngPicture(data, size, picture)) return true;
    ByteReader in(data, size);
    // Bitmap header layout as read: size, width, height, 2 skipped bytes, bit count, compression,
    // 12 skipped bytes, then the number of palette entries used.
    const std::uint32_t headerSize = in.U32();
    const std::int32_t width = in.I32(), doubleHeight = in.I32();
    in.Skip(2);
    const std::uint32_t bits = in.U16(), compression = in.U32();
    in.Skip(12);
    const std::uint32_t used = in.U32();
    // The header must fit within the picture's own bytes, and only uncompressed pixels
    // (compression 0) are read.
    if (!in.Ok() || headerSize < InfoHeaderSize || headerSize > size || compression != 0) return false;
    // The stored height covers colour rows and mask rows together, so it must be even. For
    // example, 64 gives an image 32 rows high.
    if (width <= 0 || width > MostSide || doubleHeight <= 0 || doubleHeight % 2 || doubleHeight / 2 > MostSide)
        return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return false;
    // Pictures of up to 8 bits use a palette: the stated count, or 1 << bits when it is 0. For
    // example, 4 bits with no count gives 16 entries.
    const std::uint32_t colours = bits > 8 ? 0 : used ? used : 1u << bits;
    // A palette larger than an index of this many bits can address is refused.
    if (bits <= 8 && colours > 1u << bits) return false;
    // Rows are padded to whole 4-byte words. A 20-pixel-wide 4-bit row is (80 + 31) / 32 * 4 = 12
    // bytes; its mask row is (20 + 31) / 32 * 4 = 4 bytes.
    picture = {data,
               size,
               width,
               doubleHeight / 2,
               bits,
               colours,
               (std::size_t(width) * bits + 31) / 32 * 4,
               (std::size_t(width) + 31) / 32 * 4};
    const std::size_t colourEnd =
        headerSize + 4 * std::size_t(colours) + std::size_t(picture.height) * picture.colourStride;
    // The mask counts only when all its rows lie within the picture's bytes.
    picture.masked = colourEnd + std::size_t(picture.height) * picture.maskStride <= size;
    // Without the mask, only a picture with alpha of its own.
    return picture.masked || (bits == 32 && colourEnd <= size);
}

// The colour of a pixel as ARGB, fully opaque unless the picture has alpha.
std::uint32_t PixelAt(const Picture& p, const std::uint8_t* row, std::int32_t x) {
    // 32-bit pixels are stored blue, green, red, alpha.
    if (p.bits == 32) {
        const std::uint8_t* q = row + 4 * std::size_t(x);
        return std::uint32_t(q[3]) << 24 | std::uint32_t(q[2]) << 16 | std::uint32_t(q[1]) << 8 | q[0];
    }
    if (p.bits == 24) {
        const std::uint8_t* q = row + 3 * std::size_t(x);
        return 0xFF000000u | std::uint32_t(q[2]) << 16 | std::uint32_t(q[1]) << 8 | q[0];
    }
    // Indices are packed from the most significant bit. At 4 bits, x = 3 starts at bit 12: byte 1,
    // shifted by 8 - 4 - 4 = 0, so it is the low nibble.
    const std::size_t bit = std::size_t(x) * p.bits;
    const std::uint32_t index = (row[bit / 8] >> (8 - p.bits - bit % 8)) & ((1u << p.bits) - 1);
    // An index past the palette gives opaque black instead of reading beyond it.
    if (index >= p.colours) return 0xFF000000u;
    const std::uint8_t* q = p.Palette() + 4 * std::size_t(index);
    return 0xFF000000u | std::uint32_t(q[2]) << 16 | std::uint32_t(q[1]) << 8 | q[0];
}

// A 32-bit picture carries its own alpha, unless every alpha is 0 (an older
// picture that leaves transparency to the mask).
SDL_Surface* DrawPng(const Picture& p) {
    ArgbCanvas canvas;
    std::string why;
    if (!DecodePng(p.header, p.size, canvas, why)) return nullptr;
    const DecodedPixels decoded = canvas.Take();
    // The decoded PNG must match the size its header gave, the size chosen by and used for
    // comparison in DecodeIcon.
    if (decoded.width != p.width || decoded.height != p.height) return nullptr;
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, p.width, p.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (image && SDL_ConvertPixels(p.width, p.height, decoded.format, decoded.pixels, decoded.pitch,
                                   SDL_PIXELFORMAT_ARGB8888, image->pixels, image->pitch) != 0) {
        SDL_FreeSurface(image);
        return nullptr;
    }
    return image;
}

SDL_Surface* Draw(const Picture& p) {
    if (p.png) return DrawPng(p);
    SDL_Surface* image = SDL_CreateRGBSurfaceWithFormat(0, p.width, p.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!image) return nullptr;
    bool ownAlpha = false;
    for (std::int32_t y = 0; y < p.height; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(image->pixels) + y * image->pitch);
        for (std::int32_t x = 0; x < p.width; ++x) {
            out[x] = PixelAt(p, p.ColourRow(y), x);
            // Only 32-bit pixels can leave alpha at 0, since the other depths set it to 0xFF. The
            // flag therefore decides something only for them.
            ownAlpha = ownAlpha || (out[x] >> 24) != 0;
        }
    }
    if (p.bits == 32 && ownAlpha) return image;
    // Without a mask, every pixel shows.
    if (!p.masked) {
        for (std::int32_t y = 0; y < p.height; ++y) {
            auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(image->pixels) + y * image->pitch);
            for (std::int32_t x = 0; x < p.width; ++x) out[x] |= 0xFF000000u;
        }
        return image;
    }
    for (std::int32_t y = 0; y < p.height; ++y) {
        auto* out = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(image->pixels) + y * image->pitch);
        // A set mask bit clears the pixel to fully transparent black; every other pixel is made
        // opaque.
        for (std::int32_t x = 0; x < p.width; ++x) out[x] = p.Masked(p.MaskRow(y), x) ? 0 : out[x] | 0xFF000000u;
    }
    return image;
}

}  // namespace

DecodedIcon DecodeIcon(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    DecodedIcon decoded;
    ByteReader in(bytes, size);
    // The directory opens with a reserved word that must be 0, the type (1 for an icon, CursorType
    // for a cursor) and the entry count.
    const std::uint32_t reserved = in.U16(), type = in.U16();
    const std::size_t count = in.U16();
    if (!in.Ok() || reserved != 0 || (type != 1 && type != CursorType)) {
        decoded.refusal = "its directory is not an icon's or a cursor's";
        return decoded;
    }
    // Dividing, rather than multiplying the count, keeps the check from overflowing. Each entry is
    // EntrySize bytes.
    if (count > in.Left() / EntrySize) {
        decoded.refusal = "its directory names more pictures than the file holds";
        return decoded;
    }
    // The largest picture; of two the same size, the one with more colours.
    Picture best;
    const std::uint8_t* bestEntry = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = in.Take(EntrySize);
        // Entry bytes 8 to 15 hold the picture's length and its offset from the start of the file.
        ByteReader at(entry + 8, 8);
        const std::size_t length = at.U32();
        const std::size_t offset = at.U32();
        Picture picture;
        // The offset is checked first so that size - offset cannot wrap. Unreadable or
        // out-of-range entries are skipped rather than refusing the file.
        if (offset > size || length > size - offset || !ReadPicture(bytes + offset, length, picture)) continue;
        const auto area = [](const Picture& p) { return std::int64_t(p.width) * p.height; };
        // For example, between a 48 x 48 picture at 8 bits and one at 32 bits, the 32-bit one
        // wins. On a full tie, the earlier entry stays.
        if (!bestEntry || area(picture) > area(best) || (area(picture) == area(best) && picture.bits > best.bits)) {
            best = picture;
            bestEntry = entry;
        }
    }
    if (!bestEntry) {
        decoded.refusal =
            "none of its pictures is one that is read (1 to 32 bits uncompressed, or PNG, at most 256 "
            "a side, within the file)";
        return decoded;
    }
    decoded.image = Draw(best);
    if (decoded.image == nullptr) {
        decoded.refusal = "its picture cannot be decoded";
        return decoded;
    }
    if (type == CursorType) {
        // A cursor entry's bytes 4 to 7 hold the hot spot. It is clamped into the chosen picture,
        // so a hot x of 300 on a 32-wide picture becomes 31.
        ByteReader hot(bestEntry + 4, 4);
        decoded.hotX = std::min(std::int32_t(hot.U16()), best.width - 1);
        decoded.hotY = std::min(std::int32_t(hot.U16()), best.height - 1);
    }
    return decoded;
}

}  // namespace qel
