// SPDX-License-Identifier: Zlib
#include "platform/Palette.h"

namespace qel {

namespace {
// Zero-initialised, so all 256 entries are black until SetDisplayPalette copies a whole palette
// in; both lookups below read it.
PaletteEntries shared{};

// The system's fixed colours: ten at the bottom of the palette, ten at the top.
constexpr PaletteEntry lowStatic[10] = {
    {0, 0, 0, 0},     {128, 0, 0, 0},   {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0}, {0, 128, 128, 0}, {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
};
constexpr PaletteEntry highStatic[10] = {
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},   {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0}, {255, 255, 255, 0},
};
}  // namespace

void SetDisplayPalette(const PaletteEntries& entries) { shared = entries; }

const PaletteEntries& DisplayPalette() { return shared; }

std::uint8_t NearestPaletteIndex(COLORREF colour) {
    int r = RedOf(colour), g = GreenOf(colour), b = BlueOf(colour);
    int best = 0;
    // Larger than any possible distance (at most 3 × 255² = 195075), so entry 0 always sets the
    // first best; only a strictly smaller distance replaces it, which keeps the lowest index on
    // ties.
    int bestDistance = 0x7FFFFFFF;
    for (int i = 0; i < 256; ++i) {
        int dr = shared[i].red - r, dg = shared[i].green - g, db = shared[i].blue - b;
        // Squared RGB distance; for example, an entry of (128, 0, 0) against the colour (130, 0,
        // 0) gives 4.
        int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
            // An exact match cannot be beaten, so the scan stops early.
            if (distance == 0) break;
        }
    }
    return std::uint8_t(best);
}

PaletteEntry SystemPaletteEntry(int index) {
    if (index >= 0 && index < 10) return lowStatic[index];
    if (index >= 246 && index < 256) return highStatic[index - 246];
    // Indices outside 0 to 255 fall through to an all-zero entry.
    if (index >= 10 && index < 246) return shared[index];
    return {};
}

}  // namespace qel
