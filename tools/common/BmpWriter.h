// SPDX-License-Identifier: Zlib
// The one BMP writer of the tests, benchmarks and the asset generator: a
// bottom-up 24-bit BMP written byte by byte, so neither a test's input nor the
// game's art depends on the engine's own encoder; and run-length compressed
// BMPs around rows encoded by hand.
#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace bmp24 {

// The file's bytes; pixel(x, y) answers 0x00RRGGBB.
template <class Pixel>
std::vector<unsigned char> Encode(int w, int h, Pixel pixel) {
    const int rowBytes = (w * 3 + 3) & ~3;
    std::vector<unsigned char> b(std::size_t(54 + rowBytes * h), 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, std::uint32_t(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, std::uint32_t(w));
    put32(22, std::uint32_t(h));
    b[26] = 1;
    b[28] = 24;
    put32(34, std::uint32_t(rowBytes * h));
    put32(38, 2835);  // 72 dots per inch
    put32(42, 2835);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = pixel(x, y);
            const std::size_t at = std::size_t(54 + (h - 1 - y) * rowBytes + x * 3);
            b[at] = static_cast<unsigned char>(p);
            b[at + 1] = static_cast<unsigned char>(p >> 8);
            b[at + 2] = static_cast<unsigned char>(p >> 16);
        }
    return b;
}

// Writes the file; true when every byte went out.
template <class Pixel>
bool Write(const std::string& path, int w, int h, Pixel pixel) {
    const std::vector<unsigned char> b = Encode(w, h, pixel);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return bool(out);
}

// A bitmap of one colour.
inline bool WriteSolid(const std::string& path, int w, int h, std::uint32_t colour) {
    return Write(path, w, h, [colour](int, int) { return colour; });
}

// A run-length compressed BMP (RLE8 at 8 bits a pixel, RLE4 at 4) of that
// size, its colour table `colours` (0x00RRGGBB) and its rows already encoded.
inline std::vector<unsigned char> EncodeRle(int bits, std::int32_t w, std::int32_t h,
                                            const std::vector<std::uint32_t>& colours,
                                            const std::vector<unsigned char>& rows) {
    const std::size_t offset = 14 + 40 + 4 * colours.size();
    std::vector<unsigned char> b(offset, 0);
    auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b[at + std::size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put(10, std::uint32_t(offset), 4);
    put(14, 40, 4);
    put(18, std::uint32_t(w), 4);
    put(22, std::uint32_t(h), 4);
    put(26, 1, 2);
    put(28, std::uint32_t(bits), 2);
    put(30, bits == 8 ? 1 : 2, 4);
    put(34, std::uint32_t(rows.size()), 4);
    put(46, std::uint32_t(colours.size()), 4);
    for (std::size_t i = 0; i < colours.size(); ++i) put(54 + 4 * i, colours[i], 3);
    b.insert(b.end(), rows.begin(), rows.end());
    put(2, std::uint32_t(b.size()), 4);
    return b;
}

}  // namespace bmp24
