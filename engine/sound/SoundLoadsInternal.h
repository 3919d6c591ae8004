// SPDX-License-Identifier: Zlib
// How a level's sounds are made after another level's.
//
// Loaded sounds that wait for their buffers. A saved game's level is read
// while the level it replaces still holds its own sounds: decoded then, each
// sound's buffer and converter would take fresh memory beside the ones about
// to be freed. Within a DeferredSoundLoads the sounds read keep their saved
// state only, and Realize() opens, decodes and resumes them once the level
// they replace is gone, in the order they were read, as a level switch builds
// its sounds after the level left has freed its own.
#pragma once
#include <cstddef>
#include <functional>
#include <vector>

namespace sound {

class DeferredSoundLoads {
public:
    DeferredSoundLoads();
    // Drops what was never realized: the sounds of a refused file are
    // destroyed with its level unopened.
    ~DeferredSoundLoads();
    DeferredSoundLoads(const DeferredSoundLoads&) = delete;
    DeferredSoundLoads& operator=(const DeferredSoundLoads&) = delete;

    // Opens and resumes every sound read since the scope began.
    void Realize();
    // Sounds read and waiting for Realize().
    static std::size_t Waiting();
};

// While one is open, the sound effects destroyed (the level left's) keep
// their decoded bytes, and an effect made afterwards of the same file in the
// same format takes them over instead of decoding and resampling the file
// again: most levels play the same effects. The sounds destroyed keep their
// open sources too (effects and streamed sounds), which a sound made
// afterwards of the same file, unchanged since, takes over instead of opening
// the file again. DropKeptEffects() frees what no sound took, once the level
// entered is built.
class KeepingEffects {
public:
    KeepingEffects();
    ~KeepingEffects();
    KeepingEffects(const KeepingEffects&) = delete;
    KeepingEffects& operator=(const KeepingEffects&) = delete;
};
void DropKeptEffects();
// Effects kept, and how many were taken over in all.
std::size_t KeptEffects();
std::size_t EffectsTakenFromKept();
// Sources kept, and how many were taken over in all.
std::size_t KeptSources();
std::size_t SourcesTakenFromKept();

// Runs `step` now, or at Realize() while a DeferredSoundLoads is open. A
// sound's load hands its buffer-side steps here, in order.
void WhenLoaded(std::function<void()> step);

}  // namespace sound
