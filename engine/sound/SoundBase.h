// SPDX-License-Identifier: Zlib
/// \file
/// One sound source of a level: a RIFF WAVE source (a "WAVE" resource of the
/// game program or a file of the sound folders) and the device buffer that
/// receives its samples. Sound and StreamedSound play it.
#pragma once
#include <cstdint>
#include <iosfwd>  // std::string, declared
#include "../QelExport.h"
#include "../foundation/Create.h"
#include "../foundation/Node.h"
#include "../foundation/Owned.h"
#include "../foundation/String.h"
#include "WaveSource.h"

namespace qel {
class AudioBuffer;
class WaveDecoder;
}  // namespace qel

/// One sound source of a level: a RIFF WAVE source (a "WAVE" resource of the game program or a file of the sound
/// folders) and the device buffer it plays from. Sound and StreamedSound play it.
class QEL_API SoundBase : public node {
public:
    /// The quietest volume, in hundredths of a decibel (silence).
    static constexpr std::int32_t VolumeMin = -10000;
    /// The loudest volume (as recorded).
    static constexpr std::int32_t VolumeMax = 0;
    /// Full left.
    static constexpr std::int32_t PanMin = -10000;
    /// Full right.
    static constexpr std::int32_t PanMax = 10000;

    /// Opens the source and makes and fills its buffer; an unreadable source
    /// leaves the sound without a buffer, silent.
    SoundBase(const char* name, const char* file, bool loop, bool streamed);
    /// An empty source for loading.
    SoundBase();
    ~SoundBase() override;
    SoundBase(const SoundBase&) = delete;
    SoundBase& operator=(const SoundBase&) = delete;

    void Load(File& file) override;
    void Save(File& file) override;
    const char* ClassName() const override;
    /// Makes an empty source for the loader; the caller owns it.
    static node* CreateObject();
    /// Registers the class under "SoundBase".
    static CREATE cr;

    /// Plays the sound (the kinds of sound say how).
    virtual void Play() {}
    /// Stops the sound.
    virtual void Stop() {}

    /// The "WAVE" resource of that name, else the file in the music (streamed)
    /// or sound-effect folder; then rewinds. 0 or the failing result.
    std::int32_t Open(const char* file);
    /// Rewinds to the start of the data; the streamed byte count goes to 0.
    std::int32_t Reset();
    /// Reads up to n bytes of sample data, as the buffer plays them (see PlayFormat), into destination (room for n
    /// bytes); read gets the count. 0 or the failing result.
    std::int32_t Read(unsigned int n, unsigned char* destination, unsigned int* read);
    /// Skips n bytes of sample data. 0 or the failing result.
    std::int32_t Advance(unsigned int n);
    /// Closes the source.
    std::int32_t Close();

    /// True while the buffer plays.
    bool IsPlaying() const;
    /// Remembers where the buffer is and stops it.
    void Pause();
    /// Loops the sound when it plays.
    void SetLoopFlag(bool loop);
    /// The volume in hundredths of a decibel, clamped to VolumeMin..VolumeMax; nothing without a buffer.
    void SetVolume(int volume);
    /// The balance, clamped to PanMin..PanMax; nothing without a buffer.
    void SetPan(int pan);
    /// Silence, then as much of the data as the buffer holds.
    void FillBuffer();
    /// True without a buffer.
    bool IsBufferLost() const;
    /// Brings a lost buffer back (giving up after about a second); false
    /// without a buffer or when the device keeps refusing.
    bool RestoreBuffer();

    /// The id the level gave the sound.
    ///@{
    int Id() const { return id; }
    void Id(int n) { id = n; }
    ///@}
    /// The name Search() finds the sound by.
    ///@{
    const char* Name() const { return name; }
    void Name(const char* text);
    ///@}
    /// The file's name.
    const char* FileName() const { return file; }

    /// True when the source loaded into a buffer; a sound without one is silent.
    bool HasBuffer() const { return buffer != nullptr; }
    /// The device buffer (owned), or null.
    qel::AudioBuffer* Buffer() const { return buffer.get(); }
    /// The source's sample format as its "fmt " chunk gives it, or null.
    const WaveFormat* Format() const { return source.Format(); }
    /// The format the buffer plays: the source's own when the device plays it as stored (PCM of 8 or 16 bits, one
    /// or two channels, at the device's rate), else 16-bit PCM at the device's rate, of one channel for a mono source
    /// and two otherwise, decoded and converted as it is read. Null when the source cannot be played.
    const WaveFormat* PlayFormat() const;
    /// Bytes of the whole sound in the PlayFormat.
    std::uint32_t PlayLength() const;
    /// True for a looping sound.
    bool Loop() const { return loop; }
    /// True for a streamed sound.
    bool Streamed() const { return streamed; }
    /// The volume set, in hundredths of a decibel.
    std::int32_t Volume() const { return volume; }
    /// The balance set.
    std::int32_t Pan() const { return pan; }
    /// The sound was paused while the game lost the focus.
    ///@{
    bool PausedByCard() const { return pausedByCard; }
    void PausedByCard(bool paused) { pausedByCard = paused; }
    ///@}
    /// Where a paused sound resumes, in bytes.
    std::uint32_t SavedPlayPosition() const { return savedPlayPosition; }
    /// Bytes streamed so far.
    std::uint32_t StreamedBytes() const { return streamedBytes; }
    /// The sample value of silence (128 for 8-bit, 0 for 16-bit).
    std::uint8_t Silence() const;
    /// The buffer's size in bytes (0 without one).
    std::uint32_t BufferSize() const;

protected:
    /// The buffer for the open source: the whole data, or two seconds when streamed.
    void CreateBuffer();
    /// Sets the buffer's cursor to the saved play position, which is used up.
    void MoveToSavedPlayPosition();
    /// Reports, once, a sound that stays silent: its path and why it could not be read or played.
    void ReportSilent(bool opened) const;
    /// Where the source of that file name is looked for.
    std::string SourcePath(const char* fileName) const;
    /// Decodes ahead of the next Read of up to that many bytes, a little per call; nothing for a source played as
    /// stored.
    void Prefetch(std::uint32_t bytes);
    /// Chooses how the open source is read: as stored, or through a decoder.
    void OpenDecoder();

    /// The WAVE source.
    WaveSource source;
    /// Decodes the source when the device does not play it as stored; null otherwise.
    qel::Owned<qel::WaveDecoder> decoder;
    /// See PlayFormat(), when decoded.
    WaveFormat playFormat;
    /// Why the source cannot be played, in words; empty when it can.
    String playFailure;

    /// See Streamed().
    bool streamed = false;
    /// See PausedByCard().
    bool pausedByCard = false;
    /// See Id().
    std::int32_t id = 0;
    /// See Name().
    String name;
    /// See FileName().
    String file;
    /// See Buffer().
    qel::Owned<qel::AudioBuffer> buffer;
    /// See SavedPlayPosition().
    std::uint32_t savedPlayPosition = 0;
    /// See Loop().
    bool loop = false;
    /// See Volume().
    std::int32_t volume = 0;
    /// See Pan().
    std::int32_t pan = 0;
    /// See StreamedBytes().
    std::uint32_t streamedBytes = 0;

private:
    // While the level left empties, its effects' bytes and its open sources
    // are kept for the level entered (sound::KeepingEffects).
    void KeepForTheLevelEntered();
    // Opens a kept source of the file at that path instead of the file; false
    // when none is kept.
    bool TakeKeptSource(const std::string& path);
};
