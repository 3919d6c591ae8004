// SPDX-License-Identifier: Zlib
// sound: a sound effect, streamed music and MIDI music. The music streams from
// the start, looping; Space plays a jump effect; M starts a MIDI tune, played
// by FluidSynth with the General MIDI soundfont. A meter for each shows the
// level of what plays, and the MIDI panel says why it stays silent, if it does.
#include <QelEngine/QelEngine.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "Actors.h"
#include "Bitmap.h"
#include "Game.h"
#include "Harness.h"
#include "Text.h"
#include "Wave.h"

namespace {

using examples::Bitmap;
using examples::Wave;

constexpr int MeterSteps = 10, MeterWidth = 24, MeterHeight = 124;
constexpr double FrameSeconds = 1.0 / 60;
constexpr int Columns[] = {40, 240, 440};  // left edges of the three panels

// The MIDI tune: notes of a quarter-note beat at 120 beats a minute.
struct Note {
    int key;             // MIDI note number, 60 = middle C
    double beat, beats;  // start and length
};
constexpr Note tune[] = {{60, 0, 1},     {64, 1, 1}, {67, 2, 1}, {72, 3, 1}, {71, 4, 0.5},
                         {67, 4.5, 0.5}, {64, 5, 1}, {62, 6, 1}, {60, 7, 1}};
constexpr double TuneBeats = 8, BeatsPerSecond = 2, TicksPerBeat = 96;

Wave Jump() {
    Wave w(0.35);
    for (int step = 0; step < 7; ++step) w.Tone(step * 0.05, 0.05, 300 + step * 90, 0.5, Wave::Square);
    return w;
}
Wave Theme() {  // four seconds of a bass line under an arpeggio
    Wave w(4);
    const double bass[] = {110, 87.3, 130.8, 98};
    const double arpeggio[] = {440, 523.3, 659.3, 523.3};
    for (int bar = 0; bar < 4; ++bar) {
        w.Tone(bar, 1, bass[bar], 0.35);
        for (int n = 0; n < 4; ++n) w.Tone(bar + n * 0.25, 0.2, arpeggio[n] * bass[bar] / 110, 0.2);
    }
    return w;
}
const Wave jump = Jump(), theme = Theme();

// A standard MIDI file (format 0, one track) of the tune on a vibraphone.
std::string TuneFile() {
    std::string track = {0, char(0xC0), 11};  // program change: vibraphone
    auto event = [&track](double beats, int status, int key, int velocity) {
        unsigned int delta = unsigned(beats * TicksPerBeat);  // a variable-length quantity, 7 bits a byte
        std::string quantity(1, char(delta & 0x7F));
        while (delta >>= 7) quantity.insert(quantity.begin(), char(0x80 | (delta & 0x7F)));
        track += quantity + char(status) + char(key) + char(velocity);
    };
    double at = 0;
    for (const Note& n : tune) {
        event(n.beat - at, 0x90, n.key, 100);
        event(n.beats, 0x80, n.key, 0);
        at = n.beat + n.beats;
    }
    track += std::string("\0\xFF\x2F\0", 4);  // end of track
    auto be32 = [](std::size_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
    return "MThd" + be32(6) + std::string{0, 0, 0, 1, 0, char(TicksPerBeat)} + "MTrk" + be32(track.size()) + track;
}

void DrawArt(const std::filesystem::path& art) {
    Bitmap world(640, 480);
    world.VerticalGradient(0x202030, 0x404060);
    for (int x : Columns) world.FillRect(x, 60, 160, 340, 0x181820);
    world.Save(art / "Maps" / "world.bmp");
    for (int lit = 0; lit <= MeterSteps; ++lit) {  // lit segments from the bottom: green, then yellow, then red
        Bitmap meter(MeterWidth, MeterHeight, 0x303030);
        for (int s = 0; s < lit; ++s) {
            const std::uint32_t colour = s < 6 ? 0x30D040 : s < 8 ? 0xE0D030 : 0xE04030;
            meter.FillRect(2, MeterHeight - 12 * (s + 1), MeterWidth - 4, 10, colour);
        }
        meter.Save(art / "Actors" / ("meter" + std::to_string(lit) + ".bmp"));
    }
    jump.Save(art / "Sounds" / "SFX" / "jump.wav");
    theme.Save(art / "Sounds" / "Music" / "theme.wav");
    std::ofstream(art / "Sounds" / "Music" / "tune.mid", std::ios::binary) << TuneFile();
}

void BuildActors(GameNode*) {
    static std::string files[MeterSteps + 1];
    std::vector<examples::AnimationFiles> animations;
    for (int lit = 0; lit <= MeterSteps; ++lit) {
        files[lit] = "meter" + std::to_string(lit) + ".bmp";
        animations.push_back({{files[lit].c_str()}, 1});
    }
    examples::BuildActor(0, MeterWidth, MeterHeight, animations);
}

// When each was started, in frames; -1: not yet.
int jumpFrame = -1, midiFrame = -1;

// The level's behaviour: the player's keys.
void Listen(void*) {
    const int frame = int(examples::Harness::Get().Frame());
    if (examples::Pressed(qel::Key::Space) && (jumpFrame < 0 || frame - jumpFrame > 20)) {
        gNode->PlaySFX("jump");
        jumpFrame = frame;
    }
    if (examples::Pressed(qel::Key::M) && midiFrame < 0) {
        gNode->PlayMidiFile("tune");
        midiFrame = frame;
    }
}

// How loud the tune is, 0..1, that many seconds after it started: a note
// sounds at full strength and fades to half by its end.
double TuneLevel(double seconds) {
    const double beat = std::fmod(seconds * BeatsPerSecond, TuneBeats);
    for (const Note& n : tune)
        if (beat >= n.beat && beat < n.beat + n.beats) return 0.9 - 0.45 * (beat - n.beat) / n.beats;
    return 0;
}

// A meter's behaviour: it shows the level of its sound at the game's clock
// (the music streams from frame 0), so every run draws the same.
void ShowLevel(void* owner) {
    auto* meter = static_cast<Sprite*>(owner);
    const int frame = int(examples::Harness::Get().Frame());
    double level = 0;
    const std::string_view sound = static_cast<const char*>(meter->Name());  // the sprite is named after its panel
    if (sound == "Sound effect" && jumpFrame >= 0) level = jump.Peak((frame - jumpFrame) * FrameSeconds, FrameSeconds);
    if (sound == "Streamed music") level = theme.Peak(std::fmod(frame * FrameSeconds, theme.Seconds()), FrameSeconds);
    if (sound == "MIDI music" && midiFrame >= 0) level = TuneLevel((frame - midiFrame) * FrameSeconds);
    meter->Animation(int(level * MeterSteps + 0.5));
}

// What the MIDI panel says: the engine plays MIDI through FluidSynth, which
// needs a General MIDI soundfont; without either the tune stays silent, the
// engine says which on its console, and HasPerformance() is false.
const char* MidiStatus() {
    const MidiFile* midi = MidiFile::Search("tune");
    if (midi == nullptr || !midi->HasPerformance())
        return "Silent: no FluidSynth or no General MIDI soundfont (see the console).";
    return "tune.mid through FluidSynth, looping. M starts it.";
}

enum Function { ListenFunction, ShowLevelFunction };

void BuildLevel(GameNode* level) {
    Map world = examples::WorldMap(level);
    level->Add(world);
    level->AddSFX("jump", "jump.wav", false, 50);
    level->AddMusic("theme", "theme.wav", true);
    level->AddMidiFile("tune", "tune.mid", true);
    level->GetBehavior().AddFunction(ListenFunction, true);

    const char* titles[] = {"Sound effect", "Streamed music", "MIDI music"};
    const char* notes[] = {"jump.wav, held whole in memory. Space plays it.",
                           "theme.wav, read as it plays, looping, from the start.", MidiStatus()};
    for (int i = 0; i < 3; ++i) {
        const int x = Columns[i];
        examples::AddText(level, titles[i], {x + 10, 70, x + 150, 100}, "Arial", 14, QelRGB(255, 230, 120))
            ->DisplayType(Variable::ConsecutiveCharacters);
        examples::AddText(level, notes[i], {x + 10, 300, x + 150, 390}, "Arial", 10, QelRGB(220, 220, 230))
            ->DisplayType(Variable::RespectingWords);
        Sprite meter = examples::SpriteOnWorld(titles[i], 0, float(x + 80 - MeterWidth / 2), 140);
        meter.GetBehavior().AddFunction(ShowLevelFunction, true);
        level->Add(meter);
    }
    std::printf("MIDI music: %s\n", notes[2]);
    StreamedSound::Search("theme")->SetVolume(-800);  // the music under the effects
    level->PlayMusic("theme");
}

}  // namespace

int main() {
    // Unattended, the player jumps now and then and starts the MIDI tune.
    examples::Harness::Get().Script(
        {{25, 25, qel::Key::Space}, {50, 50, qel::Key::M}, {95, 95, qel::Key::Space}, {143, 143, qel::Key::Space}});
    return examples::GameRunner::Run({"sound", DrawArt, BuildActors, BuildLevel, {Listen, ShowLevel}});
}
