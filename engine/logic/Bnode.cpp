// SPDX-License-Identifier: Zlib
#include "logic/BnodeInternal.h"

#include "foundation/File.h"
#include "logic/LogicTables.h"
#include "logic/StateMachineTraverser.h"

node* Bnode::CreateObject() { return new Bnode; }

const char* Bnode::ClassName() const { return "Bnode"; }

// The node part is default-constructed, not copied. The function pointer is shared and the timer
// is copied by value.
Bnode::Bnode(const Bnode& other)
    : node(),
      index(other.index),
      active(other.active),
      kind(other.kind),
      function(other.function),
      traverser(other.traverser ? new StateMachineTraverser(*other.traverser) : nullptr),
      timer(other.timer) {}

Bnode& Bnode::operator=(const Bnode& other) {
    if (this == &other) return *this;
    // The old traverser is deleted before the copy is made. The self check above keeps other's
    // traverser from being deleted first.
    delete traverser;
    traverser = other.traverser ? new StateMachineTraverser(*other.traverser) : nullptr;
    index = other.index;
    active = other.active;
    kind = other.kind;
    function = other.function;
    timer = other.timer;
    return *this;
}

Bnode::~Bnode() { delete traverser; }

void Bnode::Save(File& file) {
    file.Write(index);
    // A negative index marks an empty record: only the index is written, and Load stops after
    // reading it.
    if (index < 0) return;
    file.Write(active);
    file.Write(kind);
    if (kind == StateMachineKind) {
        // The traverser is written as an object through the file; Load reads it back with
        // ReadOwnedTraverser.
        file.Write(static_cast<node*>(traverser));
    } else if (kind == TimerKind) {
        timer.Save(file);
    }
}

void Bnode::Load(File& file) {
    // Every field is reset first, so a record that stops early or has an unknown kind leaves no
    // stale traverser, function or timer.
    delete traverser;
    traverser = nullptr;
    function = nullptr;
    active = false;
    kind = NoKind;
    timer = Timer();
    file.Read(index);
    if (index < 0) return;
    file.Read(active);
    file.Read(kind);
    switch (kind) {
        case FunctionKind:
            // Function pointers are not saved, so the number is looked up in the current FArray. A
            // number outside that table leaves the function null, and Update skips the entry.
            if (FArray != nullptr && WithinBound(index, maxFIndex))
                function = reinterpret_cast<BehaviorFunction>(FArray[index]);
            break;
        case StateMachineKind: traverser = StateMachineTraverser::ReadOwnedTraverser(file); break;
        case TimerKind: timer.Load(file); break;
        default: break;  // an unknown kind is kept but never runs
    }
}
