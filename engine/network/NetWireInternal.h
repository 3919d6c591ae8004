// SPDX-License-Identifier: Zlib
/// \file
/// The packets that the peers of a networked level exchange: the first byte is
/// the type; integers are 32-bit little-endian, unaligned, without gaps. Reading
/// never goes past the end of a packet.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "../QelExport.h"
#include "NetMessageType.h"

namespace netwire {

/// The most bytes of a player-list packet.
constexpr std::size_t MaxPlayerList = 512;
/// The size of a packet of a type byte and one id.
constexpr std::size_t IdPacketSize = 5;

/// One record of a frame's input: type and data.
struct FrameRecord {
    /// NetFrameMarker, NetKeyEvents or NetMouseEvents.
    std::uint8_t type = 0;
    /// The record's bytes.
    std::vector<std::uint8_t> data;
};

/// Type 0 with as many ids as fit in 512 bytes, in order.
QEL_API std::vector<std::uint8_t> PlayerList(const std::vector<std::uint32_t>& ids);
/// The ids of a type-0 packet; trailing bytes that make no whole id are ignored.
QEL_API std::vector<std::uint32_t> ReadPlayerList(const std::uint8_t* packet, std::size_t size);
/// A type byte and one id (types 1, 2, 4, 6).
QEL_API std::vector<std::uint8_t> IdPacket(std::uint8_t type, std::uint32_t id);
/// The id of such a packet; false when it is shorter than 5 bytes.
QEL_API bool ReadId(const std::uint8_t* packet, std::size_t size, std::uint32_t& id);

/// Type 7: the sender's sprite id, the record count and the records.
QEL_API std::vector<std::uint8_t> FrameInput(std::uint32_t spriteId, const std::vector<FrameRecord>& records);
/// Reads a whole type-7 packet. False (and why) when it is truncated, a record
/// runs past its end, bytes follow the last record or a record type is not 8,
/// 9 or 10: such a packet is refused whole.
QEL_API bool ReadFrameInput(const std::uint8_t* packet, std::size_t size, std::uint32_t& spriteId,
                            std::vector<FrameRecord>& records, std::string& why);

/// The packets' 32-bit little-endian integers, for the engine's own writers and readers.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value);
std::uint32_t GetU32(const std::uint8_t* at);

}  // namespace netwire
