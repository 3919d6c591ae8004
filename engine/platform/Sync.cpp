// SPDX-License-Identifier: Zlib
#include "platform/Sync.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <thread>

#include "foundation/AssertInternal.h"
#include "platform/QuitSignalsInternal.h"

namespace qel {

namespace {

#if QEL_ASSERT_ENABLED
// The ranked locks this thread holds, in the order taken; a recursive lock
// once per entry.
struct HeldLock {
    const void* lock;
    int rank;
    const char* name;
};
constexpr std::size_t MostHeld = 32;
thread_local std::array<HeldLock, MostHeld> held;
thread_local std::size_t heldCount = 0;

[[noreturn]] void OrderBroken(const char* taking, const char* holding) {
    char what[256];
    std::snprintf(what, sizeof what, "lock order: %s taken while %s is held", taking, holding);
    AssertionFailed(what, __FILE__, __LINE__);
}
#endif

// Before waiting for the lock: a lock taken out of order could wait for ever.
void Taking([[maybe_unused]] const void* lock, [[maybe_unused]] int rank, [[maybe_unused]] const char* name,
            [[maybe_unused]] bool recursive) {
#if QEL_ASSERT_ENABLED
    if (rank == 0) return;
    const HeldLock* highest = nullptr;
    for (std::size_t i = 0; i < heldCount; ++i) {
        if (recursive && held[i].lock == lock) return;
        if (highest == nullptr || held[i].rank > highest->rank) highest = &held[i];
    }
    if (highest != nullptr && rank <= highest->rank) OrderBroken(name, highest->name);
#endif
}

void Took([[maybe_unused]] const void* lock, [[maybe_unused]] int rank, [[maybe_unused]] const char* name) {
#if QEL_ASSERT_ENABLED
    if (rank == 0) return;
    QEL_ASSERT(heldCount < MostHeld);
    held[heldCount++] = {lock, rank, name};
#endif
}

// Locks may be released out of order (a condition's wait, an early unlock):
// the latest entry of this lock goes.
void Released([[maybe_unused]] const void* lock, [[maybe_unused]] int rank) {
#if QEL_ASSERT_ENABLED
    if (rank == 0) return;
    std::size_t i = heldCount;
    while (i > 0 && held[i - 1].lock != lock) --i;
    QEL_ASSERT(i > 0);
    for (; i < heldCount; ++i) held[i - 1] = held[i];
    --heldCount;
#endif
}

}  // namespace

void CriticalSection::lock() {
    Taking(this, rank_, name_, true);
    mutex_.lock();
    Took(this, rank_, name_);
}

void CriticalSection::unlock() {
    Released(this, rank_);
    mutex_.unlock();
}

bool CriticalSection::try_lock() {
    if (!mutex_.try_lock()) return false;
    Took(this, rank_, name_);
    return true;
}

void RankedMutex::lock() {
    Taking(this, rank_, name_, false);
    mutex_.lock();
    Took(this, rank_, name_);
}

void RankedMutex::unlock() {
    Released(this, rank_);
    mutex_.unlock();
}

bool RankedMutex::try_lock() {
    if (!mutex_.try_lock()) return false;
    Took(this, rank_, name_);
    return true;
}

void AutoResetEvent::Set() {
    {
        std::lock_guard lock(mutex_);
        signalled_ = true;
    }
    signal_.notify_one();
}

void AutoResetEvent::Wait() {
    std::unique_lock lock(mutex_);
    signal_.wait(lock, [this] { return signalled_; });
    signalled_ = false;
}

bool AutoResetEvent::WaitFor(std::uint32_t ms) {
    std::unique_lock lock(mutex_);
    if (!signal_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return signalled_; })) return false;
    signalled_ = false;
    return true;
}

WorkerThread::~WorkerThread() { Join(); }

bool WorkerThread::Start(std::function<void()> work) {
    if (thread_.joinable()) return false;
    finished_ = false;
    thread_ = std::thread([this, work = std::move(work)] {
        work();
        finished_ = true;
    });
    return true;
}

bool WorkerThread::IsFinished() const { return finished_.load(); }

bool WorkerThread::CloseIfFinished() {
    if (!finished_.load()) return false;
    if (thread_.joinable()) thread_.join();
    return true;
}

void WorkerThread::Join() {
    if (!thread_.joinable()) return;
    while (!finished_.load()) {
        // A thread held by SDL's message box waits for a person, who may never
        // come: it is left to the process's end, and never runs on.
        if (LeaveSystemBoxToProcessEnd(thread_.get_id())) {
            thread_.detach();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    thread_.join();
}

}  // namespace qel
