// SPDX-License-Identifier: Zlib
/// \file
/// Fixed-size block allocator behind the class-level operator new and delete of
/// frequently created classes. Blocks are handed out last freed, first reused.
///
/// A class's pool is best made immortal (allocated once and never destroyed),
/// since objects may outlive the pool's module at program end.
#pragma once
#include "../QelExport.h"

class MemoryPoolImp;

/// A fixed-size block allocator for the class-level new and delete of often created classes.
class QEL_API MemoryPool {
public:
    /// Blocks are at least pointer-sized and aligned for any type; a fixed pool
    /// owns one chunk only and then answers null. A chunk of up to 8 KB is
    /// written through when the pool takes it; a larger one costs only the
    /// pages of the blocks used.
    MemoryPool(unsigned int blockSize, unsigned int blocksPerChunk, bool fixed);
    /// Frees every chunk: blocks still in use become invalid.
    ~MemoryPool();
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    /// A block of the pool's size, or null when a fixed pool is used up.
    void* Alloc();
    /// Gives a block of this pool back; null is ignored.
    void Free(void* p);

private:
    MemoryPoolImp* imp;
};
