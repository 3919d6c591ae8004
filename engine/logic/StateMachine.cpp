// SPDX-License-Identifier: Zlib
#include "logic/StateMachine.h"

void StateMachine::AddState(const State& state) { states.push_back(state); }

// A rejected number leaves the previous starting state, 0 by default, in place.
bool StateMachine::SetStartingState(int n) {
    if (n < 0 || n >= GetNumberOfStates()) return false;
    startingState = n;
    return true;
}
