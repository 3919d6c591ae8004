// SPDX-License-Identifier: Zlib
// What a search by name says after its "does not exist" sentence: the name is
// the one a level's sound was added under, not a file's.
#pragma once
#include <string>

namespace sound {

// kind: "sound effect", "streamed sound", "MIDI file"; adder: the level's
// function that names them ("AddSFX").
std::string NoneNamed(const char* name, const char* kind, const char* adder);

}  // namespace sound
