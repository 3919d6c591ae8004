// SPDX-License-Identifier: Zlib
#include "platform/AlphaRows.h"

#include <algorithm>
#include <cstring>

#include "platform/Palette.h"
#include "platform/PixelBytesInternal.h"

namespace qel {

namespace {

// The opacity as a weight out of 256: 255 weighs 256, so an opaque pixel
// lands exactly as itself and a transparent one leaves exactly what is
// under it, with no test per pixel.
inline std::uint32_t Weight(std::uint32_t alpha) { return alpha + (alpha >> 7); }

// 0x00RRGGBB over 0x00RRGGBB: red and blue side by side in one product, green
// in another.
inline std::uint32_t Mix888(std::uint32_t over, std::uint32_t under, std::uint32_t alpha) {
    const std::uint32_t w = Weight(alpha);
    const std::uint32_t rb = ((((over & 0xFF00FF) - (under & 0xFF00FF)) * w >> 8) + under) & 0xFF00FF;
    const std::uint32_t g = ((((over & 0xFF00) - (under & 0xFF00)) * w >> 8) + under) & 0xFF00;
    return rb | g;
}

// 5-6-5 over 5-6-5: the channels spread apart (green in the top half) so that
// one product blends all three, at 32 steps of opacity.
inline std::uint16_t Mix565(std::uint32_t over, std::uint32_t under, std::uint32_t alpha) {
    constexpr std::uint32_t Spread = 0x07E0F81F;
    const std::uint32_t w = Weight(alpha) >> 3;
    const std::uint32_t s = (over | over << 16) & Spread;
    std::uint32_t d = (under | under << 16) & Spread;
    d = ((((s - d) * w) >> 5) + d) & Spread;
    return std::uint16_t(d | d >> 16);
}

// The palette holds the colours: blended as colours, the nearest entry kept.
inline std::uint8_t MixIndexed(std::uint8_t over, std::uint8_t under, std::uint32_t alpha) {
    const PaletteEntries& palette = DisplayPalette();
    const PaletteEntry& s = palette[over];
    const PaletteEntry& d = palette[under];
    auto mix = [alpha](std::uint32_t a, std::uint32_t b) {
        return std::uint8_t((a * alpha + b * (255 - alpha)) / 255);
    };
    return NearestPaletteIndex(QelRGB(mix(s.red, d.red), mix(s.green, d.green), mix(s.blue, d.blue)));
}

#if defined(__GNUC__) && !defined(__clang__)
#define QEL_VECTORISE [[gnu::optimize("vect-cost-model=dynamic")]]
#else
#define QEL_VECTORISE
#endif

// Pixels in blocks of 16: a block whose opacities are all 0 (a sprite's
// margins) is skipped whole, the others blended without a branch, which the
// compiler vectorises.
QEL_VECTORISE void Blend32Forward(std::uint32_t* __restrict d, const std::uint32_t* __restrict s,
                                  const std::uint8_t* __restrict a, std::int32_t count) {
    constexpr std::int32_t Block = 16;
    std::int32_t i = 0;
    for (; i + Block <= count; i += Block) {
        std::uint64_t lo, hi;
        std::memcpy(&lo, a + i, 8);
        std::memcpy(&hi, a + i + 8, 8);
        if ((lo | hi) == 0) continue;
        for (std::int32_t j = i; j < i + Block; ++j) d[j] = Mix888(s[j], d[j], a[j]);
    }
    for (; i < count; ++i) d[i] = Mix888(s[i], d[i], a[i]);
}

QEL_VECTORISE void Blend16Forward(std::uint16_t* __restrict d, const std::uint16_t* __restrict s,
                                  const std::uint8_t* __restrict a, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) d[i] = Mix565(s[i], d[i], a[i]);
}

template <int Bytes>
std::uint32_t Mix(std::uint32_t over, std::uint32_t under, std::uint32_t alpha) {
    if constexpr (Bytes == 1) return MixIndexed(std::uint8_t(over), std::uint8_t(under), alpha);
    if constexpr (Bytes == 2) return Mix565(over, under, alpha);
    return Mix888(over, under, alpha);
}

// Any depth, either direction, keyed or not: a pixel at a time.
template <int Bytes>
void BlendEach(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* alpha, std::int32_t count, int step,
               bool keyed, std::uint32_t key) {
    for (std::int32_t i = 0; i < count; ++i, dst += Bytes) {
        const std::ptrdiff_t at = std::ptrdiff_t(i) * step;
        const std::uint32_t a = alpha[at];
        if (a == 0) continue;
        const std::uint32_t s = LoadPixel<Bytes>(src + at * Bytes);
        if (keyed && s == key) continue;
        StorePixel<Bytes>(dst, a == 255 ? s : Mix<Bytes>(s, LoadPixel<Bytes>(dst), a));
    }
}

}  // namespace

void AlphaRows::BlendRow(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* alpha, std::int32_t count,
                         int step, int bytes, bool keyed, std::uint32_t key) {
    const bool plain = step > 0 && !keyed;
    switch (bytes) {
        case 4:
            if (plain)
                return Blend32Forward(reinterpret_cast<std::uint32_t*>(dst),
                                      reinterpret_cast<const std::uint32_t*>(src), alpha, count);
            return BlendEach<4>(dst, src, alpha, count, step, keyed, key);
        case 2:
            if (plain)
                return Blend16Forward(reinterpret_cast<std::uint16_t*>(dst),
                                      reinterpret_cast<const std::uint16_t*>(src), alpha, count);
            return BlendEach<2>(dst, src, alpha, count, step, keyed, key);
        case 3: return BlendEach<3>(dst, src, alpha, count, step, keyed, key);
        default: return BlendEach<1>(dst, src, alpha, count, step, keyed, key);
    }
}

void AlphaRows::CopyAlpha(std::uint8_t* dst, const std::uint8_t* src, std::int32_t count, int step) {
    if (step > 0) {
        std::memcpy(dst, src, std::size_t(count));
        return;
    }
    std::reverse_copy(src - (count - 1), src + 1, dst);
}

}  // namespace qel
