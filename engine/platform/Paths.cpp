// SPDX-License-Identifier: Zlib
#include "platform/Paths.h"

#include <sys/stat.h>

#include "platform/Text1252.h"

namespace qel {

std::string NativePath(const char* windowsPath) {
    std::string out;
    if (!windowsPath) return out;
    // A null path gives an empty string.
    for (const char* p = windowsPath; *p; ++p) {
        char c = (*p == '\\') ? '/' : *p;
        // Separators in a row collapse, so "a\\\\b" becomes "a/b".
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out.push_back(c);
    }
    return out;
}

std::string NamedFilePath(const std::string& nativePath) {
    struct stat info;
    if (::stat(nativePath.c_str(), &info) == 0) return nativePath;
    // rfind gives npos without a slash, and npos + 1 wraps to 0, so the whole path is the name.
    const std::size_t nameAt = nativePath.rfind('/') + 1;  // 0 without a folder
    const std::string_view name = std::string_view(nativePath).substr(nameAt);
    bool plain = true;
    // An all-ASCII name reads the same in code page 1252 and UTF-8, so it needs no conversion.
    for (char c : name) plain = plain && static_cast<unsigned char>(c) < 0x80;
    if (plain) return nativePath;
    // Only the name is converted; the folder part stays as given.
    return nativePath.substr(0, nameAt) + Cp1252ToUtf8(name);
}

}  // namespace qel
