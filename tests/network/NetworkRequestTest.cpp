// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>
#include "network/NetDialogs.h"
#include "network/NetworkRequest.h"
#include "platform/DialogNetwork.h"

namespace {

// Serves requests on this (the main) thread until `count` have been served.
int ServeUntil(NetworkRequest& request, int count) {
    // Polls Service up to 5000 times and sleeps 1 ms whenever nothing was served, so it gives up
    // after about five seconds and returns fewer than count instead of hanging when a worker never
    // asks.
    int served = 0;
    for (int i = 0; i < 5000 && served < count; ++i) {
        if (request.Service())
            ++served;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return served;
}

}  // namespace

TEST(NetworkRequest, AWorkersDialogIsShownOnTheMainThreadAndItsResultReturned) {
    NetworkRequest request;
    std::vector<std::string> shown;
    const std::thread::id mainThread = std::this_thread::get_id();
    NetworkRequest::Presenter p;
    p.begin = [&] { shown.push_back("begin"); };
    p.dialog = [&](int kind) {
        // Every presenter callback must run on the thread that calls Service, never on the worker
        // that asked.
        EXPECT_EQ(std::this_thread::get_id(), mainThread);
        shown.push_back("dialog " + std::to_string(kind));
        // The worker's RequestDialog must return this 0x10005, and Result() must still hold it
        // after the later message box.
        return kind == NetworkRequest::SelectPlayer ? 0x10005 : 1;
    };
    p.messageBox = [&](const char* text, const char* caption, std::uint32_t flags) {
        shown.push_back(std::string("box ") + caption + " " + text + " " + std::to_string(flags));
    };
    p.end = [&] { shown.push_back("end"); };
    request.SetPresenter(p);

    // With nothing queued, Service returns false and calls no presenter hook at all.
    EXPECT_FALSE(request.Service());  // nothing pending: nothing shown
    EXPECT_TRUE(shown.empty());

    int choice = 0;
    std::thread worker([&] {
        choice = request.RequestDialog(NetworkRequest::SelectPlayer);
        // Issued only after the dialog was answered, so the two requests reach Service in order;
        // the flags 0x2030 show up as 8240 in the recorded text.
        request.RequestMessageBox("Gone.", "Attention", 0x2030);
    });
    EXPECT_EQ(ServeUntil(request, 2), 2);
    worker.join();
    EXPECT_EQ(choice, 0x10005);
    EXPECT_EQ(request.Result(), 0x10005);  // a message box keeps the last result
    // Each request, dialog or box, is bracketed by its own begin and end.
    EXPECT_EQ(shown,
              (std::vector<std::string>{"begin", "dialog 109", "end", "begin", "box Attention Gone. 8240", "end"}));
    EXPECT_FALSE(request.Pending());
}

// A dialog whose session ended is never shown if it ended before its turn,
// and the one shown learns it as it asks, so that it can close.
TEST(NetworkRequest, ADialogNoLongerWantedIsNotShownOrLearnsItWhileUp) {
    NetworkRequest request;
    std::atomic<bool> ended{false};
    std::vector<std::string> shown;
    NetworkRequest::Presenter p;
    p.dialog = [&](int kind) {
        shown.push_back("dialog " + std::to_string(kind));
        // While the first dialog is up, ended is still false, so the request in hand is not yet
        // abandoned.
        EXPECT_FALSE(request.Abandoned());
        ended = true;
        // Abandoned() asks the predicate of the request being shown; after ended is set it turns
        // true, so this dialog answers 2.
        return request.Abandoned() ? 2 : 1;
    };
    request.SetPresenter(p);
    int first = 0, second = 0;
    std::thread worker([&] {
        const std::function<bool()> abandoned = [&] { return ended.load(); };
        // Both requests share one predicate, so once the first dialog sets ended, the second is
        // already abandoned before its turn.
        first = request.RequestDialog(NetworkRequest::SelectPlayer, abandoned);
        second = request.RequestDialog(NetworkRequest::WaitForPlayers, abandoned);
    });
    EXPECT_EQ(ServeUntil(request, 2), 2);
    worker.join();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 2);
    // Only the first dialog reached the presenter; the second still returned 2 without being
    // shown.
    EXPECT_EQ(shown, std::vector<std::string>{"dialog 109"});
    EXPECT_FALSE(request.Abandoned());  // nothing in hand
}

TEST(NetworkRequest, WorkersThatAskAtOnceAreServedOneAfterAnother) {
    NetworkRequest request;
    std::atomic<int> inDialog{0};
    int overlap = 0;
    NetworkRequest::Presenter p;
    p.dialog = [&](int) {
        // Counts dialog callbacks that run at the same time; overlap stays 0 when Service shows
        // one request at a time.
        if (++inDialog > 1) ++overlap;
        --inDialog;
        return 1;
    };
    request.SetPresenter(p);
    constexpr int Workers = 8;
    std::vector<std::thread> workers;
    std::atomic<int> answered{0};
    for (int i = 0; i < Workers; ++i)
        workers.emplace_back([&] { answered += request.RequestDialog(NetworkRequest::WaitForPlayers); });
    EXPECT_EQ(ServeUntil(request, Workers), Workers);
    for (auto& w : workers) w.join();
    EXPECT_EQ(answered, Workers);
    EXPECT_EQ(overlap, 0);
}

TEST(NetworkRequest, ReleasingAtShutDownLetsEveryWorkerGoAsCancelledUntilReopened) {
    NetworkRequest request;
    int first = 0, later = 0;
    std::thread worker([&] {
        first = request.RequestDialog(NetworkRequest::SelectPlayer);
        later = request.RequestDialog(NetworkRequest::WaitForPlayers);
    });
    // Waits up to about five seconds for the worker's first request to be queued, so ReleaseAll
    // meets a worker that is already blocked.
    for (int i = 0; i < 5000 && !request.Pending(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // No presenter is set and Service is never called, so only the release can let the worker go;
    // both its requests come back as 2.
    request.ReleaseAll();
    worker.join();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(later, 2);
    // After the release, nothing stays queued for Service.
    EXPECT_FALSE(request.Service());

    // A new run of the game in the same process serves requests again.
    request.Reopen();
    // Reopen must come first; the new presenter then answers 1, which the worker receives.
    NetworkRequest::Presenter p;
    p.dialog = [](int) { return 1; };
    request.SetPresenter(p);
    int again = 0;
    std::thread next([&] { again = request.RequestDialog(NetworkRequest::WaitForPlayers); });
    EXPECT_EQ(ServeUntil(request, 1), 1);
    next.join();
    EXPECT_EQ(again, 1);
}

TEST(NetworkRequest, AWorkersWorkForTheMainThreadRunsThereWithNothingShownAndNotAfterTheRelease) {
    NetworkRequest request;
    int shown = 0;
    NetworkRequest::Presenter p;
    p.begin = [&] { ++shown; };
    p.dialog = [&](int) { return ++shown; };
    request.SetPresenter(p);
    const std::thread::id mainThread = std::this_thread::get_id();
    std::thread::id ranOn;
    // The work is queued like a dialog and blocks the worker until Service on the main thread runs
    // it.
    std::thread worker([&] { request.RunOnMainThread([&] { ranOn = std::this_thread::get_id(); }); });
    EXPECT_EQ(ServeUntil(request, 1), 1);
    worker.join();
    EXPECT_EQ(ranOn, mainThread);
    // Running queued work counts as one served request but touches neither begin nor dialog.
    EXPECT_EQ(shown, 0);

    request.ReleaseAll();
    bool ranAfterRelease = false;
    // After ReleaseAll the worker returns without queuing the work, so join does not block and the
    // work never runs.
    std::thread late([&] { request.RunOnMainThread([&] { ranAfterRelease = true; }); });
    late.join();
    EXPECT_FALSE(request.Service());
    EXPECT_FALSE(ranAfterRelease);
}

TEST(SelectPlayer, OnlyExistingSpritesAreListedAndTheAnswerCarriesTheChosenId) {
    const auto namer = [](std::uint32_t id, std::string& name) {
        // Ids for which the namer returns false are left out of the list.
        if (id == 99) return false;  // no sprite of the level has it
        name = "Sprite " + std::to_string(id);
        return true;
    };
    struct Case {
        const char* what;
        std::vector<std::uint32_t> offered;
        int button;
        int line;
        int expected;
    };
    const Case cases[] = {
        {"OK on the first line", {4, 7}, qel::ButtonOk, 0, 0x10004},
        {"OK on the second line", {4, 7}, qel::ButtonOk, 1, 0x10007},
        {"id 2 is not taken for a cancel", {2}, qel::ButtonOk, 0, 0x10002},
        {"missing ids are skipped", {99, 7}, qel::ButtonOk, 0, 0x10007},
        {"only the low 16 bits of the id", {0x12345}, qel::ButtonOk, 0, 0x12345},
        {"OK on an empty list", {}, qel::ButtonOk, -1, 2},
        {"OK with only missing ids", {99}, qel::ButtonOk, -1, 2},
        {"Cancel", {4, 7}, qel::ButtonCancel, 0, 2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> listed;
        qel::DialogResponder r;
        // Records the names that reached the dialog and answers with the case's line and button.
        r.selectPlayer = [&](const std::vector<std::string>& names, int& selected) {
            listed = names;
            selected = c.line;
            return c.button;
        };
        qel::SetDialogResponderForTests(r);
        EXPECT_EQ(net::SelectPlayer(c.offered, namer), c.expected) << c.what;
        // A skipped id must never appear among the listed names.
        for (const std::string& n : listed) EXPECT_NE(n, "Sprite 99") << c.what;
    }
    // Clears the responder so that the call below runs without an answer.
    qel::SetDialogResponderForTests({});
    // Without a display or an answer the dialog counts as cancelled.
    EXPECT_EQ(net::SelectPlayer({4}, namer), 2);
}
