// SPDX-License-Identifier: Zlib
// A large fax picture of few bytes, written with libtiff: white, with one
// black pixel a row stepping across, in one Group 4 strip (about 8 KB for
// 16384 x 4096). For measuring what such a small file costs to load.
#pragma once
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

inline bool WriteFaxTiff(const std::string& path, std::uint32_t width, std::uint32_t height) {
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff) return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    std::vector<std::uint8_t> row((width + 7) / 8);
    bool written = true;
    for (std::uint32_t y = 0; y < height && written; ++y) {
        std::fill(row.begin(), row.end(), 0);
        const std::uint32_t x = (y * 4) % width;
        row[x / 8] = std::uint8_t(0x80 >> (x % 8));
        written = TIFFWriteScanline(tiff, row.data(), y, 0) == 1;
    }
    TIFFClose(tiff);
    return written;
}
