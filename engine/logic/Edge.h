// SPDX-License-Identifier: Zlib
/// \file
/// One outgoing edge of a state: where it leads and what lets it fire. The path
/// fields are used only by path state machines.
#pragma once
#include <cstdint>

#include "../QelExport.h"
#include "LogicTypes.h"

/// One outgoing edge of a state: the state it leads to and the condition that lets it fire.
class QEL_API Edge {
public:
    /// A plain edge: the path fields keep their defaults.
    Edge(int target, EdgeCondition condition, bool unconditional);
    /// A path edge, every field given.
    Edge(int target, EdgeCondition condition, bool unconditional, bool entering2, unsigned char key,
         unsigned int tolerance, int station, int pathKind);

    /// The state the edge leads to.
    int To() const { return target; }
    /// The condition, or null.
    EdgeCondition Condition() const { return condition; }
    /// Fires without a condition.
    bool Unconditional() const { return unconditional; }
    /// The kind of path edge (-1: a plain edge).
    int PathKind() const { return pathKind; }
    /// The station the path edge leads to (-1: none).
    int Station() const { return station; }
    /// The entering value 2 is passed to the next state's action.
    bool EnteringTwo() const { return entering2; }
    /// The key code that fires a path edge (0xFF: none).
    unsigned char Key() const { return key; }
    /// Pixels of tolerance for a path edge.
    unsigned int Tolerance() const { return tolerance; }

private:
    std::int32_t target;
    std::int32_t pathKind = -1;
    std::int32_t station = -1;
    EdgeCondition condition;
    bool unconditional;
    bool entering2 = false;
    unsigned char key = 0xFF;
    std::uint32_t tolerance = 2;
};
