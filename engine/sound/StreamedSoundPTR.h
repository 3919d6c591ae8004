// SPDX-License-Identifier: Zlib
/// \file
/// A streamed sound of the current level reached by name; a silent placeholder when missing.
#pragma once
#include "../QelExport.h"
#include "../world/NamedHandle.h"

class StreamedSound;

/// A handle to a streamed sound of the current level, by pointer or name; never null: a silent placeholder stands in
/// for a missing one.
class QEL_API StreamedSoundPTR : public NamedHandle<StreamedSound, StreamedSoundPTR> {
public:
    /// From nothing, a pointer or a name: the placeholder when null or not found (StreamedSound::Search reports the
    /// name).
    ///@{
    using NamedHandle::NamedHandle;
    ///@}
    /// Holds the sound; null leaves the handle as it is.
    StreamedSoundPTR& operator=(StreamedSound* p) {
        NamedHandle::operator=(p);
        return *this;
    }

    /// A default-constructed object with nothing to play: calls through it are harmless.
    static StreamedSound* dummyStreamedSoundPtr;
    /// The placeholder.
    static StreamedSound* Placeholder() { return dummyStreamedSoundPtr; }
};
