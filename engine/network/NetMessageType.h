// SPDX-License-Identifier: Zlib
/// \file
/// The packet types of a networked level, and the record types a game queues
/// for the frame (net::AddToQOut).
#pragma once
#include <cstdint>

/// The first byte of every packet, and the record types inside a frame packet.
enum NetMessageType : std::uint8_t {
    NetPlayerList = 0,
    NetPlayerChoice = 1,
    NetPlayerAccepted = 2,
    NetPlayerActive = 4,
    NetSessionFull = 5,
    NetPlayerResigned = 6,
    NetFrameInput = 7,
    /// Records inside a NetFrameInput packet.
    NetFrameMarker = 8,
    NetKeyEvents = 9,
    NetMouseEvents = 10,
};
