// SPDX-License-Identifier: Zlib
#include "foundation/FileWorkInternal.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

namespace qel {

namespace {

// One thread, made for the first job, waits for the next: starting a thread
// for each would cost a save's frame a tenth of a millisecond.
struct FileWorker {
    std::mutex lock;
    std::condition_variable changed;
    std::function<bool()> job;  // handed over, not yet taken
    std::string path;
    bool busy = false;  // a job is handed over or running
    bool started = false;
    std::atomic<bool> running{false};  // busy, read without the lock
    std::vector<FileWorkOutcome> outcomes;
};

FileWorker& Worker();

// A forked child has no worker thread: the jobs its parent ran or runs are
// not its own, and its first job starts a thread of its own. The lock is held across
// the fork, so the child finds it whole.
void BeforeFork() { Worker().lock.lock(); }
void AfterForkInParent() { Worker().lock.unlock(); }
void AfterForkInChild() {
    FileWorker& worker = Worker();
    // The parent's worker may wait on the condition: the child's copy would
    // wait for that waiter, which it does not have, before it wakes anyone.
    new (&worker.changed) std::condition_variable;
    worker.job = nullptr;
    worker.busy = false;
    worker.started = false;
    worker.running.store(false);
    worker.outcomes.clear();  // the parent says them
    worker.lock.unlock();
}

// Never destroyed: the thread waits on it until the process ends.
FileWorker& Worker() {
    static FileWorker* const worker = [] {
        pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild);
        return new FileWorker;
    }();
    return *worker;
}

// Under the lock: the job's outcome is kept, and the next job may start.
void Ended(FileWorker& worker, FileWorkOutcome outcome) {
    worker.outcomes.push_back(std::move(outcome));
    worker.busy = false;
    worker.running.store(false, std::memory_order_release);
    worker.changed.notify_all();
}

void RunJobs(FileWorker& worker) {
    std::unique_lock<std::mutex> hold(worker.lock);
    for (;;) {
        worker.changed.wait(hold, [&worker] { return worker.job != nullptr; });
        std::function<bool()> job = std::exchange(worker.job, nullptr);
        FileWorkOutcome outcome{std::exchange(worker.path, {}), false};
        hold.unlock();
        outcome.done = job();
        job = nullptr;  // what the job holds goes before it is said to end
        hold.lock();
        Ended(worker, std::move(outcome));
    }
}

// False when the system gives the process no more threads.
bool StartWorker(FileWorker& worker) {
    try {
        std::thread(RunJobs, std::ref(worker)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace

void StartFileWork(std::string path, std::function<bool()> work) {
    FileWorker& worker = Worker();
    std::unique_lock<std::mutex> hold(worker.lock);
    worker.changed.wait(hold, [&worker] { return !worker.busy; });
    if (!worker.started) {
        static const bool exitWaits = std::atexit(AwaitFileWork) == 0;
        (void)exitWaits;
        worker.started = StartWorker(worker);
    }
    worker.busy = true;
    worker.running.store(true, std::memory_order_release);
    if (!worker.started) {
        // No thread to be had: the caller does the job itself, as before
        // there was a worker, and still one job at a time.
        hold.unlock();
        FileWorkOutcome outcome{std::move(path), work()};
        work = nullptr;
        hold.lock();
        Ended(worker, std::move(outcome));
        return;
    }
    worker.job = std::move(work);
    worker.path = std::move(path);
    worker.changed.notify_all();
}

void AwaitFileWork() {
    FileWorker& worker = Worker();
    if (!worker.running.load(std::memory_order_acquire)) return;
    std::unique_lock<std::mutex> hold(worker.lock);
    worker.changed.wait(hold, [&worker] { return !worker.busy; });
}

std::vector<FileWorkOutcome> TakeFileWorkOutcomes() {
    FileWorker& worker = Worker();
    const std::lock_guard<std::mutex> hold(worker.lock);
    return std::exchange(worker.outcomes, {});
}

}  // namespace qel
