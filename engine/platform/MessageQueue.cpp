// SPDX-License-Identifier: Zlib
#include "platform/MessageQueue.h"

#include <SDL.h>

#include <deque>
#include <iterator>
#include <mutex>

#include "platform/EventsInternal.h"
#include "platform/Window.h"
#include "platform/WindowInternal.h"

namespace qel {

namespace {
std::mutex queueLock;
std::deque<Message> queue;
std::function<void()> queueFrameHook;
}  // namespace

// The hook and the system pump run before the queue's lock is taken, so messages they post are
// already in the queue when the oldest one is removed.
bool PeekMessage(Message& out) {
    if (queueFrameHook) queueFrameHook();
    PumpSystemEvents();
    std::lock_guard lock(queueLock);
    if (queue.empty()) return false;
    out = queue.front();
    queue.pop_front();
    return true;
}

std::int64_t DispatchMessage(const Message& message) {
    // A handle whose window is already destroyed gets 0, and no procedure is called.
    if (!message.window || !IsWindow(message.window)) return 0;
    const WindowProcedure& procedure = message.window->Procedure();
    return procedure ? procedure(message) : DefWindowProc(message);
}

std::int64_t DefWindowProc(const Message& message) {
    if (!message.window || !IsWindow(message.window)) return 0;
    // Only Close and a SysCommand of Minimize act here; every other message is answered 0 and
    // nothing more.
    if (message.message == Msg::Close) {
        DestroyWindow(message.window);
    } else if (message.message == Msg::SysCommand && message.wParam == SysCommandMinimize) {
        if (!message.window->IsMinimized()) message.window->Minimize();
    }
    return 0;
}

void PostMessage(const Message& message) {
    std::lock_guard lock(queueLock);
    queue.push_back(message);
}

void PostWindowEvent(const Message& message) {
    std::lock_guard lock(queueLock);
    // Example: queue [A KillFocus, A Paint], Minimize for A arrives. The backward scan skips Paint
    // and finds KillFocus, so the Minimize goes in before it: [A Minimize, A KillFocus, A Paint].
    // Had A's latest focus message been SetFocus, the scan stops and the Minimize is appended.
    if (message.message == Msg::SysCommand && message.wParam == SysCommandMinimize) {
        // The window's latest focus message decides: a loss still waiting is the one the minimise caused.
        for (auto it = queue.rbegin(); it != queue.rend(); ++it) {
            if (it->window != message.window || (it->message != Msg::KillFocus && it->message != Msg::SetFocus))
                continue;
            if (it->message == Msg::KillFocus) {
                // std::next(it).base() is the forward iterator to the element `it` points at, so
                // the insert lands just before that KillFocus.
                queue.insert(std::next(it).base(), message);
                return;
            }
            break;
        }
    }
    queue.push_back(message);
}

void PostQuitMessage(std::int32_t exitCode) {
    // Going through uint32 keeps a negative code to 32 bits: -1 becomes 0xFFFFFFFF, not a
    // sign-extended 64-bit value.
    PostMessage({nullptr, Msg::Quit, std::uint64_t(std::uint32_t(exitCode)), 0});
}

void ClearMessageQueue() {
    std::lock_guard lock(queueLock);
    queue.clear();
}

void RemoveMessagesOf(HWND window) {
    std::lock_guard lock(queueLock);
    std::erase_if(queue, [window](const Message& m) { return m.window == window; });
}

void SimulateWindowEvent(HWND window, SimulatedEvent simulated) {
    SDL_Window* system = SystemWindow(window);
    // With no system window or no video, nothing is pushed.
    if (!system || !EnsureVideo()) return;
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(system);
    switch (simulated) {
        case SimulatedEvent::FocusGained: event.window.event = SDL_WINDOWEVENT_FOCUS_GAINED; break;
        case SimulatedEvent::FocusLost: event.window.event = SDL_WINDOWEVENT_FOCUS_LOST; break;
        case SimulatedEvent::Minimized: event.window.event = SDL_WINDOWEVENT_MINIMIZED; break;
        case SimulatedEvent::Exposed: event.window.event = SDL_WINDOWEVENT_EXPOSED; break;
        case SimulatedEvent::CloseRequested: event.window.event = SDL_WINDOWEVENT_CLOSE; break;
    }
    SDL_PushEvent(&event);
}

// An empty function turns the hook off, since PeekMessage tests it before calling.
void SetFrameHook(std::function<void()> hook) { queueFrameHook = std::move(hook); }

}  // namespace qel
