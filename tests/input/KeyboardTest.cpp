// SPDX-License-Identifier: Zlib
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "InputTestSupport.h"
#include "input/Keyboard.h"
#include "input/Mouse.h"

namespace {

using namespace inputtest;

// The PC scan codes pressed by name in this file; SdlOf turns each one into the SDL scancode that
// produces it before it is sent.
constexpr unsigned char kA = 0x1E, kS = 0x1F, kD = 0x20, kLeftShift = 0x2A;

// An SDL scancode that reaches the keyboard as this PC scan code.
SDL_Scancode SdlOf(unsigned char code) {
    // Linear search over every SDL scancode for the first one the keyboard maps to code. If two
    // scancodes map to the same code, the lower one wins. A code that nothing maps to gives
    // SDL_SCANCODE_UNKNOWN, which the character test uses to skip it.
    for (int s = 0; s < SDL_NUM_SCANCODES; ++s)
        if (qel::ScanCodeOfSdlScancode(s) == code) return SDL_Scancode(s);
    return SDL_SCANCODE_UNKNOWN;
}

class KeyboardTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        // Built with two null arguments and registered on the session, so pumped events and the
        // session's recording and replay state reach it.
        keyboard = std::make_unique<Keyboard>(nullptr, nullptr);
        session.keyboard = keyboard.get();
    }
    void TearDown() override {
        // Teardown runs in the reverse order of SetUp: the keyboard goes before the base fixture.
        keyboard.reset();
        InputTest::TearDown();
    }

    // One frame: the pump, then the keyboard's update.
    std::uint32_t Frame() {
        Pump();
        // Filling with 0xEE first leaves any byte Update did not write visible, so comparing the
        // leading pairs checks only what this frame delivered.
        std::memset(pairs, 0xEE, sizeof pairs);
        unsigned char* out = pairs;
        // Update takes the pointer by reference and must hand it back unchanged. Its result is the
        // count of two-byte (code, state) pairs it wrote.
        const std::uint32_t n = keyboard->Update(out);
        EXPECT_EQ(out, pairs);
        return n;
    }
    void Press(unsigned char code, bool down) { Key(SdlOf(code), down); }

    std::unique_ptr<Keyboard> keyboard;
    // 512 bytes hold 256 pairs, the number the overflow test expects a single Update to deliver.
    unsigned char pairs[512];
};

TEST_F(KeyboardTest, AHeldKeyTriggersInItsFirstFrameOnlyAndAutoRepeatIsIgnored) {
    // One frame of the script and what the keyboard must show after it. sinceRelease is compared
    // with TapCounter only while the key is up.
    struct Step {
        int down;  // 1 press, 0 release, -1 nothing, 2 auto-repeat
        std::uint32_t events;
        bool pressed, triggered;
        std::uint32_t hold, sinceRelease;
    };
    // Trace: the press gives one event, a trigger and hold 1. Two auto-repeats give no event and
    // raise the hold to 2. An idle frame raises it to 3. The release gives one event, hold 0 and
    // tap counter 1, which grows to 2 on the next idle frame. Pressing again triggers afresh.
    const Step steps[] = {
        {1, 1, true, true, 1, 0},   {2, 0, true, false, 2, 0},   {-1, 0, true, false, 3, 0},
        {0, 1, false, false, 0, 1}, {-1, 0, false, false, 0, 2}, {1, 1, true, true, 1, 0},
    };
    int n = 0;
    for (const Step& s : steps) {
        if (s.down == 2) {
            // Sent twice with the repeat flag, to show that repeats add neither an event nor a new
            // trigger, however many arrive.
            Key(SDL_SCANCODE_A, true, true);
            Key(SDL_SCANCODE_A, true, true);
        } else if (s.down >= 0) {
            Press(kA, s.down == 1);
        }
        EXPECT_EQ(Frame(), s.events) << "frame " << n;
        EXPECT_EQ(keyboard->IsPressed(kA), s.pressed) << "frame " << n;
        EXPECT_EQ(keyboard->IsNotPressed(kA), !s.pressed) << "frame " << n;
        EXPECT_EQ(keyboard->IsTriggered(kA), s.triggered) << "frame " << n;
        EXPECT_EQ(keyboard->IsNotTriggered(kA), !s.triggered) << "frame " << n;
        EXPECT_EQ(keyboard->HoldCounter(kA), s.hold) << "frame " << n;
        // A is the only key in play, so Any follows A's pressed state.
        EXPECT_EQ(keyboard->Any(), s.pressed) << "frame " << n;
        if (!s.pressed) {
            EXPECT_EQ(keyboard->TapCounter(kA), s.sinceRelease) << "frame " << n;
        }
        ++n;
    }
}

TEST_F(KeyboardTest, APressAndReleaseInOneFrameIsReportedButNeverPressed) {
    Press(kA, true);
    Press(kA, false);
    Press(kS, true);
    ASSERT_EQ(Frame(), 3u);
    // Pairs come out in arrival order as (code, 1 for down or 0 for up), so A's press and release
    // both appear although A ends the frame up and untriggered.
    const unsigned char expected[] = {kA, 1, kA, 0, kS, 1};
    EXPECT_EQ(std::memcmp(pairs, expected, sizeof expected), 0);
    EXPECT_FALSE(keyboard->IsPressed(kA));
    EXPECT_FALSE(keyboard->IsTriggered(kA));
    EXPECT_TRUE(keyboard->IsTriggered(kS));
}

TEST_F(KeyboardTest, GetKeyAnswersTheLowestTriggeredCode) {
    // 0x77 is only a sentinel: with nothing triggered, GetKey returns false and must leave k
    // untouched.
    unsigned char k = 0x77;
    EXPECT_FALSE(keyboard->GetKey(k));
    EXPECT_EQ(k, 0x77);
    Press(kD, true);
    Press(kS, true);
    Frame();
    // D (0x20) and S (0x1F) are both triggered; the lower code, S, is answered.
    EXPECT_TRUE(keyboard->GetKey(k));
    EXPECT_EQ(k, kS);
    Press(kA, true);
    Frame();  // S and D held, A newly triggered
    // A is triggered this frame while S and D are only held. On the following frame nothing is
    // triggered, so GetKey fails although three keys are down.
    EXPECT_TRUE(keyboard->GetKey(k));
    EXPECT_EQ(k, kA);
    Frame();
    EXPECT_FALSE(keyboard->GetKey(k));
    // Reset clears every held key, so Nothing reports true afterwards.
    keyboard->Reset();
    EXPECT_TRUE(keyboard->Nothing());
}

TEST_F(KeyboardTest, FocusLossClearsTheKeysUntilInputStartsAgain) {
    Press(kA, true);
    Frame();
    ASSERT_TRUE(keyboard->IsPressed(kA));
    // Losing focus must drop A although no release ever arrived, leaving its hold counter at 0.
    Focus(false);
    EXPECT_EQ(Frame(), 0u);  // lost: cleared, and acquiring again fails
    EXPECT_FALSE(keyboard->IsPressed(kA));
    EXPECT_EQ(keyboard->HoldCounter(kA), 0u);
    Press(kS, true);         // typed into another window
    EXPECT_EQ(Frame(), 0u);  // not acquired
    EXPECT_FALSE(keyboard->IsPressed(kS));
    // While unfocused, StartReceivingData fails with a nonzero result. Once focus returns and a
    // pump runs, it succeeds, and a second call also returns 0.
    EXPECT_NE(keyboard->StartReceivingData(), 0);
    Focus(true);
    Pump();
    EXPECT_EQ(keyboard->StartReceivingData(), 0);
    EXPECT_EQ(keyboard->StartReceivingData(), 0);  // already acquired
    Press(kD, true);
    EXPECT_EQ(Frame(), 1u);
    EXPECT_TRUE(keyboard->IsTriggered(kD));
    // After StopReceivingData, the release of D produces no event, yet D is no longer reported as
    // pressed.
    keyboard->StopReceivingData();
    Press(kD, false);
    EXPECT_EQ(Frame(), 0u);
    EXPECT_FALSE(keyboard->IsPressed(kD));
}

// A frame whose read overflowed or failed must not trigger a held key again,
// and a recording gets its frame all the same.
TEST_F(KeyboardTest, AnOverflowedOrFailedReadKeepsHeldKeysConsistent) {
    // With recording on, every frame must add an entry to session.keys, including the overflowed
    // one and the failed one.
    session.recording = true;
    Press(kA, true);
    EXPECT_EQ(Frame(), 1u);
    ASSERT_TRUE(keyboard->IsTriggered(kA));

    // 150 presses and releases of D make 300 events, more than the 256 pairs one Update delivers.
    for (int i = 0; i < 150; ++i) {
        Press(kD, true);
        Press(kD, false);
    }
    EXPECT_EQ(Frame(), 256u);  // overflowed, and what was kept is delivered
    EXPECT_TRUE(keyboard->IsPressed(kA));
    EXPECT_FALSE(keyboard->IsTriggered(kA));
    // A was triggered in the previous frame, so this frame counts it as held for 2 without
    // triggering it again. D ends the frame up.
    EXPECT_EQ(keyboard->HoldCounter(kA), 2u);
    EXPECT_FALSE(keyboard->IsPressed(kD));

    Press(kS, true);
    Pump();
    // Makes the next keyboard read fail with the given code after the S press has been pumped. The
    // update then delivers nothing and S is not yet seen, but A's hold still advances to 3.
    qel::FailNextInputRead(qel::InputDeviceKind::Keyboard, std::int32_t(0x80004005u));
    unsigned char* out = pairs;
    EXPECT_EQ(keyboard->Update(out), 0u);
    EXPECT_TRUE(keyboard->IsPressed(kA));
    EXPECT_FALSE(keyboard->IsTriggered(kA));
    EXPECT_EQ(keyboard->HoldCounter(kA), 3u);
    EXPECT_FALSE(keyboard->IsPressed(kS));

    EXPECT_EQ(Frame(), 1u);  // the S press kept in the buffer arrives now
    EXPECT_TRUE(keyboard->IsTriggered(kS));
    EXPECT_FALSE(keyboard->IsTriggered(kA));
    // Four frames are recorded. The first three hold only A: D was up at the end of the overflowed
    // frame, and S was not seen in the failed one.
    ASSERT_EQ(session.keys.Size(), 4u);
    for (unsigned int f = 0; f < 3; ++f) {
        ASSERT_EQ(session.keys[f].size(), 1u) << f;
        EXPECT_EQ(session.keys[f][0], kA) << f;
    }
}

TEST_F(KeyboardTest, RecordingKeepsEveryHeldKeyOfEachFrameInAscendingOrder) {
    session.recording = true;
    // S is pressed before A, yet each recorded frame lists its held codes in ascending order, A
    // (0x1E) before S (0x1F). A frame with nothing held is still recorded, as an empty entry.
    Press(kS, true);
    Press(kA, true);
    Frame();
    Frame();
    Press(kS, false);
    Frame();
    Press(kA, false);
    Frame();
    const std::vector<std::vector<unsigned char>> expected = {{kA, kS}, {kA, kS}, {kA}, {}};
    ASSERT_EQ(session.keys.Size(), expected.size());
    for (unsigned int f = 0; f < expected.size(); ++f) {
        const std::vector<unsigned char> got(session.keys[f].begin(), session.keys[f].end());
        EXPECT_EQ(got, expected[f]) << "frame " << f;
    }
}

TEST_F(KeyboardTest, AReplayPlaysTheRecordedFramesAndEndsAfterTheLast) {
    const std::vector<std::vector<unsigned char>> recorded = {{kA}, {kA, kD}, {}};
    // Three frames are loaded as if recorded: A alone, then A with D, then nothing.
    for (const auto& frame : recorded) session.keys.Add(KeyboardInputKeys(frame));
    Mouse mouse(nullptr, nullptr);
    session.mouse = &mouse;
    session.replaying = true;
    Press(kS, true);  // the player's own keys do not reach the game
    // During a replay Update writes no pairs, while the keyboard's state follows the recorded
    // frames.
    EXPECT_EQ(Frame(), 0u);
    EXPECT_TRUE(keyboard->IsTriggered(kA));
    EXPECT_FALSE(keyboard->IsPressed(kS));
    EXPECT_EQ(Frame(), 0u);
    EXPECT_FALSE(keyboard->IsTriggered(kA));
    EXPECT_TRUE(keyboard->IsTriggered(kD));
    EXPECT_EQ(Frame(), 0u);
    EXPECT_TRUE(keyboard->Nothing());
    // The third frame is the last recorded one and plays normally. The replay ends only on the
    // frame after it, which counts one end, one frame-rate restore and clears replaying.
    EXPECT_EQ(session.replayEnds, 0);
    EXPECT_EQ(Frame(), 0u);
    EXPECT_EQ(session.replayEnds, 1);
    EXPECT_EQ(session.frameRateRestores, 1);
    EXPECT_FALSE(session.replaying);
    EXPECT_TRUE(keyboard->Nothing());
    Press(kS, false);
    // The S press made during the replay was never delivered, so its release is the single live
    // event now.
    EXPECT_EQ(Frame(), 1u);  // live again
}

TEST_F(KeyboardTest, AReplayEndsAtOnceWithoutFramesOrOnTheExitKey) {
    // With no recorded frames, the first frame ends the replay at once.
    session.replaying = true;
    EXPECT_EQ(Frame(), 0u);
    EXPECT_EQ(session.replayEnds, 1);

    for (int i = 0; i < 5; ++i) session.keys.Add({kA});
    session.replaying = true;
    Frame();
    EXPECT_TRUE(keyboard->IsPressed(kA));
    // Pressing 0x3E while the replay runs ends it on that frame, counting a second end and
    // releasing the replayed A.
    Press(0x3E, true);
    EXPECT_EQ(Frame(), 0u);
    EXPECT_EQ(session.replayEnds, 2);
    EXPECT_FALSE(keyboard->IsPressed(kA));

    session.exitKey = 4000;  // out of range: never read as a key
    session.replaying = true;
    // The replay runs again over the same five frames. With the exit key out of range the frame
    // plays, and A triggers anew because the earlier end released it.
    EXPECT_EQ(Frame(), 0u);
    EXPECT_TRUE(keyboard->IsTriggered(kA));
}

TEST_F(KeyboardTest, GetCharAsStringFollowsTheUsTableWithShiftCapsAndNumLock) {
    // A run of consecutive codes starting at first, with the character each one gives plain and
    // with shift.
    struct Row {
        unsigned char first;
        const char* plain;
        const char* shifted;  // null: letters; "=": the same character
    };
    const Row rows[] = {
        {0x02, "1234567890", "!@#$%^&*()"},
        {0x0C, "-=", "_+"},
        {0x1A, "[]", "{}"},
        {0x27, ";'`", ":\"~"},
        {0x2B, "\\", "|"},
        {0x33, ",./", "<>?"},
        {0x10, "qwertyuiop", nullptr},
        {0x1E, "asdfghjkl", nullptr},
        {0x2C, "zxcvbnm", nullptr},
        {0x0F, "\t", "="},
        {0x1C, "\n", "="},
        {0x9C, "\n", "="},
        {0x39, " ", "="},
        {0x37, "*", "="},
        {0x4A, "-", "="},
        {0x4E, "+", "="},
        {0xB5, "/", "="},
    };
    // Keypad codes that give digits and the period only while NumLock is on. Without NumLock no
    // row names them, so they expect the empty string.
    const Row keypad[] = {{0x47, "789", "="}, {0x4B, "456", "="}, {0x4F, "1230.", "="}};

    // Bit 0 of mods is shift, bit 1 CapsLock and bit 2 NumLock, so all eight combinations are
    // tried.
    for (int mods = 0; mods < 8; ++mods) {
        const bool shift = mods & 1, caps = mods & 2, num = mods & 4;
        // Any code that no row names expects the empty string.
        std::string expected[256];
        for (const Row& r : rows) {
            for (int i = 0; r.plain[i]; ++i) {
                char c = r.plain[i];
                if (!r.shifted) {
                    // Shift and CapsLock cancel for letters: 'q' becomes 'Q' with either one alone
                    // and stays 'q' with both.
                    if (shift != caps) c = char(c - 'a' + 'A');
                } else if (shift && std::strcmp(r.shifted, "=") != 0) {
                    c = r.shifted[i];
                }
                expected[r.first + i] = std::string(1, c);
            }
        }
        if (num)
            for (const Row& r : keypad)
                for (int i = 0; r.plain[i]; ++i) expected[r.first + i] = std::string(1, r.plain[i]);

        // CapsLock and NumLock come from SDL's modifier state. Shift is a real key pressed a frame
        // earlier, so it is held rather than triggered alongside the tested code.
        SDL_SetModState(SDL_Keymod((caps ? KMOD_CAPS : 0) | (num ? KMOD_NUM : 0)));
        int tested = 0;
        for (int code = 1; code < 256; ++code) {
            if (code == kLeftShift || code == 0x36 || SdlOf(code) == SDL_SCANCODE_UNKNOWN) continue;
            if (shift) {
                Press(kLeftShift, true);
                Frame();
            }
            Press(code, true);
            Frame();
            EXPECT_EQ(std::string(keyboard->GetCharAsString()), expected[code])
                << "code " << code << " shift " << shift << " caps " << caps << " num " << num;
            // Releasing the code and shift, then running a frame, leaves nothing held for the next
            // code.
            Press(code, false);
            if (shift) Press(kLeftShift, false);
            Frame();
            ++tested;
        }
        // Guards against SdlOf skipping nearly every code, which would let the loop pass without
        // checking anything.
        EXPECT_GT(tested, 100);
    }
    EXPECT_STREQ(keyboard->GetCharAsString(), "");  // nothing triggered
}

TEST_F(KeyboardTest, GetStringEditsOneLineAFrame) {
    struct Case {
        const char* before;
        unsigned max;
        unsigned char key;
        const char* after;
        int result;
    };
    // The result is 0 for an edit, 1 for 0x1C (which types nothing), and 2 once the text is at
    // least max long. "ab" with max 3 takes A and reaches length 3, giving 2, while "abc" refuses
    // it. 0x0E removes one character and does nothing on an empty buffer, which with max 0 already
    // counts as full.
    const Case cases[] = {
        {"ab", 10, kA, "aba", 0},    {"ab", 3, kA, "aba", 2},    {"abc", 3, kA, "abc", 2}, {"ab", 10, 0x1C, "ab", 1},
        {"ab", 10, 0x0E, "a", 0},    {"", 10, 0x0E, "", 0},      {"", 0, 0x0E, "", 2},     {"ab", 10, 0xCB, "ab", 0},
        {"ab", 10, 0x9C, "ab\n", 0}, {"ab", 10, 0x39, "ab ", 0},
    };
    for (const Case& c : cases) {
        char buf[16] = {};
        std::strcpy(buf, c.before);
        Press(c.key, true);
        Frame();
        EXPECT_EQ(keyboard->GetString(buf, c.max), c.result) << c.before << " key " << int(c.key);
        EXPECT_STREQ(buf, c.after) << c.before << " key " << int(c.key);
        Press(c.key, false);
        Frame();
        // With nothing triggered the buffer stays unchanged. The result then only reports
        // fullness: 2 once the length has reached max, otherwise 0.
        EXPECT_EQ(keyboard->GetString(buf, c.max), std::strlen(buf) >= c.max ? 2 : 0);
        EXPECT_STREQ(buf, c.after);  // nothing triggered: nothing typed
    }
    // A null buffer gives 0.
    EXPECT_EQ(keyboard->GetString(nullptr, 5), 0);
}

}  // namespace
