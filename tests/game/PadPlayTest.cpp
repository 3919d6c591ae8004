// SPDX-License-Identifier: Zlib
// nolt played with a game controller: SDL's virtual pad, plugged in before the
// game starts or while Level_1 runs, walks and jumps the player, and a play
// recorded with it replays exactly.
#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "../support/VirtualPad.h"
#include "GameRun.h"
#include "GameRunFolder.h"
#include "PlayerBot.h"
#include "logic/PadControls.h"
#include "runtime/Game.h"
#include "runtime/GameNode.h"
#include "runtime/SystemKeysInternal.h"

namespace {

using gametest::GameRun;
using gametest::Keys;
using gametest::Place;
using gametest::PlayerPlace;
using padtest::VirtualPad;

// State numbers from the player's PlyrOnWhatSM machine that the tests compare with PlayerState().
// A walk or a jump is started only once the player reads as Standing.
constexpr int Standing = 1, Jumping = 3;
// The number of Level_1 frames after which PlayLevel1 ends the run on its own. A pad that moves
// nothing then fails the expectations instead of running forever.
constexpr int FrameLimit = 600;

// Gives -1 when the level has no protag sprite, as in the Menu, so any comparison with Standing or
// Jumping fails there.
int PlayerState() {
    Sprite* player = LevelSprite("protag");
    return player != nullptr ? player->behavior.GetCurrentState(StateMachineNo::PlyrOnWhatSM) : -1;
}

// Level_1 entered from the Menu at once; `play` runs each frame of Level_1
// with the frame counted from the level's first.
void PlayLevel1(GameRun& run, std::function<void(int levelFrame)> play) {
    // The lambda is mutable so that start keeps its value from frame to frame; 0 means Level_1 has
    // not been seen yet.
    run.script = [play = std::move(play), start = 0](int frame) mutable {
        // While the Menu runs, the level is switched and play is not called. This is why play's
        // frame 0 is Level_1's first frame.
        if (std::string(gNode->Name()) == "Menu") {
            myGame->LevelName("Level_1");
            return;
        }
        // Example: if Level_1 is first seen at run frame 7, start becomes 7 and play receives 0,
        // 1, 2 and so on.
        if (start == 0) start = frame;
        play(frame - start);
        // This check comes after play, so a test that ends the game itself is never cut short.
        // Past FrameLimit, the test's flags keep their false values.
        if (frame - start > FrameLimit) myGame->EndGame();
    };
}

class PadPlay : public gametest::GameRunFolder {};

// The mapping a player's settings keep as text comes back the same.
TEST(PadControls, NoltsMappingComesBackFromItsText) {
    qel::SetPadMapping(nolt::PadControls());
    const std::string text = qel::PadMappingText();
    EXPECT_NE(text.find("play south Up\n"), std::string::npos) << text;
    EXPECT_NE(text.find("menu south Return\n"), std::string::npos) << text;
    // Clearing the mapping before parsing is what shows the mapping compared below came from the
    // text.
    qel::SetPadMapping({});
    ASSERT_TRUE(qel::SetPadMappingText(text)) << text;
    EXPECT_EQ(qel::CurrentPadMapping(), nolt::PadControls());
    // Cleared again so that later tests do not start with nolt's mapping set.
    qel::SetPadMapping({});
}

TEST_F(PadPlay, APadPluggedInBeforeTheGameOrDuringLevel1WalksAndJumpsThePlayer) {
    // Each pass builds its own pad and run. When the pad is plugged in during Level_1, it is first
    // created in play's first call.
    for (const bool before : {true, false}) {
        SCOPED_TRACE(before ? "plugged in before the game" : "plugged in during Level_1");
        std::optional<VirtualPad> pad;
        if (before) pad.emplace();
        GameRun run;
        float fromX = 0;
        int walkedAt = 0, jumpAt = 0;
        bool walked = false, jumped = false;
        PlayLevel1(run, [&](int f) {
            if (!pad) pad.emplace();
            const float x = LevelSprite("protag")->WorldPositionX();
            // The walk starts only after frame 10 and only while the player stands, with the left
            // stick fully to the right.
            if (walkedAt == 0 && f > 10 && PlayerState() == Standing) {
                walkedAt = f;
                fromX = x;
                pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
            }
            // Twenty frames after the walk starts, the player must be more than 10 units right of
            // where it began; then the stick is centred.
            if (walkedAt != 0 && f == walkedAt + 20) {
                walked = x > fromX + 10;
                pad->Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
            }
            // The jump waits at least ten frames after the stick is released, and for the player
            // to stand again, so it starts from the ground.
            if (walkedAt != 0 && jumpAt == 0 && f > walkedAt + 30 && PlayerState() == Standing) {
                jumpAt = f;
                pad->Button(SDL_CONTROLLER_BUTTON_A, true);
            }
            // The jump counts only if Jumping is read in the three frames after the press. For
            // example, a press at frame 40 is checked at frames 41 to 43.
            if (jumpAt != 0 && f > jumpAt && f <= jumpAt + 3 && PlayerState() == Jumping) jumped = true;
            // South is released and the run ends five frames after the press, so a pass that works
            // never reaches FrameLimit.
            if (jumpAt != 0 && f == jumpAt + 5) {
                pad->Button(SDL_CONTROLLER_BUTTON_A, false);
                myGame->EndGame();
            }
        });
        ASSERT_EQ(run.Run(), 0);
        EXPECT_TRUE(walked) << "the stick did not walk the player";
        EXPECT_TRUE(jumped) << "the south button did not make the player jump";
    }
}

// In the Menu the pad moves the cursor and south confirms; the press that
// started Level_1 does not jump there, held on into the level.
TEST_F(PadPlay, SouthConfirmsTheMenuAndItsPressHeldOnDoesNotJumpInLevel1) {
    VirtualPad pad;
    GameRun run;
    int shownAt = 0, level1At = 0;
    bool jumped = false;
    std::string lastLevel;
    // This test uses a script of its own instead of PlayLevel1, because the Menu itself is played
    // here.
    run.script = [&](int frame) {
        const std::string level = gNode->Name();
        lastLevel = level;
        if (level == "Menu") {
            Sprite* decider = LevelSprite("decider");
            // Nothing is pressed until the decider sprite is visible; its first visible frame is
            // the base for every timed event below.
            if (shownAt == 0 && decider != nullptr && decider->Visible()) shownAt = frame;
            if (shownAt == 0) return;
            // Down and up again to START, then confirm and hold.
            if (frame == shownAt + 1) pad.Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
            if (frame == shownAt + 2) pad.Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
            // Up comes from the left stick's Y axis at full negative deflection, not from the
            // D-pad.
            if (frame == shownAt + 3) pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
            if (frame == shownAt + 4) pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
            // South is pressed and never released, so it is still held when Level_1 begins.
            if (frame == shownAt + 5) pad.Button(SDL_CONTROLLER_BUTTON_A, true);
            // If south did not leave the Menu, the run ends 60 frames after the cursor showed, and
            // lastLevel stays Menu.
            if (frame > shownAt + 60) myGame->EndGame();
            return;
        }
        if (level1At == 0) level1At = frame;
        // A single frame in Jumping during Level_1's first 60 frames counts as the held press
        // having jumped.
        jumped = jumped || PlayerState() == Jumping;
        if (frame == level1At + 60) myGame->EndGame();
    };
    ASSERT_EQ(run.Run(), 0);
    ASSERT_NE(shownAt, 0) << "the Menu never showed its cursor";
    EXPECT_EQ(lastLevel, "Level_1") << "south did not start the game";
    EXPECT_FALSE(jumped) << "the Menu's press jumped in Level_1";
}

TEST_F(PadPlay, APlayRecordedWithAPadReplaysExactly) {
    VirtualPad pad;
    Keys keys;
    GameRun run;
    int recordAt = 0;
    bool sawRecording = false, saved = false;
    std::optional<Place> recordedEnd;
    Place recordedStart;
    std::uint32_t frames = 0;
    PlayLevel1(run, [&](int f) {
        keys.NextFrame();
        // Recording starts with an F1 tap once the player stands after frame 10. The place at that
        // moment is what the recorded end is compared with.
        if (recordAt == 0 && f > 10 && PlayerState() == Standing) {
            recordAt = f;
            recordedStart = PlayerPlace();
            keys.Tap(systemkey::F1);
        }
        if (recordAt == 0) return;
        // This latches once the engine reports recording, so a recording that has stopped can be
        // told apart from one that has not started.
        sawRecording = sawRecording || myGame->recording;
        // Walk with the D-pad, jump with taps shorter than a frame, walk on
        // with the stick; a save of the game may end the recording sooner.
        const int r = f - recordAt;
        // r counts frames since F1. The D-pad holds right from 2 to 20, then the stick pushes
        // right from 20 to 45.
        if (r == 2) pad.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
        // At r 12 and 30, the press and the release are both pushed before the same frame is
        // stepped.
        if (r == 12 || r == 30) pad.Button(SDL_CONTROLLER_BUTTON_A, true), pad.Button(SDL_CONTROLLER_BUTTON_A, false);
        if (r == 20) pad.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false), pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 30000);
        if (r == 45) pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
        // F2 ends the recording at r 50, unless a save of the game has already ended it.
        if (r == 50 && myGame->recording) keys.Tap(systemkey::F2);
        // Nothing below runs until recording has both started and stopped.
        if (!sawRecording || myGame->recording) return;
        if (!recordedEnd) {
            recordedEnd = PlayerPlace();
            // The recording's length is taken once, at the first frame after it stops; the
            // replay's end frame is derived from it.
            frames = gNode->Recorded().keys->Size();
        }
        // The replay is not written while a save or load of the game is still pending.
        if (!saved && !myGame->saveRequested && !myGame->loadRequested) {
            myGame->SaveReplay("pad.rep");
            saved = true;
            myGame->EndGame();
        }
    });
    ASSERT_EQ(run.Run(), 0);
    ASSERT_TRUE(saved) << "nothing was recorded";
    ASSERT_GT(frames, 10u);
    // saved is true only if recordedEnd was set in the same frame, so dereferencing recordedEnd
    // here is backed by the assert above.
    EXPECT_GT(recordedEnd->x, recordedStart.x + 10) << "the pad did not move the player while recording";

    GameRun replay;
    int endsAt = 0;
    std::optional<Place> replayedEnd;
    replay.script = [&](int frame) {
        if (endsAt == 0) {
            // The replay is loaded in the fresh run's first frame. For example, loaded at frame 1
            // with 57 recorded frames, the end is read at frame 58.
            myGame->LoadReplay("pad.rep", false);
            endsAt = frame + int(frames);
        }
        if (frame == endsAt) {
            replayedEnd = PlayerPlace();
            myGame->EndGame();
        }
    };
    ASSERT_EQ(replay.Run(), 0);
    ASSERT_TRUE(replayedEnd.has_value());
    // Places are compared exactly, so any pad input that the recording missed shows up as a
    // difference here.
    EXPECT_EQ(*replayedEnd, *recordedEnd);
}

}  // namespace
