// SPDX-License-Identifier: Zlib
#include "platform/QuitSignalsInternal.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>

#include "platform/WindowInternal.h"

namespace qel {

namespace {

// What the handler touches: lock-free atomics and a sig_atomic_t only.
std::atomic<int> quitSignal{0};  // the signal that asked to end, 0 none
std::atomic<bool> quitUnread{false};
std::atomic<bool> interfaceInSystemBox{false};
std::atomic<pid_t> boxParent{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<pid_t>::is_always_lock_free);
// Set in the copy of the process that shows SDL's box: it has no game to end.
volatile sig_atomic_t inBoxCopy = 0;
// The handler writes a byte here, which wakes a thread waiting for the signal
// without its polling for one. -1 before the handlers are installed.
std::atomic<int> wakeRead{-1};
std::atomic<int> wakeWrite{-1};
// The copy of the process that shows SDL's box writes its pid here.
std::atomic<int> boxCopyRead{-1};
std::atomic<int> boxCopyWrite{-1};

// The thread inside SDL's box, and whether a thread that would wait for it
// left it to the process's end.
std::mutex boxStateLock;
std::thread::id boxThread;
bool boxLeftToProcessEnd = false;
thread_local bool showingSystemBox = false;

// The shell's status of a process that a signal ended.
constexpr int SignalStatusBase = 128;
// How long the handler waits for a box's copy, forked a moment ago, to say
// who it is.
constexpr int BoxCopyPatienceMs = 200;

// Ends the copy of the process that shows SDL's box, so that the box's loop
// returns as if the box were closed and the game ends as it always does,
// with the status that follows that box. False when no copy showed up: the
// box runs in this process, and only the process's end ends it.
bool EndBoxCopy() {
    const int from = boxCopyRead.load();
    if (from < 0) return false;
    for (int waited = 0; waited < BoxCopyPatienceMs; ++waited) {
        pid_t copy = 0;
        bool ended = false;
        while (::read(from, &copy, sizeof copy) == ssize_t(sizeof copy)) ended = ::kill(copy, SIGKILL) == 0 || ended;
        if (ended) return true;
        const timespec millisecond{0, 1000000};
        ::nanosleep(&millisecond, nullptr);
    }
    return false;
}

void OnQuitSignal(int signal) {
    if (inBoxCopy) _exit(SignalStatusBase + signal);
    quitSignal.store(signal);
    quitUnread.store(true);
    const int saved = errno;
    if (interfaceInSystemBox.load() && !EndBoxCopy()) _exit(SignalStatusBase + signal);
    // The game never reads the pipe, so this byte wakes every later wait too;
    // a full pipe means some byte is there already.
    if (const int wake = wakeWrite.load(); wake >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(wake, "q", 1);
    }
    errno = saved;
}

// Runs in every forked child; only the box's own copy acts.
void InBoxCopy() {
    if (!showingSystemBox) return;
    inBoxCopy = 1;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent went before the line above took effect, or was asked to
    // end before the copy was made.
    if (::getppid() != boxParent.load() || quitSignal.load() != 0) _exit(1);
    const pid_t self = ::getpid();
    if (const int to = boxCopyWrite.load(); to >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(to, &self, sizeof self);
    }
}

void InstallWhereDefault(int signal) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) return;
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return;
    struct sigaction ours {};
    ours.sa_handler = OnQuitSignal;
    sigemptyset(&ours.sa_mask);
    // A save being written when the signal comes goes on undisturbed.
    ours.sa_flags = SA_RESTART;
    ::sigaction(signal, &ours, nullptr);
}

}  // namespace

void InstallQuitSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
        if (int ends[2]; ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
            wakeRead.store(ends[0]);
            wakeWrite.store(ends[1]);
        }
        if (int ends[2]; ::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
            boxCopyRead.store(ends[0]);
            boxCopyWrite.store(ends[1]);
        }
        InstallWhereDefault(SIGTERM);
        InstallWhereDefault(SIGINT);
        ::pthread_atfork(nullptr, nullptr, InBoxCopy);
    });
}

bool QuitSignalled() { return quitSignal.load() != 0; }

bool TakeQuitRequest() { return quitUnread.exchange(false); }

void WaitForQuitSignalUntil(std::chrono::steady_clock::time_point end) {
    while (!QuitSignalled()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= end) return;
        const int wake = wakeRead.load();
        if (wake < 0) {
            std::this_thread::sleep_until(end);  // no handler: a signal ends the process itself
            return;
        }
        // Rounded up, so that the wait does not end a little early and go round again.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
        pollfd signalled{wake, POLLIN, 0};
        ::poll(&signalled, 1, int(std::min<std::int64_t>(left, 0x7FFFFFFF)));
    }
}

bool EnterSystemBox() {
    {
        std::lock_guard hold(boxStateLock);
        boxThread = std::this_thread::get_id();
        boxLeftToProcessEnd = false;
    }
    boxParent.store(::getpid());
    // Copies of earlier boxes are gone.
    pid_t earlier;
    while (boxCopyRead.load() >= 0 && ::read(boxCopyRead.load(), &earlier, sizeof earlier) > 0) {
    }
    showingSystemBox = true;
    if (IsUiThread()) interfaceInSystemBox.store(true);
    // A signal that came before the line above finds nobody to end: it is
    // seen here instead.
    if (!QuitSignalled()) return true;
    LeaveSystemBox();
    return false;
}

bool LeaveSystemBox() {
    if (IsUiThread()) interfaceInSystemBox.store(false);
    showingSystemBox = false;
    std::lock_guard hold(boxStateLock);
    boxThread = std::thread::id();
    return !boxLeftToProcessEnd;
}

bool LeaveSystemBoxToProcessEnd(std::thread::id thread) {
    std::lock_guard hold(boxStateLock);
    if (thread == std::thread::id() || thread != boxThread) return false;
    boxLeftToProcessEnd = true;
    return true;
}

void ForgetQuitSignalForTests() {
    quitSignal.store(0);
    quitUnread.store(false);
    char bytes[64];
    while (wakeRead.load() >= 0 && ::read(wakeRead.load(), bytes, sizeof bytes) > 0) {
    }
}

}  // namespace qel
