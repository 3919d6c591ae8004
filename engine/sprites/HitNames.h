// SPDX-License-Identifier: Zlib
/// \file
/// The names of the sprites a sprite hit, each as it read at the hit, in one
/// buffer that is kept when the list is emptied: once it has grown to a
/// frame's hits, recording a hit and emptying the list allocate nothing.
#pragma once
#include <cstdint>
#include <vector>
#include "../QelExport.h"

/// The names of the sprites a sprite hit this frame, in the order hit.
class QEL_API HitNames {
public:
    /// Copies the name; null records an empty one.
    void Add(const char* name);
    /// How many names the list holds.
    unsigned int Size() const { return static_cast<unsigned int>(starts_.size()); }
    /// i must be below Size(); the text stays valid until the next Add or Clear.
    const char* operator[](unsigned int i) const { return chars_.data() + starts_[i]; }
    /// Empties the list; the buffer stays.
    void Clear();

private:
    friend void PrefetchNextName(const HitNames& names);  // the engine's collision walk

    std::vector<char> chars_;  ///< the names, each ended by a NUL
    std::vector<std::uint32_t> starts_;
};
