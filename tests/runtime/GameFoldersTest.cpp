// SPDX-License-Identifier: Zlib
// A game that names itself keeps what it writes in its own per-user folders:
// saves, replays and the scratch states in the data folder, the log in the
// state folder; its dialogs open there, and nothing lands in the working
// directory.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/ScopedEnvironment.h"
#include "SavedGame.h"
#include "foundation/Console.h"
#include "platform/UserFolders.h"

using namespace savedgame;
namespace fs = std::filesystem;

namespace {

// Space-separated names for failure messages; the error_code makes a missing folder list as empty.
std::string ListFolder(const std::string& path) {
    std::string names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(path, error)) names += entry.path().filename().string() + " ";
    return names;
}

// Gives each test a home inside its folder with every XDG override unset, so folders fall back to
// their defaults under that home.
class GameFoldersTest : public SavedGameTest {
protected:
    void SetUp() override {
        SavedGameTest::SetUp();
        home = folder + "/home";
        fs::create_directory(home);
        environment.Set("HOME", home.c_str());
        for (const char* name : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "XDG_PICTURES_DIR"})
            environment.Set(name, nullptr);
        // The game's name decides the folder names, so data lands in ~/.local/share/smallgame.
        qel::SetGameIdentity("smallgame", "org.example.smallgame");
        data = home + "/.local/share/smallgame";
    }
    void TearDown() override {
        // Clears the identity so that later tests run as a game that names none.
        qel::SetGameIdentity("", "");
        SavedGameTest::TearDown();
    }
    // What the working directory holds besides the test's own assets.
    std::vector<std::string> WrittenIntoTheWorkingDirectory() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            // The test's assets, the fake home and the lock file are expected; anything else was
            // written by the game.
            if (name != "Art Assets" && name != "home" && name != "QEL.lock") names.push_back(name);
        }
        return names;
    }

    std::string home, data;
    ScopedEnvironment environment;
};

TEST_F(GameFoldersTest, SavesReplaysAndStatesByRelativeNamesGoToTheDataFolder) {
    bool statesInData = false, loaded = false;
    // Save at pass 2 and load at 3, then record, press a key and save and reload the replay,
    // checking the scratch states at pass 11.
    EngineRun::script = [&](int pass) {
        if (pass == 2) myGame->SaveGame("game.sav");
        if (pass == 3) myGame->LoadGame("game.sav");
        if (pass == 5) {
            // The load asked for at pass 3 must have been carried out by pass 5, clearing
            // loadRequested.
            loaded = !myGame->loadRequested;
            myGame->StartRecording();
        }
        if (pass == 6) PushKey(SDL_SCANCODE_RIGHT, true);
        if (pass == 8) myGame->SaveReplay("run.rep");
        if (pass == 9) myGame->LoadReplay("run.rep", false);
        if (pass == 11) {
            statesInData =
                fs::exists(data + "/gamesavestartrecording.sat") && fs::exists(data + "/gamesavewhenreplay.sat");
            myGame->EndGame();
        }
    };
    ASSERT_EQ(EngineRun::Run(), 0);
    // The message reads boxes[0] only when the expectation fails, which is exactly when a box
    // exists.
    EXPECT_TRUE(boxes.empty()) << boxes[0].text;
    EXPECT_TRUE(statesInData) << ListFolder(data);
    EXPECT_TRUE(loaded);
    // run.sar is expected beside run.rep although only run.rep was named.
    for (const char* name : {"game.sav", "run.rep", "run.sar"})
        EXPECT_TRUE(fs::is_regular_file(data + "/" + name)) << name;
    // The data folder is made readable and writable by its owner alone.
    EXPECT_EQ(fs::status(data).permissions() & fs::perms::all, fs::perms::owner_all);
    // The game's end takes its scratch states with it.
    EXPECT_FALSE(fs::exists(data + "/gamesavestartrecording.sat"));
    EXPECT_FALSE(fs::exists(data + "/gamesavewhenreplay.sat"));
    EXPECT_TRUE(fs::is_regular_file(home + "/.local/state/smallgame/Qel.log"));
    EXPECT_EQ(WrittenIntoTheWorkingDirectory(), std::vector<std::string>{});
}

TEST_F(GameFoldersTest, DialogsOpenInTheDataFolderAndScreenshotsInThePicturesFolder) {
    const std::string pictures = home + "/Bilder";
    struct Case {
        const char* name;
        bool named;
        bool userDirs;  // user-dirs.dirs names an existing pictures folder
        std::string saves, screenshots;
    };
    const Case cases[] = {
        {"with a pictures folder", true, true, data, pictures},
        {"without one", true, false, data, data},
        {"a game that names none: the current directory", false, true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without ~/.config, so a user-dirs.dirs left by the previous case cannot
        // carry over.
        fs::remove_all(home + "/.config");
        if (c.userDirs) {
            fs::create_directories(home + "/.config");
            fs::create_directories(pictures);
            // Points the pictures folder at $HOME/Bilder, made just above so that it exists.
            std::ofstream(home + "/.config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
        }
        qel::SetGameIdentity(c.named ? "smallgame" : "", "");
        std::vector<std::string> opened;
        // Records where each dialog opens and answers false, as if cancelled, so nothing is
        // written.
        SetFileDialogAnswerForTests([&opened](const FileDialogRequest& request, std::string&) {
            opened.push_back(request.folder);
            return false;
        });
        // Seven calls are made but five dialog folders are expected: four in the saves folder,
        // then the screenshot's.
        EngineRun::script = [](int pass) {
            if (pass != 2) return;
            myGame->SaveGame();
            myGame->RealSaveGame();
            myGame->LoadGame();
            myGame->RealLoadGame();
            myGame->SaveReplay();
            myGame->LoadReplay();
            myGame->SaveScreenShot();
            myGame->EndGame();
        };
        ASSERT_EQ(EngineRun::Run(), 0);
        EXPECT_EQ(opened, (std::vector<std::string>{c.saves, c.saves, c.saves, c.saves, c.screenshots}));
        if (!c.saves.empty()) {
            // The data folder exists even though every dialog was cancelled.
            EXPECT_TRUE(fs::is_directory(c.saves)) << "made for the dialog";
        }
    }
}

TEST_F(GameFoldersTest, ADataFolderThatCannotBeWrittenIsSaidOnceAndTheGamePlaysOn) {
    // A file where the data folder's parent should be: nothing can be made there.
    std::ofstream(home + "/blocked") << "x";
    // The data home lies under a regular file, so the smallgame folder beneath it cannot be made.
    environment.Set("XDG_DATA_HOME", (home + "/blocked").c_str());
    int lastPass = 0;
    std::string consoleText;
    EngineRun::script = [&](int pass) {
        lastPass = pass;
        // Saves on five passes and a recording at pass 4, yet exactly one box is expected.
        if (pass >= 2 && pass <= 6) myGame->SaveGame("auto.sav");
        if (pass == 4) myGame->StartRecording();
        if (pass == 9) consoleText = static_cast<const char*>(*pConsole);
        if (pass == 10) myGame->EndGame();
    };
    ASSERT_EQ(EngineRun::Run(), 0);
    // Reaching pass 10 shows that the failed writes did not stop the game.
    EXPECT_GE(lastPass, 10);
    const std::string said = "The folder " + home + "/blocked/smallgame cannot be written: the game is not saved.";
    ASSERT_EQ(boxes.size(), 1u) << "not a box at every save";
    EXPECT_EQ(boxes[0].text, said);
    std::ifstream logFile(home + "/.local/state/smallgame/Qel.log");
    const std::string log((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find(said), std::string::npos) << log;
    // The first and last places of the text are the same, so the log holds it once.
    EXPECT_EQ(log.find(said), log.rfind(said)) << "said once: " << log;
    EXPECT_EQ(log.find("User Error"), std::string::npos) << "a player's fault, not a programmer's: " << log;
    EXPECT_EQ(consoleText.find("cannot be written"), std::string::npos)
        << "the box said it; the console stays empty unless the player opens it: " << consoleText;
    EXPECT_EQ(WrittenIntoTheWorkingDirectory(), std::vector<std::string>{});
}

}  // namespace
