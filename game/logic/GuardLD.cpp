// SPDX-License-Identifier: Zlib
#include "logic/GuardLD.h"

#include <QelEngine/foundation/File.h>
#include <QelEngine/foundation/ClassPool.h>

namespace {
[[maybe_unused]] MemoryPool& pool = ClassPool<GuardLD>::Pool();
}  // namespace

CREATE GuardLD::cr("GuardLD", &GuardLD::CreateObject);

node* GuardLD::Clone() const { return new GuardLD(*this); }

// Reads the three fields in exactly the order Save writes them. Changing the order or a field's
// type in either method makes files saved before that change load wrong values.
void GuardLD::Load(File& file) {
    file.Read(flag);
    file.Read(valueA);
    file.Read(valueB);
}

void GuardLD::Save(File& file) {
    file.Write(flag);
    file.Write(valueA);
    file.Write(valueB);
}

const char* GuardLD::ClassName() const { return cr.name; }

void* GuardLD::operator new(std::size_t size) { return ClassPool<GuardLD>::Alloc(size); }

void GuardLD::operator delete(void* p, std::size_t size) { ClassPool<GuardLD>::Free(p, size); }

// Factory that cr pairs with the name "GuardLD". The object comes from the class pool through
// operator new and starts at false, 4 and 3.
node* GuardLD::CreateObject() { return new GuardLD(); }
