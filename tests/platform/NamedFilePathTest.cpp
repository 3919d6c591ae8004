// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Paths.h"

namespace {

namespace fs = std::filesystem;

// A game names its files in code page 1252; on disk they may lie under that
// name or under its UTF-8 rendering.
TEST(NamedFilePath, FindsTheFileUnderEitherName) {
    const fs::path folder = fs::temp_directory_path() / ("qel-named-file-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string dir = folder.string() + "/";
    std::ofstream(dir +
                  "Folie impos\xC3\xA9"
                  "e.wav")
        << "utf-8";
    std::ofstream(dir + "caf\xE9.wav") << "code page";
    std::ofstream(dir + "caf\xC3\xA9.wav") << "utf-8";
    struct Case {
        std::string named, found;
    };
    const Case cases[] = {
        {"Folie impos\xE9"
         "e.wav",
         "Folie impos\xC3\xA9"
         "e.wav"},                                   // only the UTF-8 name exists
        {"caf\xE9.wav", "caf\xE9.wav"},              // the game's own name comes first
        {"plain.wav", "plain.wav"},                  // missing, nothing to convert
        {"gar\xE7on.wav", "gar\xC3\xA7on.wav"},      // missing: the system's name is reported
        {"\x80 euro.wav", "\xE2\x82\xAC euro.wav"},  // beyond Latin-1
    };
    for (const Case& c : cases) EXPECT_EQ(qel::NamedFilePath(dir + c.named), dir + c.found) << c.named;
    // Only the file's own name is the game's: the folder stays as the system gave it.
    EXPECT_EQ(qel::NamedFilePath("/nowhere\xE9/x\xE9"), "/nowhere\xE9/x\xC3\xA9");
    fs::remove_all(folder);
}

}  // namespace
