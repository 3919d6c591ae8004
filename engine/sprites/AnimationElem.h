// SPDX-License-Identifier: Zlib
/// \file
/// One animation of an actor: its frames, the frame it loops back to and the
/// sound it plays.
#pragma once
#include <cstddef>
#include <cstdint>
#include "../QelExport.h"

class FrameElem;
class Sound;

/// One animation of an actor in the actor table: its frames, the frame it loops back to and its sound.
class QEL_API AnimationElem {
public:
    AnimationElem() = default;
    virtual ~AnimationElem();
    AnimationElem(const AnimationElem&) = delete;
    AnimationElem& operator=(const AnimationElem&) = delete;

    /// Array allocation from the engine's heap: null, not an exception, when the
    /// heap is exhausted.
    static void* operator new[](std::size_t size) noexcept;
    /// Frees an array made by the array new.
    static void operator delete[](void* p) noexcept;

    /// Number of frames in Frames.
    std::int32_t FrameCount = 0;
    /// Owned array of FrameCount frames, made with FrameElem's array new.
    FrameElem* Frames = nullptr;
    /// The frame the animation goes back to after its last; one outside the
    /// frames (negative too) holds the last frame.
    std::int32_t LoopFrame = 0;
    /// A sound of the level (not owned), played when a sprite starts this animation.
    Sound* SFX = nullptr;
    /// 1: the sound plays again each time the animation loops.
    std::uint8_t LoopSFX = 0;
    /// The sound plays only while this is true.
    bool SoundStatus = true;
};
