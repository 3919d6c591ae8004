// SPDX-License-Identifier: Zlib
#include "sprites/HitNames.h"

#include <cstring>

void HitNames::Add(const char* name) {
    if (!name) name = "";
    // Each name is stored with its NUL, and starts_ records its offset, so operator[] points
    // straight into chars_.
    starts_.push_back(static_cast<std::uint32_t>(chars_.size()));
    chars_.insert(chars_.end(), name, name + std::strlen(name) + 1);
}

void HitNames::Clear() {
    chars_.clear();
    starts_.clear();
}
