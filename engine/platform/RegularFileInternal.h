// SPDX-License-Identifier: Zlib
// Reading files that must be regular ones (pictures, sounds, texts named by a
// game's data): a folder or a device never ends, and opening a pipe would wait
// for a writer. The file is checked and read through one descriptor, so
// nothing put in its place between the check and the read is read instead.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace qel {

// The path opened for reading when it is a regular file, with its size; -1
// for anything else. Closed by the caller.
int OpenRegularFile(const std::string& path, std::uint64_t& size);

// Up to `size` bytes of the open file from `at`: how many there were before
// its end.
std::size_t ReadAt(int file, void* into, std::size_t size, std::uint64_t at);

}  // namespace qel
