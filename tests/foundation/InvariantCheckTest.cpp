// SPDX-License-Identifier: Zlib
// The engine's invariant checks: on where the build asks for them, stopping
// with the broken condition; compiled out of release builds, condition and all.
#include <gtest/gtest.h>

#include <memory>

#include "foundation/AssertInternal.h"
#include "foundation/List.h"
#include "foundation/MemoryPool.h"
#include "foundation/Node.h"
#include "platform/Surface.h"

TEST(InvariantCheck, TheConditionIsEvaluatedOnlyWhereChecksAreOn) {
    int evaluated = 0;
    QEL_ASSERT(++evaluated > 0);
    EXPECT_EQ(evaluated, QEL_ASSERT_ENABLED);
}

TEST(InvariantCheckDeathTest, ABrokenInvariantStopsWithItsCondition) {
    if (!QEL_ASSERT_ENABLED) GTEST_SKIP() << "the checks are compiled out of this build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MemoryPool pool(24, 4, false), other(24, 4, false);
    auto* handedOut = static_cast<unsigned char*>(pool.Alloc());
    void* foreign = other.Alloc();
    // A block of another pool, a pointer into a block, a block never handed out.
    for (void* block : {foreign, static_cast<void*>(handedOut + 8), static_cast<void*>(handedOut + 32)})
        EXPECT_DEATH(pool.Free(block), "engine invariant broken: HandedOut");
    pool.Free(handedOut);
    other.Free(foreign);

    std::unique_ptr<qel::Surface> surface = qel::Surface::Create(4, 4, 32);
    ASSERT_NE(surface, nullptr);
    EXPECT_DEATH(surface->Unlock(), "engine invariant broken: locks_ > 0");

    List list;
    node loose;
    EXPECT_DEATH(list.remove(&loose), "engine invariant broken: count > 0");
}
