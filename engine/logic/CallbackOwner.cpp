// SPDX-License-Identifier: Zlib
#include "logic/CallbackOwner.h"

namespace qel {

namespace {
// One thread-local object, so that a scope (one per behaviour call, every
// frame) looks up this library's thread storage once.
struct Running {
    const void* owner = nullptr;
    node* asNode = nullptr;
};
thread_local Running running;
}  // namespace

CallbackOwnerScope::CallbackOwnerScope(const void* owner, node* asNode)
    : previousOwner_(running.owner), previousNode_(running.asNode) {
    Running& r = running;
    r.owner = owner;
    r.asNode = asNode;
}

CallbackOwnerScope::~CallbackOwnerScope() {
    Running& r = running;
    r.owner = previousOwner_;
    r.asNode = previousNode_;
}

const void* CallbackOwnerAddress() { return running.owner; }

node* CallbackOwnerNode() { return running.asNode; }

}  // namespace qel
