// SPDX-License-Identifier: Zlib
#include "foundation/AssetName.h"

#include <unistd.h>

#include <cctype>
#include <string_view>

#include "platform/RegularFileInternal.h"

bool IsConfinedAssetName(const char* name) {
    if (name == nullptr) return true;
    const std::string_view text(name);
    if (!text.empty() && (text[0] == '/' || text[0] == '\\')) return false;
    if (text.size() >= 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':') return false;
    // Either separator: the engine's names use "\", the platform's "/".
    std::size_t start = 0;
    // The loop runs while start equals the size too, so the part after the last separator is
    // checked: "a\.." gives "a", then ".." and is refused.
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = text.size();
        if (text.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::vector<unsigned char>& bytes) {
    bytes.clear();
    std::uint64_t size = 0;
    const int file = qel::OpenRegularFile(path, size);
    if (file < 0) return false;
    // A file over maxBytes is still opened and closed, but nothing is read, so bytes stays empty
    // and the result is false.
    if (size <= maxBytes) {
        bytes.resize(static_cast<std::size_t>(size));
        // A file that shrank meanwhile gives what it held.
        bytes.resize(qel::ReadAt(file, bytes.data(), bytes.size(), 0));
    }
    ::close(file);
    // A short read still counts as success once the size fit.
    return size <= maxBytes;
}
