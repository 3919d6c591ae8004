// SPDX-License-Identifier: Zlib
#include "SoundFixture.h"
#include "foundation/Console.h"
#include "platform/AudioBuffer.h"
#include "sound/MidiFile.h"
#include "sound/Sound.h"
#include "sound/StreamedSound.h"
#include "../foundation/WorkDirectory.h"

using namespace soundtest;

namespace {

// Fixture for the card tests: before each test it writes a 4000-byte mono 8-bit effect and a
// 200000-byte song, both at 44100 Hz, plus a one-note MIDI file into the test's own sound folders.
class SoundCardTest : public SoundTest {
protected:
    // The base SetUp must run first: it creates the temporary folders and points the sound folders
    // at them, and Sfx and Music write there.
    void SetUp() override {
        SoundTest::SetUp();
        Sfx("fx.wav", Wave(1, 8, 44100, Ramp(4000)));
        Music("song.wav", Wave(1, 8, 44100, Ramp(200000)));
        Music("tune.mid", Midi());
    }
    // Hands the new effect to the current level's sound list, which is where the card looks for
    // sounds to suspend and resume; the test never deletes it.
    Sound* AddSound(const char* name) {
        auto* s = new Sound(name, "fx.wav", false, 0);
        level->Sounds().add(s);
        return s;
    }
};

// The global environment creates the card once and opens the device at 44100 Hz, 16 bits, stereo;
// Instance keeps returning that card.
TEST_F(SoundCardTest, OneCardOneDevice) {
    SoundCard& a = SoundCard::Instance();
    SoundCard& b = SoundCard::Instance();
    EXPECT_EQ(&a, &b);
    EXPECT_TRUE(SoundCard::m_Created);
    EXPECT_TRUE(a.DirectSound());
    EXPECT_EQ(a.SamplesPerSecond(), 44100);
    EXPECT_EQ(a.BitsPerSample(), 16);
    EXPECT_EQ(a.Channels(), 2);
    // A second card leaves the open device at its rate.
    SoundCard later(22050, 8, 1, nullptr);  // keeps its numbers, opens nothing
    EXPECT_FALSE(later.DirectSound());
    EXPECT_EQ(qel::AudioDeviceRate(), 44100);
}

// At 44100 Hz, 8 bits, mono, one rendered frame moves a cursor one byte, so rendering 100 frames
// leaves every playing sound at 100.
TEST_F(SoundCardTest, SuspendAndResumeAffectOnlyWhatWasPlaying) {
    Sound* playing = AddSound("playing");
    Sound* silent = AddSound("silent");
    Sound* stoppedMeanwhile = AddSound("stopped");
    auto* music = new StreamedSound("music", "song.wav", true);
    level->StreamedSounds().add(music);
    auto* midi = new MidiFile("midi", "tune.mid", true);
    level->MidiFiles().add(midi);
    playing->Play();
    stoppedMeanwhile->Play();
    music->Play();
    midi->Play();
    Render(100);

    // Suspending pauses and marks only the sounds that are playing: silent never started, so it
    // gets no mark.
    SoundCard::ManageBuffers(false);
    for (SoundBase* s : std::initializer_list<SoundBase*>{playing, stoppedMeanwhile, music}) {
        EXPECT_FALSE(s->IsPlaying());
        EXPECT_TRUE(s->PausedByCard());
        EXPECT_EQ(s->SavedPlayPosition(), 100u);
    }
    EXPECT_FALSE(silent->PausedByCard());
    EXPECT_FALSE(midi->IsPlaying());
    EXPECT_TRUE(midi->PausedByCard());

    stoppedMeanwhile->Stop();
    // Resuming restarts each marked sound where it was saved and clears every mark.
    SoundCard::ManageBuffers(true);
    EXPECT_TRUE(playing->IsPlaying());
    EXPECT_EQ(playing->Buffer()->PlayCursor(), 100u);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_TRUE(midi->IsPlaying());
    EXPECT_FALSE(silent->IsPlaying());
    // Stopping does not clear the card's mark: the card resumes what it paused.
    EXPECT_TRUE(stoppedMeanwhile->IsPlaying());
    for (SoundBase* s : std::initializer_list<SoundBase*>{playing, silent, stoppedMeanwhile, music})
        EXPECT_FALSE(s->PausedByCard());
    EXPECT_FALSE(midi->PausedByCard());
}

// A resume with nothing marked still restores lost buffers: the effect is refilled from its file,
// and the streamed sound from its staging copy.
TEST_F(SoundCardTest, ResumeWithoutSuspendRestoresLostBuffersAndStartsNothing) {
    Sound* fx = AddSound("fx");
    auto* music = new StreamedSound("music", "song.wav", false);
    level->StreamedSounds().add(music);
    fx->Buffer()->Lose();
    music->Buffer()->Lose();
    SoundCard::ManageBuffers(true);
    EXPECT_FALSE(fx->IsBufferLost());
    EXPECT_FALSE(music->IsBufferLost());
    EXPECT_FALSE(fx->IsPlaying());
    EXPECT_FALSE(music->IsPlaying());
    Bytes content(4000);
    fx->Buffer()->Read(0, content.data(), 4000);
    EXPECT_EQ(content, Ramp(4000));
    Bytes streamed(music->BufferSize());
    music->Buffer()->Read(0, streamed.data(), music->BufferSize());
    EXPECT_EQ(streamed, music->StagingCopy());
}

TEST_F(SoundCardTest, UpdateBuffersFeedsEveryStreamedSoundOfTheLevel) {
    SoundCard::UpdateBuffers();  // a level without streamed sounds: nothing to do
    auto* a = new StreamedSound("a", "song.wav", true);
    auto* b = new StreamedSound("b", "song.wav", true);
    level->StreamedSounds().add(a);
    level->StreamedSounds().add(b);
    a->Play();
    b->Play();
    // One byte past the half, each sound has moved into its second half, so the update refills the
    // first half and streams HalfSize bytes.
    a->Buffer()->SetPlayCursor(a->HalfSize() + 1);
    b->Buffer()->SetPlayCursor(b->HalfSize() + 1);
    SoundCard::UpdateBuffers();
    EXPECT_EQ(a->StreamedBytes(), a->HalfSize());
    EXPECT_EQ(b->StreamedBytes(), b->HalfSize());
    // With no current level, both calls are expected to return without touching any sound.
    gNode = nullptr;
    SoundCard::UpdateBuffers();
    SoundCard::ManageBuffers(false);
    gNode = level;
}

// The console is swapped in through pConsole and restored at the end, so DSError's text can be
// read back.
TEST(SoundCardReport, DeviceResultsAreReportedOnTheConsole) {
    WorkDirectory work("qel-sound-report-");
    Console console;
    Console* saved = pConsole;
    pConsole = &console;
    console.Show(false);
    auto text = [&] { return std::string(static_cast<const char*>(console)); };

    // A zero result writes nothing and leaves the console hidden.
    SoundCard::DSError("mixer", 12, 0);
    EXPECT_EQ(text(), "");
    EXPECT_FALSE(console.Show());

    SoundCard::DSError("mixer", 12, long(0x88780096));
    EXPECT_TRUE(console.Show());
    std::string expected =
        "DirectSound Error in File mixer Line :12.\nError Code Is DSERR_BUFFERLOST.\nDescription : The buffer memory "
        "has been lost and must be restored.\n";
    EXPECT_EQ(text(), expected);

    SoundCard::DSError("card.cpp", 7, -2147024882);  // 0x8007000E as a negative result
    expected +=
        "DirectSound Error in File card.cpp Line :7.\nError Code Is DSERR_OUTOFMEMORY.\nDescription : The "
        "DirectSound subsystem could not allocate sufficient memory to complete the caller's request.\n";
    EXPECT_EQ(text(), expected);

    // A code with no known name prints UNKNOWN and an empty description line.
    SoundCard::DSError("x", 1, 0x12345);
    expected += "DirectSound Error in File x Line :1.\nError Code Is UNKNOWN.\n\n";
    EXPECT_EQ(text(), expected);
    pConsole = saved;
}

}  // namespace
