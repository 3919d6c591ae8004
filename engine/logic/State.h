// SPDX-License-Identifier: Zlib
/// \file
/// One state of a state machine: the action run every frame while the machine is
/// in it, its outgoing edges (tried in the order added) and an optional nested
/// machine. The path fields are used only by path state machines.
#pragma once
#include <cstdint>
#include <vector>

#include "../QelExport.h"
#include "Edge.h"
#include "LogicTypes.h"

class StateMachine;

/// One state of a state machine: its action, run every frame while the machine is in it, its outgoing edges and an
/// optional nested machine.
class QEL_API State {
public:
    /// A plain state. The nested machine is shared, never owned: it must outlive
    /// every traverser that runs it.
    State(StateAction action = nullptr, StateMachine* nested = nullptr);
    /// A path state: no edges, no nested machine.
    State(StateAction action, unsigned int speed, unsigned char key, int targetStation, bool stop, int pathKind);

    /// Appends a copy of the edge; edges are tried in the order added.
    void AddEdge(const Edge& edge);
    /// The outgoing edges.
    ///@{
    std::vector<Edge>& Edges() { return edges; }
    const std::vector<Edge>& Edges() const { return edges; }
    ///@}

    /// The action, or null.
    StateAction Action() const { return action; }
    /// The nested machine, or null (not owned).
    StateMachine* NestedMachine() const { return nested; }
    /// A path state's speed, in pixels per frame.
    unsigned int Speed() const { return speed; }
    /// A path state's key code (0xFF: none).
    unsigned char Key() const { return key; }
    /// A path state stops the sprite.
    bool Stop() const { return stop; }
    /// The kind of path state (-1: a plain state).
    int PathKind() const { return pathKind; }
    /// The station a path state heads for (-1: none).
    int TargetStation() const { return targetStation; }

private:
    std::vector<Edge> edges;
    StateAction action;
    StateMachine* nested;
    std::uint32_t speed = 0;
    unsigned char key = 0xFF;
    bool stop = false;
    std::int32_t pathKind = -1;
    std::int32_t targetStation = -1;
};
