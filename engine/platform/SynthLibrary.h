// SPDX-License-Identifier: Zlib
// FluidSynth, opened the first time a MIDI performance is made: a program
// that never plays MIDI never loads the synthesizer, nor the libraries it
// pulls in (GLib, JACK, libinstpatch, ...), and starts that much faster.
#pragma once
#include <cstddef>
#include <string>

namespace qel {

// The synthesizer's objects, only ever held by pointer.
struct SynthSettings;
struct Synth;
struct SynthPlayer;

// What its calls answer, and its log levels and player states, as the library
// (soname 3) defines them: declared here, so that building the engine needs
// no FluidSynth.
constexpr int SynthOk = 0;
enum SynthLogLevel { SynthLogPanic, SynthLogError, SynthLogWarning, SynthLogInfo, SynthLogDebug };
enum SynthPlayerStatus { SynthPlayerReady, SynthPlayerPlaying, SynthPlayerStopping, SynthPlayerDone };
using SynthLogFunction = void (*)(int level, const char* message, void* data);

// The functions of the synthesizer that the MIDI player calls, with their C signatures.
struct SynthLibrary {
    SynthSettings* (*newSettings)() = nullptr;
    void (*deleteSettings)(SynthSettings*) = nullptr;
    int (*settingsSetNum)(SynthSettings*, const char* name, double value) = nullptr;
    int (*settingsSetInt)(SynthSettings*, const char* name, int value) = nullptr;
    Synth* (*newSynth)(SynthSettings*) = nullptr;
    void (*deleteSynth)(Synth*) = nullptr;
    int (*synthSoundFontLoad)(Synth*, const char* file, int resetPresets) = nullptr;
    int (*synthAllSoundsOff)(Synth*, int channel) = nullptr;
    int (*synthWriteFloat)(Synth*, int frames, void* left, int leftOffset, int leftStride, void* right, int rightOffset,
                           int rightStride) = nullptr;
    SynthPlayer* (*newPlayer)(Synth*) = nullptr;
    void (*deletePlayer)(SynthPlayer*) = nullptr;
    int (*playerAddMem)(SynthPlayer*, const void* data, std::size_t size) = nullptr;
    int (*playerSeek)(SynthPlayer*, int tick) = nullptr;
    int (*playerPlay)(SynthPlayer*) = nullptr;
    int (*playerStop)(SynthPlayer*) = nullptr;
    int (*playerGetStatus)(SynthPlayer*) = nullptr;
    int (*playerGetCurrentTick)(SynthPlayer*) = nullptr;
    SynthLogFunction (*setLogFunction)(int level, SynthLogFunction function, void* data) = nullptr;

    // The synthesizer, opened on the first call and kept for the process's
    // life; null when it cannot be opened, which is told once on standard
    // error (the music stays silent, the game goes on).
    static const SynthLibrary* Get();
    // Opens the library file and finds every function; false, with the
    // reason in `error`, when the file or one of its functions is missing.
    bool Open(const char* file, std::string& error);
};

}  // namespace qel
