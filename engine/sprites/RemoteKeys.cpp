// SPDX-License-Identifier: Zlib
#include "sprites/RemoteKeys.h"

#include <memory>

namespace {

// What the const operator[] returns for every key while no states are held.
const KeyState released{};

}  // namespace

RemoteKeys::RemoteKeys(const RemoteKeys& other)
    : states_(other.states_ ? std::make_unique<std::array<KeyState, Count>>(*other.states_) : nullptr) {}

RemoteKeys& RemoteKeys::operator=(const RemoteKeys& other) {
    if (this == &other) return *this;
    // An empty source drops this one's states; when both hold states the existing array is
    // overwritten without a new allocation.
    if (!other.states_)
        states_.reset();
    else if (states_)
        *states_ = *other.states_;
    else
        states_ = std::make_unique<std::array<KeyState, Count>>(*other.states_);
    return *this;
}

const KeyState& RemoteKeys::operator[](unsigned char key) const { return states_ ? (*states_)[key] : released; }

bool RemoteKeys::AnyPressed() const {
    // Nothing held means every key is released, answered without making the array.
    if (!states_) return false;
    for (const KeyState& k : *states_)
        if (k.pressed) return true;
    return false;
}

void RemoteKeys::NextFrame() {
    // States() makes the array when none is held, so this call always leaves IsHeld() true.
    for (KeyState& k : States()) k.NextFrame();
}

std::array<KeyState, RemoteKeys::Count>& RemoteKeys::States() {
    if (!states_) states_ = std::make_unique<std::array<KeyState, Count>>();
    return *states_;
}
