// SPDX-License-Identifier: Zlib
// File work runs one job at a time off the thread that starts it: a second
// job and every await wait for the one running, on any thread, and each
// outcome is told once, in order.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "../support/SanitizedBuild.h"
#include "foundation/FileWorkInternal.h"

namespace {

using namespace std::chrono_literals;

// What the jobs did, in the order they did it.
struct Trace {
    std::mutex lock;
    std::vector<std::string> steps;
    void Add(const std::string& step) {
        const std::lock_guard<std::mutex> hold(lock);
        steps.push_back(step);
    }
};

// A job that holds until `release` is set.
std::function<bool()> HeldJob(Trace& trace, const std::string& name, std::shared_future<void> release, bool done) {
    return [&trace, name, release, done] {
        trace.Add(name + " starts");
        release.wait();
        trace.Add(name + " ends");
        return done;
    };
}

TEST(FileWork, OneJobRunsAtATimeAndEveryAwaitWaitsForIt) {
    qel::AwaitFileWork();
    qel::TakeFileWorkOutcomes();
    Trace trace;
    std::promise<void> releaseFirst;
    qel::StartFileWork("first", HeldJob(trace, "first", releaseFirst.get_future().share(), true));
    // The starting thread goes on while the job holds.
    std::promise<void> released;
    released.set_value();
    // A second job, started on another thread, waits for the first to end.
    std::thread second(
        [&] { qel::StartFileWork("second", HeldJob(trace, "second", released.get_future().share(), false)); });
    std::atomic<bool> awaited{false};
    std::thread awaiting([&] {
        qel::AwaitFileWork();
        awaited = true;
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(awaited);
    trace.Add("released");
    releaseFirst.set_value();
    second.join();
    awaiting.join();
    qel::AwaitFileWork();
    EXPECT_EQ(trace.steps,
              (std::vector<std::string>{"first starts", "released", "first ends", "second starts", "second ends"}));
    const std::vector<qel::FileWorkOutcome> outcomes = qel::TakeFileWorkOutcomes();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].path, "first");
    EXPECT_TRUE(outcomes[0].done);
    EXPECT_EQ(outcomes[1].path, "second");
    EXPECT_FALSE(outcomes[1].done);
    EXPECT_TRUE(qel::TakeFileWorkOutcomes().empty());
}

// A child forked from a process with file work, while its worker waits for a
// job or runs one, has no part in the parent's: it neither waits for that job
// nor hangs on its own.
TEST(FileWork, AChildForkedWhileTheWorkerWaitsOrRunsRunsItsOwnJobs) {
    if (ThreadSanitizedBuild) GTEST_SKIP() << "ThreadSanitizer starts no thread in a forked child";
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy ? "a job runs" : "the worker waits");
        qel::StartFileWork("started", [] { return true; });
        qel::AwaitFileWork();
        qel::TakeFileWorkOutcomes();
        Trace trace;
        std::promise<void> release;
        if (busy) qel::StartFileWork("parent's", HeldJob(trace, "parent's", release.get_future().share(), true));
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            alarm(20);  // a hang ends the child, unsuccessfully
            qel::AwaitFileWork();
            bool ran = false;
            qel::StartFileWork("child's", [&ran] { return ran = true; });
            qel::AwaitFileWork();
            const std::vector<qel::FileWorkOutcome> outcomes = qel::TakeFileWorkOutcomes();
            _exit(ran && outcomes.size() == 1 && outcomes[0].path == "child's" ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        release.set_value();
        qel::AwaitFileWork();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        if (busy) {
            EXPECT_EQ(trace.steps, (std::vector<std::string>{"parent's starts", "parent's ends"}));
        }
    }
}

// Where the system gives no more threads, as under a limit on the user's
// processes, a job runs on the thread that starts it, and its outcome is told
// as any other's; a forked child tells none of its parent's.
TEST(FileWork, AJobRunsOnTheStartingThreadWhenNoThreadCanBeHad) {
    if (ThreadSanitizedBuild) GTEST_SKIP() << "ThreadSanitizer starts no thread in a forked child";
    // An outcome not yet told stays the parent's.
    qel::TakeFileWorkOutcomes();
    qel::StartFileWork("parent's", [] { return true; });
    qel::AwaitFileWork();
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        alarm(20);
        // The limit does not bind a privileged user: the child gives that up first.
        if (geteuid() == 0 && setuid(65534) != 0) _exit(2);
        const rlimit none{0, 0};
        if (setrlimit(RLIMIT_NPROC, &none) != 0) _exit(2);
        const std::thread::id starting = std::this_thread::get_id();
        std::thread::id ranOn;
        try {
            qel::StartFileWork("here", [&ranOn] {
                ranOn = std::this_thread::get_id();
                return true;
            });
        } catch (...) {
            _exit(3);
        }
        qel::AwaitFileWork();
        const std::vector<qel::FileWorkOutcome> outcomes = qel::TakeFileWorkOutcomes();
        _exit(ranOn == starting && outcomes.size() == 1 && outcomes[0].path == "here" && outcomes[0].done ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::vector<qel::FileWorkOutcome> outcomes = qel::TakeFileWorkOutcomes();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].path, "parent's");
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) GTEST_SKIP() << "no limit on threads can be set here";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
