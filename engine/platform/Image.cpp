// SPDX-License-Identifier: Zlib
#include "platform/Image.h"

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "platform/ByteBlock.h"
#include "platform/ImageDecoderInternal.h"
#include "platform/ImageInternal.h"
#include "platform/ImageLimitsInternal.h"
#include "platform/Paths.h"
#include "platform/RegularFileInternal.h"
#include "platform/Resources.h"
#include "platform/Surface.h"

namespace qel {

// The decoded picture, kept as the decoder made it (a level map is a large
// picture: no whole copy of it is made in another format). A plain BMP read
// as it is drawn has no pixels in memory: `file` is open on it, and its top
// row lies at `top`.
struct Image::Decoded {
    DecodedPixels pixels;
    int file = -1;
    std::int64_t top = 0;

    Decoded() = default;
    Decoded(const Decoded&) = delete;
    Decoded& operator=(const Decoded&) = delete;
    ~Decoded() {
        if (file >= 0) close(file);
    }
};

namespace {

// No picture within the image limits needs a file much larger than its pixels.
constexpr std::int64_t MaxFileBytes = MaxImagePixelBytes + (std::int64_t(1) << 20);

std::uint8_t Blend(std::uint32_t over, std::uint32_t under, std::uint32_t alpha) {
    return std::uint8_t((over * alpha + under * (255 - alpha) + 127) / 255);
}

// The raw value a surface stores for an opaque 0xAARRGGBB pixel: the formulas
// of Surface::MapColor without a call per pixel, and at 8 bits the palette
// search remembered per colour (a level map has few colours).
class OpaqueToRaw {
public:
    explicit OpaqueToRaw(const Surface& target) : target_(target), bits_(target.BitsPerPixel()) {}

    std::uint32_t operator()(std::uint32_t argb) {
        switch (bits_) {
            case 16: return ((argb >> 19) & 0x1F) << 11 | ((argb >> 10) & 0x3F) << 5 | ((argb >> 3) & 0x1F);
            case 8: return Colour(QelRGB(std::uint8_t(argb >> 16), std::uint8_t(argb >> 8), std::uint8_t(argb)));
            default: return argb & 0xFFFFFF;
        }
    }

    std::uint32_t Colour(COLORREF colour) {
        if (bits_ != 8) return target_.MapColor(colour);
        if (colour == lastColour_) return lastRaw_;
        auto [it, fresh] = palette_.try_emplace(colour, 0);
        if (fresh) it->second = target_.MapColor(colour);
        lastColour_ = colour;
        lastRaw_ = it->second;
        return lastRaw_;
    }

private:
    const Surface& target_;
    const std::int32_t bits_;
    std::unordered_map<std::uint32_t, std::uint32_t> palette_;
    COLORREF lastColour_ = InvalidColor;
    std::uint32_t lastRaw_ = 0;
};

void StoreRaw(std::uint8_t* at, int bytes, std::uint32_t raw) {
    switch (bytes) {
        case 1: *at = std::uint8_t(raw); break;
        case 2: {
            const std::uint16_t v = std::uint16_t(raw);
            std::memcpy(at, &v, 2);
            break;
        }
        case 3:
            at[0] = std::uint8_t(raw);
            at[1] = std::uint8_t(raw >> 8);
            at[2] = std::uint8_t(raw >> 16);
            break;
        default: std::memcpy(at, &raw, 4); break;
    }
}
}  // namespace

Image::Image(std::unique_ptr<Decoded> decoded)
    : width_(decoded->pixels.width), height_(decoded->pixels.height), decoded_(std::move(decoded)) {}

Image::~Image() = default;

std::unique_ptr<Image> Image::Made(std::unique_ptr<Decoded> decoded) {
    if (decoded->pixels.pixels == nullptr && decoded->file < 0) return nullptr;
    return std::unique_ptr<Image>(new Image(std::move(decoded)));
}

std::unique_ptr<Image> Image::FromMemory(const void* data, std::size_t size, std::string* why) {
    auto decoded = std::make_unique<Decoded>();
    PictureRefusal refusal;
    decoded->pixels = DecodePicture(static_cast<const std::uint8_t*>(data), size, &refusal);
    if (decoded->pixels.pixels == nullptr && why != nullptr) *why = refusal.Text();
    return Made(std::move(decoded));
}

std::unique_ptr<Image> Image::FromFile(const std::string& path) {
    std::uint64_t length = 0;
    const int file = OpenRegularFile(path, length);
    if (file < 0) return nullptr;
    std::unique_ptr<Image> image = FromOpenFile(file, length);
    close(file);
    return image;
}

namespace {

// A picture file's bytes as they are now, read into a block of their own, not
// mapped: what is made of them stays whole when the file is cut short or
// replaced. Empty when the file is empty or larger than any picture within
// the limits needs.
ByteBlock ReadWhole(int file, std::uint64_t length, std::string& why) {
    if (length == 0 || length > std::uint64_t(MaxFileBytes)) {
        why = length == 0 ? "the file is empty" : "the file is larger than any picture within the image limits";
        return {};
    }
    ByteBlock bytes(static_cast<std::size_t>(length), ByteBlock::Fill::Overwritten);
    // The file may have changed length since it was measured.
    const std::size_t got = ReadAt(file, bytes.data(), bytes.size(), 0);
    if (got == bytes.size()) return bytes;
    ByteBlock shorter(got, ByteBlock::Fill::Overwritten);
    if (got > 0) std::memcpy(shorter.data(), bytes.data(), got);
    return shorter;
}

}  // namespace

std::unique_ptr<Image> Image::FromOpenFile(int file, std::uint64_t length) {
    std::string why;
    ByteBlock bytes = ReadWhole(file, length, why);
    if (bytes.size() == 0) return nullptr;
    const std::uint8_t* data = bytes.data();
    const std::size_t size = bytes.size();
    auto decoded = std::make_unique<Decoded>();
    decoded->pixels = DecodePicture(
        data, size, {new ByteBlock(std::move(bytes)), [](void* b) { delete static_cast<ByteBlock*>(b); }});
    return Made(std::move(decoded));
}

std::unique_ptr<Image> Image::Streamed(const std::string& path) {
    std::uint64_t length = 0;
    const int file = OpenRegularFile(path, length);
    if (file < 0) return nullptr;
    auto decoded = std::make_unique<Decoded>();
    decoded->file = file;
    std::uint8_t head[PlainBmpHeadBytes];
    const std::size_t got = ReadAt(file, head, sizeof head, 0);
    decoded->top = FindPlainBmpRows(head, got, length, decoded->pixels);
    if (decoded->top < 0) return FromOpenFile(file, length);
    return Made(std::move(decoded));
}

namespace {

// The bytes of the thread's last band, for its next picture: a band of its
// own each time would be fresh memory, faulted in again after every level
// switch gives freed memory back.
struct BandBytes {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
};
BandBytes& KeptBand() {
    thread_local BandBytes kept;
    return kept;
}

}  // namespace

// Rows first to first + count - 1 of a picture read from its file, as they
// lie there (bottom up, most often). The band is read over whole, so its
// bytes are never cleared first.
struct Image::RowBand {
    BandBytes band = std::exchange(KeptBand(), {});
    std::int32_t first = 0;
    std::int32_t count = 0;
    std::int64_t start = 0;  // where the band starts in the file

    RowBand() = default;
    RowBand(const RowBand&) = delete;
    RowBand& operator=(const RowBand&) = delete;
    ~RowBand() {
        if (band.size >= KeptBand().size) KeptBand() = std::move(band);
    }

    // Row y, reading the band that starts there when y is not in this one.
    const std::uint8_t* Row(const Decoded& d, std::int32_t y) {
        const std::int64_t stride = d.pixels.pitch < 0 ? -std::int64_t(d.pixels.pitch) : d.pixels.pitch;
        if (y < first || y >= first + count) {
            // About 256 KB a read: a level's map is a few dozen reads, not a system call a row.
            constexpr std::int64_t BandBytes = 256 << 10;
            first = y;
            count = std::int32_t(std::clamp<std::int64_t>(BandBytes / stride, 1, d.pixels.height - y));
            start = std::min(Offset(d, first), Offset(d, first + count - 1));
            const std::size_t size = std::size_t(stride * count);
            if (band.size < size) band = {std::make_unique_for_overwrite<std::uint8_t[]>(size), size};
            if (ReadAt(d.file, band.bytes.get(), size, std::uint64_t(start)) != size) {
                count = 0;
                return nullptr;
            }
        }
        return band.bytes.get() + (Offset(d, y) - start);
    }

    static std::int64_t Offset(const Decoded& d, std::int32_t y) { return d.top + std::int64_t(y) * d.pixels.pitch; }
};

const std::uint8_t* Image::RowBytes(std::int32_t y, RowBand& band) const {
    const Decoded& d = *decoded_;
    return d.file >= 0 ? band.Row(d, y) : d.pixels.pixels + std::ptrdiff_t(y) * d.pixels.pitch;
}

bool Image::ArgbRow(std::int32_t y, std::uint32_t* out, RowBand& band) const {
    const DecodedPixels& p = decoded_->pixels;
    const std::uint8_t* row = RowBytes(y, band);
    const int rowBytes = p.pitch < 0 ? -p.pitch : p.pitch;
    if (row && SDL_ConvertPixels(width_, 1, p.format, row, rowBytes, SDL_PIXELFORMAT_ARGB8888, out, width_ * 4) == 0)
        return true;
    std::fill(out, out + width_, 0u);  // nothing is drawn from this row
    return false;
}

std::uint32_t Image::Pixel(std::int32_t x, std::int32_t y) const {
    std::vector<std::uint32_t> row(std::size_t(width_), 0);
    RowBand band;
    ArgbRow(y, row.data(), band);
    return row[std::size_t(x)];
}

std::unique_ptr<Image> Image::Load(const char* name, const std::string& folder) {
    if (!name) return nullptr;
    if (const ResourceEntry* entry = FindProgramResource(ResourceType, name))
        if (auto image = FromMemory(entry->data, entry->size)) return image;
    return Streamed(NativePath((folder + name).c_str()));
}

bool Image::Opaque() const {
    // Without an alpha channel (and keyed formats were converted) every pixel is.
    if (!SDL_ISPIXELFORMAT_ALPHA(decoded_->pixels.format)) return true;
    std::vector<std::uint32_t> row(std::size_t(width_), 0);
    RowBand band;
    for (std::int32_t y = 0; y < height_; ++y) {
        ArgbRow(y, row.data(), band);
        if (!std::all_of(row.begin(), row.end(), [](std::uint32_t p) { return p >> 24 == 0xFF; })) return false;
    }
    return true;
}

namespace {

// One row of image pixels drawn at (x, ty) of the target, from column x0 up
// to x1. On a 32-bit target an opaque pixel is its own raw value, which
// keeps the common loop free of per-pixel format switches.
template <bool Xrgb32>
void DrawRow(Surface& target, const std::uint32_t* source, std::int64_t x0, std::int64_t x1, std::int32_t x,
             std::int32_t ty, bool keyed, std::uint32_t keyArgb, OpaqueToRaw& toRaw) {
    const int bytes = target.BytesPerPixel();
    std::uint8_t* row = target.Row(ty);
    for (std::int64_t ix = x0; ix < x1; ++ix) {
        const std::uint32_t p = source[ix];
        const std::uint32_t alpha = p >> 24;
        if ((keyed && p == keyArgb) || alpha == 0) continue;
        const std::int32_t tx = std::int32_t(x + ix);
        if (alpha == 255) {
            if constexpr (Xrgb32) {
                const std::uint32_t raw = p & 0xFFFFFF;
                std::memcpy(row + std::size_t(tx) * 4, &raw, 4);
            } else {
                StoreRaw(row + std::size_t(tx) * std::size_t(bytes), bytes, toRaw(p));
            }
            continue;
        }
        const COLORREF under = target.RawToColor(target.GetRawPixel(tx, ty));
        const COLORREF colour =
            QelRGB(Blend((p >> 16) & 0xFF, RedOf(under), alpha), Blend((p >> 8) & 0xFF, GreenOf(under), alpha),
                   Blend(p & 0xFF, BlueOf(under), alpha));
        target.SetRawPixel(tx, ty, toRaw.Colour(colour));
    }
}

// Plain 24-bit pixels (blue, green, red) as a 32-bit surface stores them.
void BgrToXrgb(const std::uint8_t* from, std::uint8_t* to, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i, from += 3, to += 4) {
        const std::uint32_t raw = std::uint32_t(from[0]) | std::uint32_t(from[1]) << 8 | std::uint32_t(from[2]) << 16;
        std::memcpy(to, &raw, 4);
    }
}

}  // namespace

bool Image::DrawInto(Surface& target, std::int32_t x, std::int32_t y, COLORREF key) const {
    const std::int64_t x0 = std::max<std::int64_t>(0, -std::int64_t(x)),
                       y0 = std::max<std::int64_t>(0, -std::int64_t(y));
    const std::int64_t x1 = std::min<std::int64_t>(width_, std::int64_t(target.Width()) - x);
    const std::int64_t y1 = std::min<std::int64_t>(height_, std::int64_t(target.Height()) - y);
    if (x0 >= x1 || y0 >= y1) return true;
    // The key compares against opaque pixels of exactly that colour.
    const bool keyed = key != InvalidColor;
    const std::uint32_t keyArgb =
        keyed ? 0xFF000000u | std::uint32_t(RedOf(key)) << 16 | std::uint32_t(GreenOf(key)) << 8 | BlueOf(key) : 0;
    const bool xrgb32 = target.BitsPerPixel() == 32;
    RowBand band;
    // A level's map: every pixel lands as it is, with no pass through 0xAARRGGBB.
    if (xrgb32 && !keyed && decoded_->pixels.format == SDL_PIXELFORMAT_BGR24) {
        for (std::int64_t iy = y0; iy < y1; ++iy) {
            const std::uint8_t* row = RowBytes(std::int32_t(iy), band);
            if (!row) return false;
            BgrToXrgb(row + x0 * 3, target.Row(std::int32_t(y + iy)) + (x + x0) * 4, x1 - x0);
        }
        return true;
    }
    OpaqueToRaw toRaw(target);
    std::vector<std::uint32_t> argb(std::size_t(width_), 0);
    for (std::int64_t iy = y0; iy < y1; ++iy) {
        if (!ArgbRow(std::int32_t(iy), argb.data(), band)) return false;
        const std::int32_t ty = std::int32_t(y + iy);
        if (xrgb32)
            DrawRow<true>(target, argb.data(), x0, x1, x, ty, keyed, keyArgb, toRaw);
        else
            DrawRow<false>(target, argb.data(), x0, x1, x, ty, keyed, keyArgb, toRaw);
    }
    return true;
}

bool Image::DrawKeepingAlpha(Surface& target) const {
    const std::int32_t columns = std::min(width_, target.Width()), rows = std::min(height_, target.Height());
    if (columns <= 0 || rows <= 0) return true;
    // Written into the target once its pixels are: writing them ends its alpha.
    std::vector<std::uint8_t> alpha(std::size_t(target.Width()) * std::size_t(target.Height()), 0);
    OpaqueToRaw toRaw(target);
    std::vector<std::uint32_t> argb(std::size_t(width_), 0);
    RowBand band;
    for (std::int32_t y = 0; y < rows; ++y) {
        if (!ArgbRow(y, argb.data(), band)) return false;
        std::uint8_t* opacity = alpha.data() + std::size_t(y) * std::size_t(target.Width());
        for (std::int32_t x = 0; x < columns; ++x) {
            std::uint32_t& p = argb[std::size_t(x)];
            opacity[x] = std::uint8_t(p >> 24);
            if (p >> 24 != 0) p |= 0xFF000000u;
        }
        if (target.BitsPerPixel() == 32)
            DrawRow<true>(target, argb.data(), 0, columns, 0, y, false, 0, toRaw);
        else
            DrawRow<false>(target, argb.data(), 0, columns, 0, y, false, 0, toRaw);
    }
    std::copy(alpha.begin(), alpha.end(), target.MakeAlpha());
    return true;
}

namespace {

// Decodes a picture straight into the surface made for it: fully transparent
// pixels take the key's value, the others their own colour (blended over
// nothing). The surface starts zero, its pages had only as they are written,
// and pixels whose value is 0 are not written: a few bytes of run-length
// code that declare a large black picture cost no page of it. Opacities are
// kept aside only once a pixel is not opaque, in a block whose pages come
// only where they are not 0.
class SurfaceSink final : public PictureSink {
public:
    SurfaceSink(const Image::FilledSurfaceMaker& make, COLORREF key) : make_(make), key_(key) {}

    bool Begin(std::int32_t width, std::int32_t height) override {
        surface_ = make_(width, height, ByteBlock::Fill::Sparse);
        if (!surface_ || surface_->Width() != width || surface_->Height() != height) return false;
        keyRaw_ = key_ == InvalidColor ? 0xFFFFFFFFu : surface_->MapColor(key_);
        toRaw_ = std::make_unique<OpaqueToRaw>(*surface_);
        rowsDone_.assign(std::size_t(height), 0);
        const std::size_t pitch = std::size_t(surface_->Pitch());
        bandRows_ = pitch * std::size_t(height) < ByteBlock::MappedFrom
                        ? 0
                        : std::int32_t(std::max<std::size_t>(1, ByteBlock::MappedFrom / pitch));
        bandsHad_.assign(bandRows_ > 0 ? std::size_t((height + bandRows_ - 1) / bandRows_) : 0, 0);
        return true;
    }

    void Row(std::int32_t y, const std::uint32_t* argb) override {
        switch (surface_->BytesPerPixel()) {
            case 4: Pixels<4>(y, argb); break;
            case 2: Pixels<2>(y, argb); break;
            default: Pixels<0>(y, argb); break;
        }
        Opacities(y, argb);
        rowsDone_[std::size_t(y)] = 1;
    }

    // The same as Row, the table's colours made the surface's values once
    // and written a run of one index at a time.
    void IndexedRow(std::int32_t y, const std::uint8_t* indices, const std::uint32_t* table) override {
        if (!tableKnown_ || std::memcmp(table, table_, sizeof table_) != 0) Learn(table);
        const std::int32_t width = surface_->Width();
        std::uint8_t* row = nullptr;
        for (std::int32_t x = 0; x < width;) {
            const std::uint8_t index = indices[x];
            const std::int32_t end = RunEnd(indices, x + 1, width);
            if (const std::uint32_t raw = raws_[index]; raw != 0) {
                if (!row) row = HaveRow(y);
                Store(row, y, x, end, raw);
            }
            x = end;
        }
        if (!tableOpaque_ || alpha_) {
            if (!alpha_) {
                if (std::all_of(indices, indices + width, [this](std::uint8_t i) { return alphas_[i] == 255; })) {
                    rowsDone_[std::size_t(y)] = 1;
                    return;
                }
                KeepOpacities();
            }
            std::uint8_t* opacity = alpha_->data() + std::size_t(y) * std::size_t(width);
            for (std::int32_t x = 0; x < width; ++x)
                if (const std::uint8_t alpha = alphas_[indices[x]]; alpha != 0) opacity[x] = alpha;
        }
        rowsDone_[std::size_t(y)] = 1;
    }

    // The same as Row with every pixel argb: one fill.
    void SolidRow(std::int32_t y, std::uint32_t argb) override {
        const std::int32_t width = surface_->Width();
        if (const std::uint32_t raw = Raw(argb); raw != 0) Store(HaveRow(y), y, 0, width, raw);
        const std::uint8_t alpha = std::uint8_t(argb >> 24);
        if (alpha != 255 && !alpha_) KeepOpacities();
        if (alpha_ && alpha != 0)
            std::memset(alpha_->data() + std::size_t(y) * std::size_t(width), alpha, std::size_t(width));
        rowsDone_[std::size_t(y)] = 1;
    }

    // The surface, with its opacities when a pixel was not opaque.
    std::unique_ptr<Surface> Take(bool* opaque) {
        if (opaque) *opaque = !alpha_;
        if (alpha_) surface_->AdoptAlpha(std::move(*alpha_));
        return std::move(surface_);
    }

private:
    // The value the surface stores for a pixel (0xAARRGGBB): the key's for
    // a fully transparent one, else its colour's.
    std::uint32_t Raw(std::uint32_t argb) {
        if (argb >> 24 == 0) return keyRaw_;
        return surface_->BytesPerPixel() == 4 ? argb & 0xFFFFFF : (*toRaw_)(argb | 0xFF000000u);
    }

    // The table's colours as the surface's values and their opacities.
    void Learn(const std::uint32_t* table) {
        std::memcpy(table_, table, sizeof table_);
        tableKnown_ = true;
        tableOpaque_ = true;
        for (int i = 0; i < 256; ++i) {
            raws_[i] = Raw(table[i]);
            alphas_[i] = std::uint8_t(table[i] >> 24);
            tableOpaque_ = tableOpaque_ && alphas_[i] == 255;
        }
    }

    // Where the run of indices equal to the one before `from` ends, 8 at a
    // time: a bilevel or run-length picture's rows are long runs.
    static std::int32_t RunEnd(const std::uint8_t* indices, std::int32_t from, std::int32_t width) {
        const std::uint8_t index = indices[from - 1];
        const std::uint64_t eight = index * 0x0101010101010101ull;
        std::int32_t end = from;
        for (std::uint64_t word; end + 8 <= width; end += 8) {
            std::memcpy(&word, indices + end, 8);
            if (word != eight) break;
        }
        while (end < width && indices[end] == index) ++end;
        return end;
    }

    // Row y, its band had.
    std::uint8_t* HaveRow(std::int32_t y) {
        Have(y);
        return surface_->Row(y);
    }

    // Pixels [x0, x1) of row y set to raw: a long run with the surface's own
    // fill, a short one pixel by pixel.
    void Store(std::uint8_t* row, std::int32_t y, std::int32_t x0, std::int32_t x1, std::uint32_t raw) {
        constexpr std::int32_t LongRun = 16;
        if (x1 - x0 >= LongRun) {
            surface_->FillClipped({x0, y, x1, y + 1}, raw);
            return;
        }
        const int bytes = surface_->BytesPerPixel();
        for (std::int32_t x = x0; x < x1; ++x) StoreRaw(row + std::size_t(x) * std::size_t(bytes), bytes, raw);
    }

    // Row y's pixels whose value is not 0, `Bytes` bytes each (0: the
    // surface's own width); the row's band is had at the first of them.
    template <int Bytes>
    void Pixels(std::int32_t y, const std::uint32_t* argb) {
        const std::int32_t width = surface_->Width();
        const int bytes = Bytes != 0 ? Bytes : surface_->BytesPerPixel();
        const auto raw = [this](std::uint32_t p) {
            if (p >> 24 == 0) return keyRaw_;
            return Bytes == 4 ? p & 0xFFFFFF : (*toRaw_)(p | 0xFF000000u);
        };
        std::int32_t x = 0;
        while (x < width && raw(argb[x]) == 0) ++x;
        if (x == width) return;
        Have(y);
        std::uint8_t* row = surface_->Row(y);
        for (; x < width; ++x)
            if (const std::uint32_t r = raw(argb[x]); r != 0)
                StoreRaw(row + std::size_t(x) * std::size_t(bytes), bytes, r);
    }

    // Row y's opacities, once a pixel is not opaque. The block is zero where
    // it is not written: a transparent surround costs no page.
    void Opacities(std::int32_t y, const std::uint32_t* argb) {
        const std::int32_t width = surface_->Width();
        if (!alpha_) {
            if (std::all_of(argb, argb + width, [](std::uint32_t p) { return p >> 24 == 255; })) return;
            KeepOpacities();
        }
        std::uint8_t* opacity = alpha_->data() + std::size_t(y) * std::size_t(width);
        for (std::int32_t x = 0; x < width; ++x)
            if (const std::uint32_t alpha = argb[x] >> 24; alpha != 0) opacity[x] = std::uint8_t(alpha);
    }

    // Faults in the band of rows that holds row y with one call, the first
    // time a pixel of it is written.
    void Have(std::int32_t y) {
        if (bandRows_ == 0) return;
        const std::size_t band = std::size_t(y / bandRows_);
        if (bandsHad_[band]) return;
        bandsHad_[band] = 1;
        const std::int32_t first = std::int32_t(band) * bandRows_;
        const std::int32_t count = std::min(bandRows_, surface_->Height() - first);
        ByteBlock::Populate(surface_->Row(first), std::size_t(surface_->Pitch()) * std::size_t(count));
    }

    // The opacities from here on; the rows given so far were opaque.
    void KeepOpacities() {
        const std::size_t width = std::size_t(surface_->Width());
        alpha_ = std::make_unique<ByteBlock>(width * std::size_t(surface_->Height()), ByteBlock::Fill::Sparse);
        for (std::size_t y = 0; y < rowsDone_.size(); ++y)
            if (rowsDone_[y]) std::memset(alpha_->data() + y * width, 255, width);
    }

    const Image::FilledSurfaceMaker& make_;
    const COLORREF key_;
    std::uint32_t keyRaw_ = 0;
    std::unique_ptr<Surface> surface_;
    std::unique_ptr<OpaqueToRaw> toRaw_;
    std::unique_ptr<ByteBlock> alpha_;
    // The last colour table IndexedRow was given, as values and opacities.
    std::uint32_t table_[256] = {}, raws_[256] = {};
    std::uint8_t alphas_[256] = {};
    bool tableKnown_ = false, tableOpaque_ = true;
    std::vector<std::uint8_t> rowsDone_;
    // A large surface's pages come a band of rows (about a huge page) at a
    // time; 0 for a small one, whose pages come as they are written.
    std::int32_t bandRows_ = 0;
    std::vector<std::uint8_t> bandsHad_;
};

// Takes the size and declines the pixels.
class SizeSink final : public PictureSink {
public:
    bool Begin(std::int32_t w, std::int32_t h) override {
        width = w;
        height = h;
        return false;
    }
    void Row(std::int32_t, const std::uint32_t*) override {}
    void IndexedRow(std::int32_t, const std::uint8_t*, const std::uint32_t*) override {}
    void SolidRow(std::int32_t, std::uint32_t) override {}
    std::int32_t width = 0, height = 0;
};

}  // namespace

std::unique_ptr<Surface> DecodeIntoSurface(const std::uint8_t* data, std::size_t size, COLORREF key,
                                           const Image::FilledSurfaceMaker& make, bool* opaque, std::string& why,
                                           bool plain) {
    SurfaceSink sink(make, key);
    ArgbRows rows(sink);
    PictureRefusal refusal;
    if (DecodePicture(data, size, plain ? static_cast<PictureSink&>(rows) : sink, &refusal)) return sink.Take(opaque);
    why = refusal.Text();
    return nullptr;
}

std::unique_ptr<Surface> Image::LoadInto(const char* name, const std::string& folder, COLORREF key,
                                         const SurfaceMaker& make, bool* opaque, std::string* why) {
    const FilledSurfaceMaker filled = [&make](std::int32_t width, std::int32_t height, ByteBlock::Fill fill) {
        std::unique_ptr<Surface> surface = make(width, height);
        if (surface && fill != ByteBlock::Fill::Overwritten) surface->FillClipped({0, 0, width, height}, 0);
        return surface;
    };
    return LoadInto(name, folder, key, filled, opaque, why);
}

std::unique_ptr<Surface> Image::LoadInto(const char* name, const std::string& folder, COLORREF key,
                                         const FilledSurfaceMaker& make, bool* opaque, std::string* why) {
    if (!name) return nullptr;
    std::string reason;
    if (const ResourceEntry* entry = FindProgramResource(ResourceType, name))
        if (auto surface = DecodeIntoSurface(entry->data, entry->size, key, make, opaque, reason)) return surface;
    std::uint64_t length = 0;
    const int file = OpenRegularFile(NativePath((folder + name).c_str()), length);
    if (file < 0) {
        if (why) *why = reason.empty() ? "the file cannot be opened" : reason;
        return nullptr;
    }
    std::unique_ptr<Surface> surface;
    auto decoded = std::make_unique<Decoded>();
    std::uint8_t head[PlainBmpHeadBytes];
    const std::size_t got = ReadAt(file, head, sizeof head, 0);
    decoded->top = FindPlainBmpRows(head, got, length, decoded->pixels);
    if (decoded->top >= 0) {
        // A plain BMP (a level's map) is drawn from its file: its pixels are
        // had once, in the surface.
        decoded->file = file;
        const Image image(std::move(decoded));
        surface = make(image.Width(), image.Height(), ByteBlock::Fill::Overwritten);
        if (surface && !image.DrawInto(*surface, 0, 0, InvalidColor)) {
            surface.reset();
            reason = "BMP picture: the file was cut short while it was read";
        }
        if (surface && opaque) *opaque = true;
    } else {
        ByteBlock bytes = ReadWhole(file, length, reason);
        close(file);
        if (bytes.size() > 0) surface = DecodeIntoSurface(bytes.data(), bytes.size(), key, make, opaque, reason);
    }
    if (!surface && why) *why = reason;
    return surface;
}

bool Image::Measure(const char* name, const std::string& folder, std::int32_t& width, std::int32_t& height) {
    if (!name) return false;
    SizeSink size;
    if (const ResourceEntry* entry = FindProgramResource(ResourceType, name)) {
        DecodePicture(static_cast<const std::uint8_t*>(entry->data), entry->size, size);
        if (size.width > 0) {
            width = size.width;
            height = size.height;
            return true;
        }
    }
    std::uint64_t length = 0;
    const int file = OpenRegularFile(NativePath((folder + name).c_str()), length);
    if (file < 0) return false;
    DecodedPixels plain;
    std::uint8_t head[PlainBmpHeadBytes];
    const std::size_t got = ReadAt(file, head, sizeof head, 0);
    if (FindPlainBmpRows(head, got, length, plain) >= 0) {
        size.width = plain.width;
        size.height = plain.height;
    } else {
        std::string why;
        ByteBlock bytes = ReadWhole(file, length, why);
        if (bytes.size() > 0) DecodePicture(bytes.data(), bytes.size(), size);
    }
    close(file);
    if (size.width <= 0) return false;
    width = size.width;
    height = size.height;
    return true;
}

}  // namespace qel
