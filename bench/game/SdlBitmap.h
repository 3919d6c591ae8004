// SPDX-License-Identifier: Zlib
// A bitmap file read into a surface of the display's format (SDL's RGB888),
// the way the engine reads a level's map: a plain 24-bit BMP straight from
// the file a band of rows at a time, so that the picture is held once, with
// one band of 256 KB beside it (SDL_LoadBMP would hold the whole 24-bit
// picture as well, and converting it a third copy). Any other bitmap goes
// through SDL_LoadBMP and one conversion. Null on failure.
//
// The pixels come from the engine's own allocator (qel::ByteBlock), as its
// surfaces' pixels do, so that the reference keeps the engine's memory
// policy: a large picture (a level's map) is a mapping of its own, on huge
// pages where the engine's are, kept for the next level's pictures when
// freed, and given back as the engine gives its own back
// (qel::GiveBackFreeHeap); small ones come from the C library's heap. SDL
// does not own such pixels: Free() gives them back with the surface, and
// SDL's RLE encoding keeps them beside its runs, as the engine keeps its
// pixels beside its opaque runs.
#pragma once
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ByteBlock.h"

namespace sdlbitmap {

inline std::uint32_t Le32(const Uint8* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

// An RGB888 surface whose pixels (rows as the engine pads them, to 4 bytes)
// come from a ByteBlock the caller fills.
inline SDL_Surface* Create(int width, int height) {
    const int pitch = width * 4;
    auto* block = new qel::ByteBlock(std::size_t(pitch) * std::size_t(height), qel::ByteBlock::Fill::Overwritten);
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(block->data(), width, height, 32, pitch, SDL_PIXELFORMAT_RGB888);
    if (!s) {
        delete block;
        return nullptr;
    }
    s->userdata = block;
    return s;
}

// Frees a surface of Create or Load and its pixels.
inline void Free(SDL_Surface* s) {
    if (!s) return;
    auto* block = static_cast<qel::ByteBlock*>(s->userdata);
    SDL_FreeSurface(s);
    delete block;
}

inline SDL_Surface* LoadConverted(const std::string& path) {
    SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
    if (!loaded) return nullptr;
    SDL_Surface* converted = Create(loaded->w, loaded->h);
    // Copied as they are, alpha or not.
    SDL_SetSurfaceBlendMode(loaded, SDL_BLENDMODE_NONE);
    if (converted && SDL_BlitSurface(loaded, nullptr, converted, nullptr) != 0) {
        Free(converted);
        converted = nullptr;
    }
    SDL_FreeSurface(loaded);
    return converted;
}

inline SDL_Surface* Load(const std::string& path) {
    SDL_RWops* file = SDL_RWFromFile(path.c_str(), "rb");
    if (!file) return nullptr;
    Uint8 header[54];
    const bool read = SDL_RWread(file, header, 1, sizeof header) == sizeof header;
    const std::int32_t width = std::int32_t(Le32(header + 18)), height = std::int32_t(Le32(header + 22));
    const bool plain = read && header[0] == 'B' && header[1] == 'M' && Le32(header + 14) >= 40 && header[28] == 24 &&
                       header[29] == 0 && Le32(header + 30) == 0 && width > 0 && height != 0;
    if (!plain) {
        SDL_RWclose(file);
        return LoadConverted(path);
    }
    const int rows = height < 0 ? -height : height;
    const bool bottomUp = height > 0;
    SDL_Surface* out = Create(width, rows);
    const std::size_t rowBytes = (std::size_t(width) * 3 + 3) & ~std::size_t(3);
    const int bandRows = int(std::max<std::size_t>(1, (std::size_t(256) << 10) / rowBytes));
    // Kept for the next picture, as the engine keeps its band.
    static std::vector<Uint8> band;
    if (band.size() < std::size_t(bandRows) * rowBytes) band.resize(std::size_t(bandRows) * rowBytes);
    bool ok = out && SDL_RWseek(file, Sint64(Le32(header + 10)), RW_SEEK_SET) >= 0;
    for (int done = 0; ok && done < rows;) {
        const int n = std::min(bandRows, rows - done);
        ok = SDL_RWread(file, band.data(), rowBytes, std::size_t(n)) == std::size_t(n);
        // Blue, green, red in the file; 0x00RRGGBB in the surface. By hand:
        // SDL_ConvertPixels sets up a blit at every call, a row's worth.
        for (int i = 0; ok && i < n; ++i) {
            const int y = bottomUp ? rows - 1 - (done + i) : done + i;
            const Uint8* from = band.data() + std::size_t(i) * rowBytes;
            auto* to =
                reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + std::size_t(y) * std::size_t(out->pitch));
            for (int x = 0; x < width; ++x, from += 3)
                to[x] = Uint32(from[0]) | Uint32(from[1]) << 8 | Uint32(from[2]) << 16;
        }
        done += n;
    }
    SDL_RWclose(file);
    if (!ok) {
        Free(out);
        return nullptr;
    }
    return out;
}

}  // namespace sdlbitmap
