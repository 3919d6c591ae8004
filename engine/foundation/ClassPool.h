// SPDX-License-Identifier: Zlib
/// \file
/// Class-level allocation of a frequently created class: one immortal
/// MemoryPool of chunks of at most 8 KB and 128 blocks. Only blocks of exactly
/// sizeof(T) come from the pool (a derived class gets the general heap). Under
/// AddressSanitizer every block comes from the general heap instead, so that a
/// use after free of a pooled object is caught.
#pragma once
#include <cstddef>
#include <new>
#include "MemoryPool.h"

#if defined(__SANITIZE_ADDRESS__)
#define QEL_CLASS_POOL_BYPASS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_CLASS_POOL_BYPASS 1
#endif
#endif

/// The pool behind class T's operator new and delete.
template <class T>
class ClassPool {
public:
    /// A block for an object of the given size in bytes; throws std::bad_alloc when none can be had.
    static void* Alloc(std::size_t size) {
#ifdef QEL_CLASS_POOL_BYPASS
        return ::operator new(size);
#else
        if (size != sizeof(T)) return ::operator new(size);
        void* block = Pool().Alloc();
        if (block == nullptr) throw std::bad_alloc();
        return block;
#endif
    }

    /// Gives back a block from Alloc of the same size; null is ignored.
    static void Free(void* p, std::size_t size) {
        if (!p) return;
#ifdef QEL_CLASS_POOL_BYPASS
        (void)size;
        ::operator delete(p);
#else
        if (size != sizeof(T))
            ::operator delete(p);
        else
            Pool().Free(p);
#endif
    }

    /// The pool, made at first use and never destroyed: objects held by static
    /// objects may be freed after this module's exit code has run.
    static MemoryPool& Pool() {
        static MemoryPool* pool = new MemoryPool(sizeof(T), ChunkBlocks(), false);
        return *pool;
    }

private:
    // The pool faults a chunk in whole when it takes it, so a chunk is small:
    // a class with few objects pays for few pages, and a pool that grows while
    // a saved game is read beside the running level takes its new chunk from
    // the free memory the heap keeps, as the level's other objects do.
    static constexpr unsigned int ChunkBlocks() {
        constexpr std::size_t ChunkBytes = 8 << 10, MaxBlocks = 128;
        constexpr std::size_t fit = ChunkBytes / sizeof(T);
        return fit < 1 ? 1 : fit > MaxBlocks ? MaxBlocks : static_cast<unsigned int>(fit);
    }
};
