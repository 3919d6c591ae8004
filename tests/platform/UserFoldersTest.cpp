// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../support/ScopedEnvironment.h"
#include "platform/Process.h"
#include "platform/UserFolders.h"

namespace {

namespace fs = std::filesystem;
using qel::UserFolder;

// A fresh HOME with every XDG base variable unset, and no game named.
class UserFoldersTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the trailing XXXXXX in place and creates the folder with mode 0700, so
        // afterwards pattern holds the new HOME's path; the assertion stops the test if no folder
        // could be made.
        std::string pattern = (fs::temp_directory_path() / "qel-folders-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        home = pattern;
        environment.Set("HOME", home.c_str());
        // Passing nullptr unsets each variable, so every test starts from HOME's defaults whatever
        // the surrounding shell exported.
        for (const char* name : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_PICTURES_DIR"})
            environment.Set(name, nullptr);
    }
    void TearDown() override {
        // The game identity outlives a test, and the next test may expect no game to be named; an
        // empty name puts that state back.
        qel::SetGameIdentity("", "");
        std::error_code ignored;
        // Permissions are widened before removal in case a test narrowed them, and errors are
        // swallowed so a half-made HOME never fails teardown.
        fs::permissions(home, fs::perms::owner_all, ignored);
        fs::remove_all(home, ignored);
    }
    // Creates the folder below HOME with any missing parents and returns its full path, for cases
    // that need a folder that really exists.
    std::string Made(const std::string& relative) const {
        fs::create_directories(home + "/" + relative);
        return home + "/" + relative;
    }
    // Writes the given text as HOME/.config/user-dirs.dirs, which is where PicturesFolder finds
    // XDG_PICTURES_DIR while XDG_CONFIG_HOME is unset.
    void UserDirs(const std::string& text) const {
        fs::create_directories(home + "/.config");
        std::ofstream(home + "/.config/user-dirs.dirs") << text;
    }

    std::string home;
    ScopedEnvironment environment;
};

TEST_F(UserFoldersTest, FoldersFollowTheBaseVariablesOrTheHomeDefaults) {
    struct Case {
        const char* name;
        const char* data;  // the variables' values, null: unset
        const char* state;
        const char* config;
        std::string expectedData, expectedState, expectedConfig;  // "~" stands for HOME
    };
    // In "one spelling", doubled slashes, ".", ".." and trailing slashes all reduce, so
    // "/srv/x/../c/" gives "/srv/c/nolt"; relative and empty values fall back to HOME's defaults
    // as though the variable were unset.
    const Case cases[] = {
        {"unset: HOME's defaults", nullptr, nullptr, nullptr, "~/.local/share/nolt", "~/.local/state/nolt",
         "~/.config/nolt"},
        {"absolute values", "/srv/d", "/srv/s", "/srv/c", "/srv/d/nolt", "/srv/s/nolt", "/srv/c/nolt"},
        {"one spelling", "/srv//d/", "/srv/./s", "/srv/x/../c/", "/srv/d/nolt", "/srv/s/nolt", "/srv/c/nolt"},
        {"relative values are ignored", "d", "./s", "c/", "~/.local/share/nolt", "~/.local/state/nolt",
         "~/.config/nolt"},
        {"empty values are ignored", "", "", "", "~/.local/share/nolt", "~/.local/state/nolt", "~/.config/nolt"},
        {"one set, the others defaults", nullptr, "/run/s", nullptr, "~/.local/share/nolt", "/run/s/nolt",
         "~/.config/nolt"},
    };
    // Each folder ends in the game's name "nolt"; the desktop id plays no part in these paths.
    ASSERT_TRUE(qel::SetGameIdentity("nolt", "org.qelengine.nolt"));
    for (const Case& c : cases) {
        // All three variables are set again on every pass, so a case never inherits the values of
        // the case before it.
        environment.Set("XDG_DATA_HOME", c.data);
        environment.Set("XDG_STATE_HOME", c.state);
        environment.Set("XDG_CONFIG_HOME", c.config);
        // A leading "~" becomes the fixture's HOME, e.g. "~/.config/nolt" becomes home +
        // "/.config/nolt"; any other path passes through unchanged.
        auto expected = [this](const std::string& path) { return path[0] == '~' ? home + path.substr(1) : path; };
        EXPECT_EQ(qel::UserFolderPath(UserFolder::Data), expected(c.expectedData)) << c.name;
        EXPECT_EQ(qel::UserFolderPath(UserFolder::State), expected(c.expectedState)) << c.name;
        EXPECT_EQ(qel::UserFolderPath(UserFolder::Config), expected(c.expectedConfig)) << c.name;
    }
}

TEST_F(UserFoldersTest, OnlyANameThatCanBeAFolderNamesTheGame) {
    // Before any name is set, the path is empty rather than HOME's default folder.
    EXPECT_EQ(qel::UserFolderPath(UserFolder::Data), "") << "no game named yet";
    ASSERT_TRUE(qel::SetGameIdentity("nolt", "org.qelengine.nolt"));
    // Each rejected name (a dot entry, a separator, an absolute path) returns false and leaves the
    // earlier name and desktop id in place.
    for (const char* bad : {".", "..", "a/b", "/nolt"}) {
        EXPECT_FALSE(qel::SetGameIdentity(bad, "x")) << bad;
        EXPECT_EQ(qel::GameName(), "nolt") << bad;
        EXPECT_EQ(qel::GameDesktopId(), "org.qelengine.nolt") << bad;
    }
    // An empty name is accepted and unnames the game, after which paths are empty and creation
    // fails.
    EXPECT_TRUE(qel::SetGameIdentity("", ""));
    EXPECT_EQ(qel::UserFolderPath(UserFolder::State), "");
    EXPECT_FALSE(qel::CreateUserFolder(UserFolder::Data));
}

TEST_F(UserFoldersTest, AFolderIsMadeWithItsParentsForThePlayerAlone) {
    // An empty desktop id is allowed, since only the name shapes the folder.
    ASSERT_TRUE(qel::SetGameIdentity("nolt", ""));
    // With XDG_STATE_HOME unset, this makes HOME/.local/state/nolt, creating .local and
    // .local/state on the way.
    ASSERT_TRUE(qel::CreateUserFolder(UserFolder::State));
    const fs::path made = qel::UserFolderPath(UserFolder::State);
    EXPECT_TRUE(fs::is_directory(made));
    // The base folders made on the way are the player's alone too; one that
    // was there keeps its own.
    fs::permissions(home, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    // made, its parent and its grandparent are nolt, state and .local, so every folder the call
    // created must be exactly owner rwx; masking with perms::all ignores bits outside the 0777
    // range.
    for (const fs::path& folder : {made, made.parent_path(), made.parent_path().parent_path()})
        EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all) << folder;
    EXPECT_EQ(fs::status(home).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    // A second call on a folder that already exists still succeeds.
    EXPECT_TRUE(qel::CreateUserFolder(UserFolder::State)) << "one that is there is fine";

    // A base folder that cannot hold it: a file in its place.
    std::ofstream(home + "/file") << "x";
    // The value is absolute, so it is used, but it names a regular file, so no folder can be made
    // under it and the call returns false.
    environment.Set("XDG_DATA_HOME", (home + "/file").c_str());
    EXPECT_FALSE(qel::CreateUserFolder(UserFolder::Data));
}

TEST_F(UserFoldersTest, ThePicturesFolderIsTheUserDirsOne) {
    // These folders must exist, because a configured folder that is absent counts as none, as the
    // "Gone" case shows.
    const std::string pictures = Made("Pictures"), bilder = Made("Bilder"), quoted = Made("My \"Shots\"");
    struct Case {
        const char* name;
        std::string file;         // user-dirs.dirs, empty: none
        const char* environment;  // XDG_PICTURES_DIR, null: unset
        std::string expected;
    };
    // $HOME expands, an escaped quote unescapes, the last assignment wins and the file beats the
    // environment variable; a commented, relative or missing value, or HOME itself, gives an empty
    // path.
    const Case cases[] = {
        {"below HOME", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", nullptr, pictures},
        {"absolute, among others",
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"" + home +
             "/Bilder\"\n",
         nullptr, bilder},
        {"shell escapes", "XDG_PICTURES_DIR=\"$HOME/My \\\"Shots\\\"\"\n", nullptr, quoted},
        {"the last line wins", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_PICTURES_DIR=\"$HOME/Pictures\"\n", nullptr,
         pictures},
        {"the file over the environment", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/tmp", pictures},
        {"the environment without the file", "", "/tmp", "/tmp"},
        {"a commented line", "#XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", nullptr, ""},
        {"a relative value", "XDG_PICTURES_DIR=\"Pictures\"\n", nullptr, ""},
        {"a folder that is not there", "XDG_PICTURES_DIR=\"$HOME/Gone\"\n", nullptr, ""},
        {"switched off: HOME itself", "XDG_PICTURES_DIR=\"$HOME/\"\n", nullptr, ""},
        {"nothing at all", "", nullptr, ""},
    };
    for (const Case& c : cases) {
        std::error_code ignored;
        // Removing the file before each case keeps it from leaking into the next case, and an
        // empty file field leaves no file at all.
        fs::remove(home + "/.config/user-dirs.dirs", ignored);
        if (!c.file.empty()) UserDirs(c.file);
        environment.Set("XDG_PICTURES_DIR", c.environment);
        EXPECT_EQ(qel::PicturesFolder(), c.expected) << c.name;
    }
    // XDG_CONFIG_HOME moves the file too.
    const std::string config = Made("elsewhere");
    std::ofstream(config + "/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    // The file is now read from XDG_CONFIG_HOME, and HOME/.config holds no user-dirs.dirs after
    // the last case, so Bilder can only come from here.
    environment.Set("XDG_CONFIG_HOME", config.c_str());
    EXPECT_EQ(qel::PicturesFolder(), bilder);
}

TEST(ExecutableFolder, IsTheFolderOfTheRunningProgram) {
    const std::string folder = qel::ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(fs::path(folder).is_absolute());
    // The test binary is named test_platform, so its folder must hold a regular file of that name.
    EXPECT_TRUE(fs::is_regular_file(fs::path(folder) / "test_platform"));
}

}  // namespace
