// SPDX-License-Identifier: Zlib
#include "runtime/ReplayFileInternal.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "foundation/ByteReaderInternal.h"
#include "foundation/File.h"
#include "runtime/WholeFileInternal.h"

namespace {

// Lays the body out as Read expects it: the magic, a 32-bit frame count, then per frame a 32-bit
// count of held key codes followed by those codes as bytes, then the flag count and the flags,
// then the move count and three 32-bit values per move. Two frames holding 2 keys and none come to
// 7 + 4 + (4 + 2) + 4 = 21 bytes before the mouse part.
void WriteBody(File& file, const RecordedInput& input) {
    file.Write(ReplayFile::Magic, ReplayFile::MagicSize);
    const RecordedKeys& keys = *input.keys;
    file.Write(std::uint32_t(keys.Size()));
    for (unsigned int f = 0; f < keys.Size(); ++f) {
        const KeyboardInputKeys held = keys[f];
        file.Write(std::uint32_t(held.size()));
        if (!held.empty()) file.Write(held.data(), int(held.size()));
    }
    const Array<unsigned char>& flags = *input.mouseFlags;
    file.Write(std::uint32_t(flags.Size()));
    // Neither an empty frame nor an empty flag array is indexed: only its count of 0 is written.
    if (flags.Size() != 0) file.Write(&flags[0], int(flags.Size()));
    const Array<MouseRelMove>& moves = *input.mouseMoves;
    file.Write(std::uint32_t(moves.Size()));
    for (unsigned int i = 0; i < moves.Size(); ++i) {
        file.Write(std::int32_t(moves[i].x));
        file.Write(std::int32_t(moves[i].y));
        file.Write(std::int32_t(moves[i].wheel));
    }
}

// A stored count of entries of at least `entryBytes` each; 0 or less is
// none. A count the rest cannot hold fails the reader.
std::size_t ReadCount(qel::ByteReader& reader, std::size_t entryBytes) {
    const std::int32_t count = reader.I32();
    if (count <= 0) return 0;
    // entryBytes is the least an entry can take, so a count that even the smallest entries could
    // not fit is refused: with 10 bytes left and 4 per entry, 10 / 4 = 2, so a count of 3 fails
    // the reader.
    if (std::size_t(count) > reader.Left() / entryBytes) {
        reader.Fail();
        return 0;
    }
    return std::size_t(count);
}

// How many key codes `frames` frames hold in all; the body fails when a frame
// claims more bytes than are left. Leaves the reader where it was.
std::size_t CountCodes(qel::ByteReader reader, std::size_t frames) {
    // The reader is a copy, so walking the frames to total their codes leaves Parse's reader where
    // it was; the total is 0 when the walk fails.
    std::size_t codes = 0;
    for (std::size_t f = 0; f < frames && reader.Ok(); ++f) {
        const std::size_t n = ReadCount(reader, 1);
        reader.Take(n);
        codes += n;
    }
    return reader.Ok() ? codes : 0;
}

}  // namespace

bool ReplayFile::Write(PendingFile& file, const RecordedInput& input) {
    // A missing array writes nothing and returns false.
    if (input.keys == nullptr || input.mouseFlags == nullptr || input.mouseMoves == nullptr) return false;
    return file.Write([&input](File& f) { WriteBody(f, input); });
}

bool ReplayFile::HasMagic(const std::vector<unsigned char>& bytes) {
    return bytes.size() >= std::size_t(MagicSize) && std::memcmp(bytes.data(), Magic, MagicSize) == 0;
}

bool ReplayFile::Read(const char* name) {
    std::vector<unsigned char> bytes;
    ReadWholeFile(name, bytes);  // a file that cannot be read leaves no bytes: no replay
    return Read(bytes);
}

bool ReplayFile::Read(const std::vector<unsigned char>& bytes) {
    // Emptied first so nothing from an earlier read mixes in, and again on failure, since Parse
    // may have stored part of the body by then.
    Empty();
    const bool good = HasMagic(bytes) && Parse(bytes.data() + MagicSize, bytes.size() - MagicSize);
    if (!good) Empty();
    return good;
}

bool ReplayFile::Parse(const unsigned char* body, std::size_t size) {
    qel::ByteReader reader(body, size);
    // Each frame takes at least its 4-byte count; the codes are totalled first so the keys are
    // reserved once.
    const std::size_t frames = ReadCount(reader, 4);
    const std::size_t codes = CountCodes(reader, frames);
    keys.Reserve(frames, codes);
    for (std::size_t f = 0; f < frames && reader.Ok(); ++f) {
        const std::size_t n = ReadCount(reader, 1);
        keys.Add(KeyboardInputKeys(reader.Take(n), n));
    }
    const std::size_t flagCount = ReadCount(reader, 1);
    mouseFlags.Reserve(static_cast<unsigned int>(flagCount));
    // The loop ends on the array's size, not on the pointer, so a count of 0 reads no byte.
    for (const unsigned char* flag = reader.Take(flagCount); mouseFlags.Size() < flagCount; ++flag)
        mouseFlags.Add(*flag);
    // A move is three 32-bit values, 12 bytes.
    const std::size_t moveCount = ReadCount(reader, 12);
    mouseMoves.Reserve(static_cast<unsigned int>(moveCount));
    for (std::size_t i = 0; i < moveCount; ++i) {
        MouseRelMove move;
        move.x = reader.I32();
        move.y = reader.I32();
        move.wheel = reader.I32();
        mouseMoves.Add(move);
    }
    // Any short read along the way leaves the reader failed, and so the whole parse false.
    return reader.Ok();
}

void ReplayFile::MoveInto(const RecordedInput& input) {
    // Only the non-null targets receive the arrays; Empty then leaves this object with none,
    // whatever a move left behind.
    if (input.keys != nullptr) *input.keys = std::move(keys);
    if (input.mouseFlags != nullptr) *input.mouseFlags = std::move(mouseFlags);
    if (input.mouseMoves != nullptr) *input.mouseMoves = std::move(mouseMoves);
    Empty();
}

void ReplayFile::Empty() {
    keys.Clear();
    mouseFlags.Clear();
    mouseMoves.Clear();
}
