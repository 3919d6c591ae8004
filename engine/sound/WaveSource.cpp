// SPDX-License-Identifier: Zlib
#include "sound/WaveSource.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "foundation/ByteReaderInternal.h"
#include "platform/Paths.h"
#include "platform/Resources.h"

namespace {

constexpr std::uint64_t RiffHeaderSize = 12;
constexpr std::uint32_t PcmFormatBytes = 16;
// More than any format chunk needs (MS ADPCM's, with its coefficients, is 50).
constexpr std::uint32_t MaxFormatChunkBytes = 4096;

std::string IdentityText(const struct stat& file) {
    return std::to_string(file.st_dev) + ':' + std::to_string(file.st_ino) + ':' + std::to_string(file.st_size) + ':' +
           std::to_string(file.st_mtim.tv_sec) + '.' + std::to_string(file.st_mtim.tv_nsec) + ':' +
           std::to_string(file.st_ctim.tv_sec) + '.' + std::to_string(file.st_ctim.tv_nsec);
}

std::string IdentityOfOpen(std::FILE* stream) {
    struct stat file {};
    return fstat(fileno(stream), &file) == 0 ? IdentityText(file) : "";
}

// Each open file's identity when it was opened: what a source read of it (its
// chunks, what its decoder made) is that of the file as it is now only while
// the two agree.
std::mutex identitiesLock;
std::unordered_map<const std::FILE*, std::string>& IdentitiesWhenOpened() {
    static auto* identities = new std::unordered_map<const std::FILE*, std::string>;
    return *identities;
}

}  // namespace

WaveSource::~WaveSource() { Close(); }

std::int32_t WaveSource::Open(const std::string& path) {
    Close();
    if (const qel::ResourceEntry* resource = qel::FindProgramResource("WAVE", path.c_str())) {
        memory = resource->data;
        sourceSize = resource->size;
    } else {
        stream = std::fopen(qel::NamedFilePath(qel::NativePath(path.c_str())).c_str(), "rb");
        if (!stream) {
            failure = std::strerror(errno);
            return Fail;
        }
        if (std::fseek(stream, 0, SEEK_END) != 0) {
            Close();
            failure = "it cannot be read";
            return Fail;
        }
        const long size = std::ftell(stream);
        sourceSize = size > 0 ? std::uint64_t(size) : 0;
        const std::lock_guard hold(identitiesLock);
        IdentitiesWhenOpened()[stream] = IdentityOfOpen(stream);
    }
    if (const char* why = ReadFormat()) {
        Close();
        failure = why;
        return Fail;
    }
    open = true;
    return Ok;
}

void WaveSource::Close() {
    if (stream) {
        {
            const std::lock_guard hold(identitiesLock);
            IdentitiesWhenOpened().erase(stream);
        }
        std::fclose(stream);
    }
    stream = nullptr;
    memory = nullptr;
    sourceSize = riffEnd = 0;
    format = WaveFormat{};
    formatChunk.clear();
    dataOffset = 0;
    dataLength = dataLeft = 0;
    open = false;
    failure = nullptr;
}

void WaveSource::Swap(WaveSource& other) noexcept {
    std::swap(open, other.open);
    std::swap(memory, other.memory);
    std::swap(stream, other.stream);
    std::swap(sourceSize, other.sourceSize);
    std::swap(riffEnd, other.riffEnd);
    std::swap(format, other.format);
    std::swap(formatChunk, other.formatChunk);
    std::swap(dataOffset, other.dataOffset);
    std::swap(dataLength, other.dataLength);
    std::swap(dataLeft, other.dataLeft);
    std::swap(failure, other.failure);
}

std::string WaveSource::FileIdentity() const {
    const std::string opened = OpenedIdentity();
    return !opened.empty() && opened == IdentityOfOpen(stream) ? opened : "";
}

std::string WaveSource::OpenedIdentity() const {
    if (!open || !stream) return "";
    const std::lock_guard hold(identitiesLock);
    const auto opened = IdentitiesWhenOpened().find(stream);
    return opened != IdentitiesWhenOpened().end() ? opened->second : "";
}

// The path as given names the file unless it is missing: only then is the
// name tried as NamedFilePath spells it, so that a file found costs one stat.
std::string WaveSource::FileIdentityOf(const std::string& path) {
    if (qel::FindProgramResource("WAVE", path.c_str())) return "";
    const std::string native = qel::NativePath(path.c_str());
    struct stat file {};
    if (stat(native.c_str(), &file) == 0) return IdentityText(file);
    const std::string named = qel::NamedFilePath(native);
    if (named == native || stat(named.c_str(), &file) != 0) return "";
    return IdentityText(file);
}

bool WaveSource::ReadAt(std::uint64_t offset, void* destination, std::uint32_t n) {
    if (offset > sourceSize || n > sourceSize - offset) return false;
    if (memory) {
        std::memcpy(destination, memory + offset, n);
        return true;
    }
    if (!stream || std::fseek(stream, long(offset), SEEK_SET) != 0) return false;
    return std::fread(destination, 1, n, stream) == n;
}

bool WaveSource::FindChunk(const char* id, std::uint64_t begin, std::uint64_t end, Chunk& found) {
    std::uint64_t at = begin;
    std::uint8_t header[8];
    while (at + 8 <= end) {
        if (!ReadAt(at, header, 8)) return false;
        const std::uint32_t size = qel::ByteReader(header + 4, 4).U32();
        if (std::memcmp(header, id, 4) == 0) {
            std::memcpy(found.id, header, 4);
            found.dataOffset = at + 8;
            found.size = std::uint32_t(std::min<std::uint64_t>(size, end - found.dataOffset));
            return true;
        }
        // Chunks are word-aligned: an odd size is followed by a pad byte.
        at += 8 + std::uint64_t(size) + (size & 1u);
    }
    return false;
}

const char* WaveSource::ReadFormat() {
    std::uint8_t riff[RiffHeaderSize];
    constexpr const char* NotWave = "it is not a RIFF WAVE file";
    if (!ReadAt(0, riff, sizeof riff)) return NotWave;
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) return NotWave;
    // Chunks are looked for up to the end of the source, whatever the RIFF
    // size says: writers that never went back to fill it in leave it short (or
    // 0), and players play the chunks that follow.
    riffEnd = sourceSize;
    Chunk fmt;
    constexpr const char* NoFormat = "it has no \"fmt \" chunk of 16 bytes or more";
    if (!FindChunk("fmt ", RiffHeaderSize, riffEnd, fmt) || fmt.size < PcmFormatBytes) return NoFormat;
    std::uint8_t pcm[PcmFormatBytes];
    if (!ReadAt(fmt.dataOffset, pcm, PcmFormatBytes)) return NoFormat;
    qel::ByteReader in(pcm, sizeof pcm);
    WaveFormat f;
    f.formatTag = in.U16();
    f.channels = in.U16();
    f.samplesPerSecond = in.U32();
    f.avgBytesPerSecond = in.U32();
    f.blockAlign = in.U16();
    f.bitsPerSample = in.U16();
    if (f.formatTag != 1) {
        // Other formats carry a count of extra bytes, which must lie inside the chunk.
        constexpr const char* BadExtra = "its \"fmt \" chunk is cut short";
        std::uint8_t count[2];
        if (fmt.size < PcmFormatBytes + 2 || !ReadAt(fmt.dataOffset + PcmFormatBytes, count, 2)) return BadExtra;
        f.extraSize = qel::ByteReader(count, 2).U16();
        if (f.extraSize > fmt.size - PcmFormatBytes - 2) return BadExtra;
        f.extra.resize(f.extraSize);
        if (f.extraSize > 0 && !ReadAt(fmt.dataOffset + PcmFormatBytes + 2, f.extra.data(), f.extraSize))
            return BadExtra;
    }
    formatChunk.resize(std::min(fmt.size, MaxFormatChunkBytes));
    if (!ReadAt(fmt.dataOffset, formatChunk.data(), std::uint32_t(formatChunk.size()))) return NoFormat;
    format = std::move(f);
    return nullptr;
}

// The data chunk an open source found stays where it was found: the chunks
// before it are walked once, not at every rewind (each step of the walk is a
// seek of the file).
std::int32_t WaveSource::SeekData() {
    if (dataOffset != 0) {
        dataLeft = dataLength;
        return Ok;
    }
    dataLength = dataLeft = 0;
    if (!open && !memory && !stream) return Fail;
    Chunk data;
    if (!FindChunk("data", RiffHeaderSize, riffEnd, data)) {
        failure = "it has no \"data\" chunk";
        return Fail;
    }
    dataOffset = data.dataOffset;
    dataLength = dataLeft = data.size;
    return Ok;
}

std::int32_t WaveSource::Read(std::uint32_t n, std::uint8_t* destination, std::uint32_t* read) {
    if (read) *read = 0;
    n = std::min(n, dataLeft);
    const std::uint64_t at = dataOffset + (dataLength - dataLeft);
    dataLeft -= n;
    if (n > 0 && !ReadAt(at, destination, n)) return Fail;
    if (read) *read = n;
    return Ok;
}

bool WaveSource::ReadDataAt(std::uint64_t offset, void* destination, std::uint32_t n) {
    if (offset > dataLength || n > dataLength - offset) return false;
    return ReadAt(dataOffset + offset, destination, n);
}

std::int32_t WaveSource::Skip(std::uint32_t n) {
    dataLeft -= std::min(n, dataLeft);
    return Ok;
}
