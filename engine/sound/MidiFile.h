// SPDX-License-Identifier: Zlib
/// \file
/// A standard MIDI file played as level music: its own performance (a General
/// MIDI synthesizer) and the file, from a "midi" resource of the game program or
/// the music folder. Looping music repeats the whole file 100000 times.
#pragma once
#include <cstdint>
#include "../QelExport.h"
#include "../foundation/Create.h"
#include "../foundation/Node.h"
#include "../foundation/Owned.h"
#include "../foundation/String.h"

namespace qel {
class MidiPlayer;
}

/// A standard MIDI file played as level music through a General MIDI synthesizer, from a "midi" resource of the game
/// program or the music folder. Add it to a level (GameNode::Add or AddMidiFile), which owns it.
class QEL_API MidiFile : public node {
public:
    /// The lowest volume, in hundredths of a decibel.
    static constexpr std::int32_t VolumeMin = -5000;
    /// The highest volume, in hundredths of a decibel.
    static constexpr std::int32_t VolumeMax = 5000;
    /// Times looping music repeats the file.
    static constexpr std::int32_t LoopRepeats = 100000;

    /// A file that is missing or not a standard MIDI file ends the program.
    MidiFile(const char* name, const char* file, bool loop);
    /// An empty, silent object for loading.
    MidiFile();
    ~MidiFile() override;
    MidiFile(const MidiFile&) = delete;
    MidiFile& operator=(const MidiFile&) = delete;

    void Load(File& file) override;
    void Save(File& file) override;
    const char* ClassName() const override;
    /// Makes a silent object for the loader; the caller owns it.
    static node* CreateObject();
    /// Registers the class under "MidiFile".
    static CREATE cr;

    /// Marks the music wanted and starts it unless it plays.
    void Play();
    /// Stops and rewinds.
    void Stop();
    /// Stops where it is; the next Play resumes there.
    void Pause();
    /// True while the music plays.
    bool IsPlaying() const;
    /// The volume in hundredths of a decibel, clamped to VolumeMin..VolumeMax (0: as written).
    void SetVolume(int volume);
    /// Repeats the music (LoopRepeats times) or plays it once.
    void SetLoopFlag(bool loop);

    /// The current level's MIDI file of that name; a misuse report and null when missing.
    static MidiFile* Search(const char* name);

    /// The id the level gave the file.
    ///@{
    int Id() const { return id; }
    void Id(int n) { id = n; }
    ///@}
    /// The name Search() finds the file by.
    ///@{
    const char* Name() const { return name; }
    void Name(const char* text);
    ///@}
    /// The file's name.
    const char* FileName() const { return file; }
    /// True for looping music.
    bool Loop() const { return loop; }
    /// True while the game wants the music playing.
    bool Playing() const { return playing; }
    /// The music was paused while the game lost the focus.
    ///@{
    bool PausedByCard() const { return pausedByCard; }
    void PausedByCard(bool paused) { pausedByCard = paused; }
    ///@}
    /// The volume set, in hundredths of a decibel.
    std::int32_t Volume() const { return volume; }
    /// Where a paused performance resumes.
    std::int32_t ResumePoint() const { return resumePoint; }
    /// True when the file loaded into a performance; false when the music is silent: no sound device, no FluidSynth,
    /// too many MIDI files at once, or no soundfont could be loaded (reported when the object is made or loaded).
    bool HasPerformance() const;
    /// The performance (owned), or null.
    qel::MidiPlayer* Performance() const { return performance.get(); }

    /// While one lives, a loaded MidiFile waits for StartLoaded before it makes
    /// its performance: a save's level is read while the level it replaces
    /// still holds its own, and only the music that lives on may count
    /// against the bound on performances.
    class QEL_API DeferPerformances {
    public:
        DeferPerformances();
        ~DeferPerformances();
        DeferPerformances(const DeferPerformances&) = delete;
        DeferPerformances& operator=(const DeferPerformances&) = delete;
    };
    /// A loaded file that waits: its performance is made and, if it was
    /// playing, started where it was; nothing for any other.
    void StartLoaded();

private:
    /// Makes the performance and loads the file; false when the file is
    /// missing or not a standard MIDI file, and `why` (when given) says why.
    bool Build(const char** why = nullptr);
    void SetRepeats();

    qel::Owned<qel::MidiPlayer> performance;
    bool loop = false;
    bool pausedByCard = false;
    bool playing = false;
    bool awaitingPerformance = false;  // loaded, its performance not yet made
    std::int32_t id = 0;
    std::int32_t volume = 0;
    std::int32_t resumePoint = 0;
    String name;
    String file;
};
