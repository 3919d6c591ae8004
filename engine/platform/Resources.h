// SPDX-License-Identifier: Zlib
/// \file
/// The game program's embedded resources (RCDATA, "WAVE", "midi", bitmaps, ...),
/// looked up by type and name as the engine's loaders expect.
#pragma once
#include <cstddef>
#include <cstdint>
#include "../QelExport.h"

namespace qel {

/// One embedded file of the program.
struct ResourceEntry {
    /// Its type ("RCDATA", "WAVE", "midi", ...).
    const char* type;
    /// Its name.
    const char* name;
    /// Its bytes.
    const unsigned char* data;
    /// Its size in bytes.
    std::uint32_t size;
};

/// A program's whole resource table; a pointer to it is the program's instance handle.
struct ResourceTable {
    /// The entries.
    const ResourceEntry* entries;
    /// Number of entries.
    std::size_t count;
};

/// The table that lookups search; QelMain sets it from its instance argument.
QEL_API void SetProgramResources(const ResourceTable* table);
/// The table lookups search, or null.
QEL_API const ResourceTable* ProgramResources();

/// The resource of that type and name (case-insensitive), or null.
QEL_API const ResourceEntry* FindProgramResource(const char* type, const char* name);

}  // namespace qel

/// A program's instance handle: its resource table (made by qel_embed_resources).
using HINSTANCE = const qel::ResourceTable*;
