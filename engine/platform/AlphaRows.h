// SPDX-License-Identifier: Zlib
// Rows of a picture that keeps its alpha (one opacity byte a pixel beside its
// colours) drawn over the rows of another surface: transparent pixels leave
// what is there, opaque ones replace it, the others blend over it.
#pragma once
#include <cstdint>

namespace qel {

// Kept and used by Surface alone, which is why the library exports none of it.
class AlphaRows {
    friend class Surface;

    // One row: `count` pixels of `bytes` bytes from src (its opacities in
    // alpha) over dst, forwards or (step -1) from the source's last pixel
    // backwards. Keyed, source pixels equal to the key are left out too. An
    // 8-bit row blends through the shared palette.
    static void BlendRow(std::uint8_t* dst, const std::uint8_t* src, const std::uint8_t* alpha, std::int32_t count,
                         int step, int bytes, bool keyed, std::uint32_t key);

    // One row of opacities copied, forwards or backwards.
    static void CopyAlpha(std::uint8_t* dst, const std::uint8_t* src, std::int32_t count, int step);
};

}  // namespace qel
