// SPDX-License-Identifier: Zlib
#include "platform/Surface.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "foundation/AssertInternal.h"
#include "platform/AlphaRows.h"
#include "platform/Palette.h"

namespace qel {

namespace {

// How many of the coming blits, fills and presentations still answer Lost. The count is shared by
// every surface and every thread, so it is atomic.
std::atomic<int> forcedLost{0};

// The largest side and area Create accepts. A 32768 x 32768 square is 2^30 pixels, over the 2^28
// cap, so it is refused even though each side passes.
constexpr std::int32_t MaxSide = 32768;
constexpr std::int64_t MaxPixels = std::int64_t(1) << 28;

// Right and bottom are exclusive, so a rectangle with right == left covers no pixel. Inverted
// rectangles count as empty too.
bool HasNoArea(const QelRect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Always inlined: a rectangle returned in registers and read back whole from
// memory stalls every small blit on the store.
[[gnu::always_inline]] inline QelRect Intersect(const QelRect& a, const QelRect& b) {
    // The result may have no area when a and b do not meet. Callers test it with HasNoArea before
    // using it.
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Exclusive edges: a rectangle ending at right == width still lies inside.
bool Inside(const QelRect& r, std::int32_t width, std::int32_t height) {
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
}

// Reads one pixel of 1 to 4 bytes. The 2- and 4-byte cases go through memcpy, which makes no
// assumption about p's alignment. The 3-byte case puts the lowest byte first, matching Store.
std::uint32_t Load(const std::uint8_t* p, int bytes) {
    switch (bytes) {
        case 1: return p[0];
        case 2: {
            std::uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        case 3: return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
        default: {
            std::uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
}

// Writes the low `bytes` bytes of v, in the same layout Load reads. Bits above the depth are
// dropped.
void Store(std::uint8_t* p, int bytes, std::uint32_t v) {
    switch (bytes) {
        case 1: p[0] = std::uint8_t(v); break;
        case 2: {
            std::uint16_t w = std::uint16_t(v);
            std::memcpy(p, &w, 2);
            break;
        }
        case 3:
            p[0] = std::uint8_t(v);
            p[1] = std::uint8_t(v >> 8);
            p[2] = std::uint8_t(v >> 16);
            break;
        default: std::memcpy(p, &v, 4); break;
    }
}

// `rows` rows of `count` pixels of one value from p on. A value of one
// byte repeated (black, white) is the library's byte fill: a whole screen
// cleared for the loading text costs a tenth of a pixel loop.
template <class Pixel>
void FillRows(std::uint8_t* p, std::size_t pitch, std::int32_t rows, std::int32_t count, Pixel value) {
    const auto low = std::uint8_t(value);
    // Pixel(~0) / 0xFF is the low byte repeated through the pixel, for example 0x01010101 at 32
    // bits. The test passes only when value is its low byte repeated: 0xFFFFFFFF passes, while
    // 0x00FF00FF (low byte 0xFF) does not and takes fill_n. At 8 bits the divisor gives 1, so
    // every value passes.
    if (value == Pixel(Pixel(~Pixel(0)) / 0xFF * low)) {
        for (std::int32_t y = 0; y < rows; ++y, p += pitch) std::memset(p, low, std::size_t(count) * sizeof(Pixel));
        return;
    }
    for (std::int32_t y = 0; y < rows; ++y, p += pitch) std::fill_n(reinterpret_cast<Pixel*>(p), count, value);
}

}  // namespace

// 24 and 32 bits share one set of masks; the 32-bit pixel's top byte belongs to no colour. 8 bits
// have no masks because their values index the palette.
bool FormatForDepth(std::int32_t bitsPerPixel, PixelFormat& format) {
    switch (bitsPerPixel) {
        case 8: format = {8, 0, 0, 0}; return true;
        case 16: format = {16, 0xF800, 0x07E0, 0x001F}; return true;
        case 24: format = {24, 0xFF0000, 0xFF00, 0xFF}; return true;
        case 32: format = {32, 0xFF0000, 0xFF00, 0xFF}; return true;
        default: return false;
    }
}

std::unique_ptr<Surface> Surface::Create(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel,
                                         ByteBlock::Fill fill) {
    PixelFormat format;
    if (!FormatForDepth(bitsPerPixel, format)) return nullptr;
    if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide) return nullptr;
    // The area is computed in 64 bits, so it cannot overflow. After this check a block is at most
    // 2^28 pixels of at most 4 bytes each.
    if (std::int64_t(width) * height > MaxPixels) return nullptr;
    std::unique_ptr<Surface> s(new Surface);
    s->width_ = width;
    s->height_ = height;
    s->format_ = format;
    // Rows start on 4-byte boundaries, as the system's surfaces do.
    s->pitch_ = (width * s->BytesPerPixel() + 3) & ~3;
    // Example: 3 pixels at 24 bits use 9 bytes, and (9 + 3) & ~3 gives a pitch of 12, leaving 3
    // padding bytes. With Fill::Zeroed the padding stays as the block was filled; only
    // Fill::Overwritten needs the memset below.
    s->pixels_ = std::make_shared<ByteBlock>(std::size_t(s->pitch_) * std::size_t(height), fill);
    // The bytes past each row's pixels are no pixel's: zero, whoever writes the pixels.
    if (const std::int32_t used = width * s->BytesPerPixel(); fill == ByteBlock::Fill::Overwritten && used < s->pitch_)
        for (std::int32_t y = 0; y < height; ++y)
            std::memset(s->pixels_->data() + std::size_t(y) * std::size_t(s->pitch_) + std::size_t(used), 0,
                        std::size_t(s->pitch_ - used));
    return s;
}

// The new surface starts with no key, no clip, no locks and no remembered runs. The alpha block is
// shared like the pixels.
std::unique_ptr<Surface> Surface::SharingPixelsOf(const Surface& source) {
    std::unique_ptr<Surface> s(new Surface);
    s->width_ = source.width_;
    s->height_ = source.height_;
    s->format_ = source.format_;
    s->pitch_ = source.pitch_;
    s->alpha_ = source.alpha_;
    if (source.locks_ == 0) {
        s->pixels_ = source.pixels_;
        return s;
    }
    // A locked surface may be written through the pointer it gave out,
    // which no sharing would see.
    s->pixels_ = std::make_shared<ByteBlock>(source.pixels_->size(), ByteBlock::Fill::Overwritten);
    std::memcpy(s->pixels_->data(), source.pixels_->data(), source.pixels_->size());
    return s;
}

std::uint8_t* Surface::WritablePixels() {
    // Every blit writes: most own their pixels and have no alpha to end.
    if (!alpha_ && pixels_.use_count() == 1) return pixels_->data();
    return OwnPixels();
}

// Alpha ends on every call, even when the pixels are already unshared. Other holders of a shared
// block keep the old one; only this surface moves to its copy.
std::uint8_t* Surface::OwnPixels() {
    alpha_.reset();
    if (pixels_.use_count() > 1) {
        auto own = std::make_shared<ByteBlock>(pixels_->size(), ByteBlock::Fill::Overwritten);
        std::memcpy(own->data(), pixels_->data(), pixels_->size());
        pixels_ = std::move(own);
    }
    return pixels_->data();
}

Surface::~Surface() = default;

// Locks nest; each Lock needs one Unlock. The runs are forgotten because the caller may write any
// row through the returned pointer. Going through WritablePixels also unshares the pixels and ends
// the alpha.
std::uint8_t* Surface::Lock(std::int32_t* pitch) {
    ++locks_;
    opaqueRuns_.ForgetAll();
    if (pitch) *pitch = pitch_;
    return WritablePixels();
}

// Forgotten again on Unlock: rows written while locked were read by no run search, but a keyed
// blit during the lock may have recorded runs that those writes made stale.
void Surface::Unlock() {
    QEL_ASSERT(locks_ > 0);
    if (locks_ > 0) --locks_;
    opaqueRuns_.ForgetAll();
}

std::uint32_t Surface::MapColor(COLORREF colour) const {
    // InvalidColor is returned unchanged rather than mapped, so "no colour" survives into raw
    // values at every depth.
    if (colour == InvalidColor) return InvalidColor;
    std::uint32_t r = RedOf(colour), g = GreenOf(colour), b = BlueOf(colour);
    switch (format_.bitsPerPixel) {
        case 8: return NearestPaletteIndex(colour);
        // Example: colour (255, 128, 64) becomes 31 << 11 | 32 << 5 | 8 = 0xFC08. RawToColor turns
        // that back into (255, 130, 66).
        case 16: return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
        default: return r << 16 | g << 8 | b;
    }
}

COLORREF Surface::RawToColor(std::uint32_t raw) const {
    switch (format_.bitsPerPixel) {
        case 8: {
            // Masking to the low byte keeps the index inside the 256 palette entries whatever raw
            // holds.
            const PaletteEntry& e = DisplayPalette()[raw & 0xFF];
            return QelRGB(e.red, e.green, e.blue);
        }
        case 16: {
            // Each field is widened by copying its top bits into the new low bits. For example, a
            // 5-bit red of 31 gives 248 | 7 = 255, so full intensity stays full.
            std::uint32_t r = (raw >> 11) & 0x1F, g = (raw >> 5) & 0x3F, b = raw & 0x1F;
            return QelRGB(std::uint8_t(r << 3 | r >> 2), std::uint8_t(g << 2 | g >> 4), std::uint8_t(b << 3 | b >> 2));
        }
        default: return QelRGB(std::uint8_t(raw >> 16), std::uint8_t(raw >> 8), std::uint8_t(raw));
    }
}

std::uint32_t Surface::GetRawPixel(std::int32_t x, std::int32_t y) const {
    // A pixel outside the surface reads as 0, the same as a real pixel of value 0. This calls the
    // const Row, so nothing is forgotten and no copy is made.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return Load(Row(y) + std::size_t(x) * BytesPerPixel(), BytesPerPixel());
}

void Surface::SetRawPixel(std::int32_t x, std::int32_t y, std::uint32_t raw) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    // The non-const Row forgets this row's runs and, through WritablePixels, unshares the pixels
    // and ends any alpha.
    Store(Row(y) + std::size_t(x) * BytesPerPixel(), BytesPerPixel(), raw);
}

std::uint8_t* Surface::MakeAlpha() {
    // Any earlier alpha is replaced. Surfaces that shared the old block keep it. Rows are width_
    // bytes, not pitch_.
    alpha_ = std::make_shared<ByteBlock>(std::size_t(width_) * std::size_t(height_));
    return alpha_->data();
}

bool Surface::AdoptAlpha(ByteBlock&& alpha) {
    // The size check comes before the move, so a refused block is left with the caller untouched.
    if (alpha.size() != std::size_t(width_) * std::size_t(height_)) return false;
    alpha_ = std::make_shared<ByteBlock>(std::move(alpha));
    return true;
}

std::uint8_t Surface::AlphaAt(std::int32_t x, std::int32_t y) const {
    if (!alpha_ || x < 0 || y < 0 || x >= width_ || y >= height_) return 255;
    // Opacities are packed at width_ bytes a row, with no pitch padding.
    return alpha_->data()[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
}

void Surface::SetColorKey(std::uint32_t raw) {
    hasKey_ = true;
    opaqueRuns_.ForgetAll();
    int bits = format_.bitsPerPixel;
    // The key is cut to the depth because Load returns only the pixel's bytes. Example: at 16
    // bits, 0x12345678 is kept as 0x5678 so it can equal a stored pixel. At 32 bits the shift
    // would be undefined, so raw is kept whole.
    key_ = bits >= 32 ? raw : raw & ((std::uint32_t(1) << bits) - 1);
}

void Surface::ClearColorKey() {
    hasKey_ = false;
    opaqueRuns_.ForgetAll();
    key_ = 0;
}

OpaqueRuns::Picture Surface::Picture() const {
    // The view OpaqueRuns searches and copies from. It carries the key because the runs depend on
    // it.
    return {pixels_->data(), pitch_, width_, height_, BytesPerPixel(), key_};
}

// The clip is not checked against the surface here. Blit intersects it with the surface's bounds,
// and Fill does the same through FillClipped.
void Surface::SetClipRect(const QelRect& clip) {
    hasClip_ = true;
    clip_ = clip;
}

void Surface::ClearClipRect() { hasClip_ = false; }

void Surface::ForceLostForTests(int count) { forcedLost = count; }

void Surface::LimitMovesForTests(int bytes) { OpaqueRuns::LimitMoves(bytes); }

std::int64_t Surface::RowsFoundForTests() { return OpaqueRuns::RowsFound(); }

bool Surface::TakeForcedLost() {
    int n = forcedLost.load();
    while (n > 0) {
        // On failure compare_exchange_weak reloads n. Threads racing for the last forced loss
        // therefore take it only once, and the count never goes below zero.
        if (forcedLost.compare_exchange_weak(n, n - 1)) return true;
    }
    return false;
}

BlitResult Surface::Fill(const QelRect* rect, std::uint32_t raw) {
    if (TakeForcedLost()) return BlitResult::Lost;
    QelRect r = rect ? *rect : QelRect{0, 0, width_, height_};
    if (HasNoArea(r)) return BlitResult::InvalidRect;
    // With a clip, a rectangle partly or wholly off the surface is cut rather than refused. An
    // empty result still answers Ok and draws nothing.
    if (hasClip_) {
        r = Intersect(r, clip_);
    } else if (!Inside(r, width_, height_)) {
        return BlitResult::InvalidRect;
    }
    FillClipped(r, raw);
    return BlitResult::Ok;
}

void Surface::FillClipped(const QelRect& rect, std::uint32_t raw) {
    // This intersection keeps the writes inside the block, even for a clip rectangle that reaches
    // past the surface.
    QelRect r = Intersect(rect, {0, 0, width_, height_});
    if (HasNoArea(r)) return;
    opaqueRuns_.ForgetRows(r.top, r.bottom);
    const int bytes = BytesPerPixel();
    const std::int32_t count = r.right - r.left, rows = r.bottom - r.top;
    const std::size_t pitch = std::size_t(pitch_);
    std::uint8_t* p = WritablePixels() + std::size_t(r.top) * pitch + std::size_t(r.left) * std::size_t(bytes);
    // The depth is chosen once for the rectangle (drawing fills many small ones).
    switch (bytes) {
        case 1: FillRows<std::uint8_t>(p, pitch, rows, count, std::uint8_t(raw)); break;
        case 2: FillRows<std::uint16_t>(p, pitch, rows, count, std::uint16_t(raw)); break;
        case 4: FillRows<std::uint32_t>(p, pitch, rows, count, raw); break;
        default:
            // 24-bit pixels match no integer type, so each pixel is stored byte by byte.
            for (std::int32_t y = 0; y < rows; ++y, p += pitch)
                for (std::int32_t i = 0; i < count; ++i) Store(p + std::size_t(i) * 3, 3, raw);
    }
}

BlitResult Surface::Blit(const QelRect& destination, const Surface& source, const QelRect& sourceRect,
                         std::uint32_t flags) {
    if (TakeForcedLost()) return BlitResult::Lost;
    // Mismatched depths answer InvalidRect, the same as bad rectangles.
    if (source.BitsPerPixel() != BitsPerPixel()) return BlitResult::InvalidRect;
    if (HasNoArea(destination) || HasNoArea(sourceRect)) return BlitResult::InvalidRect;
    // Widths in 64 bits: a destination far off the surface must not overflow.
    if (std::int64_t(destination.right) - destination.left != std::int64_t(sourceRect.right) - sourceRect.left ||
        std::int64_t(destination.bottom) - destination.top != std::int64_t(sourceRect.bottom) - sourceRect.top)
        return BlitResult::InvalidRect;
    // The source is never clipped: a source rectangle reaching outside its surface is refused
    // whole.
    if (!Inside(sourceRect, source.width_, source.height_)) return BlitResult::InvalidRect;

    const bool mirrorX = flags & BlitMirrorLeftRight;
    const bool mirrorY = flags & BlitMirrorUpDown;
    QelRect d = destination;
    QelRect s = sourceRect;
    if (hasClip_) {
        QelRect c = Intersect(Intersect(d, clip_), {0, 0, width_, height_});
        if (HasNoArea(c)) return BlitResult::Ok;
        // The source loses the same amounts, from the opposite side when mirrored.
        std::int32_t cutL = c.left - d.left, cutR = d.right - c.right;
        std::int32_t cutT = c.top - d.top, cutB = d.bottom - c.bottom;
        // Example: a destination left of 5 beyond a clip starting at 0 gives cutL = 5. Unmirrored,
        // the source also loses its first 5 columns. Mirrored, those destination columns came from
        // the source's right end, so s.right drops by 5 instead.
        s.left += mirrorX ? cutR : cutL;
        s.right -= mirrorX ? cutL : cutR;
        s.top += mirrorY ? cutB : cutT;
        s.bottom -= mirrorY ? cutT : cutB;
        d = c;
    } else if (!Inside(d, width_, height_)) {
        return BlitResult::InvalidRect;
    }

    // Copying a surface onto itself with overlap goes through a copy of the source.
    if (&source == this && !HasNoArea(Intersect(d, s))) return BlitFromCopy(d, s, flags);
    // When the surface is its own source but the rectangles do not overlap, the blit draws
    // directly with no copy.
    Draw(d, source, s, flags);
    return BlitResult::Ok;
}

// Kept out of Blit: a sprite's blit, every frame, holds no copy to free.
BlitResult Surface::BlitFromCopy(const QelRect& d, const QelRect& s, std::uint32_t flags) {
    // The scratch has the same depth, sized to the already-clipped source. If it cannot be made,
    // the result is InvalidRect.
    const std::unique_ptr<Surface> scratch = Create(s.right - s.left, s.bottom - s.top, BitsPerPixel());
    if (!scratch) return BlitResult::InvalidRect;
    const QelRect whole{0, 0, scratch->width_, scratch->height_};
    // BlitCopyAlpha carries this surface's opacities into the scratch, so the second draw can
    // still blend with them.
    scratch->Blit(whole, *this, s, BlitCopyAlpha);
    // The key is copied too, because Draw honours BlitSourceKey only when the source itself has a
    // key.
    if (hasKey_) scratch->SetColorKey(key_);
    Draw(d, *scratch, whole, flags);
    return BlitResult::Ok;
}

// Inlined into Blit, which every sprite of every frame calls.
[[gnu::always_inline]] inline void Surface::Draw(const QelRect& d, const Surface& from, const QelRect& s,
                                                 std::uint32_t flags) {
    const bool mirrorX = flags & BlitMirrorLeftRight;
    const bool mirrorY = flags & BlitMirrorUpDown;
    // BlitSourceKey has no effect on a source without a key.
    const bool keyed = (flags & BlitSourceKey) && from.hasKey_;
    // Writing this surface's pixels ends its alpha: a blit within one surface
    // holds on to the alpha it reads.
    std::shared_ptr<ByteBlock> ownAlpha;
    // WritablePixels below resets alpha_. When the source is this surface, this reference keeps
    // the block alive, so sourceAlpha remains a valid pointer.
    if (&from == this) ownAlpha = alpha_;
    const ByteBlock* sourceAlpha = from.alpha_.get();
    const bool copyAlpha = (flags & BlitCopyAlpha) && sourceAlpha;
    const int bytes = BytesPerPixel();
    const std::int32_t rows = d.bottom - d.top;
    const std::int32_t firstY = mirrorY ? s.bottom - 1 : s.top;
    std::uint8_t* dp = WritablePixels() + std::size_t(d.top) * std::size_t(pitch_) + std::size_t(d.left) * bytes;
    // There are three ways to draw. Alpha that is not copied is blended. An unmirrored keyed copy
    // uses the source's remembered opaque runs. Everything else copies pixel rows.
    if (sourceAlpha && !copyAlpha) {
        BlendRect(dp, from, sourceAlpha->data(), s, rows, firstY, mirrorX, mirrorY, keyed);
    } else if (keyed && !mirrorX && from.locks_ == 0) {
        // A locked source may be changing under the copy: its runs are not trusted.
        from.opaqueRuns_.Copy(from.Picture(), dp, pitch_, firstY, mirrorY ? -1 : 1, rows, s.left, s.right);
    } else {
        // With BlitCopyAlpha the pixels are copied as they are, not blended, and the opacities
        // follow them below.
        CopyRect(dp, from, s, rows, firstY, mirrorX, mirrorY, keyed);
    }
    // MakeAlpha makes a fresh block, so outside d this surface becomes transparent.
    if (copyAlpha) CopyAlphaRect(d, from.width_, sourceAlpha->data(), s, mirrorX, mirrorY);
    // Forgotten after the copy: in a copy within one surface the source's
    // rows stay as found while they are read.
    opaqueRuns_.ForgetRows(d.top, d.bottom);
}

void Surface::CopyRect(std::uint8_t* dp, const Surface& from, const QelRect& s, std::int32_t rows, std::int32_t firstY,
                       bool mirrorX, bool mirrorY, bool keyed) {
    const int bytes = BytesPerPixel();
    const std::int32_t count = s.right - s.left;
    const int step = mirrorX ? -1 : 1;
    const std::int32_t firstX = mirrorX ? s.right - 1 : s.left;
    const std::uint8_t* sp = from.Row(firstY) + std::size_t(firstX) * bytes;
    // Mirrored vertically, sp starts at the source's bottom row and walks up. Example: s.top = 2
    // and s.bottom = 5 read rows 4, 3, 2 into destination rows top, top + 1, top + 2.
    const std::ptrdiff_t sourcePitch = mirrorY ? -std::ptrdiff_t(from.pitch_) : from.pitch_;
    // An unkeyed, unmirrored row is a single memcpy. Any other row goes pixel by pixel through
    // CopyRow, with step -1 reading the source right to left.
    if (!keyed && !mirrorX) {
        const std::size_t rowBytes = std::size_t(count) * std::size_t(bytes);
        for (std::int32_t row = 0; row < rows; ++row, sp += sourcePitch, dp += pitch_) std::memcpy(dp, sp, rowBytes);
        return;
    }
    for (std::int32_t row = 0; row < rows; ++row, sp += sourcePitch, dp += pitch_)
        OpaqueRuns::CopyRow(dp, sp, count, step, keyed, from.key_, bytes);
}

void Surface::BlendRect(std::uint8_t* dp, const Surface& from, const std::uint8_t* alpha, const QelRect& s,
                        std::int32_t rows, std::int32_t firstY, bool mirrorX, bool mirrorY, bool keyed) {
    const int bytes = BytesPerPixel();
    const std::int32_t count = s.right - s.left;
    const int step = mirrorX ? -1 : 1;
    const std::int32_t firstX = mirrorX ? s.right - 1 : s.left;
    const std::uint8_t* sp = from.Row(firstY) + std::size_t(firstX) * bytes;
    const std::uint8_t* ap = alpha + std::size_t(firstY) * std::size_t(from.width_) + std::size_t(firstX);
    const std::ptrdiff_t sourcePitch = mirrorY ? -std::ptrdiff_t(from.pitch_) : from.pitch_;
    // Opacity rows are width_ bytes apart, not pitch_, so alpha steps separately from the pixels.
    const std::ptrdiff_t alphaPitch = mirrorY ? -std::ptrdiff_t(from.width_) : from.width_;
    for (std::int32_t row = 0; row < rows; ++row, sp += sourcePitch, ap += alphaPitch, dp += pitch_)
        AlphaRows::BlendRow(dp, sp, ap, count, step, bytes, keyed, from.key_);
}

void Surface::CopyAlphaRect(const QelRect& d, std::int32_t sourceWidth, const std::uint8_t* source, const QelRect& s,
                            bool mirrorX, bool mirrorY) {
    std::uint8_t* alpha = MakeAlpha();
    const std::int32_t count = s.right - s.left;
    const int step = mirrorX ? -1 : 1;
    const std::int32_t firstX = mirrorX ? s.right - 1 : s.left;
    const std::int32_t firstY = mirrorY ? s.bottom - 1 : s.top;
    const std::ptrdiff_t sourcePitch = mirrorY ? -std::ptrdiff_t(sourceWidth) : sourceWidth;
    const std::uint8_t* ap = source + std::size_t(firstY) * std::size_t(sourceWidth) + std::size_t(firstX);
    // Only the rows of d are written, each width_ bytes after the last. The rest of the block
    // keeps MakeAlpha's transparency.
    std::uint8_t* dp = alpha + std::size_t(d.top) * std::size_t(width_) + std::size_t(d.left);
    for (std::int32_t row = d.top; row < d.bottom; ++row, ap += sourcePitch, dp += width_)
        AlphaRows::CopyAlpha(dp, ap, count, step);
}

}  // namespace qel
