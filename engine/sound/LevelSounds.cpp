// SPDX-License-Identifier: Zlib
#include "sound/LevelSounds.h"

#include <cstdio>
#include <string>

#include "foundation/MessageTable.h"
#include "foundation/UserError.h"
#include "foundation/UserErrorInternal.h"
#include "platform/AudioDevice.h"
#include "platform/Paths.h"
#include "platform/Resources.h"
#include "runtime/EngineGlobalsInternal.h"
#include "runtime/GameNode.h"
#include "sound/MidiFile.h"
#include "sound/Sound.h"
#include "sound/SoundNamesInternal.h"
#include "sound/StreamedSound.h"

namespace sound {

namespace {

// Indices into MessageTable for the sentences that report a missing sound effect, streamed sound
// or MIDI file. SourceExists uses them with the path, and the Play and Stop functions use them
// with the name.
constexpr int MsgSoundMissing = 24;
constexpr int MsgStreamedSoundMissing = 25;
constexpr int MsgMidiMissing = 26;

// Only checks that fopen can open the file for binary reading, then closes it at once without
// reading anything. A file that exists but cannot be opened counts as missing.
bool Readable(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// The program's resource of that type and name exists, or the file in the
// folder does; otherwise reports the path.
bool SourceExists(const char* type, const String& folder, const char* file, const char* target, int message) {
    // A null file name becomes an empty string, so neither the resource lookup nor the path
    // concatenation ever gets a null pointer.
    const char* fileName = file ? file : "";
    // A program resource wins over the disk: when one of that type and name exists, the folder is
    // never looked at.
    if (qel::FindProgramResource(type, fileName)) return true;
    // The path is the folder plus the file name in native form. The readability check goes through
    // NamedFilePath, but the report shows this path.
    const std::string path = qel::NativePath(folder + String(fileName));
    if (Readable(qel::NamedFilePath(path))) return true;
    // The report names the caller's signature as its target and fills the table's sentence with
    // the path. Returning false means the caller adds nothing.
    UserError::Report(target, MessageTable[message], path.c_str());
    return false;
}

// Keeps null names out of formatted messages by printing them as empty.
const char* Text(const char* name) { return name ? name : ""; }

// These kind and adder names feed NoneNamed, so a report tells the user which adder's name
// argument the lookup compares against.
constexpr const char* SfxKind = "sound effect";
constexpr const char* SfxAdder = "AddSFX";
constexpr const char* MusicKind = "streamed sound";
constexpr const char* MusicAdder = "AddMusic";
constexpr const char* MidiKind = "MIDI file";
constexpr const char* MidiAdder = "AddMidiFile";

}  // namespace

// Has two wordings. With no running level (gNode null), it says no level exists. Otherwise it
// names the level and points out that lookups use the name given to the adder. For example,
// PlaySFX("boom.wav") for an effect added as "boom" is told the name is the one given to AddSFX,
// not a file's.
std::string NoneNamed(const char* name, const char* kind, const char* adder) {
    if (gNode == nullptr) return usererror::Formatted("No level runs to hold a %s named \"%s\".", kind, Text(name));
    return usererror::Formatted("No %s of %s is named \"%s\": the name is the one given to %s, not a file's.", kind,
                                usererror::Named("level", gNode->Name()).c_str(), Text(name), adder);
}

// The id is one past the level's counter for this kind, and the counter is then set to it. With
// the counter at 4, the sound gets 5 and the counter becomes 5. A null sound returns before the
// counter is touched, so no id is used up.
bool Add(GameNode& level, Sound* sound) {
    if (!sound) return false;
    sound->Id(level.IdCounter(GameNode::SoundIds) + 1);
    level.IdCounter(GameNode::SoundIds, sound->Id());
    level.Sounds().add(sound);
    return true;
}

// Uses the same scheme with the streamed-sound counter and list. Each kind counts separately, so a
// sound and a streamed sound may share an id.
bool Add(GameNode& level, StreamedSound* sound) {
    if (!sound) return false;
    sound->Id(level.IdCounter(GameNode::StreamedSoundIds) + 1);
    level.IdCounter(GameNode::StreamedSoundIds, sound->Id());
    level.StreamedSounds().add(sound);
    return true;
}

bool Add(GameNode& level, MidiFile* midi) {
    if (!midi) return false;
    midi->Id(level.IdCounter(GameNode::MidiFileIds) + 1);
    level.IdCounter(GameNode::MidiFileIds, midi->Id());
    level.MidiFiles().add(midi);
    return true;
}

// The existence check comes before construction, so a missing source is reported and nothing is
// allocated.
bool AddSFX(GameNode& level, const char* name, const char* file, bool loop, int playPercentage) {
    if (!SourceExists("WAVE", sfxFolder, file, "bool GameNode::AddSFX(char *,char *,bool,int)", MsgSoundMissing))
        return false;
    return Add(level, new Sound(name, file, loop, playPercentage));
}

bool AddMusic(GameNode& level, const char* name, const char* file, bool loop) {
    if (!SourceExists("WAVE", musicFolder, file, "bool GameNode::AddMusic(char *,char *,bool)",
                      MsgStreamedSoundMissing))
        return false;
    return Add(level, new StreamedSound(name, file, loop));
}

// This only proves that the source exists. A present file that MidiFile's constructor cannot build
// ends the program there.
bool AddMidiFile(GameNode& level, const char* name, const char* file, bool loop) {
    if (!SourceExists("midi", musicFolder, file, "bool GameNode::AddMidiFile(char *,char *,bool)", MsgMidiMissing))
        return false;
    return Add(level, new MidiFile(name, file, loop));
}

// Search reads gNode, so only effects of the running level are found. An effect that is already
// playing goes through Sound::Play's restart rule.
void PlaySFX(const char* name) {
    if (Sound* s = Sound::Search(name))
        s->Play();
    else
        usererror::ReportWithDetail("void GameNode::PlaySFX(const char *)", NoneNamed(name, SfxKind, SfxAdder),
                                    MessageTable[MsgSoundMissing], Text(name));
}

void PlayMusic(const char* name) {
    if (StreamedSound* s = StreamedSound::Search(name))
        s->Play();
    else
        usererror::ReportWithDetail("void GameNode::PlayMusic(const char *)", NoneNamed(name, MusicKind, MusicAdder),
                                    MessageTable[MsgStreamedSoundMissing], Text(name));
}

// A missing name is reported just as it is when playing.
void StopMusic(const char* name) {
    if (StreamedSound* s = StreamedSound::Search(name))
        s->Stop();
    else
        usererror::ReportWithDetail("void GameNode::StopMusic(const char *)", NoneNamed(name, MusicKind, MusicAdder),
                                    MessageTable[MsgStreamedSoundMissing], Text(name));
}

void PlayMidiFile(const char* name) {
    if (MidiFile* m = MidiFile::Search(name))
        m->Play();
    else
        usererror::ReportWithDetail("void GameNode::PlayMidiFile(const char *)", NoneNamed(name, MidiKind, MidiAdder),
                                    MessageTable[MsgMidiMissing], Text(name));
}

void StopMidiFile(const char* name) {
    if (MidiFile* m = MidiFile::Search(name))
        m->Stop();
    else
        usererror::ReportWithDetail("void GameNode::StopMidiFile(const char *)", NoneNamed(name, MidiKind, MidiAdder),
                                    MessageTable[MsgMidiMissing], Text(name));
}

bool ProbeSoundDevice() { return qel::ProbeAudioDevice(); }

// Compares the wanted flag, which Play sets and Stop and Pause clear, with the performance's real
// state, and restarts only the files that are wanted but silent. For a file without a performance,
// Play only sets the flag again.
void RestartWantedMidiFiles(GameNode& level) {
    List& files = level.MidiFiles();
    for (node* p = files.Head(); p && !p->EOList(); p = p->Next()) {
        MidiFile* m = static_cast<MidiFile*>(p);
        if (m->Playing() && !m->IsPlaying()) m->Play();
    }
}

// StartLoaded returns at once for a file that Load did not leave waiting, so calling it on every
// file touches only the deferred ones.
void StartLoadedMidiFiles(GameNode& level) {
    List& files = level.MidiFiles();
    for (node* p = files.Head(); p && !p->EOList(); p = p->Next()) static_cast<MidiFile*>(p)->StartLoaded();
}

}  // namespace sound
