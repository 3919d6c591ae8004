// SPDX-License-Identifier: Zlib
// The player's two volumes: streamed sounds and MIDI are music, every other
// sound is an effect, and each group has its own volume and mute.
#include "SoundFixture.h"
#include "platform/AudioBuffer.h"
#include "sound/Sound.h"
#include "sound/StreamedSound.h"

using namespace soundtest;

namespace {

// A level of a group as the player leaves it, put back after the test.
class MixGroupsTest : public SoundTest {
protected:
    void TearDown() override {
        for (qel::MixGroup g : {qel::MixGroup::Music, qel::MixGroup::Effects}) {
            qel::SetGroupVolume(g, 100);
            qel::SetGroupMuted(g, false);
        }
        Render(1024);
        SoundTest::TearDown();
    }
    // Mono 16-bit data at the device's rate, all of one value.
    static Bytes Constant(std::int16_t value, std::size_t frames) {
        Bytes b;
        for (std::size_t i = 0; i < frames; ++i) Put16(b, std::uint16_t(value));
        return b;
    }
};

TEST_F(MixGroupsTest, MusicAndEffectsFollowTheirOwnVolumeAndMute) {
    // The music plays 10000, the effect 1000: the mix tells the two apart.
    Music("song.wav", Wave(1, 16, 44100, Constant(10000, 88200)));
    Sfx("fx.wav", Wave(1, 16, 44100, Constant(1000, 200)));
    StreamedSound music("song", "song.wav", true);
    Sound effect("fx", "fx.wav", true, 100);
    music.Play();
    effect.Play();
    const struct {
        int musicVolume;
        bool musicMuted;
        int effectsVolume;
        bool effectsMuted;
        double heard;
    } cases[] = {
        {100, false, 100, false, 11000}, {50, false, 100, false, 2500 + 1000},  // half way: a quarter of the power
        {100, false, 0, false, 10000},   {100, true, 100, false, 1000},
        {100, false, 100, true, 10000},  {150, false, -20, false, 10000},  // clamped to 0-100
        {10, true, 30, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "music " << c.musicVolume << (c.musicMuted ? " muted" : "") << ", effects "
                                        << c.effectsVolume << (c.effectsMuted ? " muted" : ""));
        qel::SetGroupVolume(qel::MixGroup::Music, c.musicVolume);
        qel::SetGroupMuted(qel::MixGroup::Music, c.musicMuted);
        qel::SetGroupVolume(qel::MixGroup::Effects, c.effectsVolume);
        qel::SetGroupMuted(qel::MixGroup::Effects, c.effectsMuted);
        const auto out = Render(1024);  // past the ramp that keeps a change from clicking
        EXPECT_NEAR(out[out.size() - 2], c.heard, 2);
        EXPECT_NEAR(out[out.size() - 1], c.heard, 2);
        EXPECT_TRUE(music.IsPlaying());  // a muted group keeps its place
    }
    EXPECT_EQ(qel::GroupVolume(qel::MixGroup::Music), 10);
    EXPECT_TRUE(qel::GroupMuted(qel::MixGroup::Effects));
}

TEST_F(MixGroupsTest, AChangeOfVolumeRampsInsteadOfClicking) {
    Sfx("fx.wav", Wave(1, 16, 44100, Constant(20000, 200)));
    Sound effect("fx", "fx.wav", true, 100);
    effect.Play();
    Render(16);
    qel::SetGroupMuted(qel::MixGroup::Effects, true);
    const auto out = Render(512);
    for (std::size_t i = 2; i < out.size(); i += 2) EXPECT_LE(std::abs(out[i] - out[i - 2]), 100) << i / 2;
    EXPECT_EQ(out.back(), 0);
}

}  // namespace
