// SPDX-License-Identifier: Zlib
/// \file
/// A map of the current level reached by name; the placeholder map when missing.
#pragma once
#include "../QelExport.h"
#include "NamedHandle.h"

class Map;

/// A handle to a map of the current level, found by name or pointer; never null: the placeholder map stands in for a
/// missing one.
class QEL_API MapPTR : public NamedHandle<Map, MapPTR> {
public:
    /// From nothing, a pointer or a name: the placeholder when null or not found (Map::Search reports the name).
    ///@{
    using NamedHandle::NamedHandle;
    ///@}
    /// Holds the map; null leaves the handle as it is.
    MapPTR& operator=(Map* p) {
        NamedHandle::operator=(p);
        return *this;
    }

    /// A default-constructed map: no bitmap, no grid; calls through it are harmless.
    static Map* dummyMapPtr;
    /// The placeholder map.
    static Map* Placeholder() { return dummyMapPtr; }
};
