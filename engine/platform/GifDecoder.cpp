// SPDX-License-Identifier: Zlib
#include "platform/GifDecoderInternal.h"

#include <SDL.h>
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/ImageLimitsInternal.h"

namespace qel {

namespace {

// The bytes giflib reads: a read past the end gives what is left, which
// giflib takes as an error.
struct GifSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
};

int ReadGifBytes(GifFileType* gif, GifByteType* out, int count) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    const std::size_t given = std::min(std::size_t(std::max(count, 0)), source->size - source->at);
    std::memcpy(out, source->data + source->at, given);
    source->at += given;
    return int(given);
}

// giflib's text of an error (it has none for some).
const char* GifWhy(int error) {
    const char* text = GifErrorString(error);
    return text != nullptr ? text : "the data is corrupt";
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

// A fully transparent pixel: the screen around the image and the image's
// transparent colour.
constexpr std::uint32_t Transparent = 0;

// Reads an extension with all its blocks; a graphic control block sets the
// transparent colour index of the image that follows it (-1: none).
bool ReadExtension(GifFileType* gif, int& transparentIndex) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
    GraphicsControlBlock control;
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr &&
        DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
        transparentIndex = control.TransparentColor;
    while (block != nullptr)
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    return true;
}

// Reads records up to the first image's descriptor; false when the data ends
// or breaks before it.
bool ReadToFirstImage(GifFileType* gif, int& transparentIndex) {
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) return false;
        if (record == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(gif) != GIF_ERROR;
        if (record != EXTENSION_RECORD_TYPE || !ReadExtension(gif, transparentIndex)) return false;
    }
}

// Each colour index as 0xAARRGGBB: the table's colours opaque, indices past
// the table black, the transparent index fully transparent.
std::array<std::uint32_t, 256> ColourLookup(const ColorMapObject& table, int transparentIndex) {
    std::array<std::uint32_t, 256> lookup;
    lookup.fill(0xFF000000u);
    const int count = std::min(table.ColorCount, 256);
    for (int i = 0; i < count; ++i) {
        const GifColorType& c = table.Colors[i];
        lookup[std::size_t(i)] = 0xFF000000u | std::uint32_t(c.Red) << 16 | std::uint32_t(c.Green) << 8 | c.Blue;
    }
    if (transparentIndex >= 0 && transparentIndex < 256) lookup[std::size_t(transparentIndex)] = Transparent;
    return lookup;
}

// The image's row at each place of the stored order: interlaced images store
// every 8th row from 0, then every 8th from 4, every 4th from 2, every 2nd from 1.
std::vector<int> RowOrder(int height, bool interlaced) {
    std::vector<int> order;
    order.reserve(std::size_t(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) order.push_back(y);
        return order;
    }
    constexpr int Start[] = {0, 4, 2, 1}, Step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = Start[pass]; y < height; y += Step[pass]) order.push_back(y);
    return order;
}

// The first image's rows into the sink as rows of the screen: each with the
// image's part of it (the parts off the screen dropped), then the rows the
// image leaves, transparent.
bool DrawFirstImage(GifFileType* gif, const std::array<std::uint32_t, 256>& lookup, PictureSink& sink,
                    std::string& why) {
    const GifImageDesc& image = gif->Image;
    const std::size_t width = std::size_t(gif->SWidth);
    std::vector<std::uint32_t> row(width, Transparent);
    std::vector<bool> drawn(std::size_t(gif->SHeight), false);
    if (image.Width > 0 && image.Height > 0) {
        std::vector<GifPixelType> line(std::size_t(image.Width));
        const int left = std::clamp(image.Left, 0, gif->SWidth);
        const int right = int(std::clamp<long long>(std::int64_t(image.Left) + image.Width, left, gif->SWidth));
        for (int y : RowOrder(image.Height, image.Interlace)) {
            if (DGifGetLine(gif, line.data(), image.Width) == GIF_ERROR) {
                why = GifWhy(gif->Error);
                return false;
            }
            const int sy = image.Top + y;
            if (sy < 0 || sy >= gif->SHeight) continue;
            drawn[std::size_t(sy)] = true;
            // An image as wide as the screen is its rows' colour indices as they are.
            if (image.Left == 0 && image.Width == gif->SWidth) {
                sink.IndexedRow(sy, line.data(), lookup.data());
                continue;
            }
            for (int x = left; x < right; ++x) row[std::size_t(x)] = lookup[line[std::size_t(x - image.Left)]];
            sink.Row(sy, row.data());
            std::fill(row.begin() + left, row.begin() + right, Transparent);
        }
    }
    for (int y = 0; y < gif->SHeight; ++y)
        if (!drawn[std::size_t(y)]) sink.SolidRow(y, Transparent);
    return true;
}

// The screen with the first image on it, into the sink.
bool ReadFirstImage(GifFileType* gif, PictureSink& sink, std::string& why) {
    if (gif->SWidth <= 0 || gif->SHeight <= 0 || !ImageSizeAllowed(gif->SWidth, gif->SHeight)) {
        why = "its screen's size is beyond the image limits";
        return false;
    }
    int transparentIndex = NO_TRANSPARENT_COLOR;
    if (!ReadToFirstImage(gif, transparentIndex)) {
        why = gif->Error != 0 ? GifWhy(gif->Error) : "it holds no image";
        return false;
    }
    // The image is decoded whole, the parts off the screen too.
    const GifImageDesc& image = gif->Image;
    if (!ImageSizeAllowed(image.Width, image.Height)) {
        why = "its image's size is beyond the image limits";
        return false;
    }
    const ColorMapObject* table = image.ColorMap != nullptr ? image.ColorMap : gif->SColorMap;
    if (table == nullptr) {
        why = "it has no colour table";
        return false;
    }
    if (!sink.Begin(gif->SWidth, gif->SHeight)) return false;
    return DrawFirstImage(gif, ColourLookup(*table, transparentIndex), sink, why);
}

}  // namespace

bool IsGif(const std::uint8_t* data, std::size_t size) {
    return size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

bool DecodeGif(const std::uint8_t* data, std::size_t size, PictureSink& sink, std::string& why) {
    GifSource source{data, size, 0};
    int error = 0;
    const GifFile gif(DGifOpen(&source, ReadGifBytes, &error));
    if (!gif) {
        why = GifWhy(error);
        return false;
    }
    return ReadFirstImage(gif.get(), sink, why);
}

}  // namespace qel
