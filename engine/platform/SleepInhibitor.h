// SPDX-License-Identifier: Zlib
// Keeps the computer from being suspended while a game runs: a "block" lock on
// "sleep" held from systemd-logind over the system bus, for as long as its
// descriptor stays open.
#pragma once
#include <string>
#include "QelExport.h"

namespace qel {

class QEL_API SleepInhibitor {
public:
    SleepInhibitor() = default;
    SleepInhibitor(const SleepInhibitor&) = delete;
    SleepInhibitor& operator=(const SleepInhibitor&) = delete;
    ~SleepInhibitor();

    // Asks logind for the lock in the name of `who`, for `why` (UTF-8). False
    // without a system bus or logind, or when refused; Failure() says why.
    // A held lock is released first.
    bool Acquire(const std::string& who, const std::string& why);
    // Gives the lock back; nothing when none is held.
    void Release();
    bool IsHeld() const { return fd_ >= 0; }
    // Why the last Acquire failed, in one line ("" after a success).
    const std::string& Failure() const { return failure_; }

private:
    int fd_ = -1;
    std::string failure_;
};

}  // namespace qel
