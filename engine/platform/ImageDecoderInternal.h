// SPDX-License-Identifier: Zlib
// Decodes the picture formats the game's art comes in, BMP (run-length
// compressed too), JPEG (what the engine's screenshots write), PNG, GIF, TIFF
// and icons and cursors, and no others, within the image limits.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qel {

// What holds a picture's bytes or pixels, and frees them.
using PixelOwner = std::unique_ptr<void, void (*)(void*)>;

struct DecodedPixels {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t pitch = 0;                // bytes from a row to the one below it (negative: stored bottom up)
    std::uint32_t format = 0;              // SDL's name of the pixel format
    const std::uint8_t* pixels = nullptr;  // the top row
    // What holds the pixels, freed with them.
    PixelOwner owner{nullptr, nullptr};
};

// Receives a picture as its decoder reads it: its size first, before any
// pixel is made, then every row once, in the order the file stores them.
class PictureSink {
public:
    // The picture's size, within the limits. False: the sink wants no pixels
    // (it wanted the size only, or has no room), and decoding stops there.
    virtual bool Begin(std::int32_t width, std::int32_t height) = 0;
    // Row y (0 the top): width pixels 0xAARRGGBB, valid during the call.
    virtual void Row(std::int32_t y, const std::uint32_t* argb) = 0;
    // Row y as width colour indices, pixel x being table[indices[x]] (a table
    // of 256 0xAARRGGBB colours, most often the same for every row): the same
    // as Row, for a sink that writes a palette's colours as runs.
    virtual void IndexedRow(std::int32_t y, const std::uint8_t* indices, const std::uint32_t* table) = 0;
    // Row y all of one colour: the same as Row with every pixel argb.
    virtual void SolidRow(std::int32_t y, std::uint32_t argb) = 0;

protected:
    ~PictureSink() = default;
};

// Why a picture was not decoded: its format ("PNG", "JPEG", "GIF", "TIFF",
// "BMP", "icon"; "unknown" when none is recognised) and the reason.
struct PictureRefusal {
    std::string format = "unknown";
    std::string reason;
    // "<format> picture: <reason>".
    std::string Text() const { return format + " picture: " + reason; }
};

// Decodes the picture in `data` (whose end is the end of the picture's bytes)
// into `sink`: its header's size is checked against the limits before any
// pixel is made. False when the format is another, the size beyond the
// limits, the data no sound picture, or the sink declined; `refusal` (when
// given) then says why.
bool DecodePicture(const std::uint8_t* data, std::size_t size, PictureSink& sink, PictureRefusal* refusal = nullptr);

// A sink that keeps the whole picture as 0xAARRGGBB rows (ARGB8888).
class ArgbCanvas final : public PictureSink {
public:
    bool Begin(std::int32_t width, std::int32_t height) override;
    void Row(std::int32_t y, const std::uint32_t* argb) override;
    void IndexedRow(std::int32_t y, const std::uint8_t* indices, const std::uint32_t* table) override;
    void SolidRow(std::int32_t y, std::uint32_t argb) override;
    // The picture, taken out of the canvas (null pixels when none was begun).
    DecodedPixels Take();

private:
    std::uint32_t* RowAt(std::int32_t y);

    DecodedPixels pixels_;
};

// Gives every row to `sink` as Row gives it, pixel by pixel, whatever kind of
// row the decoder gives: the plain path the other kinds of row must match.
class ArgbRows final : public PictureSink {
public:
    explicit ArgbRows(PictureSink& sink) : sink_(sink) {}
    bool Begin(std::int32_t width, std::int32_t height) override;
    void Row(std::int32_t y, const std::uint32_t* argb) override { sink_.Row(y, argb); }
    void IndexedRow(std::int32_t y, const std::uint8_t* indices, const std::uint32_t* table) override;
    void SolidRow(std::int32_t y, std::uint32_t argb) override;

private:
    PictureSink& sink_;
    std::vector<std::uint32_t> row_;
};

// The picture in `data` whole, as DecodePicture reads it, in ARGB8888.
DecodedPixels DecodePicture(const std::uint8_t* data, std::size_t size, PictureRefusal* refusal = nullptr);

// Where the rows of a plain BMP (an information header or a later one, 24
// bits a pixel, no compression, every row inside the file) lie in a file of
// `fileSize` bytes that starts with `head`: the offset of its top row, with
// the picture's size, pitch and format set in `rows` (its pixels left as they
// are). -1, and `rows` untouched, for any other file.
std::int64_t FindPlainBmpRows(const std::uint8_t* head, std::size_t headSize, std::uint64_t fileSize,
                              DecodedPixels& rows);

// The bytes of a BMP's headers that FindPlainBmpRows reads.
constexpr std::size_t PlainBmpHeadBytes = 54;

// The same for a picture file's bytes that `bytes` holds, which the pixels may
// keep: the rows of a BMP stored plainly (24 bits, uncompressed, as the game's
// maps are) are read where they lie in the file instead of being copied whole
// first. Otherwise the bytes are freed once decoded.
DecodedPixels DecodePicture(const std::uint8_t* data, std::size_t size, PixelOwner bytes,
                            PictureRefusal* refusal = nullptr);

}  // namespace qel
