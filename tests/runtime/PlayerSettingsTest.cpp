// SPDX-License-Identifier: Zlib
// The player's settings: their text, read and written whole; kept between
// runs in the game's config folder; a damaged file reported once and replaced;
// the volumes on the mixer and the display mode as F12 leaves it.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "SavedGame.h"
#include "platform/AudioDevice.h"
#include "platform/UserFolders.h"
#include "runtime/PlayerSettings.h"
#include "runtime/ScreenNoticeInternal.h"
#include "runtime/SettingsFileInternal.h"

using namespace savedgame;

namespace {

// Reads in binary mode so that line endings and any bytes that are not text reach the comparison
// unchanged.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates the parent folders first, because the game's config folder inside the test's folder does
// not exist before a run writes it. The stream is a temporary, so the file is flushed and closed
// before the function returns.
void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Counts matches that may overlap, because each search restarts one character past the previous
// match. For example, "aaa" holds "aa" twice: one match at 0, one at 1, then npos.
int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Settings that are moved away from the defaults in the display, in both volumes and mutes, and in
// a two-line pad mapping. The round trip then checks values that a parser falling back to the
// defaults would lose.
qel::PlayerSettings Changed() {
    qel::PlayerSettings s;
    s.fullScreen = true;
    s.windowWidth = 1280;
    s.windowHeight = 960;
    s.vsync = false;
    s.musicVolume = 35;
    s.musicMuted = true;
    s.effectsVolume = 0;
    s.effectsMuted = true;
    s.padMapping = {"03000000de2800000112000001000000,Pad #1,a:b0,b:b1", "jump = a"};
    return s;
}

// Formats each value and parses the text back over default settings. Equality with the input shows
// that Format writes every field Parse reads, for both the default and the changed values.
TEST(PlayerSettingsText, RoundTripKeepsEveryField) {
    for (const qel::PlayerSettings& s : {qel::PlayerSettings(), Changed()}) {
        std::string problem;
        const auto read = settingsfile::Parse(settingsfile::Format(s), qel::PlayerSettings(), problem);
        ASSERT_TRUE(read) << problem;
        EXPECT_EQ(*read, s);
    }
}

// The first text is refused because EFFECTS_MUTED is not a known key. The second shows that a '#'
// comment, blank lines, spaces around '=', a CRLF ending and "off" are all accepted, and that keys
// the text leaves out keep the given defaults, here fullScreen true.
TEST(PlayerSettingsText, KeysItDoesNotGiveKeepTheDefaults) {
    qel::PlayerSettings defaults;
    defaults.fullScreen = true;  // as the game's display mode says
    std::string problem;
    const auto read = settingsfile::Parse(
        "# edited by hand\n\n  music_volume =  40   # quieter\r\nEFFECTS_MUTED = yes\n", defaults, problem);
    ASSERT_FALSE(read) << "keys are lower case";
    const auto good =
        settingsfile::Parse("# edited by hand\n\n  music_volume =  40   # quieter\r\nvsync=off", defaults, problem);
    ASSERT_TRUE(good) << problem;
    qel::PlayerSettings expected = defaults;
    expected.musicVolume = 40;
    expected.vsync = false;
    EXPECT_EQ(*good, expected);
}

TEST(PlayerSettingsText, DamagedTextsAreRefusedNamingTheirLine) {
    const struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {"vsync = yes\nloudness = 11\n", "line 2: unknown key \"loudness\""},
        {"music_volume = 101\n", "line 1: music_volume must be percent, 0-100, not \"101\""},
        {"music_volume = -1\n", "line 1: music_volume must be percent"},
        {"effects_volume = 50%\n", "line 1: effects_volume must be percent"},
        {"window_width = 0\n", "line 1: window_width must be pixels"},
        {"fullscreen = maybe\n", "line 1: fullscreen must be yes or no, not \"maybe\""},
        {"vsync = no\n\nvsync = yes\n", "line 3: vsync is given again (first on line 1)"},
        {"just some words\n", "line 1: no '=' in \"just some words\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string problem;
        EXPECT_FALSE(settingsfile::Parse(c.text, qel::PlayerSettings(), problem));
        // rfind at position 0 checks the expected text only as a prefix, so a message may go on
        // after the part given in the case.
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << problem;
    }
    std::string problem;
    // The explicit length of 17 keeps the embedded zero bytes in the view, where a plain char
    // pointer would stop. The second line holds bytes that are not text, and the parser names that
    // line.
    EXPECT_FALSE(settingsfile::Parse(std::string_view("vsync = no\n\x7f"
                                                      "ELF\0\0",
                                                      17),
                                     {}, problem));
    EXPECT_EQ(problem, "line 2: it is not text");
}

// Runs of a game named "qeltest" whose config folder lies in the test's own.
class PlayerSettingsRun : public SavedGameTest {
protected:
    void SetUp() override {
        SavedGameTest::SetUp();
        // The game's own folders lie in the test's: its settings, its log, its saves.
        for (const char* variable : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME"})
            environment.Set(variable, (std::filesystem::path(folder) / variable).c_str());
        qel::SetGameIdentity("qeltest", "");
        // The paths the engine is expected to use: the settings file under the config home and the
        // log under the state home, each inside a folder named after the game.
        file = std::filesystem::path(folder) / "XDG_CONFIG_HOME" / "qeltest" / "settings.ini";
        log = std::filesystem::path(folder) / "XDG_STATE_HOME" / "qeltest" / "Qel.log";
    }
    // Undoes what the runs change in the process: the game identity, both mixer groups' volumes
    // and mutes, and the windowed flag that F12 or a settings file may clear. Later tests then
    // start from the defaults.
    void TearDown() override {
        qel::SetGameIdentity("", "");
        for (qel::MixGroup g : {qel::MixGroup::Music, qel::MixGroup::Effects}) {
            qel::SetGroupVolume(g, 100);
            qel::SetGroupMuted(g, false);
        }
        _IsWindowed = true;
        SavedGameTest::TearDown();
    }
    // A run that ends at pass `last`, with `each` called at every pass.
    int RunTo(int last, const std::function<void(int)>& each = {}) {
        // Calls each before ending on pass last, so a hook can still act on the final pass.
        EngineRun::script = [&](int pass) {
            if (each) each(pass);
            if (pass == last) myGame->EndGame();
        };
        return EngineRun::Run();
    }

    std::filesystem::path file, log;
};

// Three runs in one process. The first changes nothing and so writes no file. The second toggles
// to full screen with F12, which is written to the file. The third must already be full screen on
// pass 1, before any key, so the mode came from the file.
TEST_F(PlayerSettingsRun, F12IsRecordedAndTheNextRunStartsAsItWasLeft) {
    ASSERT_EQ(RunTo(3), 0);
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing changed, nothing written";
    EXPECT_EQ(qel::CurrentSettings(), qel::PlayerSettings());

    ASSERT_EQ(RunTo(6,
                    [](int pass) {
                        // The second argument is true on pass 3 and false on pass 4: a press, then
                        // a release, which makes one toggle.
                        if (pass == 3 || pass == 4) PushKey(SDL_SCANCODE_F12, pass == 3);
                    }),
              0);
    std::string problem;
    auto kept = settingsfile::Read(file.string(), {}, problem);
    ASSERT_TRUE(kept) << problem;
    EXPECT_TRUE(kept->fullScreen);

    bool windowedAtStart = true;
    ASSERT_EQ(RunTo(3,
                    [&](int pass) {
                        if (pass == 1) windowedAtStart = _IsWindowed;
                    }),
              0);
    EXPECT_FALSE(windowedAtStart);
}

// The player chose full screen after saving in a window: LOAD keeps the
// player's choice, on the screen and in the file.
TEST_F(PlayerSettingsRun, ALoadedSaveKeepsThePlayersDisplayMode) {
    bool windowedAfterLoad = true, fullScreenKeptBeforeLoad = false;
    std::string problem;
    // The save on pass 2 is made while still windowed, and F12 follows on passes 3 and 4. Pass 7
    // first confirms the file already records full screen, then loads the windowed save and reads
    // the display flag at once.
    ASSERT_EQ(RunTo(12,
                    [&](int pass) {
                        if (pass == 2) SaveNow("windowed.sav");
                        if (pass == 3 || pass == 4) PushKey(SDL_SCANCODE_F12, pass == 3);
                        if (pass == 7) {
                            auto kept = settingsfile::Read(file.string(), {}, problem);
                            fullScreenKeptBeforeLoad = kept && kept->fullScreen;
                            LoadNow("windowed.sav");
                            windowedAfterLoad = _IsWindowed;
                        }
                    }),
              0);
    EXPECT_TRUE(fullScreenKeptBeforeLoad) << problem;
    EXPECT_FALSE(windowedAfterLoad) << "the save's display mode replaced the player's";
    auto kept = settingsfile::Read(file.string(), {}, problem);
    ASSERT_TRUE(kept) << problem;
    EXPECT_TRUE(kept->fullScreen);
}

TEST_F(PlayerSettingsRun, VolumesOfTheFileReachTheMixer) {
    // Written before the run, so the engine reads it at start. music_muted is not given, so music
    // stays unmuted by default.
    WriteText(file, "music_volume = 30\neffects_volume = 70\neffects_muted = yes\n");
    int music = -1, effects = -1;
    // Each starts opposite to its expected value, so a pass-2 hook that never ran fails the
    // checks.
    bool musicMuted = true, effectsMuted = false;
    ASSERT_EQ(RunTo(3,
                    [&](int pass) {
                        if (pass != 2) return;
                        music = qel::GroupVolume(qel::MixGroup::Music);
                        effects = qel::GroupVolume(qel::MixGroup::Effects);
                        musicMuted = qel::GroupMuted(qel::MixGroup::Music);
                        effectsMuted = qel::GroupMuted(qel::MixGroup::Effects);
                    }),
              0);
    EXPECT_EQ(music, 30);
    EXPECT_EQ(effects, 70);
    EXPECT_FALSE(musicMuted);
    EXPECT_TRUE(effectsMuted);
}

TEST_F(PlayerSettingsRun, ADamagedFileIsReportedOnceAndReplacedWithTheDefaults) {
    const std::string damaged = "music_volume = loud\n";
    // Each damaged file is kept under a name of its own: a later one never
    // replaces what an earlier one held.
    const std::string texts[] = {damaged, std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)};
    const std::string asides[] = {file.string() + ".bad", file.string() + ".bad.2"};
    // The first round holds a bad value and the second holds binary data. Each run must log the
    // damage exactly once, naming the file and where it was moved, rewrite the file with formatted
    // defaults, and leave music at 100. The second aside gets ".bad.2" because ".bad" already
    // exists from the first round.
    for (int i = 0; i < 2; ++i) {
        WriteText(file, texts[i]);
        ASSERT_EQ(RunTo(4), 0) << "the game runs all the same";
        const std::string logged = ReadText(log);
        EXPECT_EQ(Occurrences(logged, "The settings file " + file.string() + " is damaged"), 1) << logged;
        EXPECT_EQ(Occurrences(logged, "it is kept as " + asides[i] + "."), 1) << logged;
        EXPECT_EQ(ReadText(file), settingsfile::Format(qel::PlayerSettings()));
        EXPECT_EQ(qel::GroupVolume(qel::MixGroup::Music), 100);
    }
    for (int i = 0; i < 2; ++i) EXPECT_EQ(ReadText(asides[i]), texts[i]) << "what the player wrote is kept aside";
    // A further run reads the rewritten file and logs no damage.
    ASSERT_EQ(RunTo(3), 0);
    EXPECT_EQ(Occurrences(ReadText(log), "is damaged"), 0) << "the replaced file is good";
}

TEST_F(PlayerSettingsRun, AFolderInTheSettingsFilesPlaceIsLeftWhereItIs) {
    // A folder replaces the settings file. The run uses the defaults without moving the folder
    // aside, and the test removes it at the end while it is still empty.
    std::filesystem::remove(file);
    std::filesystem::create_directories(file);
    ASSERT_EQ(RunTo(3), 0) << "the game runs with the defaults";
    EXPECT_TRUE(std::filesystem::is_directory(file));
    EXPECT_FALSE(std::filesystem::exists(file.string() + ".bad"));
    std::filesystem::remove(file);
}

// Music starts at 100, is muted, then steps by -30 to 70, and that step clears the mute. Twelve
// +10 steps on effects pass the cap from any start in 0–100 and stop at 100. The notice shows the
// last group stepped, and the file keeps the values without an explicit save.
TEST_F(PlayerSettingsRun, VolumeStepsAreClampedKeptAndShown) {
    std::string shown;
    ASSERT_EQ(RunTo(3,
                    [&](int pass) {
                        if (pass != 2) return;
                        qel::ToggleMusicMuted();
                        qel::StepMusicVolume(-30);  // a step ends the mute
                        for (int i = 0; i < 12; ++i) qel::StepEffectsVolume(10);
                        if (ScreenNotice::Volume().Shown()) shown = ScreenNotice::Volume().Text();
                    }),
              0);
    EXPECT_EQ(shown, "Effects 100%");
    std::string problem;
    auto kept = settingsfile::Read(file.string(), {}, problem);
    ASSERT_TRUE(kept) << problem;
    EXPECT_EQ(kept->musicVolume, 70);
    EXPECT_FALSE(kept->musicMuted);
    EXPECT_EQ(kept->effectsVolume, 100);
    EXPECT_EQ(qel::GroupVolume(qel::MixGroup::Music), 70);
}

}  // namespace
