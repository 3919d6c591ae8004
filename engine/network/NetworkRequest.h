// SPDX-License-Identifier: Zlib
/// \file
/// The hand-over of a network worker's dialog or message box to the main
/// thread: the worker posts its request and blocks; the frame step serves it
/// first thing in the next frame and releases the worker with the result.
#pragma once
#include <cstdint>
#include "../QelExport.h"
#include "../foundation/Function.h"
#include "../foundation/Owned.h"

/// The hand-over of a network worker's dialog or message box to the main thread: the worker posts its request and
/// blocks; the frame step serves it at the start of the next frame. The engine's one is netRequest.
class QEL_API NetworkRequest {
public:
    /// Request kind: the select-a-player dialog.
    static constexpr int SelectPlayer = 109;
    /// Request kind: the wait-for-players dialog.
    static constexpr int WaitForPlayers = 110;
    /// Request kind: a message box.
    static constexpr int MessageBoxKind = 10000;
    /// Request kind: work run on the main thread.
    static constexpr int WorkKind = 10001;

    /// What serving a request shows: the engine's dialogs unless replaced.
    struct Presenter {
        std::function<void()> begin;  ///< input stopped, system cursor shown
        /// Shows dialog kind and answers its result.
        std::function<int(int kind)> dialog;
        /// Shows a message box.
        std::function<void(const char* text, const char* caption, std::uint32_t flags)> messageBox;
        std::function<void()> end;  ///< input restarted, remote players' input reset
    };

    NetworkRequest();
    ~NetworkRequest();
    NetworkRequest(const NetworkRequest&) = delete;
    NetworkRequest& operator=(const NetworkRequest&) = delete;

    /// Worker side: each blocks until the main thread has served it. Requests
    /// of several workers are served one after another.
    int RequestDialog(int kind);
    /// As RequestDialog(kind), for a dialog that may stop being wanted (its
    /// session ended): once `abandoned` answers true it is not shown, or
    /// closes, and answers 2 (cancel). Asked on the main thread.
    int RequestDialog(int kind, const std::function<bool()>& abandoned);
    /// Main thread, while a dialog is served: true once it is no longer wanted.
    bool Abandoned() const;
    /// Shows a message box on the main thread.
    void RequestMessageBox(const char* text, const char* caption, unsigned int flags);
    /// Runs the work on the main thread, between two frames, with nothing
    /// shown; after the release at shut-down it is not run at all.
    void RunOnMainThread(std::function<void()> work);
    /// The last request's result.
    int Result() const;

    /// Main thread: serves a pending request; false at once when none is.
    bool Service();
    /// True while a request waits to be served.
    bool Pending() const;
    /// At shut-down: the waiting worker and every later request return at
    /// once with 2 (cancel), so no worker is left blocked.
    void ReleaseAll();
    /// A new run of the game in the same process: requests wait to be served again.
    void Reopen();

    /// An empty presenter restores the engine's.
    void SetPresenter(Presenter presenter);

private:
    void Post();
    /// Main thread: lets the waiting worker go.
    bool Served();

    /// The request in hand, its result, and the locks that pass it between the threads (NetworkRequest.cpp).
    struct State;
    qel::Owned<State> state;
};

/// The engine's hand-over, served by the frame step.
extern QEL_API NetworkRequest netRequest;
