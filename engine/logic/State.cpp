// SPDX-License-Identifier: Zlib
#include "logic/State.h"

State::State(StateAction action, StateMachine* nested) : action(action), nested(nested) {}

// The nested machine is left null, so RestartChild never builds a child for a path state. Edges
// are added later with AddEdge.
State::State(StateAction action, unsigned int speed, unsigned char key, int targetStation, bool stop, int pathKind)
    : action(action),
      nested(nullptr),
      speed(speed),
      key(key),
      stop(stop),
      pathKind(pathKind),
      targetStation(targetStation) {}

// push_back may move the stored edges, so references taken from Edges() go stale after this call.
void State::AddEdge(const Edge& edge) { edges.push_back(edge); }
