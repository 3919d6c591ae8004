// SPDX-License-Identifier: Zlib
#include "platform/TiffDecoderInternal.h"

#include <SDL.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

// A bad file is refused, not reported: the first error's text is kept for
// the refusal.
int KeepError(TIFF*, void* why, const char*, const char* format, va_list arguments) {
    auto& text = *static_cast<std::string*>(why);
    if (!text.empty()) return 1;
    char line[256];
    std::vsnprintf(line, sizeof line, format, arguments);
    text = line;
    return 1;
}

int Silent(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// libtiff's pixel (R in the low byte, colours multiplied by their alpha) as
// 0xAARRGGBB with its colours whole.
std::uint32_t ToArgb(std::uint32_t p) {
    const std::uint32_t alpha = TIFFGetA(p);
    std::uint32_t r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p);
    if (alpha != 0 && alpha != 255) {
        auto whole = [alpha](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + alpha / 2) / alpha); };
        r = whole(r);
        g = whole(g);
        b = whole(b);
    }
    return alpha << 24 | r << 16 | g << 8 | b;
}

// Where the file's row r, column c (of a picture `width` x `height` as
// stored) lands in the picture as it is shown: orientations 5 to 8 store the
// picture turned, its rows the shown picture's columns.
struct Orientation {
    std::uint16_t value;
    std::uint32_t width, height;  // as stored

    bool Turned() const { return value >= ORIENTATION_LEFTTOP && value <= ORIENTATION_LEFTBOT; }
    std::uint32_t ShownWidth() const { return Turned() ? height : width; }
    std::uint32_t ShownHeight() const { return Turned() ? width : height; }
    bool MirroredX() const {
        return value == ORIENTATION_TOPRIGHT || value == ORIENTATION_BOTRIGHT || value == ORIENTATION_RIGHTTOP ||
               value == ORIENTATION_RIGHTBOT;
    }
    bool MirroredY() const {
        return value == ORIENTATION_BOTRIGHT || value == ORIENTATION_BOTLEFT || value == ORIENTATION_RIGHTBOT ||
               value == ORIENTATION_LEFTBOT;
    }
};

// A picture in strips, shown unturned, of one grey or bilevel sample a pixel,
// or of 8-bit RGB samples side by side with or without alpha: read a row at
// a time (a fax picture's few bytes may stand for a large picture, which is
// then never held whole), and unassociated alpha read as it is stored.
struct RowLayout {
    std::uint16_t samples = 0, bits = 0, photometric = 0, planar = PLANARCONFIG_CONTIG;
    bool associated = false;  // colours stored multiplied by alpha
};

bool StreamsByRows(TIFF* tiff, const Orientation& o, RowLayout& l) {
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &l.planar);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &l.photometric) || TIFFIsTiled(tiff) || o.Turned()) return false;
    if (l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE)
        return l.samples == 1 && (l.bits == 1 || l.bits == 8);
    if (l.photometric != PHOTOMETRIC_RGB || l.bits != 8 || l.planar != PLANARCONFIG_CONTIG) return false;
    if (l.samples == 3) return true;
    std::uint16_t extraCount = 0;
    std::uint16_t* extra = nullptr;
    if (l.samples != 4 || !TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extra) || extraCount != 1)
        return false;
    l.associated = extra[0] == EXTRASAMPLE_ASSOCALPHA;
    return extra[0] == EXTRASAMPLE_ASSOCALPHA || extra[0] == EXTRASAMPLE_UNASSALPHA;
}

// Sample c of a stored row as 0xAARRGGBB.
std::uint32_t RowPixel(const RowLayout& l, const std::uint8_t* line, std::uint32_t c) {
    if (l.photometric == PHOTOMETRIC_RGB) {
        const std::uint8_t* p = line + std::size_t(c) * l.samples;
        const std::uint32_t abgr = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                                   std::uint32_t(l.samples == 4 ? p[3] : 255) << 24;
        if (!l.associated) return (abgr & 0xFF00FF00u) | (abgr & 0xFF) << 16 | (abgr >> 16 & 0xFF);
        return ToArgb(abgr);
    }
    const std::uint8_t sample = l.bits == 8                             ? line[c]
                                : (line[c / 8] >> (7 - c % 8) & 1) != 0 ? std::uint8_t(0xFF)
                                                                        : std::uint8_t(0);
    const std::uint32_t grey = std::uint8_t(sample ^ (l.photometric == PHOTOMETRIC_MINISWHITE ? 0xFF : 0));
    return 0xFF000000u | grey << 16 | grey << 8 | grey;
}

// Each byte of a bilevel row as the 8 samples (0 or 1) it holds, first the
// highest bit, in the order they lie in memory.
struct BitsToBytes {
    std::uint64_t samples[256];
    constexpr BitsToBytes() : samples() {
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i)
                if (b >> (7 - i) & 1) samples[b] |= std::uint64_t(1) << (8 * i);
    }
};

// A grey row's stored samples as colour indices: 8-bit samples as they are,
// bilevel ones a byte at a time; `indices` holds the width rounded up to 8.
const std::uint8_t* GreyIndices(const RowLayout& l, const Orientation& o, const std::uint8_t* line,
                                std::vector<std::uint8_t>& indices) {
    static constexpr BitsToBytes Expand;
    const std::uint8_t* out = line;
    if (l.bits == 1) {
        // Little-endian stores put the first sample at the lowest address.
        static_assert(SDL_BYTEORDER == SDL_LIL_ENDIAN, "the bilevel table is laid out for little-endian stores");
        for (std::size_t b = 0; b < indices.size() / 8; ++b) std::memcpy(&indices[b * 8], &Expand.samples[line[b]], 8);
        out = indices.data();
    }
    if (!o.MirroredX()) return out;
    if (out == line) std::copy(line, line + o.width, indices.begin());
    std::reverse(indices.begin(), indices.begin() + o.width);
    return indices.data();
}

bool ReadRows(TIFF* tiff, const Orientation& o, const RowLayout& l, PictureSink& sink) {
    const tmsize_t lineBytes = TIFFScanlineSize(tiff);
    if (lineBytes <= 0 || std::uint64_t(lineBytes) < (std::uint64_t(o.width) * l.bits * l.samples + 7) / 8)
        return false;
    std::vector<std::uint8_t> line(static_cast<std::size_t>(lineBytes));
    const bool grey = l.photometric != PHOTOMETRIC_RGB;
    // A grey picture's rows as indices into its 256 greys (2 when bilevel).
    std::vector<std::uint8_t> indices(grey ? (std::size_t(o.width) + 7) / 8 * 8 : 0);
    std::vector<std::uint32_t> greys(grey ? 256 : 0);
    for (std::uint32_t i = 0; i < greys.size(); ++i) {
        const std::uint8_t stored[1] = {std::uint8_t(l.bits == 1 ? (i & 1) << 7 : i)};
        greys[i] = RowPixel(l, stored, 0);
    }
    std::vector<std::uint32_t> row(grey ? 0 : o.width);
    for (std::uint32_t r = 0; r < o.height; ++r) {
        if (TIFFReadScanline(tiff, line.data(), r, 0) < 0) return false;
        const auto y = std::int32_t(o.MirroredY() ? o.height - 1 - r : r);
        if (grey) {
            sink.IndexedRow(y, GreyIndices(l, o, line.data(), indices), greys.data());
            continue;
        }
        for (std::uint32_t c = 0; c < o.width; ++c)
            row[o.MirroredX() ? o.width - 1 - c : c] = RowPixel(l, line.data(), c);
        sink.Row(y, row.data());
    }
    return true;
}

// Any other layout libtiff reads as colour: the picture read whole as
// stored, then given row by row as it is shown.
bool ReadWholePicture(TIFF* tiff, const Orientation& o, PictureSink& sink, std::string& why) {
    char message[1024] = "";
    TIFFRGBAImage image{};
    if (!TIFFRGBAImageBegin(&image, tiff, 0, message)) {
        why = message;
        return false;
    }
    // Asking for the stored orientation leaves the rows and columns as stored.
    image.req_orientation = o.value;
    const std::size_t count = std::size_t(o.width) * o.height;
    auto* pixels = static_cast<std::uint32_t*>(SDL_malloc(count * 4));
    const bool read = pixels != nullptr && TIFFRGBAImageGet(&image, pixels, o.width, o.height);
    TIFFRGBAImageEnd(&image);
    if (!read) {
        SDL_free(pixels);
        if (why.empty()) why = pixels == nullptr ? "out of memory" : "its pixels cannot be read";
        return false;
    }
    const std::uint32_t shownWidth = o.ShownWidth(), shownHeight = o.ShownHeight();
    std::vector<std::uint32_t> row(shownWidth);
    for (std::uint32_t y = 0; y < shownHeight; ++y) {
        for (std::uint32_t x = 0; x < shownWidth; ++x) {
            const std::uint32_t across = o.MirroredX() ? shownWidth - 1 - x : x;
            const std::uint32_t down = o.MirroredY() ? shownHeight - 1 - y : y;
            const std::size_t at =
                o.Turned() ? std::size_t(across) * o.width + down : std::size_t(down) * o.width + across;
            row[x] = ToArgb(pixels[at]);
        }
        sink.Row(std::int32_t(y), row.data());
    }
    SDL_free(pixels);
    return true;
}

bool ReadTiffPicture(TIFF* tiff, PictureSink& sink, std::string& why) {
    Orientation o{ORIENTATION_TOPLEFT, 0, 0};
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &o.width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &o.height)) {
        why = "it has no size";
        return false;
    }
    if (o.width == 0 || o.height == 0 || !ImageSizeAllowed(o.width, o.height)) {
        why = "its size is beyond the image limits";
        return false;
    }
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &o.value);
    if (o.value < ORIENTATION_TOPLEFT || o.value > ORIENTATION_LEFTBOT) o.value = ORIENTATION_TOPLEFT;
    char message[1024] = "";
    if (!TIFFRGBAImageOK(tiff, message)) {
        why = message;
        return false;
    }
    if (!sink.Begin(std::int32_t(o.ShownWidth()), std::int32_t(o.ShownHeight()))) return false;
    RowLayout layout;
    if (!StreamsByRows(tiff, o, layout)) return ReadWholePicture(tiff, o, sink, why);
    if (ReadRows(tiff, o, layout, sink)) return true;
    if (why.empty()) why = "its rows cannot be read";
    return false;
}

}  // namespace

bool IsTiff(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return false;
    const bool little = data[0] == 'I' && data[1] == 'I' && (data[2] == 42 || data[2] == 43) && data[3] == 0;
    const bool big = data[0] == 'M' && data[1] == 'M' && data[2] == 0 && (data[3] == 42 || data[3] == 43);
    return little || big;
}

bool DecodeTiff(const std::uint8_t* data, std::size_t size, PictureSink& sink, std::string& why) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) {
        why = "out of memory";
        return false;
    }
    // No block of libtiff's own beyond what a picture within the limits needs.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(MaxImagePixelBytes));
    TIFFOpenOptionsSetErrorHandlerExtR(options, KeepError, &why);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Silent, nullptr);
    TiffSource source{data, size, 0};
    TIFF* tiff = TIFFClientOpenExt("picture", "r", &source, ReadTiff, WriteTiff, SeekTiff, CloseTiff, SizeOfTiff,
                                   MapTiff, UnmapTiff, options);
    TIFFOpenOptionsFree(options);
    if (tiff == nullptr) {
        if (why.empty()) why = "its header cannot be read";
        return false;
    }
    const bool read = ReadTiffPicture(tiff, sink, why);
    TIFFClose(tiff);
    return read;
}

}  // namespace qel
