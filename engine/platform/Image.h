// SPDX-License-Identifier: Zlib
// Decoded images (the game's bitmaps): found among the program's bitmap
// resources or on disk, measured, and drawn into surfaces with one exact
// colour left out.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "../QelExport.h"
#include "../foundation/Types.h"
#include "ByteBlock.h"

namespace qel {

class Surface;

class QEL_API Image {
public:
    // The resource type of the program's bitmaps.
    static constexpr const char* ResourceType = "BITMAP";

    // The program's bitmap resource of that name, else the file folder + name
    // (a path in the engine's "\" form). Null when neither decodes. A plain
    // BMP file (24 bits, uncompressed: a level's map) is not copied whole: its
    // rows are read from the file as they are drawn, so DrawInto fails if the
    // file is cut short before then.
    static std::unique_ptr<Image> Load(const char* name, const std::string& folder);
    // Null, with the reason in `why` when given, when the data is no picture
    // that is read.
    static std::unique_ptr<Image> FromMemory(const void* data, std::size_t size, std::string* why = nullptr);
    // The picture as the file holds it now, kept whatever becomes of the file.
    static std::unique_ptr<Image> FromFile(const std::string& path);
    ~Image();

    // Makes the surface a picture is decoded into, for its size; null when
    // there is no room.
    using SurfaceMaker = std::function<std::unique_ptr<Surface>(std::int32_t width, std::int32_t height)>;
    // As SurfaceMaker, its pixels filled as asked (Sparse: zero, its pages
    // had only as they are written, for a decode that leaves its pixels of
    // value 0 unwritten).
    using FilledSurfaceMaker =
        std::function<std::unique_ptr<Surface>(std::int32_t width, std::int32_t height, ByteBlock::Fill fill)>;
    // The picture Load finds, decoded straight into the surface `make` gives,
    // no other copy of its pixels made: its fully transparent pixels take
    // `key`'s value (InvalidColor: all bits set), the others their own colour,
    // and a picture with any pixel not opaque gives the surface its opacities
    // (Surface::HasAlpha). `opaque` (when given) tells which. Null when the
    // picture is not there or not read; `why` (when given) then says why.
    static std::unique_ptr<Surface> LoadInto(const char* name, const std::string& folder, COLORREF key,
                                             const FilledSurfaceMaker& make, bool* opaque = nullptr,
                                             std::string* why = nullptr);
    // As above with a maker that is not told how to fill: its surface is
    // zeroed whole before the decode, as large pictures need not be.
    static std::unique_ptr<Surface> LoadInto(const char* name, const std::string& folder, COLORREF key,
                                             const SurfaceMaker& make, bool* opaque = nullptr,
                                             std::string* why = nullptr);
    // The size of the picture Load finds, read from its header alone; false
    // when it is not there or not read.
    static bool Measure(const char* name, const std::string& folder, std::int32_t& width, std::int32_t& height);

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    // 0xAARRGGBB of a pixel.
    std::uint32_t Pixel(std::int32_t x, std::int32_t y) const;

    // True when no pixel is partly or fully transparent: drawn over any fill,
    // every pixel is then the image's own.
    bool Opaque() const;

    // Draws the image with its top-left at (x, y), clipped to the surface.
    // Pixels whose colour is exactly `key` (InvalidColor: none) are skipped and
    // keep what the surface holds; partly transparent pixels are blended over it.
    // False when rows could not be read from the image's file: the surface
    // then holds part of the picture.
    bool DrawInto(Surface& target, std::int32_t x, std::int32_t y, COLORREF key) const;
    // Draws the image at the target's top-left, keeping its alpha: each pixel
    // that is not fully transparent lands as its own colour, the others keep
    // what the target holds, and the target takes the picture's opacities
    // (Surface::HasAlpha), so that its blits blend it. False as DrawInto.
    bool DrawKeepingAlpha(Surface& target) const;

private:
    struct Decoded;
    explicit Image(std::unique_ptr<Decoded> decoded);
    // Null when the decoder gave no picture.
    static std::unique_ptr<Image> Made(std::unique_ptr<Decoded> decoded);
    // A plain BMP file to read as it is drawn, else as FromFile.
    static std::unique_ptr<Image> Streamed(const std::string& path);
    // The picture an open file of `length` bytes holds now, read whole.
    static std::unique_ptr<Image> FromOpenFile(int file, std::uint64_t length);
    // Rows read from the image's file, several at a time.
    struct RowBand;
    // Row y as the decoder or the file holds it; null when it cannot be read.
    const std::uint8_t* RowBytes(std::int32_t y, RowBand& band) const;
    // One row as 0xAARRGGBB pixels, width of them. False, and the row
    // transparent, when it cannot be had.
    bool ArgbRow(std::int32_t y, std::uint32_t* out, RowBand& band) const;

    std::int32_t width_;
    std::int32_t height_;
    std::unique_ptr<Decoded> decoded_;
};

}  // namespace qel
