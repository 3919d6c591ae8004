// SPDX-License-Identifier: Zlib
#include "logic/PlayerLD.h"

#include <QelEngine/foundation/File.h>
#include <QelEngine/foundation/ClassPool.h>

namespace {
// The pool exists before any object can be made or loaded.
[[maybe_unused]] MemoryPool& pool = ClassPool<PlayerLD>::Pool();
}  // namespace

CREATE PlayerLD::cr("PlayerLD", &PlayerLD::CreateObject);

node* PlayerLD::Clone() const { return new PlayerLD(*this); }

// Reads run and then jump, the order Save writes them. A save made before a change to that order
// or to the field types would load wrong values.
void PlayerLD::Load(File& file) {
    file.Read(run);
    file.Read(jump);
}

void PlayerLD::Save(File& file) {
    file.Write(run);
    file.Write(jump);
}

const char* PlayerLD::ClassName() const { return cr.name; }

void* PlayerLD::operator new(std::size_t size) { return ClassPool<PlayerLD>::Alloc(size); }

void PlayerLD::operator delete(void* p, std::size_t size) { ClassPool<PlayerLD>::Free(p, size); }

// Factory that cr pairs with the name "PlayerLD". The object comes from the class pool and starts
// at DefaultRun and DefaultJump.
node* PlayerLD::CreateObject() { return new PlayerLD(); }
