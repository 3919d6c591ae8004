// SPDX-License-Identifier: Zlib
// textbox: texts on the screen. A counter shows a number variable in a bold
// font; a dialogue box types its text letter by letter with a click for each
// letter, Enter turning to the next page; a quest log in a framed box that the
// game scrolls itself with Up and Down shows arrows where there is more to read.
#include <QelEngine/QelEngine.h>

#include "Bitmap.h"
#include "Game.h"
#include "Harness.h"
#include "Text.h"
#include "Wave.h"

namespace {

using examples::AddText;
using examples::Bitmap;

const char* const pages[] = {
    "Welcome, traveller! The bridge to the east is out.",
    "Cross at the old ford instead, and mind the river spirits: they take a gem from everyone who "
    "wades through without a song.",
    "Safe journey!"};
const char* const questLog =
    "QUESTS\n- Find the ford\n- Sing to the spirits\n- Bring 20 gems\n- Mend the bridge\n- Visit the mill\n"
    "- Feed the geese";
constexpr int TypingDelay = 1;  // frames per letter
constexpr int GemEvery = 12;    // frames between two gems

void DrawArt(const std::filesystem::path& art) {
    Bitmap world(640, 480);
    world.VerticalGradient(0x203A70, 0x6080B0);
    world.FillRect(0, 300, 640, 180, 0x305828);
    world.FillRect(200, 190, 130, 110, 0x6A4A30);  // a hut, its door and roof
    world.FillRect(250, 240, 30, 60, 0x3A2818);
    for (int row = 0; row < 40; ++row) world.FillRect(265 - row * 2, 150 + row, row * 4, 1, 0x802020);
    world.FillCircle(110, 262, 12, 0xF0C090);  // the old man who talks
    world.FillRect(96, 274, 28, 40, 0x705090);
    world.FillRect(12, 352, 616, 116, 0x101828);  // the dialogue box's background
    world.FillRect(412, 12, 216, 112, 0x182030);  // the quest log's background
    world.Save(art / "Maps" / "world.bmp");
    // The letter sound: a short, high blip.
    examples::Wave click(0.03);
    click.Tone(0, 0.03, 1400, 0.3, examples::Wave::Square);
    click.Save(art / "Sounds" / "SFX" / "click.wav");
}

// The counter's behaviour: a gem more every GemEvery frames.
void CollectGems(void* owner) {
    if (examples::Harness::Get().Frame() % GemEvery == GemEvery - 1) *static_cast<Variable*>(owner) += 1;
}

// The dialogue's behaviour: Enter, once the page is typed, types the next one.
void TurnPages(void* owner) {
    static unsigned int page = 0;
    auto* dialogue = static_cast<Variable*>(owner);
    if (!examples::Pressed(qel::Key::Enter) || !dialogue->IsEffectFinished() || page + 1 >= std::size(pages)) return;
    *dialogue = pages[++page];
    dialogue->Effect(Variable::CharacterByCharacterEffect);
}

// The quest log's behaviour: a step down or up as Down or Up goes down. The
// game scrolls the log itself, so a pad mapped to the keys or the demo script
// scrolls it as well as the keyboard; the engine stops it at the last line.
void ScrollLog(void* owner) {
    static bool downBefore = false, upBefore = false;
    auto* log = static_cast<Variable*>(owner);
    const bool down = examples::Pressed(qel::Key::Down), up = examples::Pressed(qel::Key::Up);
    if (down && !downBefore) log->ScrollDown();
    if (up && !upBefore) log->ScrollUp();
    downBefore = down;
    upBefore = up;
}

enum Function { CollectGemsFunction, TurnPagesFunction, ScrollLogFunction };

void BuildLevel(GameNode* level) {
    Map world = examples::WorldMap(level);
    level->Add(world);
    level->AddSFX("click", "click.wav", false, 0);

    AddText(level, "Gems:", {20, 16, 100, 50}, "Arial", 20, QelRGB(255, 220, 60))
        ->DisplayType(Variable::ConsecutiveCharacters);
    Variable* gems = AddText(level, 0, {104, 16, 170, 50}, "Arial", 20, QelRGB(255, 255, 255));
    gems->Weight(700);
    gems->DisplayType(Variable::ConsecutiveCharacters);
    gems->GetBehavior().AddFunction(CollectGemsFunction, true);

    Variable* dialogue = AddText(level, pages[0], {24, 362, 616, 458}, "Times New Roman", 16, QelRGB(240, 240, 220));
    dialogue->ShowFrame(true);
    dialogue->FrameColor(QelRGB(200, 180, 120));
    dialogue->LeftMargin(8);
    dialogue->TopMargin(6);
    dialogue->DisplayType(Variable::RespectingWords);
    dialogue->LetterSound("click");
    dialogue->Delay(TypingDelay, 0);
    dialogue->Effect(Variable::CharacterByCharacterEffect);
    dialogue->GetBehavior().AddFunction(TurnPagesFunction, true);

    Variable* log = AddText(level, questLog, {420, 18, 620, 118}, "Courier New", 11, QelRGB(160, 230, 160));
    log->ShowFrame(true);
    log->FrameColor(QelRGB(90, 140, 90));
    log->ArrowsColor(QelRGB(255, 255, 255));
    log->LeftMargin(4);
    log->DisplayType(Variable::VerticalScrolling);
    log->GetBehavior().AddFunction(ScrollLogFunction, true);
}

}  // namespace

int main() {
    // Unattended, the first page is typed, then Enter turns to the second; the
    // quest log is scrolled down three times, which the engine stops at its end.
    examples::Harness::Get().Script(
        {{20, 20, qel::Key::Down}, {40, 40, qel::Key::Down}, {60, 60, qel::Key::Down}, {70, 72, qel::Key::Enter}});
    return examples::GameRunner::Run({"textbox", DrawArt, nullptr, BuildLevel, {CollectGems, TurnPages, ScrollLog}});
}
