// SPDX-License-Identifier: Zlib
// A run of the test game as a process of its own: a fresh folder per test for
// its working directory, with a runtime folder of its own, so that its
// single-instance lock is nobody else's.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <system_error>

class TestGameProcess : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qel-testgame-XXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::create_directory(RuntimeFolder());
        std::filesystem::permissions(RuntimeFolder(), std::filesystem::perms::owner_all);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::filesystem::path RuntimeFolder() const { return root / "runtime"; }

    std::filesystem::path root;
};
