// SPDX-License-Identifier: Zlib
#include "platform/Resources.h"

#include <strings.h>

namespace qel {

namespace {
// Not owned; null until SetProgramResources.
const ResourceTable* programTable = nullptr;
}

void SetProgramResources(const ResourceTable* table) { programTable = table; }

const ResourceTable* ProgramResources() { return programTable; }

const ResourceEntry* FindProgramResource(const char* type, const char* name) {
    // With no table or a null type or name, nothing is found.
    if (!programTable || !type || !name) return nullptr;
    for (std::size_t i = 0; i < programTable->count; ++i) {
        const ResourceEntry& e = programTable->entries[i];
        // A linear scan that compares both type and name case-insensitively; among duplicates, the
        // first in table order is returned.
        if (strcasecmp(e.type, type) == 0 && strcasecmp(e.name, name) == 0) return &e;
    }
    return nullptr;
}

}  // namespace qel
