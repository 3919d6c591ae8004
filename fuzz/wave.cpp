// SPDX-License-Identifier: Zlib
// A RIFF WAVE file opened and read to its end in odd-sized steps, as the
// streamed sounds read it: its data chunk as stored, then as the sound device
// plays it, decoded and converted to the device's rate, read, rewound,
// skipped and prefetched; the data read again after a rewind must match.
#include <vector>

#include "FuzzSupport.h"
#include "platform/WaveDecoderInternal.h"
#include "sound/WaveSource.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartHeadless();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string name = fuzz::WriteInput("fuzz.wav", data, size);
    WaveSource source;
    if (source.Open(name) != WaveSource::Ok || source.SeekData() != WaveSource::Ok) return 0;
    std::vector<std::uint8_t> block(4099);
    // The data chunk read in odd steps; a rewind keeps the chunk it found, so
    // reading it again must give the same bytes.
    const auto readSkipping = [&] {
        std::vector<std::uint8_t> all;
        std::uint32_t read = 0;
        while (source.DataLeft() > 0) {
            if (source.Read(std::uint32_t(block.size()), block.data(), &read) != WaveSource::Ok || read == 0) break;
            all.insert(all.end(), block.begin(), block.begin() + read);
            source.Skip(3);
        }
        return all;
    };
    const std::vector<std::uint8_t> first = readSkipping();
    if (source.SeekData() != WaveSource::Ok || readSkipping() != first) __builtin_trap();
    std::string why;
    const auto decoder = qel::WaveDecoder::Open(
        source.FormatChunk(), source.DataLength(),
        [&source](std::uint64_t offset, void* to, std::uint32_t n) { return source.ReadDataAt(offset, to, n); }, 44100,
        2048, why);
    if (!decoder) return 0;
    for (int pass = 0; pass < 2; ++pass) {
        decoder->Prefetch(5000);
        while (decoder->Left() > 0) {
            if (decoder->Read(block.data(), std::uint32_t(block.size())) == 0) break;
            decoder->Skip(3);
        }
        decoder->Rewind();
        decoder->Skip(1000);
    }
    return 0;
}
