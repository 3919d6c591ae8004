// SPDX-License-Identifier: Zlib
// MIDI files as players read them: what follows the declared tracks, chunks
// of other kinds and the RIFF MIDI wrapping do not keep a file from playing;
// a file timed in SMPTE frames is silent and said so; a file that cannot be
// read ends the program saying why.
#include <memory>
#include <string>

#include "SoundFixture.h"
#include "foundation/FatalExit.h"
#include "platform/MidiPlayer.h"
#include "sound/MidiFile.h"

using namespace soundtest;

namespace {

// Builds MIDI byte images from the fixture's one-track tune, writes them to the music folder with
// Music, then loads them through MidiFile. Concat and SmfChunk assemble the variants, and
// WithDivision rewrites header bytes 12-13, the division field. Playable cases must pass
// IsStandardMidiFile, have a performance, report playing and render a nonzero peak. The SMPTE case
// must be silent across two loads with one error logged. Unreadable files must exit with the fatal
// status and a message naming the cause.
Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A chunk of a standard MIDI file (big-endian length).
Bytes SmfChunk(const char* id, const Bytes& body) {
    Bytes b;
    PutText(b, id);
    const auto n = std::uint32_t(body.size());
    // The length is written most significant byte first, so a 5-byte body gives 0, 0, 0, 5.
    b.insert(b.end(), {std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8), std::uint8_t(n)});
    return Concat(b, body);
}

// The one-track file of the fixture with its header's division replaced.
Bytes WithDivision(std::uint8_t high, std::uint8_t low) {
    Bytes b = Midi();
    b[12] = high;
    b[13] = low;
    return b;
}

class MidiReadingTest : public SoundTest {
protected:
    // Gives the largest absolute sample over everything Render returns for that many frames, with
    // zero meaning nothing was heard.
    static int Peak(std::size_t frames) {
        int peak = 0;
        for (std::int16_t v : Render(frames)) peak = std::max(peak, std::abs(int(v)));
        return peak;
    }
};

TEST_F(MidiReadingTest, FilesAsPlayersReadThemPlay) {
    const Bytes tune = Midi();
    // The header is 14 bytes: "MThd", the length 6, then format, track count and division, two
    // bytes each.
    const Bytes header(tune.begin(), tune.begin() + 14);
    const Bytes track(tune.begin() + 14, tune.end());
    Bytes twoTracks = Concat(Concat(header, track), track);
    // Byte 11 is the low byte of the track count, raised to 2 to match the two appended tracks.
    twoTracks[11] = 2;
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"four zero bytes after the track", Concat(tune, Bytes(4, 0))},
        {"a newline after the track", Concat(tune, Bytes{'\n'})},
        {"a chunk of another kind before the track", Concat(Concat(header, SmfChunk("XFIH", Bytes(5, 7))), track)},
        {"a second track and a cut chunk after the declared one",
         Concat(Concat(tune, track), Bytes{'M', 'T', 'r', 'k', 0, 0})},
        {"two tracks declared and present", twoTracks},
        {"RIFF MIDI", Riff({Chunk("data", tune)})},
        {"RIFF MIDI with a chunk before its data", Riff({Chunk("LIST", Bytes(3, 1)), Chunk("data", tune)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = c.bytes;
        // The rfind at position 0 is a prefix test. The RIFF cases get "RMID" written over bytes
        // 8-11, the form type that follows "RIFF" and its size.
        if (std::string(c.what).rfind("RIFF", 0) == 0) std::memcpy(bytes.data() + 8, "RMID", 4);
        ASSERT_TRUE(qel::MidiPlayer::IsStandardMidiFile(bytes.data(), bytes.size()));
        Music("m.mid", bytes);
        MidiFile m("m", "m.mid", false);
        ASSERT_TRUE(m.HasPerformance());
        m.Play();
        EXPECT_TRUE(m.IsPlaying());
        // 22050 frames is half a second at the 44100 rate.
        EXPECT_GT(Peak(44100 / 2), 0) << "the note is heard";
        m.Stop();
    }
}

TEST_F(MidiReadingTest, SmpteTimedMusicIsSilentAndSaidOnce) {
    Music("smpte.mid", WithDivision(0xE7, 40));  // 25 frames a second, 40 ticks a frame
    const unsigned before = UserError::Errors.Size();
    // The file is loaded twice so the check below proves the error is logged once, not once per
    // load.
    for (int twice = 0; twice < 2; ++twice) {
        MidiFile m("smpte", "smpte.mid", true);
        EXPECT_FALSE(m.HasPerformance());
        m.Play();
        EXPECT_FALSE(m.IsPlaying());
        EXPECT_TRUE(m.Playing());
    }
    ASSERT_EQ(UserError::Errors.Size(), before + 1);
    EXPECT_STREQ(UserError::Errors[before].ErrorMessage,
                 "SMPTE timing is not supported: the MIDI file smpte.mid (25 frames a second) stays silent.");
}

using MidiReadingDeathTest = MidiReadingTest;

TEST_F(MidiReadingDeathTest, AFileThatCannotBeReadEndsTheProgramSayingWhy) {
    Bytes trackTooLong = Midi();
    // Byte 20 is the third byte of the track's big-endian length at 18-21, so 0x7F makes the
    // declared length far exceed the bytes present.
    trackTooLong[20] = 0x7F;
    Bytes riffWave = Riff({Chunk("data", Midi())});
    const struct {
        const char* file;
        Bytes bytes;  // empty: no file
        const char* why;
    } cases[] = {
        {"none.mid", {}, "there is no such file in the music folder"},
        {"noise.mid", Ramp(100), "it does not begin with a MIDI header"},
        {"wave.mid", riffWave, "it does not begin with a MIDI header"},
        {"long.mid", trackTooLong, "a chunk runs past the end of the file"},
        {"empty.mid", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}, "it holds no track"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // With no bytes no file is written, so none.mid is absent.
        if (!c.bytes.empty()) Music(c.file, c.bytes);
        // The constructor runs in a death-test child, and the third argument is matched as a regex
        // against its stderr.
        EXPECT_EXIT(
            MidiFile("m", c.file, false), testing::ExitedWithCode(FatalExitStatus),
            std::string("The MIDI file ") + c.file + " does not exist or its format is not supported: " + c.why);
    }
}

}  // namespace
