// SPDX-License-Identifier: Zlib
// The largest block asked of SDL's allocator (which the decoders' blocks come
// from) while an instance is alive.
#pragma once
#include <SDL.h>

#include <atomic>
#include <cstddef>

// Only one instance may be alive at a time, since the wrappers reach it through the single static
// `installed`; frees pass straight through.
class LargestBlock {
public:
    LargestBlock() {
        // The previous functions are kept so the wrappers can forward to them and the destructor
        // can put them back.
        SDL_GetMemoryFunctions(&malloc_, &calloc_, &realloc_, &free_);
        // Set before the wrappers are installed, so no wrapper runs while it is null.
        installed = this;
        SDL_SetMemoryFunctions(Malloc, Calloc, Realloc, free_);
    }
    ~LargestBlock() {
        // Restored before `installed` is cleared, so no wrapper can run after it becomes null.
        SDL_SetMemoryFunctions(malloc_, calloc_, realloc_, free_);
        installed = nullptr;
    }
    std::size_t Bytes() const { return largest; }

private:
    static void Note(std::size_t bytes) {
        std::size_t seen = installed->largest.load();
        // On failure compare_exchange_weak reloads `seen`, so the loop stops once the store
        // succeeds or `seen` is at least `bytes`; with 100 stored, Note(40) changes nothing and
        // Note(300) stores 300.
        while (bytes > seen && !installed->largest.compare_exchange_weak(seen, bytes)) {
        }
    }
    static void* Malloc(std::size_t bytes) { return Note(bytes), installed->malloc_(bytes); }
    static void* Calloc(std::size_t count, std::size_t size) {
        return Note(count * size), installed->calloc_(count, size);
    }
    // The new size is noted, not how much the block grew.
    static void* Realloc(void* block, std::size_t bytes) { return Note(bytes), installed->realloc_(block, bytes); }

    static inline LargestBlock* installed = nullptr;
    SDL_malloc_func malloc_ = nullptr;
    SDL_calloc_func calloc_ = nullptr;
    SDL_realloc_func realloc_ = nullptr;
    SDL_free_func free_ = nullptr;
    std::atomic<std::size_t> largest{0};
};
