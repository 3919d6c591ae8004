// SPDX-License-Identifier: Zlib
#include "platform/TiffDecoderInternal.h"

#include <SDL.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/ImageLimitsInternal.h"

namespace qel {

namespace {

// The file's bytes, which libtiff reads through these calls or maps whole.
struct TiffSource {
    const std::uint8_t* data;
    std::uint64_t size;
    std::uint64_t at;
};

TiffSource& SourceOf(thandle_t handle) { return *static_cast<TiffSource*>(handle); }

tmsize_t ReadTiff(thandle_t handle, void* out, tmsize_t count) {
    TiffSource& source = SourceOf(handle);
    if (count <= 0 || source.at >= source.size) return 0;
    const std::uint64_t n = std::min<std::uint64_t>(std::uint64_t(count), source.size - source.at);
    std::memcpy(out, source.data + source.at, n);
    source.at += n;
    return tmsize_t(n);
}

tmsize_t WriteTiff(thandle_t, void*, tmsize_t) { return -1; }

// Offsets are unsigned: a step back from the current place comes wrapped,
// and wraps back. A place past the end is refused.
toff_t SeekTiff(thandle_t handle, toff_t offset, int whence) {
    TiffSource& source = SourceOf(handle);
    const std::uint64_t base = whence == SEEK_CUR ? source.at : whence == SEEK_END ? source.size : 0;
    const std::uint64_t to = base + offset;
    if (to > source.size) return toff_t(-1);
    source.at = to;
    return to;
}

int CloseTiff(thandle_t) { return 0; }

toff_t SizeOfTiff(thandle_t handle) { return SourceOf(handle).size; }

// The bytes are in memory already: strips are read where they lie.
int MapTiff(thandle_t handle, void** base, toff_t* size) {
    const TiffSource& source = SourceOf(handle);
    *base = const_cast<std::uint8_t*>(source.data);
    *size = source.size;
    return 1;
}

void UnmapTiff(thandle_t, void*, toff_t) {}

// A bad file is refused, not reported.
int Silent(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// libtiff gives colours multiplied by their alpha; the surfaces keep them
// whole.
void Unpremultiply(std::uint32_t* pixels, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = pixels[i], alpha = TIFFGetA(p);
        if (alpha == 0 || alpha == 255) continue;
        auto whole = [alpha](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + alpha / 2) / alpha); };
        pixels[i] = whole(TIFFGetR(p)) | whole(TIFFGetG(p)) << 8 | whole(TIFFGetB(p)) << 16 | alpha << 24;
    }
}

// The first picture's pixels in one SDL block, or null; its size in `width` and `height`.
std::uint32_t* ReadTiffPixels(TIFF* tiff, std::uint32_t& width, std::uint32_t& height) {
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height))
        return nullptr;
    if (width == 0 || height == 0 || !ImageSizeAllowed(width, height)) return nullptr;
    char why[1024];
    if (!TIFFRGBAImageOK(tiff, why)) return nullptr;
    auto* pixels = static_cast<std::uint32_t*>(SDL_malloc(std::size_t(width) * height * 4));
    if (pixels == nullptr) return nullptr;
    if (!TIFFReadRGBAImageOriented(tiff, width, height, pixels, ORIENTATION_TOPLEFT, 1)) {
        SDL_free(pixels);
        return nullptr;
    }
    Unpremultiply(pixels, std::size_t(width) * height);
    return pixels;
}

}  // namespace

bool IsTiff(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return false;
    const bool little = data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0;
    const bool big = data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43);
    return little || big;
}

DecodedPixels DecodeTiff(const std::uint8_t* data, std::size_t size) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) return {};
    // No block of libtiff's own beyond what a picture within the limits needs.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(MaxImagePixelBytes));
    TIFFOpenOptionsSetErrorHandlerExtR(options, Silent, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Silent, nullptr);
    TiffSource source{data, size, 0};
    TIFF* tiff = TIFFClientOpenExt("picture", "r", &source, ReadTiff, WriteTiff, SeekTiff, CloseTiff, SizeOfTiff,
                                   MapTiff, UnmapTiff, options);
    TIFFOpenOptionsFree(options);
    if (tiff == nullptr) return {};
    std::uint32_t width = 0, height = 0;
    std::uint32_t* pixels = ReadTiffPixels(tiff, width, height);
    TIFFClose(tiff);
    if (pixels == nullptr) return {};
    return RowsFromSdlAllocator(reinterpret_cast<std::uint8_t*>(pixels), std::int32_t(width), std::int32_t(height),
                                std::int32_t(width) * 4, SDL_PIXELFORMAT_ABGR8888);
}

}  // namespace qel
