// SPDX-License-Identifier: Zlib
// Counts how often files in a folder are opened (inotify), so that a test can
// tell that a file was checked and read through one descriptor. Closes are
// watched too: the system merges an event into an identical one just before.
#pragma once
#include <sys/inotify.h>
#include <unistd.h>

#include <string>

class OpenCounter {
public:
    explicit OpenCounter(const std::string& folder) : queue(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (queue >= 0) inotify_add_watch(queue, folder.c_str(), IN_OPEN | IN_CLOSE);
    }
    ~OpenCounter() {
        if (queue >= 0) ::close(queue);
    }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;

    bool Watching() const { return queue >= 0; }

    // The opens of the file of that name since the last call.
    int Opens(const std::string& name) {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t got; (got = ::read(queue, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if ((event->mask & IN_OPEN) && event->len > 0 && name == event->name) ++opens;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return opens;
    }

private:
    int queue;
};
