// SPDX-License-Identifier: Zlib
#include "sound/SoundBase.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "foundation/AssetName.h"
#include "foundation/File.h"
#include "foundation/UserError.h"
#include "platform/AudioBuffer.h"
#include "platform/AudioDevice.h"
#include "platform/Paths.h"
#include "platform/Clock.h"
#include "platform/Resources.h"
#include "platform/WaveDecoderInternal.h"
#include "runtime/EngineGlobalsInternal.h"
#include "sound/SoundCard.h"
#include "sound/SoundLoadsInternal.h"

CREATE SoundBase::cr("SoundBase", SoundBase::CreateObject);

namespace {

// The steps of the sounds read within the open DeferredSoundLoads scopes, in
// order; the main thread alone loads saves.
int deferringSoundLoads = 0;
std::vector<std::function<void()>>& WaitingSteps() {
    static std::vector<std::function<void()>> steps;
    return steps;
}

// The effects of the level left (sound::KeepingEffects), stopped, with
// their decoded bytes, by what makes those bytes: the file as it is now and
// the format it is played in.
struct KeptEffect {
    std::string key;
    std::unique_ptr<qel::AudioBuffer> buffer;
};
int keepingEffects = 0;
std::size_t takenFromKept = 0;
std::size_t sourcesTakenFromKept = 0;
std::vector<KeptEffect>& Kept() {
    // Never destroyed: a buffer must not outlive the mixer at exit.
    static auto* kept = new std::vector<KeptEffect>;
    return *kept;
}

// A file's key holds its identity as its source opened it (its bytes are
// those the buffer was decoded from), a program resource's its name alone;
// empty for a file without one.
std::string EffectKey(const std::string& path, const std::string& identity, bool resource, const WaveFormat& play,
                      std::uint32_t length) {
    if (!resource && identity.empty()) return "";
    std::string key = path;
    if (!resource) key += '|' + identity;
    return key + '|' + std::to_string(play.formatTag) + ':' + std::to_string(play.channels) + ':' +
           std::to_string(play.samplesPerSecond) + ':' + std::to_string(play.bitsPerSample) + ':' +
           std::to_string(length);
}

// The open sources of the sounds the level left (sound::KeepingEffects),
// with their decoders, by the file they read as it was then and how it is
// played: a sound of the level entered that opens the same file, unchanged
// since, takes one over instead of opening and reading the file's chunks and
// making a decoder again. Most levels play the same files.
struct KeptSource {
    std::string key;
    std::unique_ptr<WaveSource> source;
    qel::Owned<qel::WaveDecoder> decoder;
    WaveFormat playFormat;
};
std::vector<KeptSource>& KeptSourceList() {
    static auto* kept = new std::vector<KeptSource>;
    return *kept;
}

// A file's identity, how the sound plays it (streamed sounds keep their
// decoded start), and the device's rate, which decides whether and how it
// is decoded.
std::string SourceKey(const std::string& identity, bool streamed) {
    return identity + (streamed ? "|streamed|" : "|effect|") + std::to_string(qel::AudioDeviceRate());
}

qel::WaveDecoder::DataReader ReaderOf(WaveSource& source) {
    return [&source](std::uint64_t offset, void* destination, std::uint32_t n) {
        return source.ReadDataAt(offset, destination, n);
    };
}

constexpr int RestoreAttempts = 100;
constexpr std::uint32_t RestorePauseMs = 10;

qel::PcmFormat PcmOf(const WaveFormat& f) {
    qel::PcmFormat pcm;
    pcm.formatTag = f.formatTag;
    pcm.channels = f.channels;
    pcm.samplesPerSecond = f.samplesPerSecond;
    pcm.avgBytesPerSecond = f.avgBytesPerSecond;
    pcm.blockAlign = f.blockAlign;
    pcm.bitsPerSample = f.bitsPerSample;
    return pcm;
}

}  // namespace

SoundBase::SoundBase() = default;

SoundBase::SoundBase(const char* name, const char* file, bool loop, bool streamed)
    : streamed(streamed), name(name), file(file), loop(loop) {
    const bool opened = Open(file) == WaveSource::Ok;
    Reset();
    CreateBuffer();
    if (!opened || (!buffer && qel::IsAudioDeviceOpen())) ReportSilent(opened);
    Reset();
    RestoreBuffer();
    FillBuffer();
}

SoundBase::~SoundBase() {
    if (buffer) buffer->Stop();
    if (keepingEffects > 0) KeepForTheLevelEntered();
    buffer.reset();
    Close();
}

// What was read from a file changed since it was opened is not the file's:
// such a sound keeps nothing. Only a source read through as opened is kept:
// its data wholly there, played as stored or through a decoder made at the
// device's present rate.
void SoundBase::KeepForTheLevelEntered() {
    const std::string identity = source.FileIdentity();
    if (source.memory == nullptr && identity.empty()) return;
    if (!streamed && !IsBufferLost() && PlayFormat() != nullptr) {
        std::string key = EffectKey(SourcePath(file), identity, source.memory != nullptr, *PlayFormat(), PlayLength());
        if (!key.empty()) Kept().push_back({std::move(key), std::unique_ptr<qel::AudioBuffer>(buffer.release())});
    }
    if (identity.empty() || source.DataLength() == 0 || !playFailure.empty()) return;
    const std::uint32_t rate = std::uint32_t(qel::AudioDeviceRate());
    const bool asStored =
        !decoder && qel::AudioBuffer::IsPlayable(PcmOf(*source.Format())) && source.Format()->samplesPerSecond == rate;
    if (!asStored && !(decoder && decoder->Output().samplesPerSecond == rate)) return;
    KeptSource kept{SourceKey(identity, streamed), std::make_unique<WaveSource>(), std::move(decoder), playFormat};
    kept.source->Swap(source);
    if (kept.decoder) {
        kept.decoder->ReadThrough(ReaderOf(*kept.source));
        kept.decoder->DropWork();
    }
    KeptSourceList().push_back(std::move(kept));
}

bool SoundBase::TakeKeptSource(const std::string& path) {
    if (KeptSourceList().empty()) return false;
    const std::string identity = WaveSource::FileIdentityOf(path);
    if (identity.empty()) return false;
    const std::string key = SourceKey(identity, streamed);
    auto& kept = KeptSourceList();
    const auto it = std::find_if(kept.begin(), kept.end(), [&key](const KeptSource& k) { return k.key == key; });
    if (it == kept.end()) return false;
    source.Swap(*it->source);
    decoder = std::move(it->decoder);
    if (decoder) decoder->ReadThrough(ReaderOf(source));
    playFormat = it->playFormat;
    kept.erase(it);
    ++sourcesTakenFromKept;
    return true;
}

const char* SoundBase::ClassName() const { return "SoundBase"; }

node* SoundBase::CreateObject() { return new SoundBase(); }

// A sound that cannot be read or played stays silent; the game is told once
// per sound, with the path and why. Without a sound device every sound is
// silent, and the device has said so.
void SoundBase::ReportSilent(bool opened) const {
    const char* kind = streamed ? "StreamedSound" : "Sound";
    const char* target = streamed ? "StreamedSound::StreamedSound(const char *,const char *,bool,int)"
                                  : "Sound::Sound(const char *,const char *,bool,int)";
    const std::string path = SourcePath(file);
    if (!opened) {
        UserError::ReportOn(kind, name, target, "The sound file %s cannot be read: %s.", path.c_str(),
                            source.Failure() ? source.Failure() : "it cannot be opened");
        return;
    }
    if (PlayLength() == 0) {
        UserError::ReportOn(kind, name, target, "The sound file %s cannot be played: it holds no sound data.",
                            path.c_str());
        return;
    }
    if (playFailure.empty()) return;  // too much sound at once, not this file's fault
    UserError::ReportOn(kind, name, target,
                        "The sound file %s cannot be played: %s; PCM of 8 to 32 bits, 32- and 64-bit float, "
                        "\xB5-law, A-law, IMA and MS ADPCM are read: convert it to 16-bit PCM.",
                        path.c_str(), static_cast<const char*>(playFailure));
}

std::string SoundBase::SourcePath(const char* fileName) const {
    std::string path = fileName ? fileName : "";
    if (qel::FindProgramResource("WAVE", path.c_str())) return path;
    return qel::NativePath((std::string(streamed ? (const char*)musicFolder : (const char*)sfxFolder) + path).c_str());
}

std::int32_t SoundBase::Open(const char* fileName) {
    std::string path = fileName ? fileName : "";
    if (!qel::FindProgramResource("WAVE", path.c_str()))
        path = std::string(streamed ? (const char*)musicFolder : (const char*)sfxFolder) + path;
    decoder.reset();
    playFailure.erase();
    if (TakeKeptSource(path)) return Reset();
    const std::int32_t result = source.Open(path);
    if (result != WaveSource::Ok) return result;
    const std::int32_t found = Reset();
    OpenDecoder();
    return found;
}

// The device plays PCM of 8 or 16 bits and one or two channels at its own rate
// as it is stored; anything else is decoded and converted as it is read.
void SoundBase::OpenDecoder() {
    const WaveFormat* format = source.Format();
    SoundCard::Instance();  // the device's rate is the one to convert to
    const qel::PcmFormat stored = PcmOf(*format);
    const std::uint32_t rate = std::uint32_t(qel::AudioDeviceRate());
    if (source.DataLength() == 0 || (qel::AudioBuffer::IsPlayable(stored) && stored.samplesPerSecond == rate)) return;
    std::string failure;
    decoder = qel::WaveDecoder::Open(source.FormatChunk(), source.DataLength(), ReaderOf(source), rate,
                                     streamed ? 2 * rate * 4 : 0, failure);
    playFailure = failure.c_str();
    if (!decoder) return;
    const qel::PcmFormat& out = decoder->Output();
    playFormat.formatTag = out.formatTag;
    playFormat.channels = out.channels;
    playFormat.samplesPerSecond = out.samplesPerSecond;
    playFormat.avgBytesPerSecond = out.avgBytesPerSecond;
    playFormat.blockAlign = out.blockAlign;
    playFormat.bitsPerSample = out.bitsPerSample;
}

const WaveFormat* SoundBase::PlayFormat() const {
    if (!source.Format() || !playFailure.empty()) return nullptr;
    return decoder ? &playFormat : source.Format();
}

std::uint32_t SoundBase::PlayLength() const { return decoder ? decoder->Length() : source.DataLength(); }

std::int32_t SoundBase::Reset() {
    streamedBytes = 0;
    const std::int32_t result = source.SeekData();
    if (decoder) decoder->Rewind();
    return result;
}

std::int32_t SoundBase::Read(unsigned int n, unsigned char* destination, unsigned int* read) {
    std::uint32_t count = 0;
    std::int32_t result = WaveSource::Ok;
    if (decoder)
        count = decoder->Read(destination, n);
    else
        result = source.Read(n, destination, &count);
    if (read) *read = count;
    return result;
}

std::int32_t SoundBase::Advance(unsigned int n) {
    if (!decoder) return source.Skip(n);
    decoder->Skip(n);
    return WaveSource::Ok;
}

std::int32_t SoundBase::Close() {
    decoder.reset();
    source.Close();
    return 0;
}

void SoundBase::Prefetch(std::uint32_t bytes) {
    if (decoder) decoder->Prefetch(bytes);
}

void SoundBase::CreateBuffer() {
    buffer.reset();
    const WaveFormat* format = PlayFormat();
    if (!format) return;
    const std::uint32_t bytes = streamed ? 2 * format->avgBytesPerSecond : PlayLength();
    SoundCard::Instance();
    buffer = qel::AudioBuffer::Create(PcmOf(*format), bytes);
    // Streamed sounds are the level's music; the player sets its volume apart.
    if (buffer && streamed) buffer->SetGroup(qel::MixGroup::Music);
}

std::uint8_t SoundBase::Silence() const {
    const WaveFormat* format = PlayFormat();
    return format ? format->Silence() : 0;
}

std::uint32_t SoundBase::BufferSize() const { return buffer ? buffer->Size() : 0; }

bool SoundBase::IsPlaying() const { return buffer && (buffer->Status() & qel::AudioBuffer::StatusPlaying) != 0; }

void SoundBase::Pause() {
    if (!IsPlaying()) return;
    savedPlayPosition = buffer->PlayCursor();
    buffer->Stop();
}

void SoundBase::MoveToSavedPlayPosition() {
    buffer->SetPlayCursor(savedPlayPosition);
    // A resume happens once: the next start from rest begins at the top.
    savedPlayPosition = 0;
}

void SoundBase::SetLoopFlag(bool on) { loop = on; }

void SoundBase::SetVolume(int value) {
    if (!buffer) return;
    volume = std::clamp(value, VolumeMin, VolumeMax);
    buffer->SetVolume(volume);
}

void SoundBase::SetPan(int value) {
    if (!buffer) return;
    pan = std::clamp(value, PanMin, PanMax);
    buffer->SetPan(pan);
}

void SoundBase::FillBuffer() {
    if (!buffer) return;
    // An effect filled from its start may be one the level left decoded: its
    // bytes are taken over, and its buffer goes with the silence.
    if (!streamed && streamedBytes == 0 && !Kept().empty() && PlayFormat() != nullptr) {
        const std::string key =
            EffectKey(SourcePath(file), source.OpenedIdentity(), source.memory != nullptr, *PlayFormat(), PlayLength());
        for (auto it = Kept().begin(); it != Kept().end(); ++it)
            if (it->key == key && buffer->ExchangeBytes(*it->buffer)) {
                Kept().erase(it);
                ++takenFromKept;
                return;
            }
    }
    // The source reads over the bytes; only what it leaves is made silence.
    const std::uint32_t size = buffer->Size();
    const std::unique_ptr<std::uint8_t[]> bytes(new std::uint8_t[size]);
    std::uint32_t read = 0;
    Read(size, bytes.get(), &read);
    std::fill(bytes.get() + std::min(read, size), bytes.get() + size, Silence());
    buffer->Write(0, bytes.get(), size);
}

bool SoundBase::IsBufferLost() const { return !buffer || (buffer->Status() & qel::AudioBuffer::StatusLost) != 0; }

bool SoundBase::RestoreBuffer() {
    if (!buffer) return false;
    if (!(buffer->Status() & qel::AudioBuffer::StatusLost)) return true;
    for (int attempt = 0; attempt < RestoreAttempts; ++attempt) {
        if (buffer->Restore() == qel::AudioResult::Ok) return true;
        qel::Sleep(RestorePauseMs);
    }
    return false;
}

void SoundBase::Name(const char* text) {
    if (text) name = text;
}

void SoundBase::Save(File& f) {
    name.Save(f);
    file.Save(f);
    f.Write(std::int32_t(volume));
    f.Write(std::int32_t(pan));
    f.Write(std::int32_t(streamedBytes));
    f.Write(std::int32_t(id));
    // A sound that is playing is saved with where it is; the live sound's
    // own resume point stays as it was.
    std::uint32_t position = savedPlayPosition;
    if (position == 0 && buffer) position = buffer->PlayCursor();
    f.Write(std::uint32_t(position));
    f.Write(loop);
    f.Write(pausedByCard);
    f.Write(streamed);
}

void SoundBase::Load(File& f) {
    name.Load(f);
    file.Load(f);
    std::int32_t storedVolume = 0, storedPan = 0, storedBytes = 0, storedId = 0;
    std::uint32_t position = 0;
    f.Read(storedVolume);
    f.Read(storedPan);
    f.Read(storedBytes);
    f.Read(storedId);
    f.Read(position);
    f.Read(loop);
    f.Read(pausedByCard);
    f.Read(streamed);
    id = storedId;
    savedPlayPosition = position;
    // A name outside the sounds folder is corrupt data, never opened.
    if (!IsConfinedAssetName(file)) {
        f.SetError();
        file = "";
    }
    // Kept even without a buffer, so that a silent sound saves what it loaded.
    volume = storedVolume;
    pan = storedPan;
    streamedBytes = std::uint32_t(storedBytes);
    sound::WhenLoaded([this, storedVolume, storedPan, storedBytes] {
        Open(file);
        Reset();
        CreateBuffer();
        Reset();
        if (storedBytes != 0) Advance(std::uint32_t(storedBytes));
        // The source now stands behind the skipped bytes, as when it was saved.
        streamedBytes = std::uint32_t(storedBytes);
        RestoreBuffer();
        FillBuffer();
        volume = storedVolume;
        pan = storedPan;
        SetVolume(storedVolume);
        SetPan(storedPan);
    });
}

namespace sound {

DeferredSoundLoads::DeferredSoundLoads() { ++deferringSoundLoads; }

DeferredSoundLoads::~DeferredSoundLoads() {
    if (--deferringSoundLoads == 0) WaitingSteps().clear();
}

void DeferredSoundLoads::Realize() {
    // A step may not open another scope: nothing is added while they run.
    std::vector<std::function<void()>> steps;
    steps.swap(WaitingSteps());
    for (const auto& step : steps) step();
}

std::size_t DeferredSoundLoads::Waiting() { return WaitingSteps().size(); }

KeepingEffects::KeepingEffects() { ++keepingEffects; }

KeepingEffects::~KeepingEffects() { --keepingEffects; }

void DropKeptEffects() {
    Kept().clear();
    Kept().shrink_to_fit();
    KeptSourceList().clear();
    KeptSourceList().shrink_to_fit();
}

std::size_t KeptEffects() { return Kept().size(); }

std::size_t EffectsTakenFromKept() { return takenFromKept; }

std::size_t KeptSources() { return ::KeptSourceList().size(); }

std::size_t SourcesTakenFromKept() { return sourcesTakenFromKept; }

void WhenLoaded(std::function<void()> step) {
    if (deferringSoundLoads > 0)
        WaitingSteps().push_back(std::move(step));
    else
        step();
}

}  // namespace sound
