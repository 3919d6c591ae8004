// SPDX-License-Identifier: Zlib
#include "platform/RegularFileInternal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qel {

int OpenRegularFile(const std::string& path, std::uint64_t& size) {
    // Without blocking: a pipe is refused below, not waited on.
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0) return -1;
    struct stat info {};
    // The check runs on the opened descriptor itself. A folder, device or pipe is closed and
    // refused.
    if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(file);
        return -1;
    }
    size = std::uint64_t(info.st_size);
    return file;
}

std::size_t ReadAt(int file, void* into, std::size_t size, std::uint64_t at) {
    auto* bytes = static_cast<std::uint8_t*>(into);
    std::size_t read = 0;
    while (read < size) {
        const ssize_t got = ::pread(file, bytes + read, size - read, off_t(at + read));
        // An interrupted read is retried.
        if (got < 0 && errno == EINTR) continue;
        // Zero marks the file's end and a negative result any other error. Either way the bytes
        // read so far are returned, so 100 asked at 950 of a 1000-byte file gives 50.
        if (got <= 0) break;
        read += std::size_t(got);
    }
    return read;
}

}  // namespace qel
