// SPDX-License-Identifier: Zlib
#include "foundation/VariablePTR.h"

#include "foundation/Variable.h"

// Shared by every handle that has no real Variable, so a handle never holds null.
Variable* VariablePTR::dummyVariablePtr = new Variable();

VariablePTR::VariablePTR() : held(dummyVariablePtr) {}

VariablePTR::VariablePTR(Variable* v) : held(v ? v : dummyVariablePtr) {}

VariablePTR::VariablePTR(const char* name) : VariablePTR(Variable::Search(name)) {}

VariablePTR& VariablePTR::operator=(Variable* v) {
    // Unlike the constructor, a null argument keeps the previous Variable instead of switching to
    // the dummy.
    if (v) held = v;
    return *this;
}
