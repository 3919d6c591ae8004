// SPDX-License-Identifier: Zlib
/// \file
/// A RIFF WAVE source read chunk by chunk: a "WAVE" resource of the game
/// program or a file. Chunk sizes are never trusted beyond the data present.
#pragma once
#include <cstdint>
#include <cstdio>
#include <iosfwd>  // std::string, declared
#include <vector>
#include "../QelExport.h"

/// The source's format as its "fmt " chunk gives it (18 bytes and the extra
/// bytes when stored).
struct WaveFormat {
    /// The sample encoding (1: PCM).
    std::uint16_t formatTag = 0;
    /// Number of channels.
    std::uint16_t channels = 0;
    /// Samples per second.
    std::uint32_t samplesPerSecond = 0;
    /// Bytes per second.
    std::uint32_t avgBytesPerSecond = 0;
    /// Bytes per sample frame.
    std::uint16_t blockAlign = 0;
    /// Bits per sample.
    std::uint16_t bitsPerSample = 0;
    /// Bytes of extra format data.
    std::uint16_t extraSize = 0;
    /// The extra format data.
    std::vector<std::uint8_t> extra;

    /// The size of the stored format in bytes.
    std::uint32_t StoredSize() const { return 18u + extraSize; }
    /// 0x80 for 8-bit samples, else 0.
    std::uint8_t Silence() const { return bitsPerSample == 8 ? 0x80 : 0; }
};

/// A RIFF WAVE source read chunk by chunk, from a "WAVE" resource of the game program or a file; chunk sizes are never
/// trusted beyond the data present, and the RIFF size not at all: chunks are found up to the end of the source.
class QEL_API WaveSource {
public:
    /// Success.
    static constexpr std::int32_t Ok = 0;
    /// Failure.
    static constexpr std::int32_t Fail = std::int32_t(0x80004005u);

    WaveSource() = default;
    ~WaveSource();
    WaveSource(const WaveSource&) = delete;
    WaveSource& operator=(const WaveSource&) = delete;

    /// A "WAVE" resource of the program with that name, else the file at that
    /// path; it must be RIFF "WAVE" with a "fmt " chunk of at least 16 bytes.
    std::int32_t Open(const std::string& path);
    /// Closes the source.
    void Close();
    /// True once a source is open.
    bool IsOpen() const { return open; }
    /// Why the last Open or SeekData failed, in words; null when it did not.
    const char* Failure() const { return failure; }
    /// Null until opened.
    const WaveFormat* Format() const { return open ? &format : nullptr; }

    /// Rewinds to the start of the "data" chunk; Fail when there is none.
    std::int32_t SeekData();
    /// The whole data chunk (as far as the source holds it) and what is left.
    std::uint32_t DataLength() const { return dataLength; }
    /// Bytes of the data chunk not yet read.
    std::uint32_t DataLeft() const { return dataLeft; }
    /// Up to n bytes of the data chunk; `read` gets the count (0 on failure).
    std::int32_t Read(std::uint32_t n, std::uint8_t* destination, std::uint32_t* read);
    /// Skips up to n bytes of the data chunk.
    std::int32_t Skip(std::uint32_t n);
    /// n bytes of the data chunk from that offset, wherever the reading stands; false beyond the chunk.
    bool ReadDataAt(std::uint64_t offset, void* destination, std::uint32_t n);
    /// The "fmt " chunk's bytes as stored (up to 4096); empty until opened.
    const std::vector<std::uint8_t>& FormatChunk() const { return formatChunk; }

private:
    // A sound hands its open source to another sound of the same file.
    friend class SoundBase;

    struct Chunk {
        char id[4];
        std::uint64_t dataOffset;
        std::uint32_t size;  ///< cut to the bytes present
    };

    bool ReadAt(std::uint64_t offset, void* destination, std::uint32_t n);
    // Exchanges everything the two sources hold.
    void Swap(WaveSource& other) noexcept;
    // The open file's device, number, size and last changes, as its
    // descriptor sees them; empty for a resource, a closed source, or a file
    // changed since it was opened.
    std::string FileIdentity() const;
    // The identity the file had when it was opened, as Open recorded it,
    // without asking the system again; empty for a resource or a closed source.
    std::string OpenedIdentity() const;
    // The same for the file that Open(path) would open now; empty when it
    // would open a resource, or nothing.
    static std::string FileIdentityOf(const std::string& path);
    /// The first chunk of that id in [begin, end).
    bool FindChunk(const char* id, std::uint64_t begin, std::uint64_t end, Chunk& found);
    // Null when the format was read, else why not.
    const char* ReadFormat();

    bool open = false;
    const std::uint8_t* memory = nullptr;
    std::FILE* stream = nullptr;
    std::uint64_t sourceSize = 0;
    std::uint64_t riffEnd = 0;
    WaveFormat format;
    std::vector<std::uint8_t> formatChunk;
    std::uint64_t dataOffset = 0;
    std::uint32_t dataLength = 0;
    std::uint32_t dataLeft = 0;
    const char* failure = nullptr;
};
