// SPDX-License-Identifier: Zlib
#include "platform/GamePads.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "InputTestSupport.h"
#include "../support/VirtualPad.h"
#include "platform/GamePadsInternal.h"
#include "platform/InputDevices.h"

namespace {

using namespace inputtest;
using padtest::VirtualPad;
using qel::InputDevice;
using qel::InputDeviceKind;
using qel::PadControl;
using qel::PadLayer;

constexpr std::uint8_t kUp = 0xC8, kLeft = 0xCB, kRight = 0xCD, kEnter = 0x1C, kFire = 0x2E;

// (key, down) as the keyboard device hands them over.
using KeyEvents = std::vector<std::pair<int, bool>>;

// Read takes the buffer capacity in count and returns the number delivered in it. Only those
// records become (offset, down) pairs, where down means kInputDownBit is set in data.
KeyEvents ReadKeys(InputDevice& keyboard) {
    std::vector<qel::InputRecord> records(qel::kInputBufferRecords);
    std::uint32_t count = qel::kInputBufferRecords;
    keyboard.Read(records.data(), count);
    KeyEvents events;
    for (std::uint32_t i = 0; i < count; ++i)
        events.emplace_back(int(records[i].offset), (records[i].data & qel::kInputDownBit) != 0);
    return events;
}

TEST(PadSticks, PressPastThirtyPercentAndReleaseBelowTwentyWithoutChatter) {
    struct Step {
        std::int32_t travel;
        bool held;
    };
    // Traced from released: 9830 stays released and 9831 presses. While held, 9000 and 6553 keep
    // it and 6552 lets go. 9000 from released does not press again, so travel between the two
    // thresholds never toggles. -32768 releases, because negative travel is not this direction,
    // and 32768 presses.
    const Step steps[] = {
        {0, false},    {9830, false}, {9831, true},  {9000, true},    {6553, true},
        {6552, false}, {9000, false}, {32767, true}, {-32768, false}, {32768, true},
    };
    // held carries over between steps because StickDirectionHeld decides from the previous state;
    // that is what produces the two thresholds.
    bool held = false;
    for (const Step& s : steps) {
        held = qel::StickDirectionHeld(held, s.travel);
        EXPECT_EQ(held, s.held) << "travel " << s.travel;
    }
}

TEST(PadMapping, TextRoundTripsAndBadTextKeepsTheMapping) {
    const qel::PadMapping mapping = {
        {PadLayer::Play, PadControl::South, kUp},
        {PadLayer::Play, PadControl::LeftStickLeft, kLeft},
        {PadLayer::Menu, PadControl::RightTrigger, 0xFF},
    };
    qel::SetPadMapping(mapping);
    // Each binding becomes one "layer control key" line in mapping order: a key name where one is
    // known, otherwise hex such as 0xFF.
    const std::string text = qel::PadMappingText();
    EXPECT_EQ(text, "play south Up\nplay leftx- Left\nmenu righttrigger 0xFF\n");
    // Comment lines, blank lines, extra spaces and trailing comments are accepted. The size of 5,
    // not 8, shows that parsing replaces the mapping rather than adding to it; "escape" parses to
    // 0x01.
    ASSERT_TRUE(qel::SetPadMappingText("# comment\n\n" + text + "  menu  east escape  # cancel\nplay west 0x2E\n"));
    ASSERT_EQ(qel::CurrentPadMapping().size(), 5u);
    EXPECT_EQ(qel::CurrentPadMapping()[3], (qel::PadBinding{PadLayer::Menu, PadControl::East, 0x01}));
    EXPECT_EQ(qel::CurrentPadMapping()[4], (qel::PadBinding{PadLayer::Play, PadControl::West, 0x2E}));

    // Each bad line breaks one rule: unknown layer, unknown control, hex without 0x, unknown key
    // name, empty hex, a value above 0xFF, a zero key, a missing key, an extra token, trailing
    // characters.
    const char* bad[] = {
        "game south 0xC8",  "play shout 0xC8", "play south C8", "play south Upp",       "play south 0x",
        "play south 0x100", "play south 0x00", "play south",    "play south 0xC8 0x1C", "play south 0xC8z",
    };
    qel::SetPadMapping(mapping);
    for (const char* line : bad) {
        // A valid line comes before each bad one, so this checks that a failed parse keeps the
        // previous mapping whole instead of applying the lines before the error.
        EXPECT_FALSE(qel::SetPadMappingText(std::string("play east 0x2E\n") + line)) << line;
        EXPECT_EQ(qel::CurrentPadMapping(), mapping) << line;
    }
    // The mapping is global, so it is emptied to keep later tests unmapped.
    qel::SetPadMapping({});
}

// A focused window's keyboard device, the controller service, and a mapping.
class Pads : public InputTest {
protected:
    // The input system starts after InputTest::SetUp has focused the window and installed the
    // session. The keyboard is acquired last because mapped pad presses reach the test through its
    // reads.
    void SetUp() override {
        InputTest::SetUp();
        ASSERT_TRUE(qel::StartInputSystem());
        qel::SetPadLayer(PadLayer::Play);
        // DpadLeft and LeftStickLeft both send kLeft, so two controls can hold one key together;
        // South sends a different key in the Menu layer than in Play.
        qel::SetPadMapping({
            {PadLayer::Play, PadControl::South, kUp},
            {PadLayer::Play, PadControl::DpadLeft, kLeft},
            {PadLayer::Play, PadControl::LeftStickLeft, kLeft},
            {PadLayer::Play, PadControl::LeftStickRight, kRight},
            {PadLayer::Play, PadControl::East, kFire},
            {PadLayer::Menu, PadControl::South, kEnter},
        });
        ASSERT_EQ(keyboard.Acquire(), qel::kInputOk);
    }
    void TearDown() override {
        // The mapping and layer are global and are reset before the service stops, so no test
        // leaks them into the next.
        qel::SetPadMapping({});
        qel::SetPadLayer(PadLayer::Play);
        qel::StopInputSystem();
        InputTest::TearDown();
    }
    // One frame: the event pump, then the keyboard's read.
    KeyEvents Frame() {
        Pump();
        return ReadKeys(keyboard);
    }

    InputDevice keyboard{InputDeviceKind::Keyboard};
};

TEST_F(Pads, PadsPluggedInBeforeAndAfterStartAreOpenedAndPressKeys) {
    // The service is stopped first, so a pad connected while it is down must be found when it
    // starts again.
    qel::StopInputSystem();
    VirtualPad before;
    ASSERT_TRUE(qel::StartInputSystem());
    Frame();
    EXPECT_EQ(qel::ConnectedPadCount(), 1);
    VirtualPad after;
    Frame();
    EXPECT_EQ(qel::ConnectedPadCount(), 2);
    before.Button(SDL_CONTROLLER_BUTTON_A, true);
    after.Button(SDL_CONTROLLER_BUTTON_B, true);
    // Both pads go through the same mapping: A on one pad gives South's kUp, and B on the other
    // gives East's kFire, in the same frame.
    EXPECT_EQ(Frame(), (KeyEvents{{kUp, true}, {kFire, true}}));
    after.Unplug();
    // Unplugging releases the keys that pad held on the next frame and lowers the count.
    EXPECT_EQ(Frame(), (KeyEvents{{kFire, false}}));
    EXPECT_EQ(qel::ConnectedPadCount(), 1);
}

TEST_F(Pads, EveryPadPressLastsAtLeastOneFrame) {
    struct Case {
        const char* what;
        std::vector<std::vector<bool>> buttonPerFrame;  // south's states set within each frame
        std::vector<KeyEvents> keysPerFrame;
    };
    // A press that ends within its frame still reports down in that frame and up in the next. A
    // second tap inside one frame is not reported apart from the first. In the last case the
    // pending release goes out in frame 1 even though the button is down again, and the new press
    // appears in frame 2.
    const Case cases[] = {
        {"press and release in one frame", {{true, false}, {}}, {{{kUp, true}}, {{kUp, false}}}},
        {"press, then release a frame later", {{true}, {false}}, {{{kUp, true}}, {{kUp, false}}}},
        {"tap, tap again in one frame", {{true, false, true}, {}, {false}}, {{{kUp, true}}, {}, {{kUp, false}}}},
        {"tap in one frame, then a held press",
         {{true, false}, {true}, {}, {false}},
         {{{kUp, true}}, {{kUp, false}}, {{kUp, true}}, {{kUp, false}}}},
    };
    for (const Case& c : cases) {
        // A fresh pad per case; the first Frame lets the pump open it before any press.
        VirtualPad pad;
        Frame();
        for (std::size_t f = 0; f < c.buttonPerFrame.size(); ++f) {
            for (bool down : c.buttonPerFrame[f]) pad.Button(SDL_CONTROLLER_BUTTON_A, down);
            EXPECT_EQ(Frame(), c.keysPerFrame[f]) << c.what << ", frame " << f;
        }
    }
}

TEST_F(Pads, AKeyHeldByTheKeyboardAndAPadIsReleasedWhenBothLetGo) {
    VirtualPad pad;
    Frame();
    // The keyboard and a pad press the same key: one down is reported, and the up waits until both
    // have let go, in either order.
    Key(SDL_SCANCODE_UP, true);
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(Frame(), (KeyEvents{{kUp, true}}));
    Key(SDL_SCANCODE_UP, false);
    EXPECT_EQ(Frame(), KeyEvents{});
    pad.Button(SDL_CONTROLLER_BUTTON_A, false);
    EXPECT_EQ(Frame(), (KeyEvents{{kUp, false}}));

    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    Key(SDL_SCANCODE_UP, true);
    EXPECT_EQ(Frame(), (KeyEvents{{kUp, true}}));
    pad.Button(SDL_CONTROLLER_BUTTON_A, false);
    EXPECT_EQ(Frame(), KeyEvents{});
    Key(SDL_SCANCODE_UP, false);
    EXPECT_EQ(Frame(), (KeyEvents{{kUp, false}}));
}

TEST_F(Pads, TheDpadAndTheStickHoldOneKeyUntilBothLetGo) {
    VirtualPad pad;
    Frame();
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    // -20000 is past the press threshold for the left direction, joining the d-pad on kLeft.
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -20000);
    EXPECT_EQ(Frame(), (KeyEvents{{kLeft, true}}));
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -7000);  // inside the release margin: still held
    EXPECT_EQ(Frame(), KeyEvents{});
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 12000);
    // Crossing to +12000 releases kLeft and presses kRight in one frame, with the release first.
    EXPECT_EQ(Frame(), (KeyEvents{{kLeft, false}, {kRight, true}}));
}

TEST_F(Pads, APadPulledOutMidPressReleasesItsKeys) {
    VirtualPad pad;
    Frame();
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, 30000);
    EXPECT_EQ(Frame(), (KeyEvents{{kUp, true}, {kRight, true}}));
    pad.Unplug();
    KeyEvents released = Frame();
    // Only which keys are released on unplug is checked, not their order, so the events are sorted
    // before comparing.
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, (KeyEvents{{kUp, false}, {kRight, false}}));
    EXPECT_EQ(qel::ConnectedPadCount(), 0);
}

TEST_F(Pads, AControlHeldAcrossALayerChangePressesNothingUntilLetGo) {
    VirtualPad pad;
    Frame();
    qel::SetPadLayer(PadLayer::Menu);
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    // In the Menu layer, South sends kEnter instead of kUp.
    EXPECT_EQ(Frame(), (KeyEvents{{kEnter, true}}));
    qel::SetPadLayer(PadLayer::Play);
    // A layer change while South is held releases the old layer's key. The control then presses
    // nothing in the new layer until it is let go and pressed again.
    EXPECT_EQ(Frame(), (KeyEvents{{kEnter, false}}));
    pad.Button(SDL_CONTROLLER_BUTTON_A, false);
    EXPECT_EQ(Frame(), KeyEvents{});
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(Frame(), (KeyEvents{{kUp, true}}));
}

}  // namespace
