// SPDX-License-Identifier: Zlib
#include "network/NetWireInternal.h"
#include "foundation/ByteReaderInternal.h"

namespace netwire {

// The bytes are written least significant first: 0x12345678 becomes 78 56 34 12.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

// The caller must make sure four bytes are readable at the given position.
std::uint32_t GetU32(const std::uint8_t* at) { return qel::ByteReader(at, 4).U32(); }

std::vector<std::uint8_t> PlayerList(const std::vector<std::uint32_t>& ids) {
    std::vector<std::uint8_t> packet{NetPlayerList};
    for (std::uint32_t id : ids) {
        // After the type byte, 127 ids fill 509 bytes, and a 128th would make 513. Ids past the
        // 127th are dropped without notice.
        if (packet.size() + 4 > MaxPlayerList) break;
        PutU32(packet, id);
    }
    return packet;
}

std::vector<std::uint32_t> ReadPlayerList(const std::uint8_t* packet, std::size_t size) {
    std::vector<std::uint32_t> ids;
    // Reading starts after the type byte. The size >= 4 test keeps size - 4 from wrapping. For
    // example, size 10 reads ids at 1 and 5 and ignores byte 9.
    for (std::size_t at = 1; size >= 4 && at <= size - 4; at += 4) ids.push_back(GetU32(packet + at));
    return ids;
}

std::vector<std::uint8_t> IdPacket(std::uint8_t type, std::uint32_t id) {
    std::vector<std::uint8_t> packet{type};
    PutU32(packet, id);
    return packet;
}

// On failure, id is left untouched.
bool ReadId(const std::uint8_t* packet, std::size_t size, std::uint32_t& id) {
    if (size < IdPacketSize) return false;
    id = GetU32(packet + 1);
    return true;
}

// Each record adds 5 bytes to its data: a type byte and a length. A 2-byte record therefore takes
// 7 bytes.
std::vector<std::uint8_t> FrameInput(std::uint32_t spriteId, const std::vector<FrameRecord>& records) {
    std::vector<std::uint8_t> packet{NetFrameInput};
    PutU32(packet, spriteId);
    PutU32(packet, std::uint32_t(records.size()));
    for (const FrameRecord& r : records) {
        packet.push_back(r.type);
        PutU32(packet, std::uint32_t(r.data.size()));
        packet.insert(packet.end(), r.data.begin(), r.data.end());
    }
    return packet;
}

namespace {

bool ParseFrameInput(const std::uint8_t* packet, std::size_t size, std::uint32_t& spriteId,
                     std::vector<FrameRecord>& records, std::string& why) {
    // The 9 header bytes are the type, the sprite id and the record count.
    if (size < 9) {
        why = "a frame packet of " + std::to_string(size) + " bytes is shorter than its header";
        return false;
    }
    spriteId = GetU32(packet + 1);
    const std::uint32_t count = GetU32(packet + 5);
    std::size_t at = 9;
    for (std::uint32_t i = 0; i < count; ++i) {
        // The cursor never passes size, so size - at cannot wrap. Each record needs at least its
        // type byte and its length.
        if (size - at < 5) {
            why = "record " + std::to_string(i) + " of " + std::to_string(count) + " is missing";
            return false;
        }
        FrameRecord r;
        r.type = packet[at];
        const std::uint32_t length = GetU32(packet + at + 1);
        at += 5;
        // The length is compared with the bytes left rather than at + length, so a huge claimed
        // length cannot overflow the check.
        if (length > size - at) {
            why = "record " + std::to_string(i) + " claims " + std::to_string(length) + " bytes, " +
                  std::to_string(size - at) + " are left";
            return false;
        }
        if (r.type < NetFrameMarker || r.type > NetMouseEvents) {
            why = "record " + std::to_string(i) + " has the unknown type " + std::to_string(r.type);
            return false;
        }
        r.data.assign(packet + at, packet + at + length);
        at += length;
        records.push_back(std::move(r));
    }
    // Bytes left after the counted records refuse the whole packet.
    if (at != size) {
        why = std::to_string(size - at) + " bytes follow the last record";
        return false;
    }
    return true;
}

}  // namespace

bool ReadFrameInput(const std::uint8_t* packet, std::size_t size, std::uint32_t& spriteId,
                    std::vector<FrameRecord>& records, std::string& why) {
    // Parsing goes into a local, so on failure records is left empty and never partly filled;
    // spriteId, though, may already be written.
    std::vector<FrameRecord> read;
    records.clear();
    if (!ParseFrameInput(packet, size, spriteId, read, why)) return false;
    records = std::move(read);
    return true;
}

}  // namespace netwire
