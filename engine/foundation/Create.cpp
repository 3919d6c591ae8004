// SPDX-License-Identifier: Zlib
#include "foundation/CreateInternal.h"

namespace {

// A function-local static, built on first use, so static CREATE objects in other files can
// register before main.
std::vector<CREATE>& Registry() {
    static std::vector<CREATE> registry;
    return registry;
}

}  // namespace

CREATE::CREATE(const char* name, node* (*create)()) : name(name), create(create) { Registry().push_back(*this); }

const std::vector<CREATE>& ClassRegistry() { return Registry(); }
