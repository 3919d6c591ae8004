// SPDX-License-Identifier: Zlib
#include "SoundFixture.h"
#include "platform/MidiPlayer.h"
#include "sound/LevelSounds.h"
#include "sound/MidiFile.h"
#include "sound/Sound.h"
#include "sound/StreamedSound.h"

using namespace soundtest;

namespace {

// Adds nothing to SoundTest and only gives these tests a name of their own.
class LevelSoundsTest : public SoundTest {};

// Each add puts its object at the head of its list, so B, added second, is Head and A is its Next.
// Ids count from 1 for each kind: sounds get 1 and 2, and the one streamed sound and one MIDI file
// each get 1.
TEST_F(LevelSoundsTest, AddedSoundsGetIdsAndGoToTheFront) {
    Sfx("a.wav", Wave(1, 8, 8000, Ramp(8)));
    Music("a.wav", Wave(1, 8, 8000, Ramp(8)));
    Music("a.mid", Midi());
    ASSERT_TRUE(sound::AddSFX(*level, "A", "a.wav", false, 50));
    ASSERT_TRUE(sound::AddSFX(*level, "B", "a.wav", true, 150));
    ASSERT_TRUE(sound::AddMusic(*level, "M", "a.wav", true));
    ASSERT_TRUE(sound::AddMidiFile(*level, "T", "a.mid", true));
    Sound* first = static_cast<Sound*>(level->Sounds().Head());
    Sound* second = static_cast<Sound*>(first->Next());
    EXPECT_STREQ(first->Name(), "B");
    EXPECT_EQ(first->Id(), 2);
    // The percentage was given as 150 and reads back as 100.
    EXPECT_EQ(first->PlayPercentage(), 100);
    EXPECT_TRUE(first->Loop());
    EXPECT_STREQ(second->Name(), "A");
    EXPECT_EQ(second->Id(), 1);
    EXPECT_STREQ(first->FileName(), "a.wav");  // the file as passed, not the path
    EXPECT_EQ(static_cast<StreamedSound*>(level->StreamedSounds().Head())->Id(), 1);
    EXPECT_EQ(static_cast<MidiFile*>(level->MidiFiles().Head())->Id(), 1);
    // The level's sound-id counter holds the last id given, 2.
    EXPECT_EQ(level->IdCounter(GameNode::SoundIds), 2);
    // Adding a null sound fails and adds nothing.
    EXPECT_FALSE(sound::Add(*level, static_cast<Sound*>(nullptr)));
}

// Each kind of missing file gives exactly one report, and all three lists stay empty.
TEST_F(LevelSoundsTest, MissingFilesAreReportedWithTheirPathAndAddNothing) {
    const struct {
        const char* what;
        // The add to try on the level; it must return false.
        bool (*add)(GameNode&);
        // printf format that gets the full path of the file.
        const char* message;
        // Signature expected as the report's target.
        const char* target;
        // Folder under root that the path is built in: SFX for effects, Music for streamed sounds
        // and MIDI.
        const char* folder;
    } cases[] = {
        {"sfx", [](GameNode& l) { return sound::AddSFX(l, "x", "none.wav", false, 0); },
         "The sound file %s does not exist.", "bool GameNode::AddSFX(char *,char *,bool,int)", "SFX"},
        {"music", [](GameNode& l) { return sound::AddMusic(l, "x", "none.wav", false); },
         "The streamed sound file %s does not exist.", "bool GameNode::AddMusic(char *,char *,bool)", "Music"},
        {"midi", [](GameNode& l) { return sound::AddMidiFile(l, "x", "none.mid", false); },
         "The MIDI file %s does not exist.", "bool GameNode::AddMidiFile(char *,char *,bool)", "Music"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const unsigned reports = UserError::Errors.Size();
        EXPECT_FALSE(c.add(*level));
        ASSERT_EQ(UserError::Errors.Size(), reports + 1);
        // The expected path is the folder joined to root plus "/" and the file, for example
        // root/Music/none.mid in the midi case.
        const std::string path =
            (root / c.folder).string() + "/" + (std::string(c.what) == "midi" ? "none.mid" : "none.wav");
        // 600 bytes hold root's path and the text; a longer path would be cut off by snprintf and
        // the comparison would fail.
        char message[600];
        std::snprintf(message, sizeof message, c.message, path.c_str());
        EXPECT_STREQ(UserError::Errors[reports].ErrorMessage, message);
        EXPECT_STREQ(UserError::Errors[reports].TargetFunction, c.target);
    }
    EXPECT_EQ(level->Sounds().Count() + level->StreamedSounds().Count() + level->MidiFiles().Count(), 0);
}

// Files registered as program resources, typed WAVE and midi, are added with no file placed in SFX
// or Music. The effect still gets its buffer.
TEST_F(LevelSoundsTest, ProgramResourcesNeedNoFile) {
    Resources({{"WAVE", "boom.wav"}, {"midi", "theme.mid"}}, {Wave(1, 8, 8000, Ramp(8)), Midi()});
    EXPECT_TRUE(sound::AddSFX(*level, "boom", "boom.wav", false, 0));
    EXPECT_TRUE(sound::AddMusic(*level, "boom", "boom.wav", false));
    EXPECT_TRUE(sound::AddMidiFile(*level, "theme", "theme.mid", false));
    EXPECT_TRUE(static_cast<Sound*>(level->Sounds().Head())->HasBuffer());
}

// The three are found by the names given to the add calls. Stopping by name clears IsPlaying for
// music and MIDI.
TEST_F(LevelSoundsTest, PlayAndStopByName) {
    Sfx("a.wav", Wave(1, 8, 44100, Ramp(800)));
    Music("a.wav", Wave(1, 8, 44100, Ramp(800)));
    Music("a.mid", Midi());
    sound::AddSFX(*level, "fx", "a.wav", false, 0);
    sound::AddMusic(*level, "song", "a.wav", true);
    sound::AddMidiFile(*level, "tune", "a.mid", true);
    auto* fx = static_cast<Sound*>(level->Sounds().Head());
    auto* song = static_cast<StreamedSound*>(level->StreamedSounds().Head());
    auto* tune = static_cast<MidiFile*>(level->MidiFiles().Head());
    sound::PlaySFX("fx");
    sound::PlayMusic("song");
    sound::PlayMidiFile("tune");
    EXPECT_TRUE(fx->IsPlaying());
    EXPECT_TRUE(song->IsPlaying());
    EXPECT_TRUE(tune->IsPlaying());
    sound::StopMusic("song");
    sound::StopMidiFile("tune");
    EXPECT_FALSE(song->IsPlaying());
    EXPECT_FALSE(tune->IsPlaying());

    // The level is named so that the second report's message can quote "Level_1".
    const unsigned reports = UserError::Errors.Size();
    level->Name("Level_1");
    sound::PlaySFX("nope");
    // The search reports, then the level's operation with its own target.
    ASSERT_EQ(UserError::Errors.Size(), reports + 2);
    // The level's report comes second, at reports + 1. Its message joins the search's text to a
    // note that the name is the one given to AddSFX.
    EXPECT_STREQ(UserError::Errors[reports + 1].TargetFunction, "void GameNode::PlaySFX(const char *)");
    EXPECT_STREQ(UserError::Errors[reports + 1].ErrorMessage,
                 "The sound file nope does not exist. No sound effect of the level \"Level_1\" is named \"nope\": the "
                 "name is the one given to AddSFX, not a file's.");
}

// Both use the same file. unwanted was added last, so it is Head and wanted is its Next.
TEST_F(LevelSoundsTest, WantedMidiMusicRestartsAfterADisplaySwitch) {
    Music("a.mid", Midi());
    sound::AddMidiFile(*level, "wanted", "a.mid", true);
    sound::AddMidiFile(*level, "unwanted", "a.mid", true);
    auto* unwanted = static_cast<MidiFile*>(level->MidiFiles().Head());
    auto* wanted = static_cast<MidiFile*>(unwanted->Next());
    wanted->Play();
    wanted->Performance()->Stop();  // the performance stopped under it
    // Only a MIDI file whose Play left it wanted is started again. unwanted was never played, so
    // it stays silent.
    sound::RestartWantedMidiFiles(*level);
    EXPECT_TRUE(wanted->IsPlaying());
    EXPECT_FALSE(unwanted->IsPlaying());
}

// A plain test with no fixture: the probe must find a sound device where the tests run.
TEST(SoundDevice, ProbeFindsTheDevice) { EXPECT_TRUE(sound::ProbeSoundDevice()); }

}  // namespace
