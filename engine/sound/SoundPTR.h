// SPDX-License-Identifier: Zlib
/// \file
/// A sound effect of the current level reached by name; a silent placeholder when missing.
#pragma once
#include "../QelExport.h"
#include "../world/NamedHandle.h"

class Sound;

/// A handle to a sound effect of the current level, by pointer or name; never null: a silent placeholder stands in for
/// a missing one.
class QEL_API SoundPTR : public NamedHandle<Sound, SoundPTR> {
public:
    /// From nothing, a pointer or a name: the placeholder when null or not found (Sound::Search reports the name).
    ///@{
    using NamedHandle::NamedHandle;
    ///@}
    /// Holds the sound; null leaves the handle as it is.
    SoundPTR& operator=(Sound* p) {
        NamedHandle::operator=(p);
        return *this;
    }

    /// A default-constructed object with nothing to play: calls through it are harmless.
    static Sound* dummySoundPtr;
    /// The placeholder.
    static Sound* Placeholder() { return dummySoundPtr; }
};
