// SPDX-License-Identifier: Zlib
// A picture the examples draw at start and write as a 24-bit BMP, so that no
// binary art is kept beside their code. Colours are 0xRRGGBB; pure green
// (0x00FF00) is the engine's default colour key, drawn as transparent.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace examples {

constexpr std::uint32_t Transparent = 0x00FF00;

class Bitmap {
public:
    Bitmap(int width, int height, std::uint32_t colour = Transparent)
        : width(width), height(height), pixels(std::size_t(width) * std::size_t(height), colour) {}

    int Width() const { return width; }
    int Height() const { return height; }

    // Pixels outside the picture are ignored.
    void Set(int x, int y, std::uint32_t colour) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[std::size_t(y) * std::size_t(width) + x] = colour;
    }
    std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + x]; }

    // The rectangle of w x h pixels whose top left is (x, y).
    void FillRect(int x, int y, int w, int h, std::uint32_t colour) {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) Set(i, j, colour);
    }

    void FillCircle(int cx, int cy, int radius, std::uint32_t colour) {
        for (int j = -radius; j <= radius; ++j)
            for (int i = -radius; i <= radius; ++i)
                if (i * i + j * j <= radius * radius) Set(cx + i, cy + j, colour);
    }

    // Top to bottom, from top colour to bottom colour.
    void VerticalGradient(std::uint32_t top, std::uint32_t bottom) {
        for (int y = 0; y < height; ++y) FillRect(0, y, width, 1, Mix(top, bottom, y, height - 1));
    }

    // A straight line one pixel wide from (x1, y1) to (x2, y2).
    void Line(int x1, int y1, int x2, int y2, std::uint32_t colour) {
        const int steps = std::max(std::abs(x2 - x1), std::abs(y2 - y1));
        for (int s = 0; s <= steps; ++s) {
            const int x = steps == 0 ? x1 : x1 + (x2 - x1) * s / steps;
            const int y = steps == 0 ? y1 : y1 + (y2 - y1) * s / steps;
            Set(x, y, colour);
        }
    }

    // Copies another picture with its top left at (x, y), skipping its transparent pixels.
    void Paste(const Bitmap& other, int x, int y) {
        for (int j = 0; j < other.height; ++j)
            for (int i = 0; i < other.width; ++i)
                if (other.At(i, j) != Transparent) Set(x + i, y + j, other.At(i, j));
    }

    // Writes the picture, making its folder; false when the file cannot be written.
    bool Save(const std::filesystem::path& file) const {
        std::error_code ignored;
        std::filesystem::create_directories(file.parent_path(), ignored);
        std::ofstream out(file, std::ios::binary);
        const std::uint32_t row = (std::uint32_t(width) * 3 + 3) / 4 * 4;
        const std::uint32_t size = row * std::uint32_t(height);
        out.write("BM", 2);
        Put32(out, 54 + size);
        Put32(out, 0);
        Put32(out, 54);
        Put32(out, 40);
        Put32(out, std::uint32_t(width));
        Put32(out, std::uint32_t(height));
        Put16(out, 1);
        Put16(out, 24);
        for (std::uint32_t field : {0u, size, 2835u, 2835u, 0u, 0u}) Put32(out, field);
        std::vector<char> line(row, 0);
        for (int y = height - 1; y >= 0; --y) {  // BMP rows run bottom up, as blue, green, red
            for (int x = 0; x < width; ++x) {
                const std::uint32_t c = At(x, y);
                line[std::size_t(x) * 3 + 0] = char(c & 0xFF);
                line[std::size_t(x) * 3 + 1] = char(c >> 8 & 0xFF);
                line[std::size_t(x) * 3 + 2] = char(c >> 16 & 0xFF);
            }
            out.write(line.data(), std::streamsize(row));
        }
        return bool(out);
    }

    // Channel by channel, step of steps of the way from a to b.
    static std::uint32_t Mix(std::uint32_t a, std::uint32_t b, int step, int steps) {
        if (steps <= 0) return a;
        std::uint32_t mixed = 0;
        for (int shift : {0, 8, 16}) {
            const int ca = int(a >> shift & 0xFF), cb = int(b >> shift & 0xFF);
            mixed |= std::uint32_t(ca + (cb - ca) * step / steps) << shift;
        }
        return mixed;
    }

private:
    static void Put16(std::ofstream& out, std::uint32_t v) {
        const char b[2] = {char(v & 0xFF), char(v >> 8 & 0xFF)};
        out.write(b, 2);
    }
    static void Put32(std::ofstream& out, std::uint32_t v) {
        Put16(out, v & 0xFFFF);
        Put16(out, v >> 16);
    }

    int width;
    int height;
    std::vector<std::uint32_t> pixels;
};

}  // namespace examples
