// SPDX-License-Identifier: Zlib
// How Image::LoadInto decodes a picture's bytes into its surface.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Image.h"

namespace qel {

// The picture in `data` decoded straight into the surface `make` gives, as
// Image::LoadInto decodes it; null, with the reason in `why`, when it is not
// read. With `plain`, every row reaches the surface pixel by pixel as
// 0xAARRGGBB, whatever kind of row its decoder gives: the path that the
// faster ones (colour indices written as runs, rows of one colour) must match
// byte for byte.
std::unique_ptr<Surface> DecodeIntoSurface(const std::uint8_t* data, std::size_t size, COLORREF key,
                                           const Image::FilledSurfaceMaker& make, bool* opaque, std::string& why,
                                           bool plain = false);

}  // namespace qel
