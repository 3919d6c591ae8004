// SPDX-License-Identifier: Zlib
// Decodes TIFF pictures through libtiff into 32-bit pixels with their alpha,
// within the image limits.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/ImageDecoderInternal.h"

namespace qel {

// Whether the data starts with a TIFF header (either byte order, classic or big).
bool IsTiff(const std::uint8_t* data, std::size_t size);

// The first picture of the file into the sink, turned as its orientation
// says, colours not multiplied by alpha. False, with the reason in `why`, when
// the first directory's size is beyond the limits (checked before any pixel
// is made), when libtiff would need a block beyond them, or when the data is
// cut short, corrupt or of a layout libtiff cannot give as colour.
bool DecodeTiff(const std::uint8_t* data, std::size_t size, PictureSink& sink, std::string& why);

}  // namespace qel
