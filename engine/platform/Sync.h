// SPDX-License-Identifier: Zlib
/// \file
/// Threads, auto-reset events and critical sections for the engine's worker
/// threads, on the C++ standard library.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <atomic>
#include "../QelExport.h"

namespace qel {

/// A critical section: one thread at a time, re-entrant for its owner. The
/// engine gives its own a rank in its lock order (0: none); Debug and
/// sanitizer builds of the engine stop when a thread takes one out of order.
class QEL_API CriticalSection {
public:
    CriticalSection() = default;
    /// One with a rank in the engine's lock order, and the name a broken order reports.
    CriticalSection(int rank, const char* name) : rank_(rank), name_(name) {}
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    /// Waits for the section; the owner may enter it again.
    void lock();
    /// Leaves it once (as often as it was entered).
    void unlock();
    /// Enters it if no other thread is inside; false otherwise.
    bool try_lock();

private:
    std::recursive_mutex mutex_;
    int rank_ = 0;
    const char* name_ = "";
};

/// A plain mutex with a rank in the engine's lock order, checked as a
/// CriticalSection's is. Not re-entrant.
class QEL_API RankedMutex {
public:
    /// The rank and the name a broken order reports.
    RankedMutex(int rank, const char* name) : rank_(rank), name_(name) {}
    RankedMutex(const RankedMutex&) = delete;
    RankedMutex& operator=(const RankedMutex&) = delete;

    /// Waits for the mutex.
    void lock();
    /// Releases it.
    void unlock();
    /// Takes it if it is free; false otherwise.
    bool try_lock();

private:
    std::mutex mutex_;
    int rank_;
    const char* name_;
};

/// Signalled by Set(); one Wait() consumes the signal (created unsignalled).
class QEL_API AutoResetEvent {
public:
    /// Signals; a waiting thread goes on.
    void Set();
    /// Waits for the signal and consumes it.
    void Wait();
    /// False when the time ran out first.
    bool WaitFor(std::uint32_t ms);

private:
    std::mutex mutex_;
    std::condition_variable signal_;
    bool signalled_ = false;
};

/// A thread the owner can poll for completion and join once it has finished.
/// Destroying it joins a thread still running, never leaving a joinable one.
/// A thread that waits in the system's message box for a person is not waited
/// for: it is left to the process's end and never runs on.
class QEL_API WorkerThread {
public:
    WorkerThread() = default;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    ~WorkerThread();

    /// False when a thread is still held (join it first).
    bool Start(std::function<void()> work);
    /// True while a thread is held (started and not joined).
    bool IsStarted() const { return thread_.joinable(); }
    /// True once the work has returned (also true when never started).
    bool IsFinished() const;
    /// Joins when finished; false (and no wait) when it still runs.
    bool CloseIfFinished();
    /// Waits for the thread to end and releases it.
    void Join();

private:
    std::thread thread_;
    std::atomic<bool> finished_{true};
};

}  // namespace qel
