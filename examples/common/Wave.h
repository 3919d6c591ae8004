// SPDX-License-Identifier: Zlib
// A sound the examples make at start and write as a RIFF WAVE file (16-bit
// mono PCM), so that no recorded sound is kept beside their code.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace examples {

class Wave {
public:
    static constexpr int Rate = 22050;  // samples per second
    enum Shape { Sine, Square };

    // Silence of that many seconds.
    explicit Wave(double seconds) : samples(std::size_t(seconds * Rate), 0) {}

    double Seconds() const { return double(samples.size()) / Rate; }
    // The loudest sample, 0..1, of the length seconds from start; 0 past the end.
    double Peak(double start, double length) const {
        double peak = 0;
        for (std::size_t i = std::size_t(std::max(start, 0.0) * Rate);
             i < samples.size() && i < (start + length) * Rate; ++i)
            peak = std::max(peak, std::abs(samples[i] / 32767.0));
        return peak;
    }

    // Adds a note from start for length seconds at a volume of 0..1, faded in
    // and out over 5 ms so that it does not click; mixed samples are clipped.
    void Tone(double start, double length, double hz, double volume, Shape shape = Sine) {
        const std::size_t first = std::size_t(start * Rate), count = std::size_t(length * Rate);
        const double fade = 0.005 * Rate;
        for (std::size_t i = 0; i < count && first + i < samples.size(); ++i) {
            const double phase = std::sin(2 * M_PI * hz * double(i) / Rate);
            const double wave = shape == Sine ? phase : phase >= 0 ? 1 : -1;
            const double envelope = std::min({1.0, double(i) / fade, double(count - i) / fade});
            const double mixed = samples[first + i] + wave * volume * envelope * 32767;
            samples[first + i] = std::int16_t(std::clamp(mixed, -32767.0, 32767.0));
        }
    }

    // Writes the sound, making its folder; false when the file cannot be written.
    bool Save(const std::filesystem::path& file) const {
        std::error_code ignored;
        std::filesystem::create_directories(file.parent_path(), ignored);
        std::ofstream out(file, std::ios::binary);
        const std::uint32_t bytes = std::uint32_t(samples.size() * 2);
        out.write("RIFF", 4);
        Put(out, 36 + bytes, 4);
        out.write("WAVEfmt ", 8);
        Put(out, 16, 4);
        Put(out, 1, 2);  // PCM
        Put(out, 1, 2);  // mono
        Put(out, Rate, 4);
        Put(out, Rate * 2, 4);  // bytes per second
        Put(out, 2, 2);         // bytes per sample
        Put(out, 16, 2);
        out.write("data", 4);
        Put(out, bytes, 4);
        for (std::int16_t s : samples) Put(out, std::uint16_t(s), 2);
        return bool(out);
    }

private:
    // Little-endian, n bytes.
    static void Put(std::ofstream& out, std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i) out.put(char(v >> (8 * i) & 0xFF));
    }

    std::vector<std::int16_t> samples;
};

}  // namespace examples
