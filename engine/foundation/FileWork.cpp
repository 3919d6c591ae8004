// SPDX-License-Identifier: Zlib
#include "foundation/FileWorkInternal.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <utility>

namespace qel {

namespace {

// Never destroyed: a job may still end while the process's statics go.
struct FileWorker {
    std::mutex joining;  // held while a job is started or joined
    std::thread job;
    std::atomic<bool> running{false};
    std::mutex ended;
    std::vector<FileWorkOutcome> outcomes;
};

FileWorker& Worker() {
    static FileWorker* const worker = new FileWorker;
    return *worker;
}

void JoinJob(FileWorker& worker) {
    if (worker.job.joinable()) worker.job.join();
    worker.running.store(false, std::memory_order_release);
}

}  // namespace

void StartFileWork(std::string path, std::function<bool()> work) {
    FileWorker& worker = Worker();
    static const bool exitWaits = std::atexit(AwaitFileWork) == 0;
    (void)exitWaits;
    const std::lock_guard<std::mutex> hold(worker.joining);
    JoinJob(worker);
    worker.running.store(true, std::memory_order_release);
    worker.job = std::thread([&worker, path = std::move(path), work = std::move(work)]() mutable {
        FileWorkOutcome outcome{std::move(path), work()};
        work = nullptr;  // what the job holds goes on this thread
        const std::lock_guard<std::mutex> keep(worker.ended);
        worker.outcomes.push_back(std::move(outcome));
    });
}

void AwaitFileWork() {
    FileWorker& worker = Worker();
    if (!worker.running.load(std::memory_order_acquire)) return;
    const std::lock_guard<std::mutex> hold(worker.joining);
    JoinJob(worker);
}

std::vector<FileWorkOutcome> TakeFileWorkOutcomes() {
    FileWorker& worker = Worker();
    const std::lock_guard<std::mutex> keep(worker.ended);
    return std::exchange(worker.outcomes, {});
}

}  // namespace qel
