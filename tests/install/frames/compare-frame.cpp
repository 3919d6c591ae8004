// SPDX-License-Identifier: Zlib
// compare-frame <shot> <reference> <channel tolerance> <differing per mille>:
// succeeds when both pictures have one size and no more than the given share
// of their pixels differ by more than the tolerance in any colour channel.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

// Returns a null pointer, after printing SDL_image's error, when the file cannot be read.
// Otherwise it converts to RGBA32, so each pixel is four bytes in red, green, blue, alpha order
// and the four-byte stride in the comparison holds.
SurfacePtr LoadRgba(const char* file) {
    SurfacePtr loaded(IMG_Load(file), SDL_FreeSurface);
    if (!loaded) {
        std::fprintf(stderr, "cannot read %s: %s\n", file, IMG_GetError());
        return {nullptr, SDL_FreeSurface};
    }
    return {SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0), SDL_FreeSurface};
}

// Only the three colour channels are compared, so alpha is ignored. A pixel differs when any
// single channel is off by more than the tolerance; a tolerance of 0 means exact.
bool Differs(const Uint8* a, const Uint8* b, int tolerance) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(a[c]) - int(b[c])) > tolerance) return true;
    return false;
}

}  // namespace

// Exit status 2 is a usage error and 1 is any failure: an unreadable file, a size mismatch or too
// many differing pixels.
int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: compare-frame <shot> <reference> <channel tolerance> <differing per mille>\n");
        return 2;
    }
    const SurfacePtr shot = LoadRgba(argv[1]), reference = LoadRgba(argv[2]);
    if (!shot || !reference) return 1;
    if (shot->w != reference->w || shot->h != reference->h) {
        std::fprintf(stderr, "%s is %d x %d, its reference %d x %d\n", argv[1], shot->w, shot->h, reference->w,
                     reference->h);
        return 1;
    }
    const int tolerance = std::atoi(argv[3]);
    // The per mille share is taken of the whole picture and rounded down. For example, 5 per mille
    // of 640 x 480 = 307200 pixels allows 1536 differing pixels.
    const long allowed = std::atol(argv[4]) * long(shot->w) * shot->h / 1000;
    long differing = 0;
    for (int y = 0; y < shot->h; ++y) {
        // Rows are found through each surface's pitch, not through 4 * w, since rows may carry
        // padding.
        const auto* a = static_cast<const Uint8*>(shot->pixels) + y * shot->pitch;
        const auto* b = static_cast<const Uint8*>(reference->pixels) + y * reference->pitch;
        for (int x = 0; x < shot->w; ++x)
            if (Differs(a + 4 * x, b + 4 * x, tolerance)) ++differing;
    }
    // Reaching exactly the allowed count still passes.
    if (differing > allowed) {
        std::fprintf(stderr, "%ld pixels of %s differ from %s by more than %d (at most %ld may)\n", differing, argv[1],
                     argv[2], tolerance, allowed);
        return 1;
    }
    return 0;
}
