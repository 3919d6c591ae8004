// SPDX-License-Identifier: Zlib
// Files that the player's saves and replays live in: a check that a file can
// be read before it is opened (opening a missing file ends the program), and
// writes and copies that either complete or leave the old file untouched.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class File;

// The name is a program resource or a disk file that can be opened for reading.
bool CanOpenForReading(const char* name);

// A save's or a replay's bytes: a program resource of that name, else a
// regular file read whole through one descriptor opened without blocking.
// False, with nothing read, for anything else (missing, a folder, a pipe, a
// device, more than a File can hold).
bool ReadWholeFile(const char* name, std::vector<unsigned char>& bytes);

// How long a written file must last. The player's saves, replays and settings
// outlast a power cut: flushed to the disk before their rename, and the rename
// after it. The states the running game keeps for itself (where a recording
// began, where a replay returns) serve only this run, which a crash ends: they
// are renamed into place whole, never flushed, and keep their last content
// aside for the next write to take over.
enum class Lasting { PowerCut, ThisRun };

// A file's new content, written whole into a temporary file beside it and
// flushed to the disk as `lasting` asks; it replaces the file only when
// committed and goes away otherwise. Files that belong together are all
// written before any commits.
class PendingFile {
public:
    explicit PendingFile(const char* name, Lasting lasting = Lasting::PowerCut);
    // Removes a temporary that was not committed.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // The content is what `write` writes; false when it cannot be made or
    // written whole.
    bool Write(const std::function<void(File&)>& write);
    // The content is a copy of a disk file (for a file of this run, the same
    // bytes linked where the folder allows); false when that cannot be read or
    // the copy cannot be written whole.
    bool CopyFrom(const char* from);
    // Puts the content in place of the file; false, with the old file as it
    // was, when there is no content or it cannot take the file's place; false
    // too when the folder cannot keep the change (the new file is in place
    // but may not outlast a power cut).
    bool Commit();
    // Removes the file this content is to replace, for good (a missing one is
    // no error); false when it stays or the removal cannot be kept.
    bool RemoveOld();

private:
    std::FILE* StartTemporary();
    std::FILE* ReuseAside();
    bool LinkFrom(const std::string& source);
    bool Finish(bool written);

    std::string target;
    std::string temporary;
    Lasting lasting;
    bool ready = false;
    bool committed = false;
};

// Commits a pair whose second file belongs to the first (a replay's input
// and the state it starts from). The old second file goes before the new
// first takes its place, so a run killed in between leaves a first file
// without a second, which is refused, never a new first with an old second.
bool CommitPair(PendingFile& first, PendingFile& second);

// One file written through a PendingFile: false, with the old file (if any)
// unchanged, when it cannot be made or written.
bool WriteWholeFile(const char* name, const std::function<void(File&)>& write, Lasting lasting = Lasting::PowerCut);

// WriteWholeFile for a file that outlasts a power cut, whose content is
// written into memory here and onto the disk by file work
// (foundation/FileWorkInternal.h), its outcome named by `name`. False, with
// the old file unchanged, only when the content cannot be made.
bool WriteWholeFileInBackground(const char* name, const std::function<void(File&)>& write);

// Copies a disk file over another, the same way; false when the source cannot
// be read or the copy cannot be written.
bool CopyWholeFile(const char* from, const char* to, Lasting lasting = Lasting::PowerCut);

// Removes a disk file; a missing file is no error.
void RemoveFile(const char* name);

// Removes a file of this run and the contents it keeps aside.
void RemoveFileOfThisRun(const char* name);

// Old contents of this run's files, put out of the way when a newer content
// replaced the one kept aside, are removed once this is called for the third
// frame after: not inside the frame that replaced them.
void RemoveRetiredFilesOfThisRun();
