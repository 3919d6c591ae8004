// SPDX-License-Identifier: Zlib
// One MIDI performance: a General MIDI synthesizer and a sequencer for one
// standard MIDI file, played by the audio device's mixer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include "../QelExport.h"

namespace qel {

class QEL_API MidiPlayer {
public:
    // The soundfont that instruments come from: the one given to
    // UseSoundFont, else the system's General MIDI soundfont.
    static const char* SoundFontPath();
    // Performances made from now on load that soundfont; null or empty goes
    // back to the system's.
    static void UseSoundFont(const char* path);
    // A standard MIDI file as a player reads it, bare or inside a RIFF MIDI
    // file: a header chunk of a known format and a non-zero division, then
    // chunks that lie within the data up to the last declared track, whose
    // events lie within it. Chunks of other kinds are passed over and what
    // follows the declared tracks is not read.
    static bool IsStandardMidiFile(const void* data, std::size_t size);
    // Why the data is not such a file, in words ("it does not begin with a
    // MIDI header"); null when it is.
    static const char* MidiFileProblem(const void* data, std::size_t size);
    // The frames a second of a file timed in SMPTE frames, which the
    // synthesizer does not play; 0 for a file timed in ticks a quarter note.
    static int SmpteFramesPerSecond(const void* data, std::size_t size);

    // Why Create() made no performance.
    enum class Refusal { None, NoSynthesizer, NoRoom, NoSoundFont };
    // Null when the audio device is not open or the synthesizer cannot start
    // (NoSynthesizer), as many performances as may live at once already do
    // (NoRoom), or the soundfont cannot be loaded (NoSoundFont: a synthesizer
    // without instruments would play nothing); `why`, when given, says which.
    static std::unique_ptr<MidiPlayer> Create(Refusal* why = nullptr);
    // Fewer performances live than may: one more can be made.
    static bool HasRoom();
    ~MidiPlayer();
    MidiPlayer(const MidiPlayer&) = delete;
    MidiPlayer& operator=(const MidiPlayer&) = delete;

    // Takes a copy of the file's header and tracks; false (nothing loaded)
    // when it is not a standard MIDI file.
    bool Load(const void* data, std::size_t size);
    bool IsLoaded() const;
    // How many more times the whole file plays after its first pass.
    void SetRepeats(std::int32_t repeats);
    std::int32_t Repeats() const;
    // Starts from the start point, which then goes back to 0.
    void Play();
    // Stops and silences every note; the start point stays.
    void Stop();
    // Playing, including the release of its last notes.
    bool IsPlaying() const;
    // The sequencer's position in ticks; the start point while stopped.
    std::int32_t CurrentTick() const;
    void SetStartPoint(std::int32_t tick);
    std::int32_t StartPoint() const;
    // Master volume in hundredths of a decibel.
    void SetVolume(std::int32_t hundredthsOfDecibel);

private:
    MidiPlayer();
    // Create's work; `refusal` is set when it makes nothing.
    static std::unique_ptr<MidiPlayer> Make(Refusal& refusal);
    struct Performance;
    std::unique_ptr<Performance> performance;
};

}  // namespace qel
