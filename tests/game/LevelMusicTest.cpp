// SPDX-License-Identifier: Zlib
// The generated music: each world's piece lasts over a minute without
// repeating a short phrase, the pieces differ from world to world, and the
// Menu's intro stays short (the Menu waits for it to end). A level's music, as
// the game's frames mix it, loops sample for sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "GameRun.h"
#include "GameRunFolder.h"
#include "levels/LevelData.h"
#include "platform/AudioDevice.h"
#include "platform/Paths.h"
#include "runtime/Game.h"

namespace {

namespace fs = std::filesystem;
const fs::path MusicFolder = fs::path(QEL_BINARY_DIR) / "game" / "Art Assets" / "Sounds" / "Music";
const std::string MenuIntro = "Enter.wav";

struct MusicTrack {
    int rate = 0;
    std::vector<float> samples;  // the channels mixed
    double Seconds() const { return rate > 0 ? double(samples.size()) / rate : 0; }
};

std::uint32_t Little(const unsigned char* p, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// A 16-bit PCM RIFF WAVE file; empty when it is anything else.
MusicTrack ReadWave(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    MusicTrack sound;
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return sound;
    int channels = 0, bits = 0;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::size_t size = Little(&b[at + 4], 4), body = at + 8;
        if (body + size > b.size()) break;
        if (std::memcmp(&b[at], "fmt ", 4) == 0 && size >= 16 && Little(&b[body], 2) == 1) {
            channels = int(Little(&b[body + 2], 2));
            sound.rate = int(Little(&b[body + 4], 4));
            bits = int(Little(&b[body + 14], 2));
        } else if (std::memcmp(&b[at], "data", 4) == 0 && channels > 0 && bits == 16) {
            for (std::size_t i = body; i + 2 * channels <= body + size; i += 2 * std::size_t(channels)) {
                float sum = 0;
                for (int c = 0; c < channels; ++c) sum += float(std::int16_t(Little(&b[i + 2 * c], 2))) / 32768.0f;
                sound.samples.push_back(sum / float(channels));
            }
        }
        at = body + size + (size & 1);
    }
    return sound;
}

// Loudness every 20 ms, its mean removed.
std::vector<double> Envelope(const MusicTrack& s) {
    const std::size_t window = std::size_t(s.rate / 50);
    std::vector<double> e;
    for (std::size_t at = 0; window > 0 && at + window <= s.samples.size(); at += window) {
        double sum = 0;
        for (std::size_t i = at; i < at + window; ++i) sum += double(s.samples[i]) * s.samples[i];
        e.push_back(std::sqrt(sum / double(window)));
    }
    double mean = 0;
    for (double v : e) mean += v;
    mean /= double(std::max<std::size_t>(1, e.size()));
    for (double& v : e) v -= mean;
    return e;
}

double Correlation(const std::vector<double>& a, const std::vector<double>& b, std::size_t lag) {
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i + lag < b.size() && i < a.size(); ++i) {
        ab += a[i] * b[i + lag];
        aa += a[i] * a[i];
        bb += b[i + lag] * b[i + lag];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

// How closely the sound's loudness repeats itself after any period from a
// second to half its length: near 1 for a phrase played over and over.
double Periodicity(const MusicTrack& s, double* period) {
    const std::vector<double> e = Envelope(s);
    double best = 0;
    for (std::size_t lag = 50; lag <= e.size() / 2; ++lag) {
        const double r = Correlation(e, e, lag);
        if (r > best) best = r, *period = double(lag) / 50;
    }
    return best;
}

// A phrase played over and over, as the music was once: 7 notes and a rest.
MusicTrack LoopedPhrase(double phraseSeconds, int times) {
    MusicTrack s;
    s.rate = 22050;
    const double notes[] = {220, 277, 330, 440, 330, 277, 247, 0};
    const std::size_t noteLength = std::size_t(phraseSeconds / 8 * s.rate);
    for (int t = 0; t < times; ++t)
        for (double hz : notes)
            for (std::size_t i = 0; i < noteLength; ++i)
                s.samples.push_back(float(0.3 * std::sin(2 * M_PI * hz * double(i) / s.rate) *
                                          std::exp(-3.0 * double(i) / double(noteLength))));
    return s;
}

std::set<std::string> MusicFiles() {
    std::set<std::string> files;
    for (int k = 0; k < nolt::LevelCount; ++k)
        for (const nolt::SoundEntry& s : nolt::LevelRecordOf(k).sounds)
            if (s.kind == nolt::SoundEntry::Music) files.insert(s.file);
    return files;
}

// The generated file of a name the game gives in code page 1252, as this
// system names it.
std::filesystem::path GeneratedFile(const std::string& file) {
    return qel::NamedFilePath((MusicFolder / file).string());
}

// Song form repeats sections (about 0.75 here); a looped phrase scores near 1.
constexpr double MostPeriodic = 0.9;

TEST(LevelMusic, ALoopedPhraseIsSeenAsRepeating) {
    double period = 0;
    EXPECT_GT(Periodicity(LoopedPhrase(2.0, 32), &period), MostPeriodic);
    EXPECT_NEAR(period, 2.0, 0.05);
}

TEST(LevelMusic, EachWorldsPieceRunsOverAMinuteWithoutRepeatingAPhrase) {
    const std::set<std::string> files = MusicFiles();
    ASSERT_EQ(files.size(), 5u);
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const MusicTrack s = ReadWave(GeneratedFile(file));
        ASSERT_GT(s.rate, 0) << "not a 16-bit PCM wave file";
        if (file == MenuIntro) {
            // The Menu shows its cursor only once its intro has ended: it
            // answers a few seconds after the game starts.
            EXPECT_GE(s.Seconds(), 2.5);
            EXPECT_LE(s.Seconds(), 4.5) << "the Menu answers only once its intro has ended";
            continue;
        }
        EXPECT_GE(s.Seconds(), 60.0);
        EXPECT_LE(s.Seconds(), 120.0) << "a size to stream, not to store";
        double period = 0;
        EXPECT_LT(Periodicity(s, &period), MostPeriodic) << "repeats every " << period << " s";
    }
}

TEST(LevelMusic, PiecesDifferFromWorldToWorld) {
    std::map<std::string, std::vector<double>> envelopes;
    for (const std::string& file : MusicFiles()) envelopes[file] = Envelope(ReadWave(GeneratedFile(file)));
    for (auto a = envelopes.begin(); a != envelopes.end(); ++a)
        for (auto b = std::next(a); b != envelopes.end(); ++b)
            EXPECT_LT(Correlation(a->second, b->second, 0), 0.5) << a->first << " and " << b->first;
}

// The longest stretch, in seconds, in which every 10 ms is quieter than
// `belowDb` (dB of full scale).
double LongestQuiet(const std::vector<float>& samples, int rate, double belowDb) {
    const std::size_t window = std::size_t(rate / 100);
    const double threshold = std::pow(10.0, belowDb / 20.0);
    std::size_t run = 0, longest = 0;
    for (std::size_t at = 0; window > 0 && at + window <= samples.size(); at += window) {
        double sum = 0;
        for (std::size_t i = at; i < at + window; ++i) sum += double(samples[i]) * samples[i];
        run = std::sqrt(sum / double(window)) < threshold ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return double(longest) / 100.0;
}

// Each world's piece is streamed in a loop: its end runs on into its start with
// no pause a player hears, and it is written at the mixer's own 44100 Hz, so
// that it is played sample for sample, without an image of an upsampling.
TEST(LevelMusic, EachWorldsPieceLoopsWithoutAGapAtTheMixersRate) {
    for (const std::string& file : MusicFiles()) {
        if (file == MenuIntro) continue;
        SCOPED_TRACE(file);
        const MusicTrack s = ReadWave(GeneratedFile(file));
        ASSERT_GT(s.Seconds(), 4.0);
        EXPECT_EQ(s.rate, 44100);
        const std::size_t twoSeconds = std::size_t(2 * s.rate);
        std::vector<float> seam(s.samples.end() - std::ptrdiff_t(twoSeconds), s.samples.end());
        seam.insert(seam.end(), s.samples.begin(), s.samples.begin() + std::ptrdiff_t(twoSeconds));
        EXPECT_LE(LongestQuiet(seam, s.rate, -40.0), 0.05) << "a pause at the loop point";
        // No click either: the last sample runs on into the first.
        EXPECT_LT(std::fabs(s.samples.back() - s.samples.front()), 0.05f);
    }
}

float Peak(const MusicTrack& s) {
    float peak = 0;
    for (float v : s.samples) peak = std::max(peak, std::fabs(v));
    return peak;
}

// The music leaves room for an effect: a jump or a shot at the loudest moment
// of a piece adds up to no more than full scale, so the mix does not clip.
TEST(LevelMusic, MusicAndAnEffectTogetherStayBelowFullScale) {
    const fs::path effects = MusicFolder.parent_path() / "SFX";
    float loudestEffect = 0;
    for (const auto& entry : fs::directory_iterator(effects)) {
        const MusicTrack effect = ReadWave(entry.path());
        ASSERT_GT(effect.rate, 0) << entry.path();
        loudestEffect = std::max(loudestEffect, Peak(effect));
    }
    ASSERT_GT(loudestEffect, 0.1f);
    for (const std::string& file : MusicFiles()) {
        const float music = Peak(ReadWave(GeneratedFile(file)));
        EXPECT_GT(music, 0.3f) << file << " is too quiet";
        EXPECT_LT(music + loudestEffect, 32767.0f / 32768.0f) << file;
    }
}

// Where the piece's opening starts in the sound heard, each time, at or after `from`.
std::vector<std::size_t> Openings(const std::vector<float>& heard, const std::vector<float>& piece, std::size_t from) {
    constexpr std::size_t Opening = 512;
    std::vector<std::size_t> found;
    for (std::size_t at = from; at + Opening <= heard.size(); ++at) {
        std::size_t i = 0;
        while (i < Opening && heard[at + i] == piece[i]) ++i;
        if (i == Opening) found.push_back(at);
    }
    return found;
}

std::size_t LongestDigitalSilence(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    std::size_t run = 0, longest = 0;
    for (std::size_t i = from; i < to && i < samples.size(); ++i)
        longest = std::max(longest, run = samples[i] == 0 ? run + 1 : 0);
    return longest;
}

class LevelMusicHeard : public gametest::GameRunFolder {};

// Level_10 loops the Menu's four-second fanfare. The game's own frames mix the
// sound, a frame's worth each, as the device would take it, with the level's
// effects muted, until two seams have played: at each the piece's last sample
// is followed by its first, with nothing between, and a second either side
// is the piece itself.
TEST_F(LevelMusicHeard, ALevelsMusicLoopsSampleForSampleAsTheGameMixesIt) {
    const MusicTrack piece = ReadWave(GeneratedFile(MenuIntro));
    ASSERT_GT(piece.samples.size(), 44100u);
    int level = -1;
    for (int k = 0; k < nolt::LevelCount; ++k)
        if (nolt::LevelRecordOf(k).name == "Level_10") level = k;
    ASSERT_GE(level, 0);

    const std::size_t length = piece.samples.size(), second = 44100;
    std::vector<std::int16_t> mixed;
    std::size_t levelStart = 0;  // in stereo frames of sound
    bool inLevel = false;
    // As in a program just started: a whole game played before in this one
    // ends with the sound muted for its credits.
    soundMuted = false;
    gametest::GameRun run;
    run.heard = &mixed;
    run.script = [&](int frame) {
        qel::SetGroupMuted(qel::MixGroup::Effects, true);
        if (frame == 1) myGame->LevelNumber(level);
        if (!inLevel && std::string(myGame->LevelName()) == "Level_10") {
            inLevel = true;
            levelStart = mixed.size() / 2;
        }
        const bool enough = inLevel && mixed.size() / 2 >= levelStart + 2 * length + 3 * second;
        if (enough || frame >= 60 * gametest::FramesPerSecond) myGame->EndGame();
    };
    const int status = run.Run();
    qel::SetGroupMuted(qel::MixGroup::Effects, false);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(inLevel) << "Level_10 was not reached";

    // The channels mixed as ReadWave mixes them.
    std::vector<float> heard(mixed.size() / 2);
    for (std::size_t i = 0; i < heard.size(); ++i)
        heard[i] = (float(mixed[2 * i]) / 32768.0f + float(mixed[2 * i + 1]) / 32768.0f) / 2.0f;
    const std::vector<std::size_t> openings = Openings(heard, piece.samples, levelStart);
    ASSERT_GE(openings.size(), 3u) << "the piece was not heard sample for sample three times in "
                                   << heard.size() - levelStart << " samples";
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(openings[i + 1] - openings[i], length) << "loop " << i + 1 << " is not the piece's length";
    for (std::size_t seam : {openings[1], openings[2]}) {
        SCOPED_TRACE("seam at " + std::to_string(seam));
        ASSERT_LE(seam + second, heard.size());
        EXPECT_EQ(heard[seam - 1], piece.samples.back());
        EXPECT_EQ(heard[seam], piece.samples.front());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < second; ++i)
            differing += (heard[seam - second + i] != piece.samples[length - second + i]) +
                         (heard[seam + i] != piece.samples[i]);
        EXPECT_EQ(differing, 0u) << "a second either side of the seam differs from the piece";
        EXPECT_LE(
            LongestDigitalSilence(heard, seam - 256, seam + 256),
            LongestDigitalSilence(piece.samples, length - 256, length) + LongestDigitalSilence(piece.samples, 0, 256))
            << "silence inserted at the seam";
    }
}

}  // namespace
