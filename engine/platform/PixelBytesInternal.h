// SPDX-License-Identifier: Zlib
// A pixel of 1 to 4 bytes read from or written to its place in a row, its
// width known when compiled (the blit loops').
#pragma once
#include <cstdint>
#include <cstring>

namespace qel {

template <int Bytes>
std::uint32_t LoadPixel(const std::uint8_t* p) {
    if constexpr (Bytes == 1) {
        return p[0];
    } else if constexpr (Bytes == 2) {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    } else if constexpr (Bytes == 3) {
        return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
    } else {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
}

template <int Bytes>
void StorePixel(std::uint8_t* p, std::uint32_t v) {
    if constexpr (Bytes == 1) {
        p[0] = std::uint8_t(v);
    } else if constexpr (Bytes == 2) {
        const std::uint16_t w = std::uint16_t(v);
        std::memcpy(p, &w, 2);
    } else if constexpr (Bytes == 3) {
        p[0] = std::uint8_t(v);
        p[1] = std::uint8_t(v >> 8);
        p[2] = std::uint8_t(v >> 16);
    } else {
        std::memcpy(p, &v, 4);
    }
}

}  // namespace qel
