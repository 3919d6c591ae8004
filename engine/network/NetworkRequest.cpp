// SPDX-License-Identifier: Zlib
#include "network/NetworkRequest.h"

#include <atomic>
#include <functional>
#include <mutex>

#include "foundation/String.h"
#include "network/NetDialogsInternal.h"
#include "platform/LockOrderInternal.h"
#include "platform/Sync.h"

// The request in hand and the locks that pass it between the threads.
struct NetworkRequest::State {
    qel::AutoResetEvent event;
    std::atomic<bool> pending{false};
    std::atomic<bool> released{false};
    std::atomic<int> result{0};
    int kind = 0;
    String text;
    String caption;
    std::uint32_t flags = 0;
    std::function<void()> work;
    std::function<bool()> abandoned;  // the dialog's, while it is requested
    qel::RankedMutex slot{qel::lockrank::NetRequestSlot, "NetworkRequest::slot"};  // one request at a time
    // Posting against the release at shut-down.
    qel::RankedMutex releaseLock{qel::lockrank::NetRequestRelease, "NetworkRequest::releaseLock"};
    qel::RankedMutex presenterLock{qel::lockrank::NetRequestPresenter, "NetworkRequest::presenterLock"};
    Presenter presenter;
};

NetworkRequest netRequest;

NetworkRequest::NetworkRequest() : state(new State) {}

NetworkRequest::~NetworkRequest() = default;

// The check of `released` and the posting happen under one lock with the
// release: a request posted just as the game shuts down would otherwise
// wait for a main thread that never serves it again.
void NetworkRequest::Post() {
    {
        std::lock_guard<qel::RankedMutex> hold(state->releaseLock);
        if (state->released) {
            state->result = 2;
            return;
        }
        state->pending = true;
    }
    state->event.Wait();
}

void NetworkRequest::ReleaseAll() {
    std::lock_guard<qel::RankedMutex> hold(state->releaseLock);
    state->released = true;
    if (state->pending.exchange(false)) {
        state->result = 2;
        state->event.Set();
    }
}

void NetworkRequest::Reopen() {
    std::lock_guard<qel::RankedMutex> hold(state->releaseLock);
    state->released = false;
}

int NetworkRequest::RequestDialog(int requested) { return RequestDialog(requested, nullptr); }

int NetworkRequest::RequestDialog(int requested, const std::function<bool()>& abandoned) {
    std::lock_guard<qel::RankedMutex> hold(state->slot);
    state->kind = requested;
    state->abandoned = abandoned;
    Post();
    state->abandoned = nullptr;
    return state->result;
}

bool NetworkRequest::Abandoned() const { return state->pending && state->abandoned && state->abandoned(); }

void NetworkRequest::RequestMessageBox(const char* message, const char* title, unsigned int boxFlags) {
    std::lock_guard<qel::RankedMutex> hold(state->slot);
    state->kind = MessageBoxKind;
    state->text = message;
    state->caption = title;
    state->flags = boxFlags;
    Post();
}

void NetworkRequest::RunOnMainThread(std::function<void()> mainWork) {
    std::lock_guard<qel::RankedMutex> hold(state->slot);
    state->kind = WorkKind;
    state->work = std::move(mainWork);
    Post();
    state->work = nullptr;
}

int NetworkRequest::Result() const { return state->result; }

bool NetworkRequest::Pending() const { return state->pending; }

bool NetworkRequest::Service() {
    if (!state->pending) return false;
    if (state->kind == WorkKind) {
        state->work();
        return Served();
    }
    Presenter shown;
    {
        std::lock_guard<qel::RankedMutex> hold(state->presenterLock);
        shown = state->presenter.dialog ? state->presenter : EngineRequestPresenter();
    }
    const bool dialog = state->kind == SelectPlayer || state->kind == WaitForPlayers;
    // A dialog of a session that has ended meanwhile is not shown at all.
    if (dialog && Abandoned()) {
        state->result = 2;
        return Served();
    }
    if (shown.begin) shown.begin();
    if (dialog) {
        state->result = shown.dialog(state->kind);
    } else if (state->kind == MessageBoxKind) {
        if (shown.messageBox) shown.messageBox(state->text, state->caption, state->flags);
    }
    if (shown.end) shown.end();
    return Served();
}

bool NetworkRequest::Served() {
    state->pending = false;
    state->event.Set();
    return true;
}

void NetworkRequest::SetPresenter(Presenter replacement) {
    std::lock_guard<qel::RankedMutex> hold(state->presenterLock);
    state->presenter = std::move(replacement);
}
