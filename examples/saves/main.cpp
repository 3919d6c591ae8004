// SPDX-License-Identifier: Zlib
// saves: a walker that is saved and loaded, and whose walk is recorded and
// replayed. The arrow keys walk; S saves "checkpoint.sav", L loads it; R starts
// recording, T stops and writes the pair "walk.rep" and "walk.sar", P replays
// it. The game names itself, so these files go to $XDG_DATA_HOME/saves/, and
// it keeps a value of its own in every save: the steps walked so far.
#include <QelEngine/QelEngine.h>
#include <QelEngine/input/Keys.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Actors.h"
#include "Bitmap.h"
#include "Game.h"
#include "Harness.h"

namespace {

using examples::Bitmap;

constexpr float WalkSpeed = 2;
const char* const Checkpoint = "checkpoint.sav";
const char* const WalkReplay = "walk.rep";
const std::uint8_t Arrows[] = {qel::Key::Left, qel::Key::Right, qel::Key::Up, qel::Key::Down};

// The game's own value, kept in every save by OnSave and OnLoad.
std::int32_t steps = 0;

// What the demo did, for the caption (not saved: it outlives the loads).
struct Report {
    bool saved = false, loaded = false, recorded = false, replayed = false;
    int savedX = 0, savedY = 0, savedSteps = 0;
    unsigned int recordedFrames = 0, firstRecordedFrame = 0;
    int recordedEndX = 0, recordedEndY = 0;
    int replayEndX = 0, replayEndY = 0;
    bool before[256] = {};  // the keys of the frame before, for the presses
} report;

void DrawArt(const std::filesystem::path& art) {
    Bitmap world(640, 480);
    world.VerticalGradient(0x203050, 0x506890);
    world.FillRect(0, 400, 640, 80, 0x304030);
    world.Save(art / "Maps" / "world.bmp");
    Bitmap walker(32, 32);
    walker.FillCircle(16, 7, 6, 0xF0C090);
    walker.FillRect(10, 13, 12, 10, 0xE0A020);
    walker.FillRect(10, 23, 4, 9, 0x303040);
    walker.FillRect(18, 23, 4, 9, 0x303040);
    walker.Save(art / "Actors" / "walker.bmp");
}

void BuildActors(GameNode*) { examples::BuildActor(0, 32, 32, {{{"walker.bmp"}, 1}}); }

void OnSave(File& file) { file.Write(steps); }
void OnLoad(File& file) { file.Read(steps); }

// During a replay the keyboard plays the recording back; otherwise the keys
// are the player's, or the demo script's when unattended.
bool Held(std::uint8_t key) { return myGame->ReplayMode() ? pKeyboard->IsPressed(key) : examples::Pressed(key); }

// A key that went down this frame (never during a replay: those keys are the recording's).
bool WentDown(std::uint8_t key) {
    const bool down = !myGame->ReplayMode() && examples::Pressed(key);
    const bool pressed = down && !report.before[key];
    report.before[key] = down;
    return pressed;
}

// Unattended: walk, record a walk down and right, save, walk left, replay the
// recording (which ends where the recording did, then puts the walker back
// where the replay began), walk up, and load the save.
const std::vector<examples::ScriptedPress> Demo = {
    {3, 20, qel::Key::Right}, {22, 22, qel::Key::R},  {24, 40, qel::Key::Down}, {41, 50, qel::Key::Right},
    {53, 53, qel::Key::T},    {55, 55, qel::Key::S},  {57, 67, qel::Key::Left}, {69, 69, qel::Key::P},
    {108, 118, qel::Key::Up}, {121, 121, qel::Key::L}};

bool DemoHolds(std::uint8_t key, unsigned int frame) {
    for (const examples::ScriptedPress& p : Demo)
        if (p.key == key && frame >= p.first && frame <= p.last) return true;
    return false;
}

// Unattended, no key reached the keyboard, so the recording holds empty
// frames: it gets the demo script's arrows of the frames it recorded instead.
void RecordScriptedKeys() {
    RecordedKeys& frames = *gNode->Recorded().keys;
    const unsigned int count = frames.Size();
    frames.Clear();
    for (unsigned int f = report.firstRecordedFrame; f < report.firstRecordedFrame + count; ++f) {
        std::vector<unsigned char> held;
        for (std::uint8_t key : Arrows)
            if (DemoHolds(key, f)) held.push_back(key);
        frames.Add(KeyboardInputKeys(held.data(), held.size()));
    }
}

// The demo's requests; each is carried out at the start of the next frame.
void Requests(Sprite* s) {
    const int x = int(s->MapPositionX()), y = int(s->MapPositionY());
    if (WentDown(qel::Key::S)) {
        myGame->SaveGame(Checkpoint);
        report.saved = true;
        report.savedX = x;
        report.savedY = y;
        report.savedSteps = steps;
    }
    if (WentDown(qel::Key::L) && report.saved) {
        myGame->LoadGame(Checkpoint);
        report.loaded = true;
    }
    if (WentDown(qel::Key::R)) {
        myGame->StartRecording();
        report.firstRecordedFrame = examples::Harness::Get().Frame() + 1;
    }
    if (WentDown(qel::Key::T)) {
        myGame->StopRecording();
        if (examples::Harness::Get().Unattended()) RecordScriptedKeys();
        report.recordedFrames = gNode->Recorded().keys->Size();
        report.recordedEndX = x;
        report.recordedEndY = y;
        myGame->SaveReplay(WalkReplay);
        report.recorded = true;
    }
    if (WentDown(qel::Key::P) && report.recorded) {
        myGame->LoadReplay(WalkReplay, false);
        report.replayed = true;
    }
}

void ShowReport(const Sprite* s) {
    char text[400];
    std::string shown = "S saves, L loads, R records, T stops, P replays.\n";
    if (report.recorded) {
        std::snprintf(text, sizeof text, "Recorded %s: %u frames, ending at (%d, %d).\n", WalkReplay,
                      report.recordedFrames, report.recordedEndX, report.recordedEndY);
        shown += text;
    }
    if (report.replayed) {
        std::snprintf(text, sizeof text, "Its replay ended at (%d, %d).\n", report.replayEndX, report.replayEndY);
        shown += text;
    }
    if (report.saved) {
        std::snprintf(text, sizeof text, "Saved %s at (%d, %d) after %d steps.\n", Checkpoint, report.savedX,
                      report.savedY, report.savedSteps);
        shown += text;
    }
    if (report.loaded) {
        std::snprintf(text, sizeof text, "Loaded it: now at (%d, %d) after %d steps.", int(s->MapPositionX()),
                      int(s->MapPositionY()), steps);
        shown += text;
    }
    if (Variable* caption = Variable::Search("caption")) *caption = shown.c_str();
}

// The walker's behaviour: the demo's requests, then the arrows.
void Walk(void* owner) {
    auto* s = static_cast<Sprite*>(owner);
    Requests(s);
    const float dx = float(Held(qel::Key::Right)) - float(Held(qel::Key::Left));
    const float dy = float(Held(qel::Key::Down)) - float(Held(qel::Key::Up));
    if (myGame->ReplayMode()) {
        report.replayEndX = int(s->MapPositionX());
        report.replayEndY = int(s->MapPositionY());
    }
    if (dx == 0 && dy == 0) {
        s->Speed(0);
    } else {
        s->VectorDirection(dx, dy, 0);
        s->Speed(WalkSpeed);
        ++steps;
    }
    ShowReport(s);
}

void BuildLevel(GameNode* level) {
    Map world = examples::WorldMap(level);
    level->Add(world);
    Sprite walker = examples::SpriteOnWorld("walker", 0, 120, 120);
    walker.GetBehavior().AddFunction(0, true);
    level->Add(walker);
    auto* caption = new Variable("");
    level->Add(caption);
    caption->Name("caption");
    caption->DisplayType(Variable::RespectingWords);
    caption->Frame(QelRect{16, 330, 624, 476});
    caption->Color(0xFFFFFF);
}

}  // namespace

int main() {
    examples::Harness::Get().Script(Demo);
    qel::SetGameIdentity("saves", "org.example.saves");
    OnSaveP = OnSave;
    OnLoadP = OnLoad;
    return examples::GameRunner::Run({"saves", DrawArt, BuildActors, BuildLevel, {Walk}});
}
