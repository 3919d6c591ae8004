// SPDX-License-Identifier: Zlib
#include "logic/PathTablesInternal.h"

#include <new>

#include "logic/LogicTables.h"
#include "logic/MovementPattern.h"
#include "logic/PathStateMachine.h"

// Nothrow new gives null instead of throwing when the allocation fails. Each machine is
// default-constructed.
PathStateMachine* NewPathStateMachines(unsigned int n) { return new (std::nothrow) PathStateMachine[n]; }

MovementPattern* NewMovementPatterns(unsigned int n) { return new (std::nothrow) MovementPattern[n]; }

// The table pointer and the index are both checked, so a call before the table exists or with an
// index outside the table gives null.
PathStateMachine* GetPathStateMachine(int i) {
    return PSMArray != nullptr && WithinBound(i, maxPSMIndex) ? &PSMArray[i] : nullptr;
}

MovementPattern* GetMovementPattern(int i) {
    return MPArray != nullptr && WithinBound(i, maxMPIndex) ? &MPArray[i] : nullptr;
}

// delete[] on null does nothing, so freeing a table that was never allocated is allowed.
void FreePathStateMachines(PathStateMachine* table) { delete[] table; }

void FreeMovementPatterns(MovementPattern* table) { delete[] table; }
