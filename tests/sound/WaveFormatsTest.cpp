// SPDX-License-Identifier: Zlib
// Sound files made at test time by sox, in the encodings ordinary tools
// write, played as sox plays them: every sample of the engine's buffer is
// compared with sox's own decode of the same file. Nothing sox makes is kept.
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "SoundFixture.h"
#include "platform/AudioBuffer.h"
#include "sound/Sound.h"
#include "sound/StreamedSound.h"

using namespace soundtest;

namespace {

// The output of a shell command, or empty when it fails.
std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char chunk[4096];
        while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) out.append(chunk, n);
        if (pclose(pipe) != 0) return {};
    }
    return out;
}

// Which sox made the files, for every failure's trace ("SoX v14.4.2").
std::string SoxVersion() {
    std::string v = Shell("sox --version");
    v.erase(0, v.find("SoX"));
    while (!v.empty() && (v.back() == '\n' || v.back() == ' ')) v.pop_back();
    return v;
}

std::vector<std::int16_t> Samples(const Bytes& b) {
    std::vector<std::int16_t> s(b.size() / 2);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = std::int16_t(std::uint16_t(b[2 * i] | (b[2 * i + 1] << 8)));
    return s;
}

// The buffer's samples as 16-bit values (8-bit samples widened as the mixer widens them).
std::vector<std::int16_t> SamplesOf(const SoundBase& sound) {
    Bytes bytes(sound.BufferSize());
    sound.Buffer()->Read(0, bytes.data(), std::uint32_t(bytes.size()));
    if (sound.Buffer()->Format().bitsPerSample == 16) return Samples(bytes);
    std::vector<std::int16_t> s;
    for (std::uint8_t b : bytes) s.push_back(std::int16_t((int(b) - 128) * 256));
    return s;
}

class WaveFormatsTest : public SoundTest {
protected:
    void SetUp() override {
        SoundTest::SetUp();
        sox = SoxVersion();
        ASSERT_FALSE(sox.empty()) << "sox is not installed: scripts/setup installs it";
    }
    std::string SfxPath(const char* name) const { return (root / "SFX" / name).string(); }
    // sox's own decode of the file as 16-bit samples, without dither.
    std::vector<std::int16_t> SoxDecode(const std::string& path) {
        const std::string raw = path + ".raw";
        Shell("sox -D '" + path + "' -t raw -e signed -b 16 '" + raw + "'");
        return Samples(ReadFile(raw));
    }
    std::string sox;
};

// Two seconds of a sweep and noise on each channel: every part of the band.
const char* const Signal = "synth 0.7 sine 200-9000 synth 0.7 whitenoise mix gain -4";

TEST_F(WaveFormatsTest, EveryEncodingPlaysAsSoxDecodesIt) {
    // 1 LSB: sox rounds half away from zero twice over, the engine once to the nearest even.
    constexpr int Tolerance = 1;
    const struct {
        const char* name;
        const char* options;  // sox's output options
    } cases[] = {
        {"unsigned 8-bit PCM", "-e unsigned -b 8"},
        {"16-bit PCM", "-e signed -b 16"},
        {"24-bit PCM (extensible)", "-e signed -b 24"},
        {"32-bit PCM (extensible)", "-e signed -b 32"},
        {"32-bit float", "-e floating-point -b 32"},
        {"64-bit float", "-e floating-point -b 64"},
        {"mu-law", "-e u-law"},
        {"A-law", "-e a-law"},
        {"IMA ADPCM", "-e ima-adpcm"},
        {"MS ADPCM", "-e ms-adpcm"},
    };
    for (int channels : {1, 2}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << channels << " channels, made by " << sox);
            const std::string file = "f.wav";
            const std::string path = SfxPath(file.c_str());
            ASSERT_FALSE(Shell("sox -n -r 44100 -c " + std::to_string(channels) + " " + c.options + " '" + path + "' " +
                               Signal + " && echo made")
                             .empty());
            const std::vector<std::int16_t> expected = SoxDecode(path);
            ASSERT_GT(expected.size(), 1000u);
            Sound sound("f", file.c_str(), false, 0);
            ASSERT_TRUE(sound.HasBuffer());
            EXPECT_EQ(sound.Buffer()->Format().channels, channels);
            const std::vector<std::int16_t> got = SamplesOf(sound);
            ASSERT_EQ(got.size(), expected.size());
            int worst = 0;
            for (std::size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::abs(got[i] - expected[i]));
            EXPECT_LE(worst, Tolerance);
        }
    }
}

// Streamed music decodes as it plays: through the mixer, a second at a time,
// it is heard as sox decodes it.
TEST_F(WaveFormatsTest, StreamedMusicOfAnotherEncodingIsHeardAsSoxDecodesIt) {
    SCOPED_TRACE("made by " + sox);
    const std::string path = (root / "Music" / "song.wav").string();
    ASSERT_FALSE(
        Shell("sox -n -r 44100 -c 2 -e ima-adpcm '" + path + "' synth 3.3 sine 300-3000 sine 440 gain -6 && echo made")
            .empty());
    const std::vector<std::int16_t> expected = SoxDecode(path);
    Render(441);
    StreamedSound song("song", "song.wav", false);
    ASSERT_TRUE(song.HasBuffer());
    song.Play();
    std::vector<std::int16_t> heard;
    for (int frame = 0; frame < 60 * 4; ++frame) {
        const auto out = Render(735);
        heard.insert(heard.end(), out.begin(), out.end());
        song.UpdateBuffer();
    }
    ASSERT_GE(heard.size(), expected.size());
    int worst = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) worst = std::max(worst, std::abs(heard[i] - expected[i]));
    EXPECT_LE(worst, 1);
    EXPECT_FALSE(song.IsPlaying());
}

// A file whose RIFF size was never filled in (36, or 0) holds its sound all
// the same, and sox plays all of it.
TEST_F(WaveFormatsTest, AShortRiffSizeStillPlaysTheWholeDataChunk) {
    SCOPED_TRACE("made by " + sox);
    const std::string made = SfxPath("made.wav");
    ASSERT_FALSE(
        Shell("sox -n -r 22050 -c 1 -e unsigned -b 8 '" + made + "' synth 0.18 sine 800 && echo made").empty());
    for (std::uint32_t riffSize : {36u, 0u}) {
        SCOPED_TRACE(testing::Message() << "RIFF size " << riffSize);
        Bytes bytes = ReadFile(made);
        ASSERT_GT(bytes.size(), 3000u);
        for (int i = 0; i < 4; ++i) bytes[4 + i] = std::uint8_t(riffSize >> (8 * i));
        Sfx("short.wav", bytes);
        const std::vector<std::int16_t> whole = SoxDecode(SfxPath("short.wav"));
        ASSERT_GT(whole.size(), 3000u) << "sox plays the whole data chunk";
        Sound sound("s", "short.wav", false, 0);
        ASSERT_TRUE(sound.HasBuffer());
        // At the device's rate: the data's length in time.
        EXPECT_EQ(sound.BufferSize() / 2, (whole.size() * 44100 + 22049) / 22050);
    }
}

// More channels than two are heard on the two sides as a downmix places them:
// each front side on its own side, the centre on both at -3 dB, the surround
// on its side at -3 dB, the low-frequency channel not at all.
TEST_F(WaveFormatsTest, FiveOneChannelsAreMixedDownToTheirSides) {
    SCOPED_TRACE("made by " + sox);
    // One tone a channel, in 5.1's order: front left, right, centre, LFE, back left, right.
    const double tones[] = {500, 700, 900, 1100, 1300, 1500};
    std::string command = "sox -n -r 44100 -c 6 -e signed -b 16 '" + SfxPath("six.wav") + "' synth 0.5";
    for (double hz : tones) command += " sine " + std::to_string(int(hz));
    ASSERT_FALSE(Shell(command + " gain -1 && echo made").empty());
    Sound sound("six", "six.wav", false, 0);
    ASSERT_TRUE(sound.HasBuffer());
    ASSERT_EQ(sound.Buffer()->Format().channels, 2);
    const std::vector<std::int16_t> s = SamplesOf(sound);
    // The amplitude of a tone on a side, by correlation over whole cycles.
    const auto amplitude = [&](double hz, int side) {
        double re = 0, im = 0;
        const std::size_t n = s.size() / 2;
        for (std::size_t i = 0; i < n; ++i) {
            const double phase = 2 * M_PI * hz * double(i) / 44100.0;
            re += s[2 * i + side] * std::cos(phase);
            im += s[2 * i + side] * std::sin(phase);
        }
        return 2 * std::hypot(re, im) / double(n);
    };
    const double full = amplitude(tones[0], 0);
    ASSERT_GT(full, 1000);
    const double half = 0.70710678;
    const double left[] = {1, 0, half, 0, half, 0};
    const double right[] = {0, 1, half, 0, 0, half};
    for (int c = 0; c < 6; ++c) {
        SCOPED_TRACE(testing::Message() << "channel " << c + 1);
        EXPECT_NEAR(amplitude(tones[c], 0) / full, left[c], 0.01);
        EXPECT_NEAR(amplitude(tones[c], 1) / full, right[c], 0.01);
    }
}

}  // namespace
