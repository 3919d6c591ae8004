// SPDX-License-Identifier: Zlib
// A scratch folder of one test's (or one bench run's) own, removed with its
// contents afterwards: tests that run at once never share a file.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

// A new folder named prefix-XXXXXX inside `parent`.
inline std::filesystem::path MakeFolderIn(const std::filesystem::path& parent, const std::string& prefix) {
    std::string pattern = (parent / (prefix + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder in " + pattern);
    return pattern;
}

// The folder that holds a test program's scratch folders, under $TMPDIR
// (else /tmp), removed with them when the program that made it exits. A
// death test runs its test again in a child that dies before tearing
// anything down: the child, and any program a test starts, finds the folder
// in the environment and makes its own scratch folders there, for the first
// program to remove.
class ScratchRoot {
public:
    static const std::filesystem::path& Path() {
        static const ScratchRoot root;
        return root.path_;
    }

private:
    static constexpr const char* Variable = "QEL_TEST_SCRATCH_ROOT";
    ScratchRoot() {
        const char* inherited = getenv(Variable);
        std::error_code ec;
        if (inherited != nullptr && std::filesystem::is_directory(inherited, ec)) {
            path_ = inherited;
            return;
        }
        path_ = MakeFolderIn(std::filesystem::temp_directory_path(), "qel-tests");
        owner_ = getpid();
        setenv(Variable, path_.c_str(), 1);
    }
    ~ScratchRoot() {
        std::error_code ec;
        if (owner_ == getpid()) std::filesystem::remove_all(path_, ec);
    }
    std::filesystem::path path_;
    pid_t owner_ = 0;
};

class ScratchFolder {
public:
    // Named prefix-XXXXXX, in the program's scratch root.
    explicit ScratchFolder(const std::string& prefix = "qel-test")
        : path_(MakeFolderIn(ScratchRoot::Path(), prefix)), owner_(getpid()) {}
    // A child forked from the program leaves the folder to the program.
    ~ScratchFolder() {
        std::error_code ec;
        if (owner_ == getpid()) std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The path of name inside the folder.
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& Path() const { return path_; }

    // A file's bytes; empty when it cannot be read.
    static std::vector<unsigned char> ReadAll(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Writes bytes as the whole file; false when it cannot be written.
    static bool WriteAll(const std::string& file, const std::vector<unsigned char>& bytes) {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return bool(out.flush());
    }

private:
    std::filesystem::path path_;
    pid_t owner_;
};

// The test program's own scratch folder, made when first asked for and removed
// at exit: under ctest every test runs in a program of its own.
inline const ScratchFolder& ProgramScratch() {
    static const ScratchFolder folder;
    return folder;
}
