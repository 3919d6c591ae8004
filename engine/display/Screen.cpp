// SPDX-License-Identifier: Zlib
#include "display/Screen.h"

#include <algorithm>

#include "display/DisplayInternal.h"
#include "platform/Surface.h"
#include "runtime/EngineGlobals.h"

namespace {

// Finds a channel mask's lowest set bit and the length of the run of ones from there: 0xF800 gives
// shift 11 and width 5, and 0x07E0 gives shift 5 and width 6. A zero mask gives 0 and 0.
void MaskShiftAndWidth(std::uint32_t mask, std::int32_t& shift, std::int32_t& width) {
    shift = 0;
    width = 0;
    if (mask == 0) return;
    while ((mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    while ((mask & 1u) != 0) {
        mask >>= 1;
        ++width;
    }
}

}  // namespace

// Without a back buffer the surface stays null. ReadFormat then leaves the depth at 0, and every
// write is dropped.
Screen::Screen() : surface(pBackBuffer) { ReadFormat(); }

Screen::Screen(qel::Surface& target) : surface(&target) { ReadFormat(); }

void Screen::ReadFormat() {
    if (surface == nullptr) return;
    const qel::PixelFormat& format = surface->Format();
    bitsPerPixel = std::uint32_t(format.bitsPerPixel);
    // Depths up to 8 bits use the palette, and the starting palette index is the entry nearest
    // black.
    if (bitsPerPixel <= 8) {
        // Full screen shows the display's own palette; a window gets the
        // system's, whose static entries are fixed.
        for (int i = 0; i < 256; ++i) palette[i] = _IsWindowed ? qel::SystemPaletteEntry(i) : qel::DisplayPalette()[i];
        paletteIndex = NearestIndex(0);
        return;
    }
    // Channel masks are read only above 8 bits.
    MaskShiftAndWidth(format.redMask, redShift, redWidth);
    MaskShiftAndWidth(format.greenMask, greenShift, greenWidth);
    MaskShiftAndWidth(format.blueMask, blueShift, blueWidth);
}

void Screen::Start() {
    // Write steps rows by the pitch Lock reports, not by width times pixel size.
    if (surface != nullptr) memory = surface->Lock(&pitch);
}

void Screen::Stop() {
    // Unlocking happens only while the surface is still locked, so a Stop without a matching Start
    // does not unlock.
    if (surface != nullptr && surface->IsLocked()) surface->Unlock();
    memory = nullptr;  // the pixels may move once unlocked: later writes are dropped, as before Start
}

// Uses squared RGB distance, and the strict < keeps the first of equal entries. For red 250
// against entries of red 255 and 245 (other channels equal), both give 25, and the lower index
// wins.
unsigned char Screen::NearestIndex(COLORREF colour) const {
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 256; ++i) {
        const long dr = long(palette[i].red) - RedOf(colour);
        const long dg = long(palette[i].green) - GreenOf(colour);
        const long db = long(palette[i].blue) - BlueOf(colour);
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return static_cast<unsigned char>(best);
}

void Screen::Color(COLORREF colour) {
    currentColor = colour;
    // Above 8 bits the palette index is left unchanged.
    if (bitsPerPixel <= 8) paletteIndex = NearestIndex(colour);
}

void Screen::PaletteColor(unsigned char index) { paletteIndex = index; }

// The 16-bit case keeps each channel's top bits: red 255 with width 5 gives (255 << 5) >> 8 = 31,
// shifted by 11 to 0xF800. At 8 bits only the colour's low byte is kept, with no palette match.
std::uint32_t Screen::Pack(COLORREF c) const {
    const std::uint32_t r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
    switch (bitsPerPixel) {
        case 8: return c & 0xFF;
        case 16:
            return ((r << redWidth) >> 8) << redShift | ((g << greenWidth) >> 8) << greenShift |
                   ((b << blueWidth) >> 8) << blueShift;
        case 24:
        case 32: return r << redShift | g << greenShift | b << blueShift;
        default: return 0;
    }
}

bool Screen::Inside(int x, int y) const {
    return surface != nullptr && x >= 0 && y >= 0 && x < surface->Width() && y < surface->Height();
}

// There is no bounds test here, so callers check Inside or clip first. Bytes go lowest first, and
// a 32-bit pixel's top byte is set to 0. Outside Start and Stop, memory is null and nothing is
// written.
void Screen::Write(int x, int y, std::uint32_t value) {
    if (memory == nullptr) return;
    std::uint8_t* p = memory + std::ptrdiff_t(y) * pitch;
    switch (bitsPerPixel) {
        case 8: p[x] = std::uint8_t(value); break;
        case 16:
            p += std::ptrdiff_t(x) * 2;
            p[0] = std::uint8_t(value);
            p[1] = std::uint8_t(value >> 8);
            break;
        case 24:
            p += std::ptrdiff_t(x) * 3;
            p[0] = std::uint8_t(value);
            p[1] = std::uint8_t(value >> 8);
            p[2] = std::uint8_t(value >> 16);
            break;
        case 32:
            p += std::ptrdiff_t(x) * 4;
            p[0] = std::uint8_t(value);
            p[1] = std::uint8_t(value >> 8);
            p[2] = std::uint8_t(value >> 16);
            p[3] = 0;
            break;
        default: break;
    }
}

void Screen::SetPixel(int x, int y, COLORREF colour) {
    if (Inside(x, y)) Write(x, y, Pack(colour));
}

// At 8 bits the current palette index is written, not a packing of the current colour.
void Screen::SetPixel(int x, int y) {
    if (Inside(x, y)) Write(x, y, bitsPerPixel <= 8 ? paletteIndex : Pack(currentColor));
}

// Edges are worked out in long, so x + width cannot overflow int; right and bottom are exclusive.
// For example, x = -3 with width 5 fills columns 0 and 1, and a zero or negative width leaves left
// >= right and fills nothing.
void Screen::FillClipped(int x, int y, int width, int height, std::uint32_t value) {
    if (surface == nullptr || memory == nullptr) return;
    const long left = std::max<long>(x, 0), top = std::max<long>(y, 0);
    const long right = std::min<long>(long(x) + width, surface->Width());
    const long bottom = std::min<long>(long(y) + height, surface->Height());
    if (left >= right || top >= bottom) return;
    // Whole pixels a row at a time, the depth chosen once. A 32-bit pixel's
    // top byte is cleared, as Write clears it.
    surface->FillClipped({std::int32_t(left), std::int32_t(top), std::int32_t(right), std::int32_t(bottom)},
                         bitsPerPixel == 32 ? value & 0x00FFFFFFu : value);
}

// Sets the current colour as a side effect, so a later SetPixel(x, y) uses it. At 8 bits the
// nearest palette index is filled.
void Screen::Rect(int x, int y, int width, int height, COLORREF colour) {
    Color(colour);
    FillClipped(x, y, width, height, bitsPerPixel <= 8 ? paletteIndex : Pack(currentColor));
}

// Above 8 bits the index is not used for the fill: the rectangle gets the current colour packed
// for the depth.
void Screen::PaletteRect(int x, int y, int width, int height, unsigned char index) {
    PaletteColor(index);
    FillClipped(x, y, width, height, bitsPerPixel <= 8 ? paletteIndex : Pack(currentColor));
}

COLORREF Screen::GetPixel(int, int) const { return 0; }
