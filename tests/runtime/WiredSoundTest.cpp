// SPDX-License-Identifier: Zlib
// Sound through the running engine: the window's focus pauses what plays and
// resumes only that.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "EngineRun.h"
#include "platform/MessageQueue.h"
#include "runtime/EngineGlobals.h"
#include "runtime/Game.h"
#include "runtime/GameNode.h"
#include "sound/Sound.h"
#include "sound/StreamedSound.h"

namespace {

// A second of 16-bit stereo silence at 44100 Hz.
void WriteWave(const std::filesystem::path& path) {
    // One second: 44100 frames, each 2 channels of 2 bytes, is 176400 bytes.
    const std::uint32_t dataBytes = 44100 * 4;
    std::vector<unsigned char> b;
    // Writes v least significant byte first, as WAV headers need.
    auto put = [&b](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    };
    auto text = [&b](const char* s) { b.insert(b.end(), s, s + 4); };
    text("RIFF");
    // The RIFF size counts everything after its first 8 bytes: the 44-byte header minus 8, or 36,
    // plus the data.
    put(36 + dataBytes, 4);
    text("WAVE");
    text("fmt ");
    put(16, 4);
    // PCM (1), 2 channels, 44100 Hz, 176400 bytes per second, 4-byte blocks, 16 bits per sample.
    put(1, 2);
    put(2, 2);
    put(44100, 4);
    put(44100 * 4, 4);
    put(4, 2);
    put(16, 2);
    text("data");
    put(dataBytes, 4);
    // The zero bytes make the data silent.
    b.resize(b.size() + dataBytes, 0);
    std::filesystem::create_directories(path.parent_path());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

}  // namespace

TEST_F(EngineRunTest, FocusLossPausesWhatPlaysAndFocusGainResumesOnlyThat) {
    const std::filesystem::path sounds = std::filesystem::path(folder) / "Art Assets" / "Sounds";
    // The same file format serves both the SFX and the music folders.
    WriteWave(sounds / "SFX" / "loop.wav");
    WriteWave(sounds / "Music" / "song.wav");
    EngineRun::setDataPath = [this] { ArtAssetsPath = folder.c_str(); };
    EngineRun::levels = [] { EngineRun::AddLevels({1}); };
    EngineRun::buildLevel = [](GameNode* level) {
        ASSERT_TRUE(level->AddSFX("loop", "loop.wav", true, 100));
        // "quiet" is loaded but never played, so it must stay stopped after focus returns.
        ASSERT_TRUE(level->AddSFX("quiet", "loop.wav", true, 100));
        ASSERT_TRUE(level->AddMusic("song", "song.wav", true));
        level->PlaySFX("loop");
        level->PlayMusic("song");
    };
    struct Seen {
        bool loop, quiet, song;
    };
    std::vector<Seen> seen;
    EngineRun::script = [&](int pass) {
        auto look = [&] {
            seen.push_back({Sound::Search("loop")->IsPlaying(), Sound::Search("quiet")->IsPlaying(),
                            StreamedSound::Search("song")->IsPlaying()});
        };
        // State is sampled at pass 3 while playing, at pass 8 after the focus loss at pass 4, and
        // at pass 13 after the gain at pass 9.
        if (pass == 3 || pass == 8 || pass == 13) look();
        if (pass == 4) qel::SimulateWindowEvent(_Ghwnd, qel::SimulatedEvent::FocusLost);
        if (pass == 9) qel::SimulateWindowEvent(_Ghwnd, qel::SimulatedEvent::FocusGained);
        if (pass == 13) myGame->EndGame();
    };
    ASSERT_EQ(EngineRun::Run(), 0);
    ASSERT_EQ(seen.size(), 3u);
    // Rows follow the three moments and columns follow loop, quiet, song.
    const bool expected[3][3] = {{true, false, true}, {false, false, false}, {true, false, true}};
    const char* moments[] = {"playing", "focus lost", "focus back"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[std::size_t(i)].loop, expected[i][0]) << moments[i];
        EXPECT_EQ(seen[std::size_t(i)].quiet, expected[i][1]) << moments[i];
        EXPECT_EQ(seen[std::size_t(i)].song, expected[i][2]) << moments[i];
    }
}
