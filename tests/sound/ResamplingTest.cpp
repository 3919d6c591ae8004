// SPDX-License-Identifier: Zlib
// Sounds at another rate than the device's are converted band-limited: the
// images of their spectrum above the source's Nyquist frequency (or, going
// down, what would fold back below the device's) stay 60 dB under the sound,
// and the same file gives the same bytes every time, however it is read.
#include <cmath>
#include <complex>

#include "SoundFixture.h"
#include "platform/AudioBuffer.h"
#include "sound/Sound.h"
#include "sound/StreamedSound.h"

using namespace soundtest;

namespace {

constexpr double DeviceRate = 44100;

void Fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2 * M_PI / double(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w = 1;
            for (std::size_t k = 0; k < len / 2; ++k, w *= step) {
                const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// The share of the energy above `hz` in the middle of the samples, in dB,
// through a Blackman-Harris window (its leakage is below -92 dB).
double DecibelsAbove(const std::vector<std::int16_t>& samples, double hz) {
    constexpr std::size_t N = 16384;
    const std::size_t from = (samples.size() - N) / 2;
    std::vector<std::complex<double>> a(N);
    for (std::size_t i = 0; i < N; ++i) {
        const double t = 2 * M_PI * double(i) / double(N - 1);
        const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        a[i] = samples[from + i] * w;
    }
    Fft(a);
    double total = 0, above = 0;
    for (std::size_t k = 0; k <= N / 2; ++k) {
        total += std::norm(a[k]);
        if (double(k) * DeviceRate / double(N) > hz) above += std::norm(a[k]);
    }
    return 10 * std::log10(above / total);
}

// Mono 16-bit PCM of the samples.
Bytes MonoWave(std::uint32_t rate, const std::vector<double>& samples) {
    Bytes data;
    for (double v : samples) Put16(data, std::uint16_t(std::int16_t(std::lround(v))));
    return Wave(1, 16, rate, data);
}

// White noise: every frequency up to the source's Nyquist frequency.
std::vector<double> Noise(std::size_t n) {
    std::vector<double> s(n);
    std::uint32_t x = 12345;
    for (double& v : s) {
        x = x * 1664525u + 1013904223u;
        v = double(std::int32_t(x) >> 18);  // about +-8192
    }
    return s;
}

std::vector<std::int16_t> BufferSamples(const SoundBase& sound) {
    Bytes bytes(sound.BufferSize());
    sound.Buffer()->Read(0, bytes.data(), std::uint32_t(bytes.size()));
    std::vector<std::int16_t> s(bytes.size() / 2);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = std::int16_t(std::uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return s;
}

using ResamplingTest = SoundTest;

TEST_F(ResamplingTest, ImagesAboveTheSourcesBandStay60DecibelsDown) {
    for (std::uint32_t rate : {11025u, 22050u}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz noise");
        Sfx("noise.wav", MonoWave(rate, Noise(rate)));
        Sound sound("noise", "noise.wav", false, 0);
        ASSERT_TRUE(sound.HasBuffer());
        const std::vector<std::int16_t> out = BufferSamples(sound);
        ASSERT_EQ(out.size(), 44100u);
        EXPECT_LT(DecibelsAbove(out, rate / 2.0), -60.0);
    }
    // Going down, a tone above the device's Nyquist frequency must not fold
    // back into the band: 1 kHz and 23 kHz at equal level, at 48000 Hz.
    std::vector<double> tones(48000);
    for (std::size_t i = 0; i < tones.size(); ++i)
        tones[i] =
            8000 * (std::sin(2 * M_PI * 1000 * double(i) / 48000) + std::sin(2 * M_PI * 23000 * double(i) / 48000));
    Sfx("tones.wav", MonoWave(48000, tones));
    Sound sound("tones", "tones.wav", false, 0);
    ASSERT_TRUE(sound.HasBuffer());
    const std::vector<std::int16_t> out = BufferSamples(sound);
    ASSERT_EQ(out.size(), 44100u);
    EXPECT_LT(DecibelsAbove(out, 2000), -60.0) << "the 23 kHz tone folded back to 21.1 kHz";
}

// A converted tone keeps its pitch and its level.
TEST_F(ResamplingTest, ToneKeepsItsPitchAndLevel) {
    for (std::uint32_t rate : {8000u, 11025u, 22050u, 32000u, 48000u, 96000u}) {
        SCOPED_TRACE(testing::Message() << rate << " Hz");
        std::vector<double> tone(rate);
        for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 10000 * std::sin(2 * M_PI * 440 * double(i) / rate);
        Sfx("tone.wav", MonoWave(rate, tone));
        Sound sound("tone", "tone.wav", false, 0);
        ASSERT_TRUE(sound.HasBuffer());
        const std::vector<std::int16_t> out = BufferSamples(sound);
        ASSERT_EQ(out.size(), 44100u);
        double re = 0, im = 0;
        for (std::size_t i = 4410; i < 39690; ++i) {
            re += out[i] * std::cos(2 * M_PI * 440 * double(i) / DeviceRate);
            im += out[i] * std::sin(2 * M_PI * 440 * double(i) / DeviceRate);
        }
        EXPECT_NEAR(2 * std::hypot(re, im) / (39690 - 4410), 10000, 30);
    }
}

// Effects convert at once, music a second at a time and a little ahead each
// frame: the bytes are the same, and the same on every load.
TEST_F(ResamplingTest, TheSameFileGivesTheSameBytesHoweverItIsRead) {
    const Bytes wave = MonoWave(22050, Noise(3 * 22050));
    Sfx("n.wav", wave);
    Music("n.wav", wave);
    Sound first("a", "n.wav", false, 0), second("b", "n.wav", false, 0);
    const std::vector<std::int16_t> once = BufferSamples(first);
    ASSERT_EQ(once.size(), 3u * 44100);
    EXPECT_EQ(BufferSamples(second), once);

    StreamedSound music("m", "n.wav", false);
    ASSERT_TRUE(music.HasBuffer());
    const Bytes& staging = music.StagingCopy();
    ASSERT_EQ(staging.size(), 2u * 44100 * 2);
    for (std::size_t i = 0; i < staging.size() / 2; ++i)
        ASSERT_EQ(std::int16_t(std::uint16_t(staging[2 * i] | (staging[2 * i + 1] << 8))), once[i]) << "sample " << i;
    // Streamed through a refill after prefetching in small steps: the third second follows on.
    music.Play();
    for (int frame = 0; frame < 30; ++frame) {
        Render(735);
        music.UpdateBuffer();
    }
    music.Buffer()->SetPlayCursor(44100 * 2 + 2);
    music.UpdateBuffer();
    for (std::size_t i = 0; i < 44100; ++i)
        ASSERT_EQ(std::int16_t(std::uint16_t(staging[2 * i] | (staging[2 * i + 1] << 8))), once[2 * 44100 + i])
            << "sample " << i;
}

}  // namespace
