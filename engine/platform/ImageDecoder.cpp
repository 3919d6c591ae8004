// SPDX-License-Identifier: Zlib
#include "platform/ImageDecoderInternal.h"

#include <SDL.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include "foundation/ByteReaderInternal.h"
#include "platform/GifDecoderInternal.h"
#include "platform/IconDecoder.h"
#include "platform/ImageLimitsInternal.h"
#include "platform/PngDecoderInternal.h"
#include "platform/TiffDecoderInternal.h"

namespace qel {

namespace {

// Pixels made with SDL's allocator, freed with SDL_free.
DecodedPixels RowsFromSdlAllocator(std::uint8_t* rows, std::int32_t width, std::int32_t height, std::int32_t pitch,
                                   std::uint32_t format) {
    DecodedPixels decoded;
    decoded.width = width;
    decoded.height = height;
    decoded.pitch = pitch;
    decoded.format = format;
    decoded.pixels = rows;
    decoded.owner = {rows, SDL_free};
    return decoded;
}

// A BMP's file and information headers, as far as the decoders need them.
struct BmpHeader {
    std::uint32_t offset = 0;      // of the pixels, from the file's start
    std::uint32_t headerSize = 0;  // 12 for the oldest (core) header, 40 or more for the others
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: stored top down
    std::uint32_t bits = 0;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;

    static constexpr std::uint32_t CoreHeader = 12, InfoHeader = 40;
    static constexpr std::uint32_t Rle8 = 1, Rle4 = 2;

    bool Rle() const { return (compression == Rle8 && bits == 8) || (compression == Rle4 && bits == 4); }
    std::int64_t Rows() const { return height < 0 ? -std::int64_t(height) : height; }
};

bool IsBmp(const std::uint8_t* data, std::size_t size) { return size >= 2 && data[0] == 'B' && data[1] == 'M'; }

// The headers; false, with the reason, when they are cut short or name no
// picture within the limits.
bool ReadBmpHeader(const std::uint8_t* data, std::size_t size, BmpHeader& h, std::string& why) {
    ByteReader in(data, size);
    in.Skip(10);
    h.offset = in.U32();
    h.headerSize = in.U32();
    if (h.headerSize == BmpHeader::CoreHeader) {
        h.width = in.U16();
        h.height = in.U16();
        in.Skip(2);
        h.bits = in.U16();
    } else {
        h.width = std::int32_t(in.U32());
        h.height = std::int32_t(in.U32());
        in.Skip(2);
        h.bits = in.U16();
        h.compression = in.U32();
        in.Skip(12);
        h.coloursUsed = in.U32();
    }
    if (!in.Ok() || (h.headerSize != BmpHeader::CoreHeader && h.headerSize < BmpHeader::InfoHeader)) {
        why = "its header is cut short";
        return false;
    }
    if (h.width <= 0 || h.height == 0 || h.height == INT_MIN || !ImageSizeAllowed(h.width, h.height)) {
        why = "its size is beyond the image limits";
        return false;
    }
    return true;
}

// A compressed BMP's colour table as 0xAARRGGBB, 256 entries, those the file
// does not give black.
std::vector<std::uint32_t> BmpColourTable(const std::uint8_t* data, std::size_t size, const BmpHeader& h) {
    std::vector<std::uint32_t> table(256, 0xFF000000u);
    const std::uint32_t count = std::min<std::uint32_t>(h.coloursUsed != 0 ? h.coloursUsed : 1u << h.bits, 256);
    ByteReader in(data, size);
    in.Skip(14 + std::size_t(h.headerSize));
    for (std::uint32_t i = 0; i < count && in.Left() >= 4; ++i) table[i] = 0xFF000000u | (in.U32() & 0xFFFFFF);
    return table;
}

// A run-length compressed BMP (RLE8 at 8 bits a pixel, RLE4 at 4), decoded a
// row at a time into the sink: the file's few bytes may stand for a large
// picture, which is then never held whole. Rows are stored bottom up; pixels
// the codes skip or leave are the table's first colour, codes past a row's
// end are dropped, and the data must reach its end-of-picture code.
bool DecodeRleBmp(const std::uint8_t* data, std::size_t size, const BmpHeader& h, PictureSink& sink, std::string& why) {
    if (h.height < 0) {
        why = "its compressed rows are stored top down";
        return false;
    }
    const std::vector<std::uint32_t> table = BmpColourTable(data, size, h);
    if (!sink.Begin(h.width, h.height)) return false;
    const std::size_t width = std::size_t(h.width);
    std::vector<std::uint8_t> indices(width, 0);
    std::int32_t y = h.height - 1;  // the row being decoded, from the bottom up
    std::size_t x = 0;
    // Gives the decoded row and starts the one above it.
    const auto nextRow = [&] {
        sink.IndexedRow(y--, indices.data(), table.data());
        std::fill(indices.begin(), indices.end(), std::uint8_t(0));
        x = 0;
    };
    const auto put = [&](std::uint8_t index) {
        if (x < width) indices[x] = index;
        ++x;
    };
    const bool four = h.bits == 4;
    ByteReader in(data, size);
    in.Skip(h.offset);
    while (y >= 0) {
        const std::uint8_t count = in.U8(), value = in.U8();
        if (!in.Ok()) {
            why = "its compressed rows end before the end-of-picture code";
            return false;
        }
        if (count > 0) {
            for (int i = 0; i < count; ++i) put(four ? (i % 2 ? value & 0xF : value >> 4) : value);
        } else if (value == 0) {
            nextRow();
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            const std::uint8_t right = in.U8(), up = in.U8();
            for (int i = 0; i < up && y >= 0; ++i) {
                const std::size_t keep = x;
                nextRow();
                x = keep;
            }
            x += right;
        } else {
            const std::size_t bytes = four ? (value + 1) / 2 : value;
            for (int i = 0; i < value; ++i) {
                const std::uint8_t b = in.Peek(four ? std::size_t(i / 2) : std::size_t(i));
                put(four ? (i % 2 ? b & 0xF : b >> 4) : b);
            }
            in.Skip((bytes + 1) & ~std::size_t(1));  // each stretch fills whole 16-bit words
        }
    }
    // The rows the codes leave are the first colour whole.
    if (y >= 0) nextRow();
    for (; y >= 0; --y) sink.SolidRow(y, table[0]);
    return true;
}

// The rows of a surface of SDL's, each converted as it is given.
bool SurfaceRows(SDL_Surface* surface, PictureSink& sink) {
    if (!sink.Begin(surface->w, surface->h)) return false;
    std::vector<std::uint32_t> row(std::size_t(surface->w));
    const SDL_Palette* palette = surface->format->palette;
    std::vector<std::uint32_t> table(256, 0xFF000000u);
    for (int i = 0; palette != nullptr && i < palette->ncolors && i < 256; ++i) {
        const SDL_Color c = palette->colors[i];
        table[std::size_t(i)] = 0xFF000000u | std::uint32_t(c.r) << 16 | std::uint32_t(c.g) << 8 | c.b;
    }
    const bool indexed = surface->format->BitsPerPixel == 8 && palette != nullptr;
    for (int y = 0; y < surface->h; ++y) {
        const auto* from = static_cast<const std::uint8_t*>(surface->pixels) + std::size_t(y) * surface->pitch;
        if (indexed) {
            sink.IndexedRow(y, from, table.data());
            continue;
        }
        if (SDL_ConvertPixels(surface->w, 1, surface->format->format, from, surface->pitch, SDL_PIXELFORMAT_ARGB8888,
                              row.data(), surface->w * 4) != 0)
            return false;
        sink.Row(y, row.data());
    }
    return true;
}

// Any other BMP, read by SDL's reader, which reads colour tables and bit
// fields right. The file must hold every row, so that what SDL makes is
// bounded by the file's length.
bool DecodeOtherBmp(const std::uint8_t* data, std::size_t size, const BmpHeader& h, PictureSink& sink,
                    std::string& why) {
    const std::uint64_t stride = (std::uint64_t(h.width) * h.bits + 31) / 32 * 4;
    if (h.compression == 0 && std::uint64_t(h.offset) + stride * std::uint64_t(h.Rows()) > size) {
        why = "the file ends before its last row";
        return false;
    }
    SDL_Surface* surface = SDL_LoadBMP_RW(SDL_RWFromConstMem(data, int(size)), 1);
    if (surface == nullptr) {
        why = SDL_GetError();
        return false;
    }
    // A colour key (and any layout but 8-bit indices and true colour) is
    // SDL's to turn into pixels.
    const Uint32 format = surface->format->format;
    if (SDL_HasColorKey(surface) || SDL_BYTESPERPIXEL(format) == 0 ||
        (SDL_ISPIXELFORMAT_INDEXED(format) && surface->format->BitsPerPixel != 8)) {
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(surface);
        surface = argb;
        if (surface == nullptr) {
            why = SDL_GetError();
            return false;
        }
    }
    bool read = false;
    if (surface->w != h.width || surface->h != h.Rows())
        why = "its size is not the one its header gives";
    else
        read = SurfaceRows(surface, sink);
    SDL_FreeSurface(surface);
    return read;
}

// A plain 24-bit BMP's rows where they lie in its bytes.
bool DecodePlainBmp(const std::uint8_t* data, const DecodedPixels& plain, std::int64_t top, PictureSink& sink) {
    if (!sink.Begin(plain.width, plain.height)) return false;
    std::vector<std::uint32_t> row(std::size_t(plain.width));
    for (std::int32_t y = 0; y < plain.height; ++y) {
        const std::uint8_t* bgr = data + top + std::int64_t(y) * plain.pitch;
        for (std::size_t x = 0; x < row.size(); ++x, bgr += 3)
            row[x] = 0xFF000000u | std::uint32_t(bgr[2]) << 16 | std::uint32_t(bgr[1]) << 8 | bgr[0];
        sink.Row(y, row.data());
    }
    return true;
}

bool DecodeBmp(const std::uint8_t* data, std::size_t size, PictureSink& sink, std::string& why) {
    BmpHeader h;
    if (!ReadBmpHeader(data, size, h, why)) return false;
    DecodedPixels plain;
    const std::int64_t top = FindPlainBmpRows(data, size, size, plain);
    if (top >= 0) return DecodePlainBmp(data, plain, top, sink);
    return h.Rle() ? DecodeRleBmp(data, size, h, sink, why) : DecodeOtherBmp(data, size, h, sink, why);
}

// An icon or cursor file: its directory's reserved word, type and count.
bool IsIcon(const std::uint8_t* data, std::size_t size) {
    ByteReader in(data, size);
    const std::uint16_t reserved = in.U16(), type = in.U16(), count = in.U16();
    return in.Ok() && reserved == 0 && (type == 1 || type == 2) && count > 0;
}

// The icon's largest picture, read by the window's own icon reader (its
// pictures are at most 256 x 256, well within the limits).
bool DecodeIconPicture(const std::uint8_t* data, std::size_t size, PictureSink& sink, std::string& why) {
    const DecodedIcon icon = DecodeIcon(data, size);
    if (icon.image == nullptr) {
        why = icon.refusal;
        return false;
    }
    const bool read = SurfaceRows(icon.image, sink);
    SDL_FreeSurface(icon.image);
    return read;
}

// A JPEG is decoded by libjpeg-turbo, which reads its size from its header
// and keeps to its data on any input. Its errors jump back to the decode; so
// that the jump skips no destructor, the decode holds only plain objects.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char why[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegFails(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    (*info->err->format_message)(info, errors->why);
    std::longjmp(errors->jump, 1);
}

// A corrupt stream is decoded as far as it goes, silently.
void JpegWarns(j_common_ptr, int) {}

// A progressive picture may hold any number of scans, each a pass over the
// whole picture: beyond what any encoder writes, it is refused.
constexpr long MaxJpegScans = 500;

void LimitJpegScans(j_common_ptr info) {
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > MaxJpegScans) {
        auto* errors = reinterpret_cast<JpegErrors*>(info->err);
        std::snprintf(errors->why, sizeof errors->why, "it has more than %ld scans", MaxJpegScans);
        std::longjmp(errors->jump, 1);
    }
}

// The decoder's own working memory (a progressive picture's coefficients).
constexpr long MaxJpegWorkBytes = long(MaxImagePixelBytes) * 2;

// One row of samples as 0xAARRGGBB: RGB as it is, and CMYK as a viewer shows
// it without a colour profile, each colour its ink's absence times the
// black's. Adobe's files store the inks inverted (255: no ink).
void JpegRowToArgb(const std::uint8_t* samples, std::uint32_t* out, std::size_t width, bool cmyk, bool inverted) {
    if (!cmyk) {
        for (std::size_t x = 0; x < width; ++x, samples += 3)
            out[x] = 0xFF000000u | std::uint32_t(samples[0]) << 16 | std::uint32_t(samples[1]) << 8 | samples[2];
        return;
    }
    const auto light = [inverted](std::uint8_t ink) { return std::uint32_t(inverted ? ink : 255 - ink); };
    for (std::size_t x = 0; x < width; ++x, samples += 4) {
        const std::uint32_t k = light(samples[3]);
        const auto channel = [k](std::uint32_t c) { return (c * k + 127) / 255; };
        out[x] = 0xFF000000u | channel(light(samples[0])) << 16 | channel(light(samples[1])) << 8 |
                 channel(light(samples[2]));
    }
}

bool DecodeJpeg(const std::uint8_t* data, std::size_t size, PictureSink& sink, std::string& why) {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    jpeg_progress_mgr progress{};
    std::uint8_t* volatile samples = nullptr;
    std::uint32_t* volatile row = nullptr;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegFails;
    errors.manager.emit_message = JpegWarns;
    progress.progress_monitor = LimitJpegScans;
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_decompress(&info);
        std::free(samples);
        std::free(row);
        why = errors.why;
        return false;
    }
    jpeg_create_decompress(&info);
    info.progress = &progress;
    info.mem->max_memory_to_use = MaxJpegWorkBytes;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        std::snprintf(errors.why, sizeof errors.why, "it holds no picture");
        std::longjmp(errors.jump, 1);
    }
    if (!ImageSizeAllowed(info.image_width, info.image_height)) {
        std::snprintf(errors.why, sizeof errors.why, "its size is beyond the image limits");
        std::longjmp(errors.jump, 1);
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    const bool inverted = cmyk && info.saw_Adobe_marker;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    if (!sink.Begin(std::int32_t(info.image_width), std::int32_t(info.image_height))) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    const std::size_t width = info.output_width;
    samples = static_cast<std::uint8_t*>(std::malloc(width * std::size_t(info.output_components)));
    row = static_cast<std::uint32_t*>(std::malloc(width * 4));
    if (samples == nullptr || row == nullptr) {
        std::snprintf(errors.why, sizeof errors.why, "out of memory");
        std::longjmp(errors.jump, 1);
    }
    while (info.output_scanline < info.output_height) {
        const auto y = std::int32_t(info.output_scanline);
        JSAMPROW line = samples;
        jpeg_read_scanlines(&info, &line, 1);
        JpegRowToArgb(samples, row, width, cmyk, inverted);
        sink.Row(y, row);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::free(samples);
    std::free(row);
    return true;
}

bool IsJpeg(const std::uint8_t* data, std::size_t size) { return size >= 3 && data[0] == 0xFF && data[1] == 0xD8; }

// The rows of a plain BMP where they lie in its bytes; null pixels for any
// other picture.
DecodedPixels PlainBmpRows(const std::uint8_t* data, std::size_t size) {
    DecodedPixels rows;
    const std::int64_t top = FindPlainBmpRows(data, size, size, rows);
    if (top >= 0) rows.pixels = data + top;
    return rows;
}

// Passes a decode on to its sink, noting whether the sink declined it.
class WatchedSink final : public PictureSink {
public:
    explicit WatchedSink(PictureSink& sink) : sink_(sink) {}
    bool Begin(std::int32_t width, std::int32_t height) override {
        declined_ = !sink_.Begin(width, height);
        return !declined_;
    }
    void Row(std::int32_t y, const std::uint32_t* argb) override { sink_.Row(y, argb); }
    void IndexedRow(std::int32_t y, const std::uint8_t* indices, const std::uint32_t* table) override {
        sink_.IndexedRow(y, indices, table);
    }
    void SolidRow(std::int32_t y, std::uint32_t argb) override { sink_.SolidRow(y, argb); }
    bool Declined() const { return declined_; }

private:
    PictureSink& sink_;
    bool declined_ = false;
};

}  // namespace

std::int64_t FindPlainBmpRows(const std::uint8_t* head, std::size_t headSize, std::uint64_t fileSize,
                              DecodedPixels& rows) {
    constexpr std::size_t FileHeader = 14;
    static_assert(FileHeader + BmpHeader::InfoHeader == PlainBmpHeadBytes);
    if (headSize < PlainBmpHeadBytes || !IsBmp(head, headSize)) return -1;
    BmpHeader h;
    std::string why;
    if (!ReadBmpHeader(head, headSize, h, why)) return -1;
    if (h.headerSize < BmpHeader::InfoHeader || h.headerSize > fileSize || h.offset < FileHeader + h.headerSize)
        return -1;
    if (ByteReader(head + 26, 2).U16() != 1 || h.bits != 24 || h.compression != 0) return -1;
    const std::int64_t stride = (std::int64_t(h.width) * 3 + 3) & ~std::int64_t(3);
    const std::int64_t count = h.Rows();
    if (std::uint64_t(h.offset) + std::uint64_t(stride * count) > fileSize) return -1;
    const bool bottomUp = h.height > 0;
    rows.width = h.width;
    rows.height = std::int32_t(count);
    rows.pitch = std::int32_t(bottomUp ? -stride : stride);
    rows.format = SDL_PIXELFORMAT_BGR24;
    return std::int64_t(h.offset) + (bottomUp ? stride * (count - 1) : 0);
}

bool DecodePicture(const std::uint8_t* data, std::size_t size, PictureSink& sink, PictureRefusal* refusal) {
    PictureRefusal ignored;
    PictureRefusal& r = refusal != nullptr ? *refusal : ignored;
    if (data == nullptr || size == 0) {
        r.reason = "the file is empty";
        return false;
    }
    if (size > std::size_t(INT_MAX)) {
        r.reason = "the file is larger than any picture within the image limits";
        return false;
    }
    using Decoder = bool (*)(const std::uint8_t*, std::size_t, PictureSink&, std::string&);
    struct Format {
        const char* name;
        bool (*is)(const std::uint8_t*, std::size_t);
        Decoder decode;
    };
    // Each measures its picture against the limits before it makes a pixel.
    static constexpr Format Formats[] = {{"PNG", IsPng, DecodePng},    {"GIF", IsGif, DecodeGif},
                                         {"TIFF", IsTiff, DecodeTiff}, {"icon", IsIcon, DecodeIconPicture},
                                         {"BMP", IsBmp, DecodeBmp},    {"JPEG", IsJpeg, DecodeJpeg}};
    for (const Format& f : Formats) {
        if (!f.is(data, size)) continue;
        r.format = f.name;
        WatchedSink watched(sink);
        if (f.decode(data, size, watched, r.reason)) return true;
        if (watched.Declined())
            r.reason = "not wanted at this size";
        else if (r.reason.empty())
            r.reason = "the data is corrupt";
        return false;
    }
    r.reason = "its format is none of BMP, JPEG, PNG, GIF, TIFF, icon or cursor";
    return false;
}

bool ArgbCanvas::Begin(std::int32_t width, std::int32_t height) {
    auto* rows = static_cast<std::uint8_t*>(SDL_malloc(std::size_t(width) * std::size_t(height) * 4));
    if (rows == nullptr) return false;
    pixels_ = RowsFromSdlAllocator(rows, width, height, width * 4, SDL_PIXELFORMAT_ARGB8888);
    return true;
}

std::uint32_t* ArgbCanvas::RowAt(std::int32_t y) {
    auto* to = const_cast<std::uint8_t*>(pixels_.pixels) + std::size_t(y) * std::size_t(pixels_.pitch);
    return reinterpret_cast<std::uint32_t*>(to);
}

void ArgbCanvas::Row(std::int32_t y, const std::uint32_t* argb) {
    std::memcpy(RowAt(y), argb, std::size_t(pixels_.width) * 4);
}

void ArgbCanvas::IndexedRow(std::int32_t y, const std::uint8_t* indices, const std::uint32_t* table) {
    std::uint32_t* to = RowAt(y);
    for (std::int32_t x = 0; x < pixels_.width; ++x) to[x] = table[indices[x]];
}

void ArgbCanvas::SolidRow(std::int32_t y, std::uint32_t argb) { std::fill_n(RowAt(y), pixels_.width, argb); }

bool ArgbRows::Begin(std::int32_t width, std::int32_t height) {
    if (!sink_.Begin(width, height)) return false;
    row_.assign(std::size_t(width), 0);
    return true;
}

void ArgbRows::IndexedRow(std::int32_t y, const std::uint8_t* indices, const std::uint32_t* table) {
    for (std::size_t x = 0; x < row_.size(); ++x) row_[x] = table[indices[x]];
    sink_.Row(y, row_.data());
}

void ArgbRows::SolidRow(std::int32_t y, std::uint32_t argb) {
    std::fill(row_.begin(), row_.end(), argb);
    sink_.Row(y, row_.data());
}

DecodedPixels ArgbCanvas::Take() { return std::move(pixels_); }

DecodedPixels DecodePicture(const std::uint8_t* data, std::size_t size, PictureRefusal* refusal) {
    ArgbCanvas canvas;
    if (!DecodePicture(data, size, canvas, refusal)) return {};
    return canvas.Take();
}

DecodedPixels DecodePicture(const std::uint8_t* data, std::size_t size, PixelOwner bytes, PictureRefusal* refusal) {
    DecodedPixels rows = PlainBmpRows(data, size);
    if (rows.pixels == nullptr) return DecodePicture(data, size, refusal);
    rows.owner = std::move(bytes);
    return rows;
}

}  // namespace qel
