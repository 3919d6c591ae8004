// SPDX-License-Identifier: Zlib
#include "platform/HeapTuning.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../support/SanitizedBuild.h"

namespace {

// Whole pages inside [at, at + size), and how many of them hold memory.
struct Pages {
    std::size_t whole = 0, resident = 0;
};

Pages PagesWithin(const void* at, std::size_t size) {
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(at) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(at) + size) & ~(page - 1);
    Pages p;
    if (end <= first) return p;
    std::vector<unsigned char> held((end - first) / page);
    p.whole = held.size();
    // Pages no longer mapped at all (the heap's top cut back) hold nothing.
    if (mincore(reinterpret_cast<void*>(first), end - first, held.data()) != 0) return p;
    p.resident = std::size_t(std::count_if(held.begin(), held.end(), [](unsigned char h) { return h & 1; }));
    return p;
}

// Frees a written block of `size` bytes from the heap's middle (a block after
// it keeps it from the heap's top), gives back, and tells whether its pages
// stayed resident (1) or were given back (0), in a child process: the test's
// own heap stays as it was. Negative when the child could not tell: -4 when
// the process already held most of KeptFreeHeap free.
int FreedBlockStaysResident(std::size_t size) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        qel::TuneHeap();
        auto* block = static_cast<unsigned char*>(std::malloc(size));
        void* after = std::malloc(64);
        if (!block || !after) _exit(3);
        std::memset(block, 1, size);
        if (mallinfo2().fordblks + size > qel::KeptFreeHeap && size < qel::KeptFreeHeap) _exit(4);
        // An address, no more, once the block is freed.
        const volatile std::uintptr_t at = reinterpret_cast<std::uintptr_t>(block);
        std::free(block);
        qel::GiveBackFreeHeap();
        const Pages p = PagesWithin(reinterpret_cast<const void*>(at), size);
        if (p.whole < 2) _exit(3);
        // The first and last pages hold the heap's own records of the free block.
        if (p.resident >= p.whole - 2) _exit(1);
        if (p.resident <= 2) _exit(0);
        _exit(3);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    const int code = WEXITSTATUS(status);
    return code <= 1 ? code : -code;
}

// A level's loads build beside it out of the heap's free memory: the
// give-back keeps a level's free heap resident, up to KeptFreeHeap, and gives
// back a larger one (a large level's memory, back in a small one).
TEST(HeapTuning, TheGiveBackKeepsALevelsFreeHeapResidentAndGivesBackMore) {
    if (SanitizedBuild) GTEST_SKIP() << "the sanitizers' heap is not the C library's";
    struct Case {
        std::size_t freed;
        int staysResident;
    };
    for (const Case c : {Case{std::size_t(1) << 20, 1}, Case{qel::KeptFreeHeap + (std::size_t(2) << 20), 0}}) {
        SCOPED_TRACE(c.freed);
        const int stays = FreedBlockStaysResident(c.freed);
        if (stays == -4) GTEST_SKIP() << "this process already holds most of KeptFreeHeap free";
        EXPECT_EQ(stays, c.staysResident);
    }
}

}  // namespace
