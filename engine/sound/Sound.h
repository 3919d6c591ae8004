// SPDX-License-Identifier: Zlib
/// \file
/// A one-shot sound effect of a level: its buffer holds the whole WAVE data.
/// Playing it again while it plays restarts it only once it has played a given
/// share of its buffer, so rapid repeats neither stack nor cut in too early.
#pragma once
#include <cstdint>
#include "../QelExport.h"
#include "SoundBase.h"

/// A one-shot sound effect of a level, its whole WAVE data in one buffer. Add it to a level (GameNode::Add or AddSFX),
/// which owns it.
class QEL_API Sound : public SoundBase {
public:
    /// The percentage is clamped to [0, 100].
    Sound(const char* name, const char* file, bool loop, int playPercentage);
    Sound();
    ~Sound() override;

    void Load(File& file) override;
    void Save(File& file) override;
    const char* ClassName() const override;
    /// Makes a silent sound for the loader; the caller owns it.
    static node* CreateObject();
    /// Registers the class under "Sound".
    static CREATE cr;

    /// Plays the sound from the start; while it plays, restarts it only once PlayPercentage() percent of it has played.
    void Play() override;
    /// Back to rest at the start.
    void Stop() override;
    /// The share of the sound, 0 to 100 percent, that must have played before Play() restarts it.
    ///@{
    void SetPlayPercentage(int percentage);
    std::int32_t PlayPercentage() const { return playPercentage; }
    ///@}

    /// The current level's sound of that name; a misuse report and null when missing.
    static Sound* Search(const char* name);

private:
    /// Starts the buffer, restoring and refilling it while the device has lost it.
    void Start();

    std::int32_t playPercentage = 0;
};
