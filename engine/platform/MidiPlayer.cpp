// SPDX-License-Identifier: Zlib
#include "platform/MidiPlayer.h"

#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/ByteReaderInternal.h"
#include "platform/AudioDevice.h"
#include "platform/AudioMixerInternal.h"
#include "platform/SynthLibrary.h"

namespace qel {

namespace {

constexpr const char* GeneralMidiSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
constexpr const char* DefaultSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";
// Rendered in slices, so that a song that renders slowly is noticed within
// one slice and given up: one render may cost at most GiveUpFactor times as
// long as the sound it makes (and GiveUpAfter at least), or the song would
// starve the mixer and everything that waits for it. The cost is the mixing
// thread's own processor time, so a busy machine gives up nothing.
constexpr std::size_t RenderBlock = 512;
constexpr double GiveUpFactor = 4.0;
constexpr double GiveUpAfterSeconds = 0.2;

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
constexpr std::int32_t MaxVolume = 2000;

// The soundfont a game or a test chose instead of the system's; empty: none.
std::string& ChosenSoundFont() {
    static std::string path;
    return path;
}

// Each performance has a synthesizer of its own, which parses the soundfont
// and keeps its instrument tables (some 13 MB; the samples themselves are
// shared). At most this many live at once, as a sound card has so many
// voices: far more than a level plays, it keeps a save or level file that
// names thousands of MIDI files from taking all the time and memory. Music
// beyond it stays silent.
constexpr int MaxLivePerformances = 16;
std::atomic<int> livePerformances{0};

using Hold = std::lock_guard<std::recursive_mutex>;

// A variable-length quantity of at most four bytes, ending before `end`.
bool ReadQuantity(const unsigned char* p, std::size_t end, std::size_t& at, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (at >= end) return false;
        const unsigned char b = p[at++];
        value = value << 7 | (b & 0x7Fu);
        if ((b & 0x80) == 0) return true;
    }
    return false;
}

// Every event of a track lies within it: the synthesizer trusts the lengths
// of meta and system-exclusive events, and one claiming far more than the
// track holds stalls it.
bool TrackEventsFit(const unsigned char* p, std::size_t at, std::size_t end) {
    unsigned char running = 0;
    std::uint32_t value = 0;
    while (at < end) {
        if (!ReadQuantity(p, end, at, value) || at >= end) return false;
        unsigned char status = p[at];
        if (status & 0x80) {
            ++at;
            if (status < 0xF0) running = status;
        } else if (running != 0) {
            status = running;
        } else {
            return false;
        }
        std::size_t data = 0;
        if (status == 0xFF) {
            if (at >= end) return false;
            ++at;  // the meta event's type
        }
        if (status == 0xFF || status == 0xF0 || status == 0xF7) {
            if (!ReadQuantity(p, end, at, value)) return false;
            data = value;
        } else if (status >= 0xF0) {
            return false;  // not an event of a file
        } else {
            data = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
        }
        if (data > end - at) return false;
        at += data;
    }
    return true;
}

}  // namespace

struct MidiPlayer::Performance : audio::Source {
    const SynthLibrary* fs = nullptr;
    SynthSettings* settings = nullptr;
    Synth* synth = nullptr;
    SynthPlayer* player = nullptr;
    std::vector<unsigned char> file;
    std::int32_t repeats = 0;
    // Passes still to come after the one playing. The sequencer plays one pass
    // at a time: a song of no length repeated by the synthesizer itself would
    // run every pass inside a single slice.
    std::int32_t repeatsLeft = 0;
    std::int32_t startPoint = 0;
    float gain = 1.0f;
    std::vector<float> left;
    std::vector<float> right;
    bool counted = false;

    ~Performance() override {
        if (player) fs->deletePlayer(player);
        if (synth) fs->deleteSynth(synth);
        if (settings) fs->deleteSettings(settings);
        if (counted) livePerformances.fetch_sub(1);
    }

    // False when as many performances as may live already do.
    bool Count() {
        if (livePerformances.fetch_add(1) >= MaxLivePerformances) {
            livePerformances.fetch_sub(1);
            return false;
        }
        counted = true;
        return true;
    }

    void ReleasePlayer() {
        fs->playerStop(player);
        fs->deletePlayer(player);
        player = nullptr;
    }

    void DropPlayer() {
        if (!player) return;
        ReleasePlayer();
        fs->synthAllSoundsOff(synth, -1);
    }

    // A sequencer for one pass from the tick; false when the file does not load.
    // The notes of a pass before still sound out.
    bool StartPass(std::int32_t tick) {
        if (player) ReleasePlayer();
        player = fs->newPlayer(synth);
        if (!player) return false;
        if (fs->playerAddMem(player, file.data(), file.size()) != SynthOk) {
            DropPlayer();
            return false;
        }
        if (tick > 0) fs->playerSeek(player, tick);
        fs->playerPlay(player);
        return true;
    }

    bool PassEnded() const { return player && fs->playerGetStatus(player) == SynthPlayerDone; }

    // The file stays unplayable from here on: every new start would stall again.
    void GiveUp() {
        DropPlayer();
        file.clear();
        repeatsLeft = 0;
    }

    void Render(float* outLeft, float* outRight, std::size_t frames) override {
        left.resize(RenderBlock);
        right.resize(RenderBlock);
        const double start = ThreadSeconds();
        const double rate = double(std::max(AudioDeviceRate(), 1));
        for (std::size_t done = 0; done < frames;) {
            const std::size_t n = std::min(RenderBlock, frames - done);
            const double spent = ThreadSeconds() - start;
            if (player && spent > GiveUpAfterSeconds && spent > GiveUpFactor * double(done) / rate) GiveUp();
            if (PassEnded() && repeatsLeft > 0) {
                --repeatsLeft;
                StartPass(0);
            }
            fs->synthWriteFloat(synth, int(n), left.data(), 0, 1, right.data(), 0, 1);
            for (std::size_t i = 0; i < n; ++i) {
                outLeft[done + i] += left[i] * 32767.0f * gain;
                outRight[done + i] += right[i] * 32767.0f * gain;
            }
            done += n;
        }
    }
};

const char* MidiPlayer::SoundFontPath() {
    if (!ChosenSoundFont().empty()) return ChosenSoundFont().c_str();
    std::error_code error;
    return std::filesystem::exists(GeneralMidiSoundFont, error) ? GeneralMidiSoundFont : DefaultSoundFont;
}

void MidiPlayer::UseSoundFont(const char* path) { ChosenSoundFont() = path ? path : ""; }

namespace {

bool IdIs(const unsigned char* p, const char* id) {
    return std::string_view(reinterpret_cast<const char*>(p), 4) == id;
}

// The standard MIDI file inside a RIFF MIDI file ("RIFF" ... "RMID"): its
// "data" chunk, as far as the file holds it.
const char* UnwrapRiff(const unsigned char*& p, std::size_t& size) {
    if (size < 12 || !IdIs(p + 8, "RMID")) return "it is a RIFF file but not a RIFF MIDI file";
    ByteReader in(p + 12, size - 12);
    while (in.Left() >= 8) {
        const unsigned char* id = in.Take(4);
        const std::uint32_t length = in.U32();
        if (IdIs(id, "data")) {
            p = in.Here();
            size = std::min<std::size_t>(length, in.Left());
            return nullptr;
        }
        // A chunk, or its pad byte, past the end ends the walk.
        in.Skip(std::size_t(length) + (length & 1u));
    }
    return "it is a RIFF MIDI file without a \"data\" chunk";
}

// The parts of a standard MIDI file a player reads: the header and the
// declared tracks. Chunks of other kinds are passed over, and whatever
// follows the last declared track is not read.
struct SmfParts {
    const unsigned char* header = nullptr;                             // the six bytes of format, tracks, division
    std::vector<std::pair<const unsigned char*, std::size_t>> tracks;  // each track's events
};

const char* ReadParts(const void* data, std::size_t size, SmfParts& parts) {
    const auto* p = static_cast<const unsigned char*>(data);
    if (!p || size < 4) return "it is not a MIDI file";
    if (IdIs(p, "RIFF"))
        if (const char* why = UnwrapRiff(p, size)) return why;
    if (size < 14 || !IdIs(p, "MThd")) return "it does not begin with a MIDI header (\"MThd\")";
    ByteReader in(p + 4, size - 4);
    const std::uint32_t headerLength = in.BigU32();
    if (headerLength < 6 || headerLength > in.Left()) return "its header is cut short";
    parts.header = in.Here();
    const std::uint16_t format = in.BigU16();
    const std::uint16_t declared = in.BigU16();
    const std::uint16_t division = in.BigU16();
    if (format > 2) return "its format is not 0, 1 or 2";
    if (division == 0) return "its division is 0";
    in.Skip(headerLength - 6);
    while (in.Left() > 0 && (declared == 0 || parts.tracks.size() < declared)) {
        if (in.Left() < 8) return "a chunk header is cut short";
        const unsigned char* id = in.Take(4);
        const std::uint32_t length = in.BigU32();
        if (length > in.Left()) return "a chunk runs past the end of the file";
        const unsigned char* events = in.Take(length);
        if (IdIs(id, "MTrk")) {
            if (!TrackEventsFit(events, 0, length)) return "an event runs past the end of its track";
            parts.tracks.emplace_back(events, std::size_t(length));
        }
    }
    if (parts.tracks.empty()) return "it holds no track";
    return nullptr;
}

}  // namespace

const char* MidiPlayer::MidiFileProblem(const void* data, std::size_t size) {
    SmfParts parts;
    return ReadParts(data, size, parts);
}

bool MidiPlayer::IsStandardMidiFile(const void* data, std::size_t size) { return !MidiFileProblem(data, size); }

int MidiPlayer::SmpteFramesPerSecond(const void* data, std::size_t size) {
    SmfParts parts;
    if (ReadParts(data, size, parts)) return 0;
    const std::uint16_t division = ByteReader(parts.header + 4, 2).BigU16();
    // A negative upper byte: frames a second (24, 25, 29 or 30) instead of ticks a quarter note.
    return division & 0x8000u ? -std::int8_t(division >> 8) : 0;
}

MidiPlayer::MidiPlayer() : performance(std::make_unique<Performance>()) {}

bool MidiPlayer::HasRoom() { return livePerformances.load() < MaxLivePerformances; }

std::unique_ptr<MidiPlayer> MidiPlayer::Create(Refusal* why) {
    Refusal refusal = Refusal::NoSynthesizer;
    std::unique_ptr<MidiPlayer> midi = Make(refusal);
    if (why) *why = midi ? Refusal::None : refusal;
    return midi;
}

std::unique_ptr<MidiPlayer> MidiPlayer::Make(Refusal& refusal) {
    if (!IsAudioDeviceOpen()) return nullptr;
    const SynthLibrary* fs = SynthLibrary::Get();
    if (!fs) return nullptr;
    std::unique_ptr<MidiPlayer> midi(new MidiPlayer());
    Performance& p = *midi->performance;
    p.fs = fs;
    if (!p.Count()) {
        refusal = Refusal::NoRoom;
        return nullptr;
    }
    p.settings = fs->newSettings();
    if (!p.settings) return nullptr;
    fs->settingsSetNum(p.settings, "synth.sample-rate", double(AudioDeviceRate()));
    // Only the samples of the instruments a file uses are read from the soundfont.
    fs->settingsSetInt(p.settings, "synth.dynamic-sample-loading", 1);
    p.synth = fs->newSynth(p.settings);
    if (!p.synth) return nullptr;
    // Without the soundfont the sequencer would run without a sound: the
    // music is silent, and the game is told so instead.
    if (fs->synthSoundFontLoad(p.synth, SoundFontPath(), 1) < 0) {
        refusal = Refusal::NoSoundFont;
        return nullptr;
    }
    audio::AddSource(&p);
    return midi;
}

MidiPlayer::~MidiPlayer() {
    if (performance->synth) audio::RemoveSource(performance.get());
}

bool MidiPlayer::Load(const void* data, std::size_t size) {
    Hold hold(audio::MixerLock());
    performance->DropPlayer();
    performance->file.clear();
    SmfParts parts;
    if (ReadParts(data, size, parts)) return false;
    // The synthesizer is given the header and the tracks alone, as one file.
    std::vector<unsigned char>& file = performance->file;
    const unsigned char head[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    file.assign(head, head + sizeof head);
    file.insert(file.end(), parts.header, parts.header + 6);
    file[10] = std::uint8_t(parts.tracks.size() >> 8);
    file[11] = std::uint8_t(parts.tracks.size());
    for (const auto& [events, length] : parts.tracks) {
        const unsigned char chunk[] = {'M',
                                       'T',
                                       'r',
                                       'k',
                                       std::uint8_t(length >> 24),
                                       std::uint8_t(length >> 16),
                                       std::uint8_t(length >> 8),
                                       std::uint8_t(length)};
        file.insert(file.end(), chunk, chunk + sizeof chunk);
        file.insert(file.end(), events, events + length);
    }
    return true;
}

bool MidiPlayer::IsLoaded() const { return !performance->file.empty(); }

void MidiPlayer::SetRepeats(std::int32_t repeats) {
    Hold hold(audio::MixerLock());
    performance->repeats = repeats < 0 ? 0 : repeats;
}

std::int32_t MidiPlayer::Repeats() const { return performance->repeats; }

void MidiPlayer::Play() {
    Hold hold(audio::MixerLock());
    Performance& p = *performance;
    if (p.file.empty()) return;
    // A fresh sequencer each time: it starts at the start point with the
    // whole repeat count, whatever the previous one went through.
    p.repeatsLeft = p.repeats;
    if (!p.StartPass(p.startPoint)) return;
    p.startPoint = 0;
}

void MidiPlayer::Stop() {
    Hold hold(audio::MixerLock());
    performance->DropPlayer();
}

bool MidiPlayer::IsPlaying() const {
    Hold hold(audio::MixerLock());
    const Performance& p = *performance;
    // Between two passes the next one is only waiting for the next slice.
    return p.player && (p.fs->playerGetStatus(p.player) == SynthPlayerPlaying || (p.PassEnded() && p.repeatsLeft > 0));
}

std::int32_t MidiPlayer::CurrentTick() const {
    Hold hold(audio::MixerLock());
    if (!performance->player) return performance->startPoint;
    return performance->fs->playerGetCurrentTick(performance->player);
}

void MidiPlayer::SetStartPoint(std::int32_t tick) {
    Hold hold(audio::MixerLock());
    performance->startPoint = tick < 0 ? 0 : tick;
}

std::int32_t MidiPlayer::StartPoint() const { return performance->startPoint; }

void MidiPlayer::SetVolume(std::int32_t hundredthsOfDecibel) {
    Hold hold(audio::MixerLock());
    // The loudest master volume a performance takes is +20 dB.
    performance->gain = audio::GainOf(std::min<std::int32_t>(hundredthsOfDecibel, MaxVolume));
}

}  // namespace qel
