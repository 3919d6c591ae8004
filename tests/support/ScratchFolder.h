// SPDX-License-Identifier: Zlib
// A scratch folder of one test's (or one bench run's) own, removed with its
// contents afterwards: tests that run at once never share a file.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

class ScratchFolder {
public:
    // Named prefix-XXXXXX, under $TMPDIR (else /tmp).
    explicit ScratchFolder(const std::string& prefix = "qel-test") {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no scratch folder in " + pattern);
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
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
};

// The test program's own scratch folder, made when first asked for and removed
// at exit: under ctest every test runs in a program of its own.
inline const ScratchFolder& ProgramScratch() {
    static const ScratchFolder folder;
    return folder;
}
