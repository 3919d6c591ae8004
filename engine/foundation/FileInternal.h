// SPDX-License-Identifier: Zlib
// Ways into a File that only the engine takes.
#pragma once
#include <cstdio>
#include <memory>
#include <vector>

#include "foundation/File.h"

namespace qel {

struct FileInternals {
    // Writes into a disk file opened by the caller (fdopen'd, not cut), from
    // its start over what it held; closing it cuts the file where the
    // writing ended; until then Size() and SeekEnd() see what it held beyond.
    // The File closes the stream.
    static std::unique_ptr<File> WritingInto(std::FILE* stream) { return std::unique_ptr<File>(new File(stream)); }
    // The same for a file the caller just made, empty: nothing lies beyond
    // the writing, and the file is not cut at the end.
    static std::unique_ptr<File> WritingIntoNew(std::FILE* stream);
    // Writes into `bytes` as into a new disk file: seeks, and writes past
    // the end, behave as a file's do. `bytes` must outlive the File. Null
    // when no stream can be made.
    static std::unique_ptr<File> WritingIntoMemory(std::vector<unsigned char>& bytes);
};

}  // namespace qel
