// SPDX-License-Identifier: Zlib
// Turns the samples of a WAVE file the sound device cannot play as they are
// (other encodings, more channels, another rate) into 16-bit PCM of one or two
// channels at the device's rate, as a stream read from its start. The same
// file gives the same bytes on every run, however the stream is read.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioBuffer.h"

namespace qel {

// Rates a source may have: outside them the file is not taken.
constexpr std::uint32_t MinWaveRate = 1000;
constexpr std::uint32_t MaxWaveRate = 768000;

// The common name of a WAVE format tag ("IMA ADPCM"), or "unknown".
const char* WaveFormatName(std::uint16_t tag);

class WaveDecoder {
public:
    // Reads n bytes of the data chunk from offset into destination; false
    // when the source holds fewer.
    using DataReader = std::function<bool(std::uint64_t offset, void* destination, std::uint32_t n)>;

    // A decoder of the data chunk (dataLength bytes, read through `read`) as
    // the "fmt " chunk's bytes describe it, giving frames at outputRate. It
    // keeps the first keepStart bytes it makes, which a rewind then reads
    // again without decoding. Null when the format is not one that is read;
    // `why` then says what the file is and why it is not taken.
    static std::unique_ptr<WaveDecoder> Open(const std::vector<std::uint8_t>& formatChunk, std::uint32_t dataLength,
                                             DataReader read, std::uint32_t outputRate, std::uint32_t keepStart,
                                             std::string& why);
    ~WaveDecoder();
    WaveDecoder(const WaveDecoder&) = delete;
    WaveDecoder& operator=(const WaveDecoder&) = delete;

    // 16-bit PCM, 1 channel for a mono source and 2 otherwise, at the output rate.
    const PcmFormat& Output() const { return output; }
    // Bytes of the whole stream, exact: the source's length at the output rate.
    std::uint32_t Length() const { return length; }
    // Bytes not read yet.
    std::uint32_t Left() const { return length - position; }
    // Back to the start of the stream. Nothing is decoded until it is read:
    // the start it kept reads at once, and the decoder goes back to the top
    // only when a read or a prefetch needs what follows.
    void Rewind();
    // Up to n bytes into destination; the count given.
    std::uint32_t Read(void* destination, std::uint32_t n);
    // Steps over up to n bytes (decoded when what follows is read).
    void Skip(std::uint32_t n);
    // Reads the data chunk through `read` from now on: the source it read
    // went to another owner.
    void ReadThrough(DataReader read);
    // Frees what decoding made (the converter, the bytes made ahead, the
    // blocks), back at the top as when opened; the start it kept stays. A
    // decoder kept for another sound holds no more than a fresh one.
    void DropWork();
    // Decodes ahead, so that a later Read of up to `ahead` bytes costs no
    // decoding, making at most a tenth of a second of sound per call.
    void Prefetch(std::uint32_t ahead);

private:
    WaveDecoder();
    struct State;

    std::unique_ptr<State> state;
    PcmFormat output;
    std::uint32_t length = 0;
    std::uint32_t position = 0;
};

}  // namespace qel
