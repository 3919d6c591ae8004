// SPDX-License-Identifier: Zlib
/// \file
/// A block of pixels in one of the display formats (8-bit indexed, 16-bit
/// 5-6-5, 24-bit packed, 32-bit X8R8G8B8) with the blits the engine uses:
/// colour fill, copy with or without the source colour key, mirrored copy. A
/// picture with an alpha channel keeps it beside its pixels, and blends when
/// it is blitted.
/// Rectangles follow the engine's rules: right and bottom exclusive; a source
/// rectangle not inside its surface, or an empty one, draws nothing; the
/// destination clips only where the surface has a clip rectangle.
#pragma once
#include <cstdint>
#include <memory>
#include "../QelExport.h"
#include "../foundation/Types.h"
#include "ByteBlock.h"
#include "OpaqueRuns.h"

namespace qel {

/// The pixel layout of a surface depth.
struct PixelFormat {
    /// Bits per pixel: 8, 16, 24 or 32.
    std::int32_t bitsPerPixel = 0;
    /// The bits of each colour in a pixel (0 at 8 bits).
    ///@{
    std::uint32_t redMask = 0;
    std::uint32_t greenMask = 0;
    std::uint32_t blueMask = 0;
    ///@}
};

/// The format of each supported depth; false for any other depth.
QEL_API bool FormatForDepth(std::int32_t bitsPerPixel, PixelFormat& format);

/// What a blit or a fill did.
enum class BlitResult { Ok, InvalidRect, Lost };

/// How a blit draws (combine with |).
enum BlitFlags : std::uint32_t {
    BlitNone = 0,
    BlitSourceKey = 1,  ///< skip source pixels equal to the source's colour key
    BlitMirrorLeftRight = 2,
    BlitMirrorUpDown = 4,
    // The destination takes the source's pixels and alpha as they are, not
    // blended (a mirrored copy of a picture with alpha): where nothing is
    // copied it is transparent.
    BlitCopyAlpha = 8,
};

/// A colour value no COLORREF takes: "no colour".
constexpr COLORREF InvalidColor = 0xFFFFFFFF;

/// A picture in memory, in one of the display depths: the back buffer, actor frames and maps.
class QEL_API Surface {
public:
    /// A zero-filled surface (left as its memory comes with Fill::Overwritten,
    /// for a caller that writes every pixel); null for an unsupported depth or
    /// a size that is not positive or too large.
    static std::unique_ptr<Surface> Create(std::int32_t width, std::int32_t height, std::int32_t bitsPerPixel,
                                           ByteBlock::Fill fill = ByteBlock::Fill::Zeroed);
    /// A surface of the same size and depth with the same pixels, without the
    /// source's key or clip rectangle: the pixels are shared, not copied, until
    /// either surface is written (a picture kept under two keys is one block).
    static std::unique_ptr<Surface> SharingPixelsOf(const Surface& source);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    /// The size in pixels.
    ///@{
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    ///@}
    /// Bits per pixel.
    std::int32_t BitsPerPixel() const { return format_.bitsPerPixel; }
    /// Bytes per pixel.
    std::int32_t BytesPerPixel() const { return (format_.bitsPerPixel + 7) / 8; }
    /// The pixel layout.
    const PixelFormat& Format() const { return format_; }
    /// Bytes per row.
    std::int32_t Pitch() const { return pitch_; }

    /// The pixels stay where they are while locked (and in fact always).
    std::uint8_t* Lock(std::int32_t* pitch = nullptr);
    /// Ends a Lock.
    void Unlock();
    /// True while locked.
    bool IsLocked() const { return locks_ > 0; }
    /// Read-only view, for presentation, encoding and tests.
    const std::uint8_t* Pixels() const { return pixels_->data(); }
    /// Writes through it change row y only; Lock() gives the whole picture.
    std::uint8_t* Row(std::int32_t y) {
        opaqueRuns_.ForgetRows(y, y + 1);
        return WritablePixels() + std::size_t(y) * std::size_t(pitch_);
    }
    /// Row y's pixels, for reading; y must lie in the surface.
    const std::uint8_t* Row(std::int32_t y) const { return pixels_->data() + std::size_t(y) * std::size_t(pitch_); }

    /// The raw pixel value this surface stores for a colour: 16 bits keep the
    /// top 5/6/5 bits, 24 and 32 bits are exact, 8 bits take the nearest entry
    /// of the shared palette. InvalidColor passes through.
    std::uint32_t MapColor(COLORREF colour) const;
    /// The colour of a raw value (8 bits through the shared palette; 16 bits
    /// widened by repeating the top bits).
    COLORREF RawToColor(std::uint32_t raw) const;
    /// The raw value of pixel x, y (0 outside the surface).
    std::uint32_t GetRawPixel(std::int32_t x, std::int32_t y) const;
    /// Writes the raw value at x, y (nothing outside the surface).
    void SetRawPixel(std::int32_t x, std::int32_t y, std::uint32_t raw);

    /// Per-pixel opacity, 0 (transparent) to 255 (opaque), one byte a pixel
    /// and Width() bytes a row: a blit from this surface then draws each pixel
    /// over the destination by its opacity (with the source key too, when the
    /// blit asks for it). Writing the surface's pixels in any other way (fill,
    /// blit, pixel, row, lock) ends it: the surface is opaque again.
    /// MakeAlpha gives the surface an opacity per pixel, all transparent, and
    /// answers where it is; its pixels are left as they are.
    std::uint8_t* MakeAlpha();
    /// Takes `alpha` (Width() x Height() bytes, as MakeAlpha's) as the
    /// surface's opacities; a block of another size is refused (false).
    bool AdoptAlpha(ByteBlock&& alpha);
    /// True while the surface keeps an opacity per pixel.
    bool HasAlpha() const { return alpha_ != nullptr; }
    /// 255 for a surface without alpha, and outside the surface.
    std::uint8_t AlphaAt(std::int32_t x, std::int32_t y) const;

    /// Pixels of this raw value are skipped by keyed blits.
    void SetColorKey(std::uint32_t raw);
    /// Removes the colour key.
    void ClearColorKey();
    /// True when a colour key is set.
    bool HasColorKey() const { return hasKey_; }
    /// The colour key's raw value.
    std::uint32_t ColorKey() const { return key_; }

    /// Destination clipping: with a clip rectangle, destinations are clipped
    /// to it (the source shifted alike); without one a destination that is not
    /// inside the surface draws nothing.
    void SetClipRect(const QelRect& clip);
    /// Removes the clip rectangle.
    void ClearClipRect();
    /// True when a clip rectangle is set.
    bool HasClipRect() const { return hasClip_; }

    /// Drawing's fill: the part of the rectangle inside the surface, no blit
    /// rules and no clip rectangle.
    void FillClipped(const QelRect& rect, std::uint32_t raw);

    /// Fills the rectangle (null: the whole surface) with a raw value.
    BlitResult Fill(const QelRect* rect, std::uint32_t raw);
    /// Copies source rectangle to destination rectangle of the same size
    /// (different sizes: InvalidRect). Both surfaces must share a depth.
    BlitResult Blit(const QelRect& destination, const Surface& source, const QelRect& sourceRect,
                    std::uint32_t flags = BlitNone);

    /// Test hook: the next `count` blits, fills and presentations answer Lost
    /// and draw nothing. TakeForcedLost() uses up one of them.
    static void ForceLostForTests(int count);
    /// Uses up one forced loss; true when there was one.
    static bool TakeForcedLost();
    /// Test hook: keyed copies move at most `bytes` bytes at a time (16, 32 or
    /// 64, and never more than the processor moves whole), so that one machine
    /// checks every build of the copy; 0 gives back the widest.
    static void LimitMovesForTests(int bytes);
    /// Test hook: the rows of keyed pictures whose opaque runs were found so
    /// far, by every surface.
    static std::int64_t RowsFoundForTests();

private:
    Surface() = default;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::int32_t pitch_ = 0;
    PixelFormat format_;
    /// Shared with the surfaces made from this one by SharingPixelsOf until
    /// one of them writes: every writer goes through WritablePixels.
    std::shared_ptr<ByteBlock> pixels_;
    int locks_ = 0;
    bool hasKey_ = false;
    std::uint32_t key_ = 0;
    bool hasClip_ = false;
    QelRect clip_;
    /// The runs of the rows keyed blits read; whatever changes pixels or the
    /// key forgets the rows it changed.
    mutable OpaqueRuns opaqueRuns_;
    // The opacities, when the picture has alpha; shared like the pixels.
    std::shared_ptr<ByteBlock> alpha_;

    OpaqueRuns::Picture Picture() const;
    /// The pixels, this surface's own, to be written: a shared block is copied
    /// first, and the surface's alpha ends.
    std::uint8_t* WritablePixels();
    /// WritablePixels() once the pixels are shared or the alpha must end.
    std::uint8_t* OwnPixels();
    /// Blit's copy of the source onto itself where the two rectangles overlap:
    /// through a copy of the source rectangle.
    BlitResult BlitFromCopy(const QelRect& d, const QelRect& s, std::uint32_t flags);
    /// Blit's drawing, once the rectangles are checked and clipped.
    void Draw(const QelRect& d, const Surface& from, const QelRect& s, std::uint32_t flags);
    void CopyRect(std::uint8_t* dp, const Surface& from, const QelRect& s, std::int32_t rows, std::int32_t firstY,
                  bool mirrorX, bool mirrorY, bool keyed);
    // `alpha` is the source's opacities, held by the caller: the source may
    // be this surface, whose alpha its write has ended.
    void BlendRect(std::uint8_t* dp, const Surface& from, const std::uint8_t* alpha, const QelRect& s,
                   std::int32_t rows, std::int32_t firstY, bool mirrorX, bool mirrorY, bool keyed);
    // The opacities of rectangle s of a source `sourceWidth` pixels wide,
    // copied to destination d; the rest of this surface is transparent.
    void CopyAlphaRect(const QelRect& d, std::int32_t sourceWidth, const std::uint8_t* source, const QelRect& s,
                       bool mirrorX, bool mirrorY);
};

}  // namespace qel
