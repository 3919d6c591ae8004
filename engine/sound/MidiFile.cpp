// SPDX-License-Identifier: Zlib
#include "sound/MidiFile.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/AssetName.h"
#include "foundation/FatalExit.h"
#include "foundation/File.h"
#include "foundation/MessageTable.h"
#include "foundation/UserErrorInternal.h"
#include "sound/SoundNamesInternal.h"
#include "foundation/UserError.h"
#include "platform/MidiPlayer.h"
#include "platform/Paths.h"
#include "platform/RegularFileInternal.h"
#include "platform/Resources.h"
#include "runtime/EngineGlobalsInternal.h"
#include "runtime/GameNode.h"
#include "sound/SoundCard.h"

CREATE MidiFile::cr("MidiFile", MidiFile::CreateObject);

namespace {

constexpr int MsgMidiMissing = 26;
constexpr int MsgMidiUnreadable = 111;
// Far more than any song needs; a larger file is not read.
constexpr std::size_t MaxMidiBytes = std::size_t(16) << 20;

// The whole regular file at path when it begins as a standard MIDI file or a
// RIFF MIDI file; a file that does not (a save may name any
// file of the music folder, a large wave among them) is refused on its first
// bytes, not read whole. `why` says why nothing was read.
std::vector<unsigned char> MidiFileBytes(const std::string& path, const char*& why) {
    std::uint64_t size = 0;
    const int descriptor = qel::OpenRegularFile(path, size);
    if (descriptor < 0) {
        why = "there is no such file in the music folder";
        return {};
    }
    std::vector<unsigned char> bytes;
    char magic[12] = {};
    const std::size_t got = size > MaxMidiBytes ? 0 : qel::ReadAt(descriptor, magic, sizeof magic, 0);
    const bool riffMidi =
        got == sizeof magic && std::memcmp(magic, "RIFF", 4) == 0 && std::memcmp(magic + 8, "RMID", 4) == 0;
    if (size > MaxMidiBytes) {
        why = "it is larger than 16 MB";
    } else if (!riffMidi && (got < 4 || std::memcmp(magic, "MThd", 4) != 0)) {
        why = "it does not begin with a MIDI header (\"MThd\")";
    } else {
        bytes.resize(static_cast<std::size_t>(size));
        bytes.resize(qel::ReadAt(descriptor, bytes.data(), bytes.size(), 0));
    }
    ::close(descriptor);
    return bytes;
}

// The file's bytes: the program's "midi" resource of that name, else the
// regular file in the music folder; empty when there is neither, and `why`
// says why.
std::vector<unsigned char> MidiBytes(const char* file, const char*& why) {
    if (const qel::ResourceEntry* resource = qel::FindProgramResource("midi", file))
        return std::vector<unsigned char>(resource->data, resource->data + resource->size);
    if (!IsConfinedAssetName(file)) {
        why = "its name leads outside the music folder";
        return {};
    }
    return MidiFileBytes(qel::NativePath(String(musicFolder) + String(file)), why);
}

// Each performance holds a synthesizer of its own: past the bound the music
// stays silent, and the game is told which. Below it, no synthesizer starts
// at all (FluidSynth or the sound device is missing), whatever else plays, or
// one starts without instruments (the soundfont is missing or unreadable).
void ReportSilent(const char* name, qel::MidiPlayer::Refusal refusal) {
    const char* const target = "bool MidiFile::Build()";
    switch (refusal) {
        case qel::MidiPlayer::Refusal::NoRoom:
            UserError::Report(
                target, "The MIDI file %s stays silent: as many MIDI files as may play at once already do.", name);
            break;
        case qel::MidiPlayer::Refusal::NoSoundFont:
            UserError::Report(target, "The MIDI file %s stays silent: no soundfont could be loaded from %s.", name,
                              qel::MidiPlayer::SoundFontPath());
            break;
        default:
            UserError::Report(target, "The MIDI file %s stays silent: no MIDI synthesizer can be started.", name);
            break;
    }
}

// Loads that replace a running level defer their music's performances
// (see MidiFile::DeferPerformances).
int deferringPerformances = 0;

}  // namespace

MidiFile::MidiFile() = default;

MidiFile::MidiFile(const char* name, const char* file, bool loop) : loop(loop), name(name), file(file) {
    const char* why = nullptr;
    if (!Build(&why)) {
        // The table's sentence, then why: "...is not supported: it holds no track."
        char message[1024];
        std::snprintf(message, sizeof message, MessageTable[MsgMidiUnreadable], static_cast<const char*>(this->file));
        const std::size_t length = std::strlen(message);
        if (length > 0 && message[length - 1] == '.') message[length - 1] = '\0';
        FatalExit("%s: %s.", message, why ? why : "it cannot be read");
    }
    SetRepeats();
}

MidiFile::~MidiFile() {
    if (IsPlaying()) Stop();
}

const char* MidiFile::ClassName() const { return "MidiFile"; }

node* MidiFile::CreateObject() { return new MidiFile(); }

bool MidiFile::Build(const char** why) {
    performance.reset();
    const char* problem = nullptr;
    const std::vector<unsigned char> bytes = MidiBytes(file, problem);
    if (!problem) problem = qel::MidiPlayer::MidiFileProblem(bytes.data(), bytes.size());
    if (problem) {
        if (why) *why = problem;
        return false;
    }
    // The synthesizer plays only files timed in ticks a quarter note: the
    // game goes on without this music, and is told so once.
    if (const int fps = qel::MidiPlayer::SmpteFramesPerSecond(bytes.data(), bytes.size())) {
        UserError::Report("bool MidiFile::Build()",
                          "SMPTE timing is not supported: the MIDI file %s (%d frames a second) stays silent.",
                          static_cast<const char*>(file), fps);
        return true;
    }
    SoundCard::Instance();
    qel::MidiPlayer::Refusal refusal = qel::MidiPlayer::Refusal::None;
    performance = qel::MidiPlayer::Create(&refusal);
    if (!performance) ReportSilent(file, refusal);
    if (performance && !performance->Load(bytes.data(), bytes.size())) performance.reset();
    return true;
}

bool MidiFile::HasPerformance() const { return performance != nullptr; }

void MidiFile::SetRepeats() {
    if (performance) performance->SetRepeats(loop ? LoopRepeats : 0);
}

void MidiFile::Play() {
    playing = true;
    if (!performance || performance->IsPlaying()) return;
    performance->Play();
    // The resume point is used up by this start.
    resumePoint = 0;
}

void MidiFile::Stop() {
    playing = false;
    if (!performance) return;
    performance->Stop();
    performance->SetStartPoint(0);
    resumePoint = 0;
}

void MidiFile::Pause() {
    playing = false;
    if (!performance) return;
    const std::int32_t tick = performance->CurrentTick();
    performance->Stop();
    resumePoint = tick;
    performance->SetStartPoint(tick);
}

bool MidiFile::IsPlaying() const { return performance && performance->IsPlaying(); }

void MidiFile::SetVolume(int value) {
    value = std::clamp(value, VolumeMin, VolumeMax);
    if (!performance) return;
    performance->SetVolume(value);
    volume = value;
}

void MidiFile::SetLoopFlag(bool on) {
    loop = on;
    if (IsPlaying()) {
        Pause();
        SetRepeats();
        Play();
    } else {
        SetRepeats();
    }
}

void MidiFile::Name(const char* text) {
    if (text) name = text;
}

MidiFile* MidiFile::Search(const char* name) {
    if (gNode) {
        List& files = gNode->MidiFiles();
        for (node* p = files.Head(); p && !p->EOList(); p = p->Next()) {
            MidiFile* m = static_cast<MidiFile*>(p);
            if (name && std::strcmp(m->Name(), name) == 0) return m;
        }
    }
    usererror::ReportWithDetail("MidiFile* MidiFile::Search(char *)",
                                sound::NoneNamed(name, "MIDI file", "AddMidiFile"), MessageTable[MsgMidiMissing],
                                name ? name : "");
    return nullptr;
}

void MidiFile::Save(File& f) {
    name.Save(f);
    file.Save(f);
    f.Write(loop);
    f.Write(pausedByCard);
    f.Write(std::int32_t(id));
    f.Write(std::int32_t(volume));
    f.Write(playing);
    // Playing music is saved with where it is; the live object's own resume
    // point stays as it was.
    std::int32_t point = resumePoint;
    if (point == 0 && performance) point = performance->CurrentTick();
    f.Write(std::int32_t(point));
}

void MidiFile::Load(File& f) {
    name.Load(f);
    file.Load(f);
    std::int32_t storedId = 0, storedVolume = 0, point = 0;
    f.Read(loop);
    f.Read(pausedByCard);
    f.Read(storedId);
    f.Read(storedVolume);
    f.Read(playing);
    f.Read(point);
    id = storedId;
    resumePoint = point < 0 ? 0 : point;
    volume = std::clamp(storedVolume, VolumeMin, VolumeMax);
    // A name outside the music folder is corrupt data, never opened.
    if (!IsConfinedAssetName(file)) {
        f.SetError();
        return;
    }
    awaitingPerformance = true;
    if (deferringPerformances == 0) StartLoaded();
}

void MidiFile::StartLoaded() {
    if (!awaitingPerformance) return;
    awaitingPerformance = false;
    // A missing file leaves the loaded music silent, and so does one beyond
    // the performances that may live: its file is not even read then.
    if (qel::MidiPlayer::HasRoom())
        Build();
    else
        ReportSilent(file, qel::MidiPlayer::Refusal::NoRoom);
    SetRepeats();
    if (performance && resumePoint != 0) performance->SetStartPoint(resumePoint);
    if (volume != 0) SetVolume(volume);
    if (pausedByCard || playing) {
        Play();
        pausedByCard = false;
    }
}

MidiFile::DeferPerformances::DeferPerformances() { ++deferringPerformances; }

MidiFile::DeferPerformances::~DeferPerformances() { --deferringPerformances; }
