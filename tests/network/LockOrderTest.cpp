// SPDX-License-Identifier: Zlib
// The network's lock order: a thread takes its ranked locks outermost first.
// Where the engine's checks are on, a lock taken out of order stops the
// program and names both locks; elsewhere nothing is checked.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "foundation/AssertInternal.h"
#include "platform/LockOrderInternal.h"
#include "platform/Sync.h"
#include "runtime/EngineGlobalsInternal.h"

namespace {

namespace rank = qel::lockrank;

TEST(LockOrder, LocksTakenInOrderAndRecursiveReentriesPass) {
    qel::CriticalSection players(rank::PlayerList, "players");
    qel::RankedMutex peer(rank::PeerHandle, "peer"), frames(rank::Frames, "frames"), log(rank::SessionLog, "log");
    {
        std::lock_guard<qel::CriticalSection> outer(players);
        std::lock_guard<qel::CriticalSection> again(players);
        std::lock_guard<qel::RankedMutex> inner(frames);
        std::lock_guard<qel::CriticalSection> third(players);  // held already: no order to keep
        std::lock_guard<qel::RankedMutex> innermost(log);
    }
    // Released out of order: what is still held counts, what went does not.
    std::unique_lock<qel::RankedMutex> first(peer);
    std::unique_lock<qel::RankedMutex> second(frames);
    first.unlock();
    second.unlock();
    std::lock_guard<qel::RankedMutex> afterwards(peer);

    // A condition's wait lets its lock go and takes it again.
    std::condition_variable_any arrived;
    std::unique_lock<qel::RankedMutex> waiting(frames);
    EXPECT_FALSE(arrived.wait_for(waiting, std::chrono::milliseconds(1), [] { return false; }));
    // An unranked lock stands outside the order.
    qel::CriticalSection plain;
    std::lock_guard<qel::CriticalSection> unranked(plain);
    std::lock_guard<qel::RankedMutex> last(log);
}

TEST(LockOrderDeathTest, ALockTakenOutOfOrderStopsNamingBothLocks) {
    if (!QEL_ASSERT_ENABLED) GTEST_SKIP() << "the checks are compiled out of this build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The engine's own: the player data is never locked inside the level's queue.
    EXPECT_DEATH(
        {
            std::lock_guard<qel::CriticalSection> queue(NetQueueLock);
            std::lock_guard<qel::CriticalSection> players(PlayerListLock);
        },
        "lock order: PlayerListLock taken while NetQueueLock is held");

    qel::RankedMutex peer(rank::PeerHandle, "peer"), frames(rank::Frames, "frames"), log(rank::SessionLog, "log");
    // The highest held counts, not the latest taken.
    EXPECT_DEATH(
        {
            std::unique_lock<qel::RankedMutex> a(peer);
            std::unique_lock<qel::RankedMutex> b(log);
            a.unlock();
            std::lock_guard<qel::RankedMutex> c(frames);
        },
        "lock order: frames taken while log is held");
    // A plain mutex taken twice by its owner would wait for ever.
    EXPECT_DEATH(
        {
            std::lock_guard<qel::RankedMutex> a(frames);
            std::lock_guard<qel::RankedMutex> b(frames);
        },
        "lock order: frames taken while frames is held");
}

}  // namespace
