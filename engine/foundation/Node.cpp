// SPDX-License-Identifier: Zlib
#include "foundation/Node.h"

node::node() : next(nullptr), previous(nullptr), localVariable(nullptr) {}

// A copy starts unlinked and without a local variable, so it never shares the source's place in a
// list.
node::node(const node&) : node() {}

node::~node() {
    next = nullptr;
    previous = nullptr;
}

// A plain node clones to a fresh unlinked node; List overrides this to copy its elements.
node* node::Clone() const { return new node; }

void node::Load(File&) {}

void node::Save(File&) {}

const char* node::ClassName() const { return "node"; }
