// SPDX-License-Identifier: Zlib
#include "runtime/WholeFileInternal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/AssetName.h"
#include "foundation/File.h"
#include "foundation/FileInternal.h"
#include "foundation/FileWorkInternal.h"
#include "platform/FileSync.h"
#include "platform/Paths.h"
#include "platform/Resources.h"

namespace fs = std::filesystem;

PendingFile::PendingFile(const char* name, Lasting lasting) : lasting(lasting) {
    if (name != nullptr && name[0] != '\0') {
        target = qel::NativePath(name);
        temporary = target + ".part";
    }
}

PendingFile::~PendingFile() {
    if (committed || temporary.empty()) return;
    std::error_code error;
    if (fs::is_regular_file(fs::symlink_status(temporary, error))) fs::remove(temporary, error);
}

// A fresh, empty temporary file of this process, open for writing (null
// when it cannot be made). What a killed run left under that name goes
// first: it may be a link to another file, which a plain open would write
// through. The file is made exclusively, so only what is there is removed.
std::FILE* PendingFile::StartTemporary() {
    ready = false;
    committed = false;
    std::error_code error;
    // A folder in the file's place would refuse the rename only after the
    // other files of a pair took their places.
    if (target.empty() || fs::is_directory(target, error)) return nullptr;
    std::FILE* made = std::fopen(temporary.c_str(), "wbx");
    if (made != nullptr || errno != EEXIST) return made;
    fs::remove(temporary, error);
    return error ? nullptr : std::fopen(temporary.c_str(), "wbx");
}

// The written temporary is ready once its bytes are on the disk, or written
// at all for a file of this run.
bool PendingFile::Finish(bool written) {
    ready = written && (lasting == Lasting::ThisRun || qel::SyncFileToDisk(temporary));
    if (!ready) {
        std::error_code error;
        fs::remove(temporary, error);
    }
    return ready;
}

namespace {

// Where a file of this run keeps its last content once a new one took its
// place, for the next write to take over.
std::string AsideOf(const std::string& temporary) { return temporary + ".old"; }

// Where the content kept aside goes when a newer one takes its place, until a
// later frame removes it: freeing its pages costs about as much as the rest
// of a replay's load, which replaces a file of this run in its frame.
std::string RetiredOf(const std::string& temporary) { return temporary + ".gone"; }

// Files retired, with the frames each still waits.
struct Retired {
    std::string path;
    int framesLeft;
};
constexpr int RetiredFrames = 3;
std::mutex retiredLock;
std::vector<Retired> retired;

void RemoveLater(const std::string& path) {
    const std::lock_guard<std::mutex> hold(retiredLock);
    for (const Retired& r : retired)
        if (r.path == path) return;
    retired.push_back({path, RetiredFrames});
}

}  // namespace

void RemoveRetiredFilesOfThisRun() {
    const std::lock_guard<std::mutex> hold(retiredLock);
    if (retired.empty()) return;
    std::error_code error;
    for (Retired& r : retired)
        if (--r.framesLeft == 0) fs::remove(r.path, error);
    retired.erase(std::remove_if(retired.begin(), retired.end(), [](const Retired& r) { return r.framesLeft <= 0; }),
                  retired.end());
}

// The content a commit of this run put aside becomes the temporary, written
// over from its start: its pages are taken over rather than freed and made
// afresh, which costs a third of a fresh file. Only a regular file that
// nothing else links to (a replay's state may share a state's bytes) is.
std::FILE* PendingFile::ReuseAside() {
    ready = false;
    committed = false;
    std::error_code error;
    if (target.empty() || fs::is_directory(target, error)) return nullptr;
    const std::string aside = AsideOf(temporary);
    if (!fs::is_regular_file(fs::symlink_status(aside, error))) return nullptr;
    fs::rename(aside, temporary, error);
    if (error) return nullptr;
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return nullptr;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1) {
        ::close(descriptor);
        return nullptr;
    }
    // fdopen never cuts the file.
    std::FILE* stream = ::fdopen(descriptor, "wb");
    if (stream == nullptr) ::close(descriptor);
    return stream;
}

bool PendingFile::Write(const std::function<void(File&)>& write) {
    if (lasting == Lasting::ThisRun) {
        if (std::FILE* reused = ReuseAside()) {
            bool written = false;
            {
                const std::unique_ptr<File> file = qel::FileInternals::WritingInto(reused);
                write(*file);
                written = file->Close();
            }
            return Finish(written);
        }
    }
    std::FILE* made = StartTemporary();
    if (made == nullptr) return false;
    bool written = false;
    {
        const std::unique_ptr<File> file = qel::FileInternals::WritingIntoNew(made);
        write(*file);
        written = file->Close();
    }
    return Finish(written);
}

// A file of this run shares the source's bytes where the folder allows: the
// engine replaces the files it writes whole, by a rename, never writing into
// one, so the bytes stay those of the source when it was linked. A load checks
// them as it reads them.
bool PendingFile::LinkFrom(const std::string& source) {
    ready = false;
    committed = false;
    std::error_code error;
    if (target.empty() || fs::is_directory(target, error) || !fs::is_regular_file(fs::symlink_status(source, error)))
        return false;
    // What a killed run left under the temporary's name goes, only when it
    // is there.
    fs::create_hard_link(source, temporary, error);
    if (error == std::errc::file_exists) {
        fs::remove(temporary, error);
        if (error) return false;
        fs::create_hard_link(source, temporary, error);
    }
    ready = !error;
    return ready;
}

bool PendingFile::CopyFrom(const char* from) {
    if (from != nullptr && lasting == Lasting::ThisRun && LinkFrom(qel::NativePath(from))) return true;
    // The source is checked and read through one descriptor, as a load reads it.
    std::vector<unsigned char> bytes;
    if (from == nullptr || !ReadRegularFile(qel::NativePath(from), INT32_MAX, bytes)) {
        ready = false;
        return false;
    }
    return Write([&bytes](File& file) {
        if (!bytes.empty()) file.Write(bytes.data(), int(bytes.size()));
    });
}

namespace {

// Moves a file or link (of that status) out of the way to `to` (a folder
// stays); false when it stays where it is.
bool Retire(const std::string& from, const fs::file_status& status, const std::string& to) {
    std::error_code error;
    if (!(fs::is_regular_file(status) || fs::is_symlink(status))) return false;
    // What an earlier replacement or a killed run retired there goes now: it
    // is removed only when the rename meets it, never renamed over (ext4
    // would start writing the moved bytes to the disk). A file system that
    // cannot refuse to replace has it removed first.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno != EEXIST && errno != EINVAL && errno != ENOSYS) return false;
        fs::remove(to, error);
        if (error) return false;
        fs::rename(from, to, error);
        if (error) return false;
    }
    RemoveLater(to);
    return true;
}

// A file of this run takes the place of the old one, which goes aside (for
// the next write to take over) and comes back when the new one cannot take
// its place. A rename over an existing file makes the file system start
// writing the new file's bytes to the disk there and then (ext4 does, as a
// power cut's guard), and freeing the old one's costs as much again; this
// file need not outlast a crash.
bool ReplaceForThisRun(const std::string& temporary, const std::string& target) {
    const std::string aside = AsideOf(temporary);
    std::error_code error;
    // An old content no write took (after a copy), or what a killed run left
    // there, goes: a file or link is retired, to be removed a few frames
    // later; what cannot go leaves the plain rename. Nothing there (a write
    // took it over) needs neither.
    const fs::file_status status = fs::symlink_status(aside, error);
    if (status.type() == fs::file_type::not_found)
        error.clear();
    else if (!error && !Retire(aside, status, RetiredOf(temporary)))
        fs::remove(aside, error);
    if (error) {
        fs::rename(temporary, target, error);
        return !error;
    }
    fs::rename(target, aside, error);
    const bool hadOld = !error;
    if (error && error != std::errc::no_such_file_or_directory) return false;
    fs::rename(temporary, target, error);
    if (!error) return true;
    if (hadOld) fs::rename(aside, target, error);
    return false;
}

}  // namespace

bool PendingFile::Commit() {
    if (!ready || committed) return false;
    std::error_code error;
    if (lasting == Lasting::ThisRun) {
        if (!ReplaceForThisRun(temporary, target)) error = std::make_error_code(std::errc::io_error);
    } else {
        fs::rename(temporary, target, error);
    }
    if (error) {
        fs::remove(temporary, error);
        ready = false;
        return false;
    }
    committed = true;
    // The rename, too, outlasts a power cut.
    return lasting == Lasting::ThisRun || qel::SyncFolderOf(target);
}

bool PendingFile::RemoveOld() {
    if (target.empty()) return false;
    std::error_code error;
    fs::remove(target, error);
    return !error && (lasting == Lasting::ThisRun || qel::SyncFolderOf(target));
}

bool CommitPair(PendingFile& first, PendingFile& second) {
    return second.RemoveOld() && first.Commit() && second.Commit();
}

bool ReadWholeFile(const char* name, std::vector<unsigned char>& bytes) {
    qel::AwaitFileWork();
    bytes.clear();
    if (name == nullptr || name[0] == '\0') return false;
    if (const qel::ResourceEntry* resource = qel::FindProgramResource("RCDATA", name)) {
        if (resource->size > 0) bytes.assign(resource->data, resource->data + resource->size);
        return true;
    }
    return ReadRegularFile(qel::NativePath(name), INT32_MAX, bytes);
}

bool CanOpenForReading(const char* name) {
    qel::AwaitFileWork();
    if (name == nullptr || name[0] == '\0') return false;
    if (qel::FindProgramResource("RCDATA", name) != nullptr) return true;
    const std::string path = qel::NativePath(name);
    // A folder has no bytes, and opening a named pipe or a device waits for a
    // writer that may never come: the game would hang on a file it was handed.
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

bool WriteWholeFile(const char* name, const std::function<void(File&)>& write, Lasting lasting) {
    qel::AwaitFileWork();
    PendingFile file(name, lasting);
    return file.Write(write) && file.Commit();
}

bool WriteWholeFileInBackground(const char* name, const std::function<void(File&)>& write) {
    std::vector<unsigned char> bytes;
    {
        const std::unique_ptr<File> file = qel::FileInternals::WritingIntoMemory(bytes);
        if (file == nullptr) return false;
        write(*file);
        if (!file->Close()) return false;
    }
    // Not WriteWholeFile, which would wait for this very work.
    qel::StartFileWork(name, [target = std::string(name), bytes = std::move(bytes)] {
        PendingFile file(target.c_str(), Lasting::PowerCut);
        return file.Write([&bytes](File& out) {
            if (!bytes.empty()) out.Write(bytes.data(), int(bytes.size()));
        }) && file.Commit();
    });
    return true;
}

bool CopyWholeFile(const char* from, const char* to, Lasting lasting) {
    qel::AwaitFileWork();
    PendingFile file(to, lasting);
    return file.CopyFrom(from) && file.Commit();
}

void RemoveFile(const char* name) {
    qel::AwaitFileWork();
    if (name == nullptr) return;
    std::error_code error;
    fs::remove(qel::NativePath(name), error);
}

void RemoveFileOfThisRun(const char* name) {
    qel::AwaitFileWork();
    if (name == nullptr || name[0] == '\0') return;
    const std::string path = qel::NativePath(name);
    std::error_code error;
    fs::remove(path, error);
    fs::remove(AsideOf(path + ".part"), error);
    fs::remove(RetiredOf(path + ".part"), error);
}
