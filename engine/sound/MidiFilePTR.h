// SPDX-License-Identifier: Zlib
/// \file
/// A MIDI file of the current level reached by name; a silent placeholder when missing.
#pragma once
#include "../QelExport.h"
#include "../world/NamedHandle.h"

class MidiFile;

/// A handle to a MIDI file of the current level, by pointer or name; never null: a silent placeholder stands in for a
/// missing one.
class QEL_API MidiFilePTR : public NamedHandle<MidiFile, MidiFilePTR> {
public:
    /// From nothing, a pointer or a name: the placeholder when null or not found (MidiFile::Search reports the name).
    ///@{
    using NamedHandle::NamedHandle;
    ///@}
    /// Holds the file; null leaves the handle as it is.
    MidiFilePTR& operator=(MidiFile* p) {
        NamedHandle::operator=(p);
        return *this;
    }

    /// A default-constructed object with nothing to play: calls through it are harmless.
    static MidiFile* dummyMidiFilePtr;
    /// The placeholder.
    static MidiFile* Placeholder() { return dummyMidiFilePtr; }
};
