// SPDX-License-Identifier: Zlib
// A file's disk work (writing it, syncing it, renaming it into place) taken
// off the thread that made its content, so a frame does not wait on the disk.
// One such job runs at a time. Whatever opens, reads, writes or removes a file
// by name waits for it first, and so sees every file in its place.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace qel {

struct FileWorkOutcome {
    std::string path;
    bool done = false;
};

// Runs `work` on a thread of its own once the job before has ended; `path`
// names its outcome. The process's normal exit waits for it. Where the
// system gives no thread, `work` runs on the caller's before this returns.
void StartFileWork(std::string path, std::function<bool()> work);

// Returns once no job runs; an atomic load when none does. Any thread.
void AwaitFileWork();

// The outcomes of the jobs ended since the last call, oldest first.
std::vector<FileWorkOutcome> TakeFileWorkOutcomes();

}  // namespace qel
