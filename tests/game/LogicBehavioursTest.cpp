// SPDX-License-Identifier: Zlib
// The game's behaviour functions and timer callbacks on a small level: keys
// that face, mute and quit, the menu cursor, the camera, the falls out of the
// world, the goals, the hazard columns, the gradient and the finale.
#include <algorithm>
#include <cmath>
#include <string>

#include <filesystem>
#include <fstream>
#include <vector>
#include "GameFixture.h"
#include "runtime/PlayerSettings.h"
#include "testing/TestHooks.h"
#include "foundation/Variable.h"
#include "logic/BehaviourFunctions.h"
#include "logic/GameKeys.h"
#include "sound/LevelSounds.h"
#include "sound/SoundCard.h"
#include "sound/StreamedSound.h"
#include "sound/StreamedSoundPTR.h"
#include "world/ParticleSystem.h"

using namespace gametest;

namespace {

// A short RIFF WAVE of silence: 16-bit mono at 22050 Hz.
void WriteWave(const std::filesystem::path& path) {
    // 4410 samples at 22050 Hz make a tenth of a second; each 16-bit mono sample takes 2 bytes, so
    // the data chunk holds 8820 bytes.
    const std::uint32_t samples = 4410, dataBytes = samples * 2;
    std::vector<char> b;
    // These helpers append to b: text copies a four-character tag without its terminating zero,
    // and u32 and u16 write a value low byte first, the little-endian order RIFF uses.
    auto text = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
    };
    auto u16 = [&](std::uint16_t v) {
        b.push_back(static_cast<char>(v));
        b.push_back(static_cast<char>(v >> 8));
    };
    text("RIFF");
    // The RIFF size counts every byte after this field: the WAVE tag (4), the fmt chunk with its
    // header (24) and the data header (8) make 36, plus the samples, so 36 + 8820 = 8856.
    u32(36 + dataBytes);
    text("WAVE");
    text("fmt ");
    // A plain PCM fmt body is 16 bytes: format 1 for PCM, 1 channel, the sample rate, the byte
    // rate, the block align and the bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    // The byte rate is the sample rate times the block align, 22050 × 2 = 44100; a block of one
    // channel of 16 bits is 2 bytes.
    u32(44100);
    u16(2);
    u16(16);
    text("data");
    u32(dataBytes);
    // Zeroed signed 16-bit samples are silence.
    b.resize(b.size() + dataBytes, 0);
    WriteBytes(path, b);
}

}  // namespace

class LogicBehavioursTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        // Every test starts from the fixture's level holding the one map built here; sprites are
        // then added to it by name through AddSprite.
        MakeMap({{640, 400, 0, 400, 0}});
    }

    Sprite* AddSprite(const char* name, float x, float y, int actor = UtilityActor, int displayList = 0) {
        // proto is a local that ends when the method returns, so the sprite handed back is looked
        // up by its name through Sprite::Search rather than taken from proto.
        Sprite proto;
        proto.Name(name);
        proto.BelongToMap("level");
        proto.ActorIndex(actor);
        proto.DisplayListNumber(displayList);
        proto.WorldPosition(x, y, false);
        EXPECT_TRUE(level->Add(proto));
        return Sprite::Search(name);
    }

    // Levels after the fixture (Ids 2, 3, ...) so that the game can move on.
    void AddLevels(std::initializer_list<const char*> names) {
        int id = 2;
        for (const char* name : names) {
            GameNode* l = NewGameNode();
            l->Id(id++);
            l->Name(name);
            myGame->Add(l);
        }
    }
};

TEST_F(LogicBehavioursTest, ArrowsAndLettersSetTheFacingWithRightWinning) {
    struct Case {
        std::initializer_list<unsigned char> keys;
        bool before, after;
    };
    // Each case sets facingRight to before, holds the keys and expects after: Left or A clear it,
    // Right or D set it, Right beats Left when both are held, and with no key the value stays as
    // it was.
    const Case cases[] = {
        {{key::Left}, true, false},
        {{key::A}, true, false},
        {{key::Right}, false, true},
        {{key::D}, false, true},
        {{key::Left, key::Right}, false, true},
        {{key::A, key::D}, true, true},
        {{}, false, false},
        {{}, true, true},
    };
    for (const Case& c : cases) {
        facingRight = c.before;
        Hold(c.keys);
        leftright(myGame);
        EXPECT_EQ(facingRight, c.after);
    }
    // _UE is checked once, after the last case: leftright leaves its own name and its object's
    // kind there.
    EXPECT_STREQ(_UE.FunctionName, "leftright");
    EXPECT_STREQ(_UE.ObjectType, "Game");
}

TEST_F(LogicBehavioursTest, MTogglesTheMuteAndHoldsTheMusicVolume) {
    SoundCard::Instance();  // the device, so that the music has a buffer to set
    // The test folder is given with a trailing slash before the music is added by its bare file
    // name.
    musicFolder = (folder.string() + "/").c_str();
    WriteWave(folder / "music.wav");
    ASSERT_TRUE(sound::AddMusic(*level, "mus", "music.wav", false));
    StreamedSound* music = StreamedSound::Search("mus");
    ASSERT_NE(music, nullptr);
    struct Step {
        std::initializer_list<unsigned char> keys;
        bool muted;
    };
    // M toggles the mute on a press, not on every frame it is held: the second M step keeps the
    // same key down and leaves the mute on, and only a release followed by a new press turns it
    // off. The volume follows: -10000 muted, 0 otherwise.
    const Step steps[] = {{{}, false}, {{key::M}, true}, {{key::M}, true}, {{}, true}, {{key::M}, false}};
    for (const Step& s : steps) {
        Hold(s.keys);
        leftright(myGame);
        EXPECT_EQ(soundMuted, s.muted);
        EXPECT_EQ(music->Volume(), s.muted ? -10000 : 0);
    }
    // The menu keeps its music silent whatever the mute says.
    title(level);
    EXPECT_EQ(music->Volume(), -10000);
}

TEST_F(LogicBehavioursTest, AltF4EndsTheGameAndF4AloneDoesNot) {
    struct Case {
        std::initializer_list<unsigned char> keys;
        bool quits;
    };
    // F4 together with either Alt key quits; F4 alone or Alt alone does not.
    const Case cases[] = {
        {{key::F4, key::LeftAlt}, true}, {{key::F4, key::RightAlt}, true}, {{key::F4}, false}, {{key::LeftAlt}, false}};
    for (const Case& c : cases) {
        // The flag is cleared before each case so that a quitting case does not carry into the
        // next, and after the loop so that later tests do not start out quitting.
        _IsQuitting = false;
        Hold(c.keys);
        altF4(myGame);
        EXPECT_EQ(_IsQuitting, c.quits);
    }
    _IsQuitting = false;
}

TEST_F(LogicBehavioursTest, MenuCursorSwitchesRowsAndStartsOrLoadsTheGame) {
    AddLevels({"Level_1"});
    Sprite* decider = AddSprite("decider", 250, 342);
    struct Step {
        std::initializer_list<unsigned char> keys;
        float y;
    };
    // The cursor has two rows, y 342 and 380, and x stays at 250: each press of Down, Up, W or S
    // moves to the other row, so Down on the lower row wraps to 342, and the empty step leaves the
    // cursor where it is.
    const Step steps[] = {{{key::Down}, 380}, {{}, 380},       {{key::Down}, 342},
                          {{key::W}, 380},    {{key::S}, 342}, {{key::Up}, 380}};
    for (const Step& s : steps) {
        Hold(s.keys);
        deciderLogic(decider);
        EXPECT_FLOAT_EQ(decider->WorldPositionY(), s.y);
        EXPECT_FLOAT_EQ(decider->WorldPositionX(), 250);
    }
    // With a save present and the cursor on the lower row (380 after the last step), Enter
    // requests a load of nolt.sav rather than a new game.
    std::ofstream("nolt.sav") << "a saved game";
    Hold({key::Enter});
    deciderLogic(decider);
    EXPECT_TRUE(myGame->loadRequested);
    EXPECT_EQ(std::string(myGame->loadFileName), "nolt.sav");

    myGame->loadRequested = false;
    // On the upper row, Space starts level 1 and requests no load.
    decider->WorldPosition(250, 342, false);
    Hold({key::Space});
    deciderLogic(decider);
    EXPECT_FALSE(myGame->loadRequested);
    EXPECT_EQ(myGame->LevelNumber(), 1);
}

TEST_F(LogicBehavioursTest, MenuTakesNoKeysBeforeItsCursorShows) {
    AddLevels({"Level_1"});
    Sprite* decider = AddSprite("decider", 250, 342);
    decider->Visible(false);
    // While the cursor is hidden, Down, Enter and Space each have no effect, and each is released
    // before the next so that each one is a separate press; once the cursor is shown, Enter on the
    // upper row starts level 1.
    for (unsigned char k : {key::Down, key::Enter, key::Space}) {
        Hold({k});
        deciderLogic(decider);
        Hold({});
    }
    EXPECT_FLOAT_EQ(decider->WorldPositionY(), 342);
    EXPECT_EQ(myGame->LevelNumber(), 0);
    decider->Visible(true);
    Hold({key::Enter});
    deciderLogic(decider);
    EXPECT_EQ(myGame->LevelNumber(), 1);
}

// A nolt.sav of that level, as the game writes it: the magic, the game's
// four values, the level number (its record does not matter here).
void WriteSaveOfLevel(int level) {
    // The file is opened in binary mode and the float and ints are written in the machine's byte
    // order: the 7-byte tag without a terminator, 4, 2, 4 and 4 bytes, so the level number ends at
    // byte 21, where the record begins.
    std::ofstream file("nolt.sav", std::ios::binary);
    const float savedGravity = 0.5f;
    const char flags[2] = {1, 0};
    const std::int32_t colour = 0, number = level;
    file.write("QEL_SAR", 7);
    file.write(reinterpret_cast<const char*>(&savedGravity), 4);
    file.write(flags, 2);
    file.write(reinterpret_cast<const char*>(&colour), 4);
    file.write(reinterpret_cast<const char*>(&number), 4);
    file << "the level's record";
}

TEST_F(LogicBehavioursTest, StartAsksBeforeTheSaveOfALaterLevelIsReplaced) {
    AddLevels({"Level_1", "Level_2", "Level_3"});
    struct Case {
        const char* name;
        int savedLevel;  // -1: no save
        bool answer;
        bool asked, starts;
    };
    // Only a save of a level later than the one being started (Level_3) makes Enter ask; answering
    // no keeps the Menu (level 0), answering yes starts level 1. A save of Level_1 or of the Menu
    // (0) is replaced without asking.
    const Case cases[] = {
        {"no save", -1, false, false, true},
        {"a save of Level_1", 1, false, false, true},
        {"a save of Level_3, kept", 3, false, true, false},
        {"a save of Level_3, replaced", 3, true, true, true},
        {"a save of the Menu", 0, false, false, true},
    };
    Sprite* decider = AddSprite("decider", 250, 342);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is removed first so that a case with savedLevel -1 runs with no save left over
        // from the case before.
        std::filesystem::remove("nolt.sav");
        if (c.savedLevel >= 0) WriteSaveOfLevel(c.savedLevel);
        std::vector<std::string> questions;
        // The observer records each question's text and gives the case's answer, so one case
        // checks both whether the game asked and what followed from the answer.
        qel::SetQuestionObserver([&](const char* text, const char*) {
            questions.push_back(text);
            return c.answer;
        });
        // A case that starts the game leaves level 1, so each case starts again from the Menu.
        myGame->LevelNumber(0);
        Hold({key::Enter});
        deciderLogic(decider);
        Hold({});
        qel::SetQuestionObserver({});
        EXPECT_EQ(questions, c.asked ? std::vector<std::string>{"Start a new game? Your saved game will be replaced."}
                                     : std::vector<std::string>{});
        EXPECT_EQ(myGame->LevelNumber(), c.starts ? 1 : 0);
        // The cursor stays on the upper row, the start row, so Enter never requests a load here,
        // whatever the save.
        EXPECT_FALSE(myGame->loadRequested);
    }
}

TEST_F(LogicBehavioursTest, LoadWithoutASaveSaysThereIsNone) {
    // The cursor starts on the lower row, the load row: with no save, Enter shows exactly this
    // message box and requests no load.
    Sprite* decider = AddSprite("decider", 250, 380);
    std::vector<std::string> boxes;
    qel::SetMessageBoxObserver([&](const char* text, const char*, qel::MessageBoxIcon) { boxes.push_back(text); });
    Hold({key::Enter});
    deciderLogic(decider);
    qel::SetMessageBoxObserver({});
    EXPECT_EQ(boxes, std::vector<std::string>{"There is no saved game yet."});
    EXPECT_FALSE(myGame->loadRequested);
}

TEST_F(LogicBehavioursTest, VolumeKeysChangeTheSettingsAndMIsStillTheGamesMute) {
    AddLevels({"Level_1"});
    struct Case {
        unsigned char key;
        int music, effects;
        bool musicMuted, effectsMuted;
    };
    // The cases run in order, each from the previous one's settings, which start at 100 and 100,
    // unmuted: Minus and Equals move the music by 10, Digit0 toggles its mute, the brackets move
    // the effects by 10, and P mutes them. A volume key that raises a muted channel also unmutes
    // it, as Equals (to 100) and RightBracket (to 100) show.
    const Case cases[] = {
        {key::Minus, 90, 100, false, false},       {key::Minus, 80, 100, false, false},
        {key::Equals, 90, 100, false, false},      {key::Digit0, 90, 100, true, false},
        {key::LeftBracket, 90, 90, true, false},   {key::P, 90, 90, true, true},
        {key::RightBracket, 90, 100, true, false}, {key::Equals, 100, 100, false, false},
    };
    for (const Case& c : cases) {
        Hold({c.key});
        leftright(myGame);
        Hold({});
        const qel::PlayerSettings& now = qel::CurrentSettings();
        EXPECT_EQ(now.musicVolume, c.music) << int(c.key);
        EXPECT_EQ(now.effectsVolume, c.effects) << int(c.key);
        EXPECT_EQ(now.musicMuted, c.musicMuted) << int(c.key);
        EXPECT_EQ(now.effectsMuted, c.effectsMuted) << int(c.key);
    }
    EXPECT_FALSE(soundMuted) << "the volume keys leave the game's own mute alone";
}

TEST_F(LogicBehavioursTest, FallingOutOfTheWorldPutsThePlayerBackAndLaterLevelsAddAColumn) {
    AddLevels({"L2", "L3", "L4", "L5", "L6", "L7", "L8", "L9", "L10", "L11", "L12", "L13"});
    AddTemplate("masterClear", UtilityActor, {TimerNo::clearDelete});
    Sprite* p = AddSprite("protag", 300, 100, PlayerActor);
    struct Case {
        int levelNumber;
        float y;
        bool reset;
        int columns;
    };
    // A fall is a y past 480: at 480 the player stays, at 481 it goes back to x 57, y 480 - 184 =
    // 296. Only from level number 12 on does a reset also add a column of 16 sprites named c.
    const Case cases[] = {{5, 480, false, 0}, {5, 481, true, 0}, {11, 500, true, 0}, {12, 500, true, 16}};
    for (const Case& c : cases) {
        // Columns left from the previous case are flagged for deletion and a frame is run before
        // the count, so each case counts only its own column.
        for (Sprite* s : SpritesNamed("c")) s->DeleteFlag(true);
        Frame();
        myGame->LevelNumber(c.levelNumber);
        p->WorldPosition(300, c.y, false);
        ResetDeath(p);
        EXPECT_FLOAT_EQ(p->WorldPositionX(), c.reset ? 57 : 300) << "level " << c.levelNumber;
        EXPECT_FLOAT_EQ(p->WorldPositionY(), c.reset ? 480 - 184 : c.y) << "level " << c.levelNumber;
        EXPECT_EQ(CountSprites("c"), c.columns) << "level " << c.levelNumber;
    }
}

TEST_F(LogicBehavioursTest, AHazardColumnIsSixteenCopiesThirtyPixelsApart) {
    AddTemplate("masterRClear", UtilityActor, {}, {FunctionNo::triangle});
    // The column is 16 copies at x 0, at y 0, 30, ..., 450 (30 × 15).
    ClearGeneration(level);
    const std::vector<Sprite*> column = SpritesNamed("c");
    ASSERT_EQ(column.size(), 16u);
    std::vector<float> ys;
    for (Sprite* s : column) {
        EXPECT_FLOAT_EQ(s->WorldPositionX(), 0);
        EXPECT_FALSE(s->Unused());
        ys.push_back(s->WorldPositionY());
    }
    std::sort(ys.begin(), ys.end());
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(ys[std::size_t(i)], 30.0f * i);
    // Copies that leave on the left come back on the right.
    Sprite* first = column.front();
    // A copy at x -32 stays where it is; one pixel further left, at -33, it wraps to x 1100 and
    // keeps its y.
    first->WorldPosition(-32, 60, false);
    triangle(first);
    EXPECT_FLOAT_EQ(first->WorldPositionX(), -32);
    first->WorldPosition(-33, 60, false);
    triangle(first);
    EXPECT_FLOAT_EQ(first->WorldPositionX(), 1100);
    EXPECT_FLOAT_EQ(first->WorldPositionY(), 60);
}

TEST_F(LogicBehavioursTest, TheCameraChasesThePlayerByDistanceAndSpeed) {
    Sprite* p = AddSprite("protag", 300, 200, PlayerActor);
    Sprite* camera = AddSprite("mainChar", 300, 200);
    struct Case {
        float cameraX, cameraY, playerSpeed;
        float speed, dx, dy;
    };
    // Far from the player (more than 200 across or 300 up or down), the camera moves at 80 along
    // one axis toward it; near, a running player (4.25) lends it its speed, a slow one (1) gives
    // it 3, and on the player it stops.
    const Case cases[] = {
        {50, 200, 0, 80, 1, 0},          // more than 200 to the right
        {300, 550, 0, 80, 0, -1},        // more than 300 above
        {200, 200, 4.25f, 4.25f, 1, 0},  // near, the player runs
        {300, 200, 0, 0, 0, 0},          // on the player
        {300, 190, 1, 3, 0, 1},          // near, the player walks slowly
        // Distances beyond the int range (a loaded save) saturate: far, and
        // still toward the player; a NaN distance counts as none.
        {-3e9f, 200, 0, 80, 1, 0},
        {3e9f, 200, 0, 80, -1, 0},
        {300, INFINITY, 0, 80, 0, -1},
        {NAN, 200, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        camera->WorldPosition(c.cameraX, c.cameraY, false);
        // The direction is zeroed before each call so that each case's direction comes from that
        // call alone.
        camera->VectorDirection(0, 0, 0);
        p->Speed(c.playerSpeed);
        // The flag is cleared before each call and expected set after it, so each call marks the
        // camera as the main character again.
        camera->MainCharacter(false);
        ViewPortChara(camera);
        EXPECT_FLOAT_EQ(camera->Speed(), c.speed) << c.cameraX << "," << c.cameraY;
        EXPECT_NEAR(camera->DirectionX(), c.dx, 1e-6) << c.cameraX << "," << c.cameraY;
        EXPECT_NEAR(camera->DirectionY(), c.dy, 1e-6) << c.cameraX << "," << c.cameraY;
        EXPECT_TRUE(camera->MainCharacter());
    }
}

TEST_F(LogicBehavioursTest, AMissingSpriteEndsTheProgramWithItsNameAsCaption) {
    // The threadsafe style runs each death statement in a freshly started copy of the test program
    // instead of a plain fork of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An unknown name ends the program with exit code 0, and its output carries both the name and
    // the fixed caption text.
    EXPECT_EXIT(FindSprite("nobody"), ::testing::ExitedWithCode(0), "nobody");
    EXPECT_EXIT(FindSprite("nobody"), ::testing::ExitedWithCode(0), "You broke the gosh darn game");
}

// A level file or a save may bind any function to any object: run for an
// object of another kind, the game's functions do nothing.
TEST_F(LogicBehavioursTest, FunctionsBoundToAnotherKindOfObjectDoNothing) {
    AddLevels({"Next"});
    // The goal overlaps the player, so only the kind of object each function is bound to decides:
    // a level function on a sprite, and sprite functions and a state machine on the level, after a
    // frame and a direct level update.
    Sprite* p = AddSprite("protag", 500, 340, PlayerActor);
    p->ActivateCollisionWithSprite(true);
    Sprite* goal = AddSprite("goal", 500, 340, GoalActor, 2);
    goal->behavior.AddFunction(FunctionNo::FinishWorld, true);        // a level's function
    level->GetBehavior().AddFunction(FunctionNo::clearDelete, true);  // sprites' functions
    level->GetBehavior().AddFunction(FunctionNo::goalLogic, true);
    level->GetBehavior().AddStateMachine(StateMachineNo::PlyrOnWhatSM, true);
    myGame->ChangePending(false);
    Frame();
    level->GetBehavior().Update(*level);
    EXPECT_FALSE(myGame->ChangePending());

    // Particles are no engine objects at all.
    ParticleSystem sparks(4, FunctionNo::gradientGoalLogic, FunctionNo::clearDelete);
    sparks.Update();
    EXPECT_FALSE(myGame->ChangePending());
}

TEST_F(LogicBehavioursTest, TheGoalLeadsOnWhenThePlayerTouchesIt) {
    AddLevels({"Next"});
    Sprite* p = AddSprite("protag", 300, 340, PlayerActor);
    p->CheckCollisionWithSprite(true);
    p->ActivateCollisionWithSprite(true);
    Sprite* goal = AddSprite("goal", 500, 340, GoalActor, 2);
    goal->ActivateCollisionWithSprite(true);
    goal->CheckCollisionWithSprite(true);
    goal->GhostCollisionWithSprite(true);
    goal->behavior.AddFunction(FunctionNo::goalLogic, true);
    myGame->ChangePending(false);
    Frame();
    // At x 500 the goal is out of reach of a player at 300; once the player is moved to 490, two
    // frames later a change to level 1 is pending.
    EXPECT_FALSE(myGame->ChangePending());
    p->WorldPosition(490, 340, false);
    Frame();
    Frame();
    EXPECT_TRUE(myGame->ChangePending());
    EXPECT_EQ(myGame->LevelNumber(), 1);
}

TEST_F(LogicBehavioursTest, EachGoalTouchOnTheGradientLevelStepsTheColours) {
    AddLevels({"Level_32"});
    // The level is named Level_31 and Level_32 follows it; CopyGradient builds 370 rows named g
    // from the unused newGradient prototype.
    level->Name("Level_31");
    Sprite* p = AddSprite("protag", 300, 200, PlayerActor, 3);
    p->Animation(4);
    Sprite proto;
    proto.Name("newGradient");
    proto.Unused(true);
    proto.BelongToMap("level");
    proto.ActorIndex(PlayerActor);
    proto.DisplayListNumber(1);
    ASSERT_TRUE(level->Add(proto));
    Sprite* goal = AddSprite("goal", 500, 200, GoalActor, 2);
    CopyGradient(level);
    ASSERT_EQ(CountSprites("g"), 370);
    Frame();

    // The row colour before each touch and the player's colour after it.
    const int playerAfter[6] = {1, 3, 6, 2, 0, 0};
    for (int touch = 0; touch < 6; ++touch) {
        myGame->ChangePending(false);
        // A touch is simulated by putting protag in the goal's list of hit sprites instead of
        // moving the player.
        goal->spriteNamesHit.Add(String("protag"));
        gradientGoalLogic(goal);
        Frame();
        // Every touch sets every row to colour touch + 1, puts the player back at (57, 296) and
        // the goal at animation 0; only the sixth touch sets a change pending.
        EXPECT_EQ(p->Animation(), playerAfter[touch]) << "touch " << touch;
        EXPECT_FLOAT_EQ(p->WorldPositionX(), 57);
        EXPECT_FLOAT_EQ(p->WorldPositionY(), 296);
        for (Sprite* row : SpritesNamed("g")) ASSERT_EQ(row->Animation(), touch + 1) << "touch " << touch;
        EXPECT_EQ(myGame->ChangePending(), touch == 5) << "touch " << touch;
        EXPECT_EQ(goal->Animation(), 0);
    }
}

TEST_F(LogicBehavioursTest, FinaleFiguresLapStepTheirColoursAndHandOverToTheCredits) {
    Sprite proto;
    proto.Name("masterReveal");
    proto.Unused(true);
    proto.BelongToMap("level");
    proto.ActorIndex(PlayerActor);
    proto.Animation(4);
    proto.VariableNumber(1);
    proto.DisplayListNumber(1);
    ASSERT_TRUE(level->Add(proto));
    Sprite* credits = AddSprite("credits", 0, 0, UtilityActor);
    credits->Visible(false);
    // CopyReveal builds 33 figures named e from the unused masterReveal prototype, from y -1 to
    // 479, each with its lap count at 0.
    CopyReveal(level);
    const std::vector<Sprite*> figures = SpritesNamed("e");
    ASSERT_EQ(figures.size(), 33u);
    std::vector<float> ys;
    for (Sprite* f : figures) {
        ys.push_back(f->WorldPositionY());
        EXPECT_EQ(int(f->localVariables[0]), 0);
    }
    std::sort(ys.begin(), ys.end());
    EXPECT_FLOAT_EQ(ys.front(), -1);
    EXPECT_FLOAT_EQ(ys.back(), 479);

    Sprite* f = figures.front();
    f->Speed(4.25f);
    f->UpdateAnimation();
    const int colours[] = {1, 3, 6, 2, 4, 1, 3, 6, 2, 4};
    // A figure past the right edge (x 700) goes back to x -106 and counts a lap: the speed holds
    // for laps 1 to 6, grows by 1 a lap for 7 to 24 and returns to 4.25 on lap 25; colours cycle
    // 1, 3, 6, 2, 4 over the first ten laps and are 0 on lap 25; lap 26 deletes the figure, mutes
    // the sound and gives the credits their timer.
    for (int lap = 1; lap <= 26; ++lap) {
        f->WorldPosition(700, f->WorldPositionY(), false);
        const float speed = f->Speed();
        FinaleBehavior(f);
        EXPECT_FLOAT_EQ(f->WorldPositionX(), -106) << "lap " << lap;
        EXPECT_EQ(int(f->localVariables[0]), lap);
        if (lap <= 6) {
            EXPECT_FLOAT_EQ(f->Speed(), speed) << "lap " << lap;
        }
        if (lap > 6 && lap <= 24) {
            EXPECT_FLOAT_EQ(f->Speed(), speed + 1) << "lap " << lap;
        }
        if (lap == 25) {
            EXPECT_FLOAT_EQ(f->Speed(), 4.25f);
        }
        if (lap <= 10) {
            EXPECT_EQ(f->RequestedAnimation(), colours[lap - 1]) << "lap " << lap;
        }
        if (lap == 25) {
            EXPECT_EQ(f->RequestedAnimation(), 0);
        }
        f->UpdateAnimation();
        EXPECT_EQ(f->DeleteFlag(), lap == 26) << "lap " << lap;
        EXPECT_EQ(soundMuted, lap == 26) << "lap " << lap;
    }
    EXPECT_TRUE(credits->behavior.IsTimerAdded(TimerNo::creditsBehavoir));
    // A second figure does not add the timer again.
    Sprite* other = figures.back();
    // A second figure finishing its laps must not add the credits timer again, so the credits'
    // behaviour still holds one entry.
    other->Animation(0);
    other->UpdateAnimation();
    other->WorldPosition(700, other->WorldPositionY(), false);
    FinaleBehavior(other);
    EXPECT_EQ(credits->behavior.Count(), 1u);
    // In the viewport or on the left nothing happens.
    Sprite* third = figures[1];
    // A figure inside the viewport (x 300) or on the left (x -50) stays where it is.
    for (float x : {300.0f, -50.0f}) {
        third->WorldPosition(x, 100, false);
        FinaleBehavior(third);
        EXPECT_FLOAT_EQ(third->WorldPositionX(), x);
    }
    // The credits' behaviour is updated directly 91 times, enough for its timer to show the
    // credits.
    for (int n = 0; n < 91; ++n) credits->behavior.Update(credits);
    EXPECT_TRUE(credits->Visible());
}
