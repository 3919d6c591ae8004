// SPDX-License-Identifier: Zlib
// Forgets every user error printed so far and the last report, so that a
// test's next report prints again and is the one read.
#pragma once
#include <cstring>
#include "foundation/Array.h"
#include "foundation/UserError.h"

inline void ClearUserErrors() {
    for (Array<UserError>* history : {&UserError::SpritesErrors, &UserError::MapsErrors, &UserError::VariablesErrors,
                                      &UserError::AlarmsErrors, &UserError::GameErrors, &UserError::Errors})
        history->Clear();
    std::memset(_UE.ErrorMessage, 0, sizeof _UE.ErrorMessage);
    std::memset(_UE.TargetFunction, 0, sizeof _UE.TargetFunction);
}
