// SPDX-License-Identifier: Zlib
// MIDI music across a save's load and a replay's start and end: the music the
// level played before plays after, however many files there are; a file that
// must stay silent is reported.
#include <string>

#include "../sound/SoundFixture.h"
#include "SavedGame.h"
#include "foundation/UserError.h"
#include "sound/MidiFile.h"

using namespace savedgame;

namespace {

// The level's MIDI files that have a performance and play.
int Heard() {
    int heard = 0;
    List& files = gNode->MidiFiles();
    for (node* p = files.Head(); !p->EOList(); p = p->Next())
        heard += static_cast<MidiFile*>(p)->HasPerformance() && static_cast<MidiFile*>(p)->IsPlaying();
    return heard;
}

class MidiAcrossLoads : public SavedGameTest {
protected:
    // Each level of the small game plays `files` looping MIDI files.
    void PlayMidiFiles(int files) {
        soundtest::WriteFile(std::filesystem::path(folder) / "Art Assets" / "Sounds" / "Music" / "tune.mid",
                             soundtest::Midi());
        EngineRun::buildLevel = [files](GameNode* level) {
            SmallGame::BuildLevel(level);
            for (int i = 0; i < files; ++i) {
                const std::string name = "tune" + std::to_string(i);
                ASSERT_TRUE(level->AddMidiFile(name.c_str(), "tune.mid", true));
                level->PlayMidiFile(name.c_str());
            }
        };
    }
};

TEST_F(MidiAcrossLoads, NineFilesPlayOnAfterALoadAndAReplaysStartAndEnd) {
    PlayMidiFiles(9);
    int atStart = 0, afterLoad = 0, inReplay = 0, afterReplay = 0;
    bool replaying = false;
    EngineRun::script = [&](int pass) {
        if (pass == 2) {
            atStart = Heard();
            SaveNow("music.sav");
            LoadNow("music.sav");
            afterLoad = Heard();
            myGame->StartRecording();
        }
        if (pass == 6) myGame->Replay(false);
        if (pass == 8) {
            replaying = myGame->ReplayMode();
            inReplay = Heard();
        }
        if (pass == 20) {
            afterReplay = Heard();
            myGame->EndGame();
        }
    };
    ASSERT_EQ(EngineRun::Run(), 0);
    EXPECT_EQ(atStart, 9);
    EXPECT_EQ(afterLoad, 9);
    EXPECT_TRUE(replaying);
    EXPECT_EQ(inReplay, 9);
    EXPECT_EQ(afterReplay, 9);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MidiAcrossLoads, FilesBeyondTheBoundAreReportedNotSilentlyLost) {
    PlayMidiFiles(17);
    int heard = 0;
    std::string report;
    EngineRun::script = [&](int pass) {
        if (pass != 2) return;
        heard = Heard();
        report = _UE.ErrorMessage;
        myGame->EndGame();
    };
    ASSERT_EQ(EngineRun::Run(), 0);
    EXPECT_EQ(heard, 16);
    EXPECT_EQ(report, "The MIDI file tune.mid stays silent: as many MIDI files as may play at once already do.");
}

}  // namespace
