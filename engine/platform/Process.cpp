// SPDX-License-Identifier: Zlib
#include "platform/Process.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace qel {

std::string CurrentDirectory() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::current_path(error);
    // The error_code overload does not throw; failure gives an empty string.
    return error ? std::string() : path.string();
}

std::string ExecutableFolder() {
    std::error_code error;
    // On Linux this link names the running program's file.
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.parent_path().string();
}

void EndProcess(int status) {
    std::fflush(nullptr);
    // _Exit skips exit handlers and stream flushing, hence the flush of every C stream first.
    std::_Exit(status);
}

}  // namespace qel
