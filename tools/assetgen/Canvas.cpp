// SPDX-License-Identifier: Zlib
#include "Canvas.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "common/BmpWriter.h"

namespace {

// 5 x 7 glyphs, one string of 35 cells per character, row by row.
struct Glyph {
    char c;
    const char* rows;
};
constexpr Glyph Glyphs[] = {
    {'A', " ### #   ##   #######   ##   ##   #"}, {'B', "#### #   ##### #   ##   ##   ##### "},
    {'C', " ### #   ##    #    #    #   # ### "}, {'D', "#### #   ##   ##   ##   ##   ##### "},
    {'E', "######    #### #    #    #    #####"}, {'F', "######    #### #    #    #    #    "},
    {'G', " ### #   ##    # ####   ##   # ### "}, {'H', "#   ##   #######   ##   ##   ##   #"},
    {'I', " ###   #    #    #    #    #   ### "}, {'J', "  ###   #    #    #    #  #   ##  "},
    {'K', "#   ##  # # #  ##   # #  #  # #   #"}, {'L', "#    #    #    #    #    #    #####"},
    {'M', "#   ### ### # ##   ##   ##   ##   #"}, {'N', "#   ###  ## # ##  ###   ##   ##   #"},
    {'O', " ### #   ##   ##   ##   ##   # ### "}, {'P', "#### #   ##   ##### #    #    #    "},
    {'Q', " ### #   ##   ##   ## # ##  #  ## #"}, {'R', "#### #   ##   ##### # #  #  # #   #"},
    {'S', " #####    #     ###     #    ##### "}, {'T', "#####  #    #    #    #    #    #  "},
    {'U', "#   ##   ##   ##   ##   ##   # ### "}, {'V', "#   ##   ##   ##   ##   # # #   #  "},
    {'W', "#   ##   ##   ## # ## # ## # # # # "}, {'X', "#   ##   # # #   #   # # #   ##   #"},
    {'Y', "#   ##   # # #   #    #    #    #  "}, {'Z', "#####    #   #   #   #   #    #####"},
    {'0', " ### #   ##  ### # ###  ##   # ### "}, {'1', "  #   ##    #    #    #    #   ### "},
    {'2', " ### #   #    #   #   #   #   #####"}, {'3', "####     #    # ###     #    ##### "},
    {'4', "   #   ##  # # #  # #####   #    # "}, {'5', "######    ####     #    ##   # ### "},
    {'6', " ### #    #    #### #   ##   # ### "}, {'7', "#####    #   #   #   #    #    #   "},
    {'8', " ### #   ##   # ### #   ##   # ### "}, {'9', " ### #   ##   # ####    #    # ### "},
};

// A linear search of the table. Characters not in it, such as lower case or space, give null and
// are left blank.
const char* GlyphRows(char c) {
    for (const Glyph& g : Glyphs)
        if (g.c == c) return g.rows;
    return nullptr;
}

}  // namespace

// Each side is at least 1, so the pixel vector is never empty, and the size_t product keeps large
// sizes from overflowing int.
Canvas::Canvas(int w, int h, std::uint32_t colour)
    : width(std::max(1, w)), height(std::max(1, h)), pixels(std::size_t(width) * std::size_t(height), colour) {}

void Canvas::Put(int x, int y, std::uint32_t colour) {
    // Points outside the canvas are dropped, so shapes may run past its edges.
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = colour;
}

// The rectangle is half-open, with right and bottom excluded, and is clipped to the canvas; when
// nothing is left the loops do not run.
void Canvas::FillRect(int left, int top, int right, int bottom, std::uint32_t colour) {
    left = std::max(left, 0), top = std::max(top, 0);
    right = std::min(right, width), bottom = std::min(bottom, height);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] = colour;
}

void Canvas::FillCircle(float cx, float cy, float radius, std::uint32_t colour) {
    // This is the inclusive bounding box, and each pixel is tested at its centre. A radius of 0.5
    // at (3.5, 3.5) therefore lights only pixel (3, 3).
    const int top = int(std::floor(cy - radius)), bottom = int(std::ceil(cy + radius));
    const int left = int(std::floor(cx - radius)), right = int(std::ceil(cx + radius));
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
            if (dx * dx + dy * dy <= radius * radius) Put(x, y, colour);
        }
}

void Canvas::Line(float x1, float y1, float x2, float y2, int thickness, std::uint32_t colour) {
    // The step count is the longer axis rounded up, at least 1, so no step moves more than one
    // pixel on either axis and a zero-length line still paints one square.
    const float length = std::max(std::fabs(x2 - x1), std::fabs(y2 - y1));
    const int steps = std::max(1, int(std::ceil(length)));
    // The thickness is split around each sampled pixel: 4 gives before 1 and after 2, a square
    // from x - 1 to x + 2; 1 gives only the pixel itself.
    const int before = (thickness - 1) / 2, after = thickness / 2;
    for (int i = 0; i <= steps; ++i) {
        const float t = float(i) / float(steps);
        const int x = int(std::floor(x1 + (x2 - x1) * t)), y = int(std::floor(y1 + (y2 - y1) * t));
        FillRect(x - before, y - before, x + after + 1, y + after + 1, colour);
    }
}

void Canvas::Text(int x, int y, const char* text, int scale, std::uint32_t colour) {
    // Each character advances 6 * scale, 5 cells of glyph and 1 of gap. Cell % 5 is the column and
    // cell / 5 the row, each filled as a scale x scale block.
    for (const char* p = text; *p; ++p, x += 6 * scale) {
        const char* rows = GlyphRows(*p);
        if (!rows) continue;
        for (int cell = 0; cell < 35; ++cell)
            if (rows[cell] == '#')
                FillRect(x + (cell % 5) * scale, y + (cell / 5) * scale, x + (cell % 5 + 1) * scale,
                         y + (cell / 5 + 1) * scale, colour);
    }
}

// Drops the gap after the last character: 3 characters at scale 2 give 3 * 12 - 2 = 34.
int Canvas::TextWidth(const char* text, int scale) { return int(std::strlen(text)) * 6 * scale - scale; }

bool Canvas::WriteBmp(const std::string& path) const {
    // bmp24::Write samples the canvas through Pixel, and its result is passed back.
    return bmp24::Write(path, width, height, [this](int x, int y) { return Pixel(x, y); });
}
