// SPDX-License-Identifier: Zlib
#include "logic/CallbackOwner.h"

#include <atomic>

#include "logic/CallbackOwnerInternal.h"

namespace qel {

namespace {
// One thread-local object, so that a scope (one per behaviour call, every
// frame) looks up this library's thread storage once.
struct Running {
    const void* owner = nullptr;
    node* asNode = nullptr;
};
thread_local Running running;
std::atomic<std::uint32_t> scopesOpened{0};
}  // namespace

CallbackOwnerScope::CallbackOwnerScope(const void* owner, node* asNode)
    : previousOwner_(running.owner), previousNode_(running.asNode) {
    scopesOpened.fetch_add(1, std::memory_order_relaxed);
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

std::uint32_t GameFunctionRuns() { return scopesOpened.load(std::memory_order_relaxed); }

}  // namespace qel
