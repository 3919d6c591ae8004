// SPDX-License-Identifier: Zlib
/// \file
/// A state machine as a plain description: numbered states with their actions
/// and edges, and the state a new run starts in. It holds no running state; each
/// run goes through its own StateMachineTraverser.
#pragma once
#include <cstdint>
#include <vector>

#include "../QelExport.h"
#include "State.h"

/// A state machine as a plain description: numbered states and the state a run starts in. Runs go through a
/// StateMachineTraverser; a Behavior makes one for each machine it adds.
class QEL_API StateMachine {
public:
    StateMachine() = default;

    /// Appends a copy of the state with its edges; its number is its position.
    void AddState(const State& state);
    /// True and set when 0 <= n < number of states; otherwise false and unchanged.
    bool SetStartingState(int n);
    /// The state a new run starts in.
    int GetStartingState() const { return startingState; }
    /// Number of states.
    int GetNumberOfStates() const { return static_cast<int>(states.size()); }
    /// The states, numbered by position.
    ///@{
    std::vector<State>& States() { return states; }
    const std::vector<State>& States() const { return states; }
    ///@}

private:
    std::vector<State> states;
    std::int32_t startingState = 0;
};
