// SPDX-License-Identifier: Zlib
#include "Icon.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "Painters.h"

namespace {

constexpr std::uint32_t SkyTop = 0x1C2448, SkyBottom = 0x5070B0;
constexpr ActorBitmap Player = {"protagy.bmp", 32, 32, 0xDC00FF, true};

std::uint32_t Blend(std::uint32_t a, std::uint32_t b, float t) {
    auto channel = [&](int shift) {
        const float from = float((a >> shift) & 0xFF), to = float((b >> shift) & 0xFF);
        return std::uint32_t(from + (to - from) * t + 0.5f) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

// How much of pixel (x, y) lies inside the tile with rounded corners of
// radius r, sampled 4 x 4 so that the corners are smooth.
float TileCoverage(int x, int y, int size, float r) {
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            const float px = float(x) + (float(sx) + 0.5f) / 4, py = float(y) + (float(sy) + 0.5f) / 4;
            const float dx = std::max({r - px, px - (float(size) - r), 0.0f});
            const float dy = std::max({r - py, py - (float(size) - r), 0.0f});
            inside += dx * dx + dy * dy <= r * r;
        }
    return float(inside) / 16;
}

}  // namespace

bool WriteIcon(const std::string& path, int size) {
    std::vector<std::uint8_t> rgba(std::size_t(size) * std::size_t(size) * 4, 0);
    auto put = [&](int x, int y, std::uint32_t rgb, float alpha) {
        std::uint8_t* p = &rgba[(std::size_t(y) * std::size_t(size) + std::size_t(x)) * 4];
        p[0] = std::uint8_t(rgb >> 16);
        p[1] = std::uint8_t(rgb >> 8);
        p[2] = std::uint8_t(rgb);
        p[3] = std::uint8_t(alpha * 255 + 0.5f);
    };
    const float radius = float(size) * 0.18f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            put(x, y, Blend(SkyTop, SkyBottom, float(y) / float(size - 1)), TileCoverage(x, y, size, radius));
    // The figure as the game draws it, each of its pixels a square block, so
    // that the icon keeps the game's look at every size.
    const Canvas figure = PaintActor(Player);
    const int block = std::max(1, size * 3 / 4 / figure.Width());
    const int left = (size - figure.Width() * block) / 2, top = (size - figure.Height() * block) / 2;
    const std::uint32_t key = FromColorRef(Player.colorKey);
    for (int y = 0; y < figure.Height() * block; ++y)
        for (int x = 0; x < figure.Width() * block; ++x) {
            const std::uint32_t rgb = figure.Pixel(x / block, y / block);
            if (rgb != key) put(left + x, top + y, rgb, 1.0f);
        }
    return stbi_write_png(path.c_str(), size, size, 4, rgba.data(), size * 4) != 0;
}

bool WriteWindowIcon(const std::string& path, const std::string& png) {
    std::ifstream in(png, std::ios::binary);
    const std::vector<char> picture((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A PNG's size is the first thing its header chunk says, big-endian.
    if (picture.size() < 24) return false;
    auto bigU32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | std::uint8_t(picture[at + i]);
        return v;
    };
    const std::uint32_t width = bigU32(16), height = bigU32(20);
    std::vector<std::uint8_t> file;
    auto put16 = [&](std::uint32_t v) { file.insert(file.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    put16(0);  // reserved
    put16(1);  // an icon
    put16(1);  // one picture
    file.push_back(std::uint8_t(width >= 256 ? 0 : width));
    file.push_back(std::uint8_t(height >= 256 ? 0 : height));
    file.push_back(0);  // no palette
    file.push_back(0);
    put16(1);   // planes
    put16(32);  // bits per pixel
    put32(std::uint32_t(picture.size()));
    put32(6 + 16);  // where the picture starts
    file.insert(file.end(), picture.begin(), picture.end());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return bool(out);
}
