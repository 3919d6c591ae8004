// SPDX-License-Identifier: Zlib
/// \file
/// A block of bytes, zero-filled unless its user overwrites every byte. A
/// large block (a level's map, a picture file) is its own mapping, in huge
/// pages where the system gives them, its pages faulted in with one call; when
/// it is freed its pages are kept for the next large block (the smallest run
/// that fits, or the largest ones moved to the front of a block none fits),
/// so that the level after a switch reuses what the level before it held
/// instead of faulting fresh pages in, and go back to the system only when
/// asked (GiveBackKept, once the new level runs). Small blocks come from the
/// heap.
#pragma once
#include <cstddef>
#include <cstdint>
#include "../QelExport.h"

namespace qel {

/// A block of bytes for pictures and surfaces: large ones mapped straight from the system, small ones from the heap.
class QEL_API ByteBlock {
public:
    // Overwritten: the user writes every byte before reading any, so the
    // block is not zero-filled first. Sparse: zero-filled, but a large block's
    // pages are had only as they are first written, for a block that mostly
    // stays zero (a picture's opacities around a small drawing).
    enum class Fill { Zeroed, Overwritten, Sparse };

    ByteBlock() = default;
    /// Throws std::bad_alloc when the memory cannot be had.
    explicit ByteBlock(std::size_t size, Fill fill = Fill::Zeroed);
    ~ByteBlock();
    /// Takes over the other's bytes; the other is left empty.
    ///@{
    ByteBlock(ByteBlock&& other) noexcept;
    ByteBlock& operator=(ByteBlock&& other) noexcept;
    ///@}
    ByteBlock(const ByteBlock&) = delete;
    ByteBlock& operator=(const ByteBlock&) = delete;

    /// The bytes.
    ///@{
    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    ///@}
    /// Number of bytes.
    std::size_t size() const { return size_; }
    /// Whether the block is a mapping of its own (else it is on the heap).
    bool Mapped() const { return mapped_ != 0; }

    /// Blocks from this size up are mappings of their own, in whole huge
    /// pages (advised as such where the system gives this process huge pages,
    /// HugePages()).
    static constexpr std::size_t MappedFrom = std::size_t(2) << 20;
    /// Blocks from this size up are mappings too when a kept block serves
    /// them (one huge page for a 640 x 480 map): taken from the pages a larger
    /// level left, the small level after it faults nothing in.
    static constexpr std::size_t KeptServesFrom = std::size_t(1) << 20;
    /// At most this much of freed large blocks is kept; beyond it a freed
    /// block goes back to the system at once.
    static constexpr std::size_t KeptAtMost = std::size_t(64) << 20;
    /// Without huge pages, this much of the largest kept block stays resident
    /// through GiveBackKept (its address space stays whole): the next block as
    /// large faults in only the rest. A small page's fault costs about 10 us
    /// on a virtual machine, so a level's 13 MB map faulted in afresh at every
    /// visit would cost 30 ms; kept, a small level after it holds this much
    /// more. With huge pages the map's few faults cost little, and everything
    /// goes back.
    static constexpr std::size_t KeptThroughGiveBack = std::size_t(8) << 20;
    /// Faults in the pages of [at, at + length) of a large block with one
    /// call, for writing (a Sparse block about to be written there); where the
    /// system cannot, they come as they are written.
    static void Populate(std::uint8_t* at, std::size_t length);
    /// True when large blocks are given huge pages.
    static bool HugePages();

    /// Bytes of address space of the freed large blocks kept for reuse.
    static std::size_t KeptBytes();
    /// Gives the kept blocks back to the system (all but KeptThroughGiveBack
    /// of the largest without huge pages).
    static void GiveBackKept();

private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0;  ///< the length of the mapping, 0 on the heap

    void Free();
};

}  // namespace qel
