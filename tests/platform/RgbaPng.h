// SPDX-License-Identifier: Zlib
// A PNG of R, G, B, A pixels written by libpng, for the tests of the
// readers that take one.
#pragma once
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <vector>

// `width` x `height` pixels of 4 bytes each, top row first.
inline std::vector<std::uint8_t> RgbaPng(const std::uint8_t* pixels, int width, int height) {
    png_image picture{};
    picture.version = PNG_IMAGE_VERSION;
    picture.width = png_uint_32(width);
    picture.height = png_uint_32(height);
    picture.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    EXPECT_TRUE(png_image_write_get_memory_size(picture, size, 0, pixels, 0, nullptr));
    std::vector<std::uint8_t> png(size);
    EXPECT_TRUE(png_image_write_to_memory(&picture, png.data(), &size, 0, pixels, 0, nullptr));
    png.resize(size);
    return png;
}
