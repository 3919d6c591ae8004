// SPDX-License-Identifier: Zlib
#include "foundation/MemoryPool.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "foundation/AssertInternal.h"

class MemoryPoolImp {
public:
    struct Chunk {
        unsigned char* memory;
        Chunk* next;
    };

    // Each free block holds the link to the next, so a block must hold a
    // pointer; rounding to the strictest alignment keeps every block aligned.
    static std::size_t BlockSizeFor(unsigned int requested) {
        std::size_t size = requested < sizeof(void*) ? sizeof(void*) : requested;
        constexpr std::size_t align = alignof(std::max_align_t);
        return (size + align - 1) / align * align;
    }

    MemoryPoolImp(unsigned int requestedSize, unsigned int requestedBlocks, bool fixed)
        : blockSize(BlockSizeFor(requestedSize)), blocksPerChunk(requestedBlocks ? requestedBlocks : 1), fixed(fixed) {}

    ~MemoryPoolImp() {
        while (chunks != nullptr) {
            Chunk* following = chunks->next;
            ::operator delete(chunks->memory, std::align_val_t(alignof(std::max_align_t)));
            delete chunks;
            chunks = following;
        }
    }

    // A small chunk (a class's pool takes chunks of at most 8 KB) is faulted
    // in whole when it is taken, where the pool grows: its blocks handed out
    // later fault no page, not even while a saved game's level is read beside
    // the running one and holds more blocks than either level alone. A larger
    // chunk is left untouched, so it costs only the pages its blocks are used
    // in. Blocks are handed out in address order.
    static constexpr std::size_t WrittenThroughBytes = 8 << 10;
    void AddChunk() {
        const std::size_t bytes = blockSize * blocksPerChunk;
        auto* memory = static_cast<unsigned char*>(::operator new(bytes, std::align_val_t(alignof(std::max_align_t))));
        if (bytes <= WrittenThroughBytes) std::memset(memory, 0, bytes);
        chunks = new Chunk{memory, chunks};
        fresh = memory;
        freshLeft = blocksPerChunk;
        hasChunk = true;
    }

    // Blocks given back come first, the most recent first; then the newest
    // chunk's blocks never used.
    void* Alloc() {
        if (freeList == nullptr && freshLeft == 0) {
            if (fixed && hasChunk) return nullptr;
            AddChunk();
        }
        if (freeList != nullptr) {
            void* block = freeList;
            freeList = *static_cast<void**>(block);
            return block;
        }
        void* block = fresh;
        fresh += blockSize;
        --freshLeft;
        return block;
    }

    void Free(void* p) {
        // A delete of a null object may reach here.
        if (p == nullptr) return;
        QEL_ASSERT(HandedOut(static_cast<unsigned char*>(p)));
        *static_cast<void**>(p) = freeList;
        freeList = p;
    }

private:
    // The block starts a block of one of this pool's chunks that was handed
    // out: a block of another pool, or a pointer into a block, is not.
    bool HandedOut(const unsigned char* p) const {
        const auto at = reinterpret_cast<std::uintptr_t>(p);
        for (const Chunk* c = chunks; c != nullptr; c = c->next) {
            const auto start = reinterpret_cast<std::uintptr_t>(c->memory);
            if (at < start || at >= start + blockSize * blocksPerChunk) continue;
            const bool neverUsed = c == chunks && at >= reinterpret_cast<std::uintptr_t>(fresh);
            return (at - start) % blockSize == 0 && !neverUsed;
        }
        return false;
    }

    Chunk* chunks = nullptr;
    void* freeList = nullptr;
    unsigned char* fresh = nullptr;  // the newest chunk's first block never used
    std::size_t freshLeft = 0;
    std::size_t blockSize;
    std::size_t blocksPerChunk;
    bool fixed;
    bool hasChunk = false;
};

MemoryPool::MemoryPool(unsigned int blockSize, unsigned int blocksPerChunk, bool fixed)
    : imp(new MemoryPoolImp(blockSize, blocksPerChunk, fixed)) {}

MemoryPool::~MemoryPool() { delete imp; }

void* MemoryPool::Alloc() { return imp->Alloc(); }

void MemoryPool::Free(void* p) { imp->Free(p); }
