// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/ByteBlock.h"

namespace {

using qel::ByteBlock;

constexpr std::uintptr_t HugePage = std::uintptr_t(2) << 20;

// Whether any page of [at, at + size) is still mapped in this process.
bool StillMapped(const void* at, std::size_t size) {
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    unsigned char resident = 0;
    auto* start = static_cast<std::uint8_t*>(const_cast<void*>(at));
    for (std::size_t offset = 0; offset < size; offset += page)
        if (mincore(start + offset, page, &resident) == 0 || errno != ENOMEM) return true;
    return false;
}

// Every size is zero-filled and writable to its last byte; large ones are
// mappings of their own, starting on a huge page, and so are those from a
// huge page's half up that a kept block serves.
TEST(ByteBlock, EverySizeIsZeroedWritableAndMappedFromTheThreshold) {
    ByteBlock::GiveBackKept();
    const std::size_t sizes[] = {1,
                                 4095,
                                 ByteBlock::KeptServesFrom - 1,
                                 ByteBlock::KeptServesFrom,
                                 ByteBlock::MappedFrom - 1,
                                 ByteBlock::MappedFrom,
                                 13440000};
    for (std::size_t size : sizes) {
        SCOPED_TRACE(size);
        ByteBlock block(size);
        ASSERT_NE(block.data(), nullptr);
        ASSERT_EQ(block.size(), size);
        EXPECT_TRUE(std::all_of(block.data(), block.data() + size, [](std::uint8_t b) { return b == 0; }));
        block.data()[0] = 1;
        block.data()[size - 1] = 2;
        EXPECT_EQ(block.data()[size - 1], 2);
        EXPECT_EQ(block.Mapped(), size >= ByteBlock::MappedFrom);
        if (block.Mapped()) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.data()) % HugePage, 0u);
        }
    }
    EXPECT_EQ(ByteBlock().data(), nullptr);
    EXPECT_EQ(ByteBlock(0).size(), 0u);
    if (!ByteBlock::HugePages()) return;
    ByteBlock::GiveBackKept();
    const std::uint8_t* kept = ByteBlock(ByteBlock::MappedFrom).data();
    ByteBlock medium(ByteBlock::KeptServesFrom), another(ByteBlock::KeptServesFrom);
    EXPECT_TRUE(medium.Mapped());
    EXPECT_EQ(medium.data(), kept);
    EXPECT_FALSE(another.Mapped());
}

// A large block's memory is kept when the block is freed, or replaced by
// another through assignment, for the next large block that fits (zero-filled
// again unless its user overwrites it), and goes back to the system when the
// kept blocks are given back; a moved block keeps its bytes.
TEST(ByteBlock, LargeBlocksAreKeptForTheNextThatFitsUntilGivenBack) {
    if (!ByteBlock::HugePages()) GTEST_SKIP() << "no huge pages here: large blocks stay on the heap";
    ByteBlock::GiveBackKept();
    const std::size_t size = 3 * ByteBlock::MappedFrom;
    const std::uint8_t* first = nullptr;
    const std::uint8_t* second = nullptr;
    {
        ByteBlock block(size);
        first = block.data();
        std::fill(block.data(), block.data() + size, std::uint8_t(7));
        ByteBlock moved(std::move(block));
        EXPECT_EQ(block.data(), nullptr);
        EXPECT_EQ(block.size(), 0u);
        ASSERT_EQ(moved.data(), first);
        EXPECT_EQ(moved.data()[size - 1], 7);

        moved = ByteBlock(size + 1);  // a page more than the freed one holds
        second = moved.data();
        EXPECT_NE(second, first);
        EXPECT_TRUE(StillMapped(first, size));
        EXPECT_EQ(ByteBlock::KeptBytes(), size);
    }
    {
        // The smallest kept block that fits, its spare pages kept on their
        // own; two kept blocks that the system placed side by side are one.
        const bool sideBySide = first + size == second || second + size + ByteBlock::MappedFrom == first;
        ByteBlock zeroed(size - 1);
        EXPECT_EQ(zeroed.data(), sideBySide ? std::min(first, second) : first);
        EXPECT_TRUE(std::all_of(zeroed.data(), zeroed.data() + size - 1, [](std::uint8_t b) { return b == 0; }));
        ByteBlock overwritten(size, ByteBlock::Fill::Overwritten);
        EXPECT_EQ(overwritten.data(), sideBySide ? zeroed.data() + size : second);
        EXPECT_EQ(ByteBlock::KeptBytes(), ByteBlock::MappedFrom);
    }
    EXPECT_EQ(ByteBlock::KeptBytes(), 7 * ByteBlock::MappedFrom);
    ByteBlock::GiveBackKept();
    EXPECT_EQ(ByteBlock::KeptBytes(), 0u);
    EXPECT_FALSE(StillMapped(first, size));
    EXPECT_FALSE(StillMapped(second, size + ByteBlock::MappedFrom));
}

// A block that no kept block fits takes the kept blocks' pages, largest
// first, at its front (their bytes cleared unless it overwrites them) and
// maps only the rest afresh; the kept blocks are all used up.
TEST(ByteBlock, ABlockNoKeptBlockFitsTakesTheirPagesAtItsFront) {
    if (!ByteBlock::HugePages()) GTEST_SKIP() << "no huge pages here: the largest kept block outlives a give-back";
    const std::size_t small = ByteBlock::MappedFrom, large = 2 * ByteBlock::MappedFrom;
    for (const ByteBlock::Fill fill : {ByteBlock::Fill::Overwritten, ByteBlock::Fill::Zeroed}) {
        SCOPED_TRACE(fill == ByteBlock::Fill::Zeroed ? "zeroed" : "overwritten");
        ByteBlock::GiveBackKept();
        const std::uint8_t *smallAt = nullptr, *largeAt = nullptr;
        {
            ByteBlock a(large), b(small);
            std::fill(a.data(), a.data() + large, std::uint8_t(7));
            std::fill(b.data(), b.data() + small, std::uint8_t(9));
            largeAt = a.data();
            smallAt = b.data();
        }
        ASSERT_EQ(ByteBlock::KeptBytes(), small + large);
        const bool joined = largeAt + large == smallAt || smallAt + small == largeAt;
        const std::size_t size = 3 * large;
        ByteBlock block(size, fill);
        EXPECT_EQ(ByteBlock::KeptBytes(), 0u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.data()) % HugePage, 0u);
        EXPECT_FALSE(StillMapped(largeAt, large));
        EXPECT_FALSE(StillMapped(smallAt, small));
        const std::uint8_t* at = block.data();
        const bool cleared = fill == ByteBlock::Fill::Zeroed;
        auto all = [](const std::uint8_t* from, std::size_t n, std::uint8_t b) {
            return std::all_of(from, from + n, [b](std::uint8_t x) { return x == b; });
        };
        // Blocks the system placed side by side are one kept block, in address order.
        const bool smallFirst = joined && smallAt < largeAt;
        EXPECT_TRUE(all(at, smallFirst ? small : large, cleared ? 0 : smallFirst ? 9 : 7));
        EXPECT_TRUE(all(at + (smallFirst ? small : large), smallFirst ? large : small,
                        cleared      ? 0
                        : smallFirst ? 7
                                     : 9));
        EXPECT_TRUE(all(at + large + small, size - large - small, 0));
    }
    ByteBlock::GiveBackKept();
}

// Pages of [at, at + size) that hold memory.
std::size_t ResidentPages(const std::uint8_t* at, std::size_t size) {
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> held((size + page - 1) / page);
    if (mincore(const_cast<std::uint8_t*>(at), size, held.data()) != 0) return 0;
    return std::size_t(std::count_if(held.begin(), held.end(), [](unsigned char h) { return h & 1; }));
}

// Without huge pages a large block's small pages would be faulted in afresh,
// one at a time, at every level that needs them: the give-back keeps the first
// KeptThroughGiveBack bytes of the largest kept block resident and its address
// space whole, and gives back the rest; a block cut from a kept one (a medium
// one included) and freed makes the whole again. Run in a child, which
// refuses huge pages.
TEST(ByteBlock, WithoutHugePagesThePartOfTheLargestBlockKeptThroughTheGiveBackStaysResident) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
        const std::size_t large = 7 * ByteBlock::MappedFrom, small = 2 * ByteBlock::MappedFrom;
        const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
        int failed = 0;
        const auto check = [&failed](bool ok, int code) {
            if (!ok && failed == 0) failed = code;
        };
        ByteBlock::GiveBackKept();
        const std::uint8_t* at = nullptr;
        {
            ByteBlock map(large - 5, ByteBlock::Fill::Overwritten);
            at = map.data();
            check(map.Mapped() && !ByteBlock::HugePages(), 1);
            check(ResidentPages(map.data(), large - 5) == (large - 5 + page - 1) / page, 2);  // faulted in at once
            std::fill(map.data(), map.data() + large - 5, std::uint8_t(7));
        }
        ByteBlock::GiveBackKept();
        check(ByteBlock::KeptBytes() == large, 3);
        check(ResidentPages(at, large) == ByteBlock::KeptThroughGiveBack / page, 4);
        {
            ByteBlock cut(small);  // the first pages of the kept block, zero-filled again
            check(cut.data() == at, 5);
            check(std::all_of(cut.data(), cut.data() + small, [](std::uint8_t b) { return b == 0; }), 6);
        }
        check(ByteBlock::KeptBytes() == large, 7);
        {
            // A block from a huge page's half up takes the kept block's
            // resident front too, not the heap's given-back pages.
            ByteBlock medium(ByteBlock::KeptServesFrom, ByteBlock::Fill::Overwritten);
            check(medium.Mapped() && medium.data() == at, 11);
        }
        check(ByteBlock::KeptBytes() == large, 12);
        ByteBlock again(large - 1, ByteBlock::Fill::Overwritten);
        check(again.data() == at, 8);
        check(again.data()[small] == 7 && again.data()[ByteBlock::KeptThroughGiveBack] == 0, 9);
        check(ResidentPages(again.data(), large - 1) == (large - 1 + page - 1) / page, 10);
        _exit(failed);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the first check that failed";
}

}  // namespace
