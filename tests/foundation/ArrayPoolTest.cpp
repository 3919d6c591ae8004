// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>
#include <malloc.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <cstdint>
#include <map>
#include <string>
#include <vector>
#include "../support/SanitizedBuild.h"
#include "foundation/Array.h"
#include "foundation/ClassPool.h"
#include "foundation/MemoryPool.h"
#include "foundation/String.h"

namespace {
// What over-aligned allocations, the pool's chunks among them, are filled
// with in this program, so a test sees which of their bytes the pool wrote.
constexpr unsigned char kUntouched = 0xA5;
}  // namespace

void* operator new(std::size_t size, std::align_val_t align) {
    const std::size_t alignment = std::size_t(align);
    void* p = std::aligned_alloc(alignment, (size + alignment) / alignment * alignment);
    if (!p) throw std::bad_alloc();
    std::memset(p, kUntouched, size);
    return p;
}
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

std::string Joined(const Array<String>& a) {
    std::string all;
    for (unsigned int i = 0; i < a.Size(); ++i) all += std::string(a[i]) + ",";
    return all;
}

std::string Numbers(int from, int to) {
    std::string all;
    for (int i = from; i < to; ++i) all += std::to_string(i) + ",";
    return all;
}

TEST(Array, GrowsPastTenAndTwentyKeepingTheOrder) {
    Array<String> a;
    EXPECT_EQ(a.Size(), 0u);
    for (int i = 0; i < 25; ++i) a.Add(String(std::to_string(i).c_str()));
    EXPECT_EQ(a.Size(), 25u);
    EXPECT_EQ(Joined(a), Numbers(0, 25));
}

TEST(Array, AddingItsOwnElementWhileGrowingIsSafe) {
    Array<String> a;
    for (int i = 0; i < 10; ++i) a.Add(String(std::to_string(i).c_str()));
    a.Add(a[3]);
    EXPECT_EQ(a.Size(), 11u);
    EXPECT_STREQ(a[10], "3");
}

// Growing moves the elements across: arrays held in an array keep their
// contents, and copies of the whole stay independent.
TEST(Array, ArraysOfArraysKeepTheirElementsThroughGrowth) {
    Array<Array<String>> frames;
    for (int f = 0; f < 300; ++f) {
        Array<String> held;
        for (int k = 0; k < f % 4; ++k) held.Add(String(std::to_string(f + k).c_str()));
        frames.Add(held);
    }
    Array<Array<String>> copy(frames);
    frames[0].Add(String("late"));
    ASSERT_EQ(copy.Size(), 300u);
    for (unsigned int f = 0; f < 300; ++f) {
        std::string want;
        for (unsigned int k = 0; k < f % 4; ++k) want += std::to_string(f + k) + ",";
        EXPECT_EQ(Joined(copy[f]), want) << f;
    }
    EXPECT_EQ(Joined(frames[0]), "late,");
}

TEST(Array, CopiesAreDeep) {
    Array<String> original;
    for (int i = 0; i < 12; ++i) original.Add(String(std::to_string(i).c_str()));
    Array<String> copy(original);
    Array<String> assigned;
    assigned.Add(String("old"));
    assigned = original;
    copy[0] = String("changed");
    assigned.Add(String("more"));
    EXPECT_EQ(Joined(original), Numbers(0, 12));
    EXPECT_EQ(Joined(copy), "changed," + Numbers(1, 12));
    EXPECT_EQ(Joined(assigned), Numbers(0, 12) + "more,");
    Array<String>& same = assigned;
    assigned = same;
    EXPECT_EQ(assigned.Size(), 13u);
}

// An array makes its block at its first element, and a copy into an array
// that has room for it uses that room: objects holding several arrays, most
// of them empty, are made and copied without taking heap (the sanitizers keep
// their own books, so the heap's count is read only without them).
TEST(Array, EmptyArraysAndCopiesIntoRoomTakeNoHeap) {
    if (SanitizedBuild) GTEST_SKIP() << "the sanitizers count the heap their own way";
    Array<std::int64_t> room;
    for (std::int64_t i = 0; i < 8; ++i) room.Add(i);
    Array<std::int64_t> fewer;
    fewer.Add(40);
    fewer.Add(41);
    const std::size_t before = mallinfo2().uordblks;
    {
        Array<String> empty;
        Array<Array<String>> nested;
        Array<String> copyOfEmpty(empty);
        nested = Array<Array<String>>(nested);
        EXPECT_EQ(mallinfo2().uordblks, before) << "empty arrays and their copies";
        room = fewer;
        EXPECT_EQ(mallinfo2().uordblks, before) << "a copy into an array with room";
    }
    ASSERT_EQ(room.Size(), 2u);
    room[0] = 7;
    room.Add(42);
    EXPECT_EQ(fewer[0], 40);
    EXPECT_EQ(fewer.Size(), 2u);
    EXPECT_EQ(room[1], 41);
    EXPECT_EQ(room[2], 42);
}

TEST(Array, ClearAndFreeEmptyItForReuse) {
    Array<String> a;
    for (int i = 0; i < 15; ++i) a.Add(String("x"));
    a.Clear();
    EXPECT_EQ(a.Size(), 0u);
    a.Add(String("after clear"));
    EXPECT_EQ(Joined(a), "after clear,");
    a.Free();
    EXPECT_EQ(a.Size(), 0u);
    Array<String> copyOfFreed(a);
    EXPECT_EQ(copyOfFreed.Size(), 0u);
    for (int i = 0; i < 11; ++i) a.Add(String(std::to_string(i).c_str()));
    EXPECT_EQ(Joined(a), Numbers(0, 11));
    copyOfFreed.Add(String("y"));
    EXPECT_EQ(Joined(copyOfFreed), "y,");
}

// Arrays of plain values or of arrays grow by copying their bytes as one
// block: the elements, an element added from the array itself at the moment
// it grows, copies and a reuse after Clear must all hold, also when large.
TEST(Array, LargeArraysKeepEveryElementThroughGrowthByBytes) {
    Array<unsigned char> bytes;
    Array<Array<unsigned char>> frames;
    // Capacities the growth reaches, so that the last Add of each moves the block.
    const auto reached = [](unsigned int atLeast) {
        unsigned int capacity = 10;
        while (capacity < atLeast) capacity += capacity / 2;
        return capacity;
    };
    const unsigned int full = reached(64u << 10);  // over 64 KB of bytes
    const unsigned int frameCount = reached(1u << 12);
    for (unsigned int i = 0; i < full; ++i) bytes.Add(static_cast<unsigned char>(i * 7));
    bytes.Add(bytes[5]);
    for (unsigned int f = 0; f < frameCount; ++f) {
        Array<unsigned char> held;
        for (unsigned int k = 0; k < f % 3; ++k) held.Add(static_cast<unsigned char>(f + k));
        frames.Add(held);
    }
    frames.Add(frames[2]);
    Array<Array<unsigned char>> copy(frames);
    frames[2].Add(99);

    ASSERT_EQ(bytes.Size(), full + 1);
    for (unsigned int i = 0; i < full; ++i) ASSERT_EQ(bytes[i], static_cast<unsigned char>(i * 7)) << i;
    EXPECT_EQ(bytes[full], static_cast<unsigned char>(35));
    ASSERT_EQ(copy.Size(), frameCount + 1);
    for (unsigned int f = 0; f < frameCount; ++f) {
        ASSERT_EQ(copy[f].Size(), f % 3) << f;
        for (unsigned int k = 0; k < f % 3; ++k) ASSERT_EQ(copy[f][k], static_cast<unsigned char>(f + k));
    }
    EXPECT_EQ(copy[frameCount].Size(), 2u);
    EXPECT_EQ(frames[2].Size(), 3u);
    EXPECT_EQ(copy[2].Size(), 2u);

    bytes.Clear();
    bytes.Add(1);
    EXPECT_EQ(bytes.Size(), 1u);
    EXPECT_EQ(bytes[0], 1);
}

bool Aligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % alignof(std::max_align_t) == 0; }

TEST(MemoryPool, LastFreedIsFirstReused) {
    MemoryPool pool(24, 4, false);
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    void* c = pool.Alloc();
    // A fresh chunk hands out ascending blocks, each rounded up to the alignment.
    EXPECT_EQ(static_cast<char*>(b) - static_cast<char*>(a), 32);
    EXPECT_EQ(static_cast<char*>(c) - static_cast<char*>(b), 32);
    pool.Free(b);
    pool.Free(a);
    EXPECT_EQ(pool.Alloc(), a);
    EXPECT_EQ(pool.Alloc(), b);
    pool.Free(nullptr);
    EXPECT_NE(pool.Alloc(), nullptr);
}

// A small chunk is written through when the pool takes it, so its blocks
// handed out later fault no page (a saved game's level read beside the running
// one takes them); a large chunk made at start-up with room for many objects
// costs only the pages its blocks are used in: the pool writes nothing into a
// block of it before handing it out.
TEST(MemoryPool, SmallChunksAreWrittenThroughAndLargeOnesLeftUntouched) {
    const struct {
        unsigned int size, blocks;
        bool writtenThrough;
    } cases[] = {{64, 128, true}, {896, 9, true}, {64, 1024, false}, {4096, 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.blocks << " blocks of " << c.size);
        MemoryPool pool(c.size, c.blocks, false);
        auto* first = static_cast<unsigned char*>(pool.Alloc());
        auto* second = static_cast<unsigned char*>(pool.Alloc());
        ASSERT_EQ(second, first + c.size);
        // Giving a block back writes its link into that block alone.
        pool.Free(first);
        const unsigned char* end = first + std::size_t(c.size) * c.blocks;
        const std::size_t untouched =
            std::size_t(std::count(static_cast<const unsigned char*>(second), end, kUntouched));
        EXPECT_EQ(untouched, c.writtenThrough ? 0 : std::size_t(end - second));
    }
}

TEST(MemoryPool, FixedPoolRunsOutAfterItsChunk) {
    MemoryPool pool(8, 3, true);
    void* blocks[3] = {pool.Alloc(), pool.Alloc(), pool.Alloc()};
    for (void* p : blocks) EXPECT_NE(p, nullptr);
    EXPECT_EQ(pool.Alloc(), nullptr);
    pool.Free(blocks[1]);
    EXPECT_EQ(pool.Alloc(), blocks[1]);
    EXPECT_EQ(pool.Alloc(), nullptr);
}

TEST(MemoryPool, BlocksAcrossChunksAreDistinctAlignedAndUsable) {
    struct Case {
        unsigned int blockSize;
        unsigned int perChunk;
    };
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{3, 5}, Case{sizeof(double) * 5, 128}}) {
        MemoryPool pool(c.blockSize, c.perChunk, false);
        std::map<char*, char> filled;
        std::size_t usable = c.blockSize < sizeof(void*) ? sizeof(void*) : c.blockSize;
        for (int i = 0; i < 300; ++i) {
            auto* p = static_cast<char*>(pool.Alloc());
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(Aligned(p)) << c.blockSize;
            // Fill the whole block: AddressSanitizer sees any overlap or overrun.
            for (std::size_t k = 0; k < usable; ++k) p[k] = static_cast<char>(i);
            filled[p] = static_cast<char>(i);
        }
        EXPECT_EQ(filled.size(), 300u) << c.blockSize;
        // Taking a later chunk wrote over no block handed out before.
        for (auto [p, value] : filled)
            EXPECT_TRUE(std::all_of(p, p + usable, [value = value](char b) { return b == value; })) << c.blockSize;
    }
}

// The way pooled classes use a pool: class-level new and delete.
struct Pooled {
    double position[2] = {1.5, -2.5};
    void* owner = nullptr;
    static MemoryPool& Pool() {
        static MemoryPool& pool = *new MemoryPool(sizeof(Pooled), 128, false);
        return pool;
    }
    static void* operator new(std::size_t) { return Pool().Alloc(); }
    static void operator delete(void* p) { Pool().Free(p); }
};

TEST(MemoryPool, BacksClassLevelAllocation) {
    std::vector<Pooled*> objects;
    for (int i = 0; i < 200; ++i) objects.push_back(new Pooled);
    for (Pooled* p : objects) EXPECT_EQ(p->position[1], -2.5);
    Pooled* last = objects.back();
    delete last;
    objects.pop_back();
    Pooled* again = new Pooled;
    EXPECT_EQ(again, last);
    objects.push_back(again);
    for (Pooled* p : objects) delete p;
}

template <std::size_t Bytes>
struct PooledOf {
    unsigned char bytes[Bytes];
    static void* operator new(std::size_t size) { return ClassPool<PooledOf>::Alloc(size); }
    static void operator delete(void* p, std::size_t size) { ClassPool<PooledOf>::Free(p, size); }
};

// The most objects of the class that lie one after the other in memory: the
// blocks of one chunk.
template <class T>
std::size_t LongestRunOfNeighbours(int count) {
    std::vector<T*> objects;
    for (int i = 0; i < count; ++i) objects.push_back(new T);
    std::size_t longest = 1, run = 1;
    for (std::size_t i = 1; i < objects.size(); ++i) {
        const bool next = reinterpret_cast<unsigned char*>(objects[i]) ==
                          reinterpret_cast<unsigned char*>(objects[i - 1]) + sizeof(T);
        run = next ? run + 1 : 1;
        longest = std::max(longest, run);
    }
    for (T* p : objects) delete p;
    return longest;
}

// A class's pool faults each chunk in whole when it takes it: the first object
// of a class of large objects costs a few pages, not room for a hundred.
TEST(ClassPool, ChunksHoldAtMost8KBOrAHundredAndTwentyEightObjects) {
    if (SanitizedBuild) GTEST_SKIP() << "under AddressSanitizer every object comes from the heap";
    EXPECT_EQ(LongestRunOfNeighbours<PooledOf<896>>(40), 9u);
    EXPECT_EQ(LongestRunOfNeighbours<PooledOf<48>>(300), 128u);
    EXPECT_EQ(LongestRunOfNeighbours<PooledOf<12288>>(4), 1u);
}

}  // namespace
