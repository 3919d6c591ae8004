// SPDX-License-Identifier: Zlib
// Reads bytes and little-endian numbers from a block in memory, never past its
// end: a read that would go past it gives zeros, reads nothing, and leaves the
// reader failed (Ok() false) for good. The engine's file, wire, picture and
// sound readers all read through it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace qel {

class ByteReader {
public:
    ByteReader(const void* data, std::size_t size) : at_(static_cast<const std::uint8_t*>(data)), left_(size) {
        if (at_ == nullptr) left_ = 0;
    }

    // True while no read has gone past the end.
    bool Ok() const { return ok_; }
    // Bytes not yet read.
    std::size_t Left() const { return left_; }
    // The next byte unread (the end when none is left).
    const std::uint8_t* Here() const { return at_; }

    std::uint8_t U8() { return std::uint8_t(Number<1>()); }
    std::uint16_t U16() { return std::uint16_t(Number<2>()); }
    std::uint32_t U32() { return std::uint32_t(Number<4>()); }
    std::uint64_t U64() { return Number<8>(); }
    std::int16_t I16() { return std::int16_t(U16()); }
    std::int32_t I32() { return std::int32_t(U32()); }
    std::int64_t I64() { return std::int64_t(U64()); }
    float F32() {
        const std::uint32_t bits = U32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    double F64() {
        const std::uint64_t bits = U64();
        double v;
        std::memcpy(&v, &bits, 8);
        return v;
    }
    // Big-endian numbers, for the formats that store them so.
    std::uint16_t BigU16() {
        const std::uint16_t v = U16();
        return std::uint16_t(v >> 8 | v << 8);
    }
    std::uint32_t BigU32() {
        const std::uint32_t v = U32();
        return (v >> 24) | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | (v << 24);
    }

    // Copies n bytes; past the end, `out` is zeroed and nothing is read.
    bool Bytes(void* out, std::size_t n) {
        if (const std::uint8_t* from = Take(n)) {
            if (n > 0) std::memcpy(out, from, n);
            return true;
        }
        if (n > 0) std::memset(out, 0, n);
        return false;
    }
    // The next n bytes where they lie, and past them; null past the end.
    const std::uint8_t* Take(std::size_t n) {
        if (!ok_ || n > left_) {
            Fail();
            return nullptr;
        }
        const std::uint8_t* taken = at_;
        at_ += n;
        left_ -= n;
        return taken;
    }
    // Moves past n bytes; past the end, to the end, failed.
    void Skip(std::size_t n) { Take(n); }
    // The byte `ahead` bytes on, without moving; 0 past the end.
    std::uint8_t Peek(std::size_t ahead = 0) const { return ok_ && ahead < left_ ? at_[ahead] : 0; }
    // Marks the reader failed, at its end.
    void Fail() {
        ok_ = false;
        at_ += left_;
        left_ = 0;
    }

private:
    // One bounds check, then the bytes shifted into place in one expression,
    // which the compiler makes a single load: a flood of network packets is
    // read number by number.
    template <std::size_t Bytes>
    std::uint64_t Number() {
        const std::uint8_t* p = Take(Bytes);
        return p != nullptr ? Little(p, std::make_index_sequence<Bytes>()) : 0;
    }
    template <std::size_t... I>
    static std::uint64_t Little(const std::uint8_t* p, std::index_sequence<I...>) {
        return ((std::uint64_t(p[I]) << (8 * I)) | ...);
    }

    const std::uint8_t* at_;
    std::size_t left_;
    bool ok_ = true;
};

}  // namespace qel
