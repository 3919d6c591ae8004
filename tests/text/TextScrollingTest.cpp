// SPDX-License-Identifier: Zlib
#include <climits>

#include "TextFixture.h"

namespace {

using namespace texttest;

// Checks how a scrolling Variable places its arrow hit rectangles, decides which arrows show and
// how far the next step may go, and moves its offsets on keys, clicks and the game's own scroll
// calls. Each arrow rectangle is reset to the Untouched sentinel before a call, so an arrow counts
// as drawn exactly when its rectangle changed, and ArrowsOf turns that into a string. Keys and the
// mouse come from the shared input object, which each case fills before HorizontalScroll,
// VerticalScroll, ArrowsMouseStatus or DisplayText reads it. Offsets start from the case's values,
// with the next offsets as the forward limit.
class TextScrollingTest : public TextTest {
protected:
    // No rectangle these tests expect has a -7 coordinate, so Drawn can tell a written rectangle
    // from this one.
    static constexpr tagRECT Untouched{-7, -7, -7, -7};

    // A scrolling text whose arrows' corner (R, B) is (100, 99).
    static void Scrollable(Variable& v, Variable::DisplayTypes type, const char* text) {
        Setup(v, text, type, QelRect{0, 0, 101, 100});
        // Every hit rectangle starts as the sentinel, so ArrowsOf reports only the arrows drawn
        // after this.
        for (tagRECT& r : v.m_ArrowRects) r = Untouched;
    }
    // A rectangle counts as written if any one coordinate differs from the sentinel.
    static bool Drawn(const tagRECT& r) {
        return r.left != Untouched.left || r.top != Untouched.top || r.right != Untouched.right ||
               r.bottom != Untouched.bottom;
    }
    // Letters follow the order of m_ArrowRects, right, left, up, down, so left and up together
    // read as LU.
    static std::string ArrowsOf(const Variable& v) {
        std::string s;
        const char names[] = {'R', 'L', 'U', 'D'};
        for (int a = 0; a < 4; ++a)
            if (Drawn(v.m_ArrowRects[a])) s += names[a];
        return s;
    }
};

// Gives tagRECT the field-by-field equality used by the EXPECT_TRUE checks below.
bool operator==(const tagRECT& a, const tagRECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// With S = 16, q, h and t are 4, 8 and 12. Right spans (R - q, B - t) to (R, B - q) = (96, 87) to
// (100, 95); left spans (R - S, B - t) to (R - t, B - q); up spans (R - t, B - S) to (R - q, B -
// t); down spans (R - t, B - q) to (R - q, B). Size 8 halves every offset, and size 0 collapses
// all four onto (100, 99).
TEST_F(TextScrollingTest, ArrowHitRectanglesSitInTheFrameCorner) {
    struct Case {
        unsigned size;
        tagRECT right, left, up, down;
    } cases[] = {
        // R = 100, B = 99; q, h, t = S/4, S/2, 3S/4.
        {16, {96, 87, 100, 95}, {84, 87, 88, 95}, {88, 83, 96, 87}, {88, 95, 96, 99}},
        {8, {98, 93, 100, 97}, {92, 93, 94, 97}, {94, 91, 98, 93}, {94, 97, 98, 99}},
        {0, {100, 99, 100, 99}, {100, 99, 100, 99}, {100, 99, 100, 99}, {100, 99, 100, 99}},
    };
    for (const Case& c : cases) {
        Variable v;
        Scrollable(v, Variable::HVScrolling, "x");
        v.m_ArrowsSize = c.size;
        // The colour passed is not checked; only the rectangles are.
        v.DrawRightArrow(0xFF);
        v.DrawLeftArrow(0xFF);
        v.DrawUpArrow(0xFF);
        v.DrawDownArrow(0xFF);
        EXPECT_TRUE(v.m_ArrowRects[0] == c.right) << c.size;
        EXPECT_TRUE(v.m_ArrowRects[1] == c.left) << c.size;
        EXPECT_TRUE(v.m_ArrowRects[2] == c.up) << c.size;
        EXPECT_TRUE(v.m_ArrowRects[3] == c.down) << c.size;
    }
}

// Lines up to 100 pixels wide and blocks up to 99 pixels high fit. One pixel more shows the right
// or down arrow and sets that axis's next offset one past the current one, while an axis that fits
// keeps its next offset at the current one. Left and up show once their offsets pass zero. The
// RespectingWords case shows no arrows yet expects next offsets of 1.
TEST_F(TextScrollingTest, ArrowsShownOnlyWhereTheTextCanScroll) {
    struct Case {
        const char* name;
        Variable::DisplayTypes type;
        int hOffset, vOffset;
        int longest, block;
        std::string arrows;
        int nextH, nextV;
    } cases[] = {
        {"everything fits", Variable::HVScrolling, 0, 0, 100, 99, "", 0, 0},
        {"a line too long", Variable::HVScrolling, 0, 0, 101, 99, "R", 1, 0},
        {"a block too high", Variable::HVScrolling, 0, 0, 100, 100, "D", 0, 1},
        {"scrolled both ways", Variable::HVScrolling, 2, 3, 100, 99, "LU", 2, 3},
        {"all four", Variable::HVScrolling, 2, 3, 500, 500, "RLUD", 3, 4},
        {"word wrap has none", Variable::RespectingWords, 2, 3, 500, 500, "", 1, 1},
    };
    for (const Case& c : cases) {
        Variable v;
        Scrollable(v, c.type, "x");
        v.m_HScrollOffset = c.hOffset;
        v.m_VScrollOffset = c.vOffset;
        // The measures are set by hand, so ArrowsStatus runs without any layout.
        v.m_LongestLineSize = c.longest;
        v.m_LargestBloc = c.block;
        v.ArrowsStatus();
        EXPECT_EQ(ArrowsOf(v), c.arrows) << c.name;
        EXPECT_EQ(v.m_NextHScrollOffset, c.nextH) << c.name;
        EXPECT_EQ(v.m_NextVScrollOffset, c.nextV) << c.name;
    }
}

// The viewport is at world (30, 20), so a world text's frame lands 30 pixels left and 20 up on the
// back buffer.
TEST_F(TextScrollingTest, FrameAndArrowsAreDrawnWhereTheTextLies) {
    constexpr COLORREF frame = 0x00FF00, arrows = 0xFF00FF;
    LevelViewPort().WorldXPos(30);
    LevelViewPort().WorldYPos(20);
    struct Case {
        const char* name;
        bool inWorld;
        int dx, dy;  // where the frame lands on the screen, from its own coordinates
    } cases[] = {{"screen", false, 0, 0}, {"world", true, -30, -20}};
    for (const Case& c : cases) {
        back->Fill(nullptr, Background);
        Variable v;
        // Twenty-six 10-pixel characters cannot fit the 100-pixel room, so at offset 0 only the
        // right arrow applies.
        Setup(v, "abcdefghijklmnopqrstuvwxyz", Variable::HorizontalScrolling, QelRect{50, 40, 151, 140});
        for (tagRECT& r : v.m_ArrowRects) r = Untouched;
        v.InWorld(c.inWorld);
        v.ShowFrame(true);
        v.FrameColor(frame);
        v.ArrowsColor(arrows);
        v.DisplayText();
        // The frame's four corners, each the start of a side.
        for (QelPoint p : {QelPoint{50, 40}, QelPoint{151, 40}, QelPoint{151, 140}, QelPoint{50, 140}})
            EXPECT_EQ(Pixel(p.x + c.dx, p.y + c.dy), frame) << c.name << " " << p.x << "," << p.y;
        // The pixel diagonally outside the top-left corner stays background.
        EXPECT_EQ(Pixel(49 + c.dx, 39 + c.dy), Background) << c.name;
        // Only the right arrow: its tip at (R, B - 8) = (150, 131) is an end
        // point, its base from (146, 127) a start point.
        EXPECT_EQ(Pixel(146 + c.dx, 127 + c.dy), arrows) << c.name;
        EXPECT_EQ(ArrowsOf(v), "R") << c.name;
        // The hit rectangle sits at 146 for a world text and at 176 for a screen text, which adds
        // the viewport's world x of 30.
        EXPECT_EQ(v.m_ArrowRects[0].left, 146 - (c.inWorld ? 0 : -30)) << "hit areas are in the world";
    }
}

// A forward step adds the delta but stops at next, and an offset already past next returns to it.
// A backward step subtracts the delta and stops at zero, even from INT_MAX with a delta of
// UINT_MAX.
TEST_F(TextScrollingTest, StepsTowardTheEndAndBackToTheStart) {
    struct Case {
        const char* name;
        bool forward;
        int offset, next;
        unsigned delta;
        int expected;
    } cases[] = {
        {"forward by the delta", true, 2, 9, 3, 5},     {"forward up to next", true, 7, 9, 3, 9},
        {"forward at the end stays", true, 9, 9, 3, 9}, {"forward past next comes back", true, 12, 9, 3, 9},
        {"back by the delta", false, 5, 0, 3, 2},       {"back below zero stops at zero", false, 2, 0, 3, 0},
        {"back from zero", false, 0, 0, 1, 0},          {"huge delta", false, INT_MAX, 0, UINT_MAX, 0},
    };
    for (const Case& c : cases) {
        Variable v;
        Scrollable(v, Variable::HorizontalScrolling, "x");
        v.m_HScrollOffset = c.offset;
        v.m_NextHScrollOffset = c.next;
        v.HDeltaScroll(c.delta);
        // 77 is the right key and 75 the left key, as the next test names them.
        input.pressed = {static_cast<unsigned char>(c.forward ? 77 : 75)};
        v.HorizontalScroll();
        EXPECT_EQ(v.m_HScrollOffset, c.expected) << c.name;
    }
}

// From (5, 5) with deltas of 1, a held key steps one, and opposite keys held together cancel. In
// triggered mode held keys are ignored. Of two triggered horizontal keys only the forward one
// acts, giving 6, while both triggered vertical keys act and cancel, leaving 5.
TEST_F(TextScrollingTest, KeysHeldOrTriggered) {
    constexpr unsigned char right = 77, left = 75, up = 76, down = 80;
    struct Case {
        const char* name;
        bool triggeredMode;
        std::set<unsigned char> pressed, triggered;
        int h, v;  // offsets after one frame from (5, 5), deltas 1, next (9, 9)
    } cases[] = {
        {"held: nothing", false, {}, {}, 5, 5},
        {"held: forward", false, {right, down}, {}, 6, 6},
        {"held: both keys cancel", false, {right, left, up, down}, {right}, 5, 5},
        {"triggered mode ignores a held key", true, {right, down}, {}, 5, 5},
        {"triggered: horizontal forward wins", true, {}, {right, left}, 6, 5},
        {"triggered: horizontal back", true, {}, {left}, 4, 5},
        {"triggered: vertical does both", true, {}, {up, down}, 5, 5},
        {"triggered: vertical back", true, {}, {up}, 5, 4},
    };
    for (const Case& c : cases) {
        Variable v;
        Scrollable(v, Variable::HVScrolling, "x");
        v.m_HScrollOffset = v.m_VScrollOffset = 5;
        v.m_NextHScrollOffset = v.m_NextVScrollOffset = 9;
        v.HScrollTriggered(c.triggeredMode);
        v.VScrollTriggered(c.triggeredMode);
        input.pressed = c.pressed;
        input.triggered = c.triggered;
        v.HorizontalScroll();
        v.VerticalScroll();
        EXPECT_EQ(v.m_HScrollOffset, c.h) << c.name;
        EXPECT_EQ(v.m_VScrollOffset, c.v) << c.name;
    }

    // Keys act only on the axes of the display type, and not while paused.
    Variable h;
    Scrollable(h, Variable::HorizontalScrolling, "x");
    // A fresh HorizontalScrolling text starts at (0, 0) with next (9, 9). The right key moves it
    // to 1, and the held down key leaves the vertical offset at 0.
    h.m_NextHScrollOffset = h.m_NextVScrollOffset = 9;
    input.pressed = {right, down};
    input.triggered = {};
    h.HorizontalScroll();
    h.VerticalScroll();
    EXPECT_EQ(h.m_HScrollOffset, 1);
    EXPECT_EQ(h.m_VScrollOffset, 0);
    // While paused, the held right key moves nothing.
    h.Pause(true);
    h.HorizontalScroll();
    EXPECT_EQ(h.m_HScrollOffset, 1);
}

TEST_F(TextScrollingTest, ScrollingALongLineStopsOnceItsEndIsInView) {
    Variable v;
    Scrollable(v, Variable::HorizontalScrolling, "0123456789ABCDEFGHIJ\nshort");
    v.HDeltaScroll(3);
    input.pressed = {77};
    std::vector<int> offsets;
    for (int frame = 0; frame < 8; ++frame) {
        // Arrows are reset each frame, so the final check sees only the last frame's arrows.
        for (tagRECT& r : v.m_ArrowRects) r = Untouched;
        v.DisplayText();
        offsets.push_back(v.m_HScrollOffset);
    }
    // Twenty characters of 10 pixels: the line is measured before the step and
    // the next stop decided after it, so the last step lands where 200 - 10 k
    // first fits in the frame's 100 pixels. The first stop is the initial 1.
    EXPECT_EQ(offsets, (std::vector<int>{1, 4, 7, 10, 13, 13, 13, 13}));
    // At 13 the end is in view, so only the left arrow remains.
    EXPECT_EQ(ArrowsOf(v), "L");
}

// With size 16 the hit rectangles are right (96, 87) to (100, 95), left (84, 87) to (88, 95), up
// (88, 83) to (96, 87) and down (88, 95) to (96, 99). Each point lies inside one, except (100,
// 94), which lies on the right edge and does not count. A held button steps while the cursor
// shows; triggered mode steps only on the press, and a horizontal text ignores its up arrow.
TEST_F(TextScrollingTest, ClicksOnTheArrows) {
    struct Case {
        const char* name;
        Variable::DisplayTypes type;
        QelPoint at;
        bool held, down, cursor, triggeredMode;
        int h, v;  // from (5, 5), next (9, 9)
    } cases[] = {
        {"held on the right arrow", Variable::HVScrolling, {97, 90}, true, false, true, false, 6, 5},
        {"held on the left arrow", Variable::HVScrolling, {85, 90}, true, false, true, false, 4, 5},
        {"held on the up arrow", Variable::HVScrolling, {90, 84}, true, false, true, false, 5, 4},
        {"held on the down arrow", Variable::HVScrolling, {90, 96}, true, false, true, false, 5, 6},
        {"right and bottom edges are outside", Variable::HVScrolling, {100, 94}, true, false, true, false, 5, 5},
        {"no button", Variable::HVScrolling, {97, 90}, false, false, true, false, 5, 5},
        {"hidden cursor", Variable::HVScrolling, {97, 90}, true, true, false, false, 5, 5},
        {"triggered mode needs the press", Variable::HVScrolling, {97, 90}, true, false, true, true, 5, 5},
        {"triggered mode press", Variable::HVScrolling, {97, 90}, true, true, true, true, 6, 5},
        {"up arrow of a horizontal text", Variable::HorizontalScrolling, {90, 84}, true, false, true, false, 5, 5},
    };
    for (const Case& c : cases) {
        Variable v;
        Scrollable(v, c.type, "x");
        // Drawing the four arrows at size 16 fills the hit rectangles listed above.
        v.m_ArrowsSize = 16;
        v.DrawRightArrow(0);
        v.DrawLeftArrow(0);
        v.DrawUpArrow(0);
        v.DrawDownArrow(0);
        v.m_HScrollOffset = v.m_VScrollOffset = 5;
        v.m_NextHScrollOffset = v.m_NextVScrollOffset = 9;
        v.HScrollTriggered(c.triggeredMode);
        v.VScrollTriggered(c.triggeredMode);
        input.x = c.at.x;
        input.y = c.at.y;
        input.button = c.held;
        input.buttonDown = c.down;
        input.cursor = c.cursor;
        v.ArrowsMouseStatus();
        EXPECT_EQ(v.m_HScrollOffset, c.h) << c.name;
        EXPECT_EQ(v.m_VScrollOffset, c.v) << c.name;
    }
}

// While the character-by-character effect runs, three frames with right and down held move neither
// offset and show no arrow.
TEST_F(TextScrollingTest, NothingScrollsOrShowsArrowsWhileAnEffectRuns) {
    Variable v;
    Scrollable(v, Variable::HVScrolling, "0123456789ABCDEFGHIJ\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10");
    v.Delay(1000, 1000);
    v.Effect(Variable::CharacterByCharacterEffect);
    v.m_NextHScrollOffset = v.m_NextVScrollOffset = 9;
    input.pressed = {77, 80};
    for (int frame = 0; frame < 3; ++frame) v.DisplayText();
    EXPECT_EQ(v.m_HScrollOffset, 0);
    EXPECT_EQ(v.m_VScrollOffset, 0);
    EXPECT_EQ(ArrowsOf(v), "");
}

// The game's own scroll calls (a pad, a script) take exactly the step that
// the matching key takes from the same state, at the same point.
TEST_F(TextScrollingTest, GameScrollingStepsAsTheKeysDo) {
    // Each case sets up two texts alike. byGame gets the scroll call twice and byKey the matching
    // key once. After their scroll passes both must agree, the called axis must reach expected,
    // and the other axis must stay at offset. Down from 2 with delta 2 reaches 4; right from 7
    // with delta 3 stops at next, 9.
    constexpr unsigned char right = 77, left = 75, up = 76, down = 80;
    struct Case {
        const char* name;
        void (Variable::*scroll)();
        unsigned char key;
        int offset, next;
        unsigned delta;
        int expected;
    } cases[] = {
        {"right by the delta", &Variable::ScrollRight, right, 2, 9, 3, 5},
        {"right up to the end in view", &Variable::ScrollRight, right, 7, 9, 3, 9},
        {"right at the end stays", &Variable::ScrollRight, right, 9, 9, 3, 9},
        {"left below zero stops at zero", &Variable::ScrollLeft, left, 2, 0, 3, 0},
        {"down by the delta", &Variable::ScrollDown, down, 2, 9, 2, 4},
        {"down at the last line stays", &Variable::ScrollDown, down, 4, 4, 2, 4},
        {"down past the end comes back", &Variable::ScrollDown, down, 12, 9, 2, 9},
        {"up by the delta", &Variable::ScrollUp, up, 5, 0, 2, 3},
        {"up at the top stays", &Variable::ScrollUp, up, 0, 0, 2, 0},
    };
    for (const Case& c : cases) {
        Variable byGame, byKey;
        for (Variable* v : {&byGame, &byKey}) {
            Scrollable(*v, Variable::HVScrolling, "x");
            v->m_HScrollOffset = v->m_VScrollOffset = c.offset;
            v->m_NextHScrollOffset = v->m_NextVScrollOffset = c.next;
            v->HDeltaScroll(c.delta);
            v->VDeltaScroll(c.delta);
        }
        // No key is held, so byGame moves only through the calls.
        input.pressed = {};
        (byGame.*c.scroll)();
        (byGame.*c.scroll)();  // asked twice, taken once, as a key held
        EXPECT_EQ(byGame.HScrollOffset(), c.offset) << c.name << ": taken when the text is drawn";
        EXPECT_EQ(byGame.VScrollOffset(), c.offset) << c.name << ": taken when the text is drawn";
        byGame.HorizontalScroll();
        byGame.VerticalScroll();
        input.pressed = {c.key};
        byKey.HorizontalScroll();
        byKey.VerticalScroll();
        EXPECT_EQ(byGame.HScrollOffset(), byKey.HScrollOffset()) << c.name;
        EXPECT_EQ(byGame.VScrollOffset(), byKey.VScrollOffset()) << c.name;
        const bool horizontal = c.key == right || c.key == left;
        EXPECT_EQ(horizontal ? byGame.HScrollOffset() : byGame.VScrollOffset(), c.expected) << c.name;
        EXPECT_EQ(horizontal ? byGame.VScrollOffset() : byGame.HScrollOffset(), c.offset) << c.name << ": other axis";
    }
}

// Driven frame by frame without a key, a long text scrolls to its end and
// back, stopping where the keys stop, with the arrows the keys leave.
TEST_F(TextScrollingTest, GameScrollingMovesTheTextAndItsArrowsFrameByFrame) {
    // stops lists the offset after each forward frame; atEnd and atStart are the arrows left at
    // the end and after returning.
    struct Axis {
        Variable::DisplayTypes type;
        void (Variable::*forward)();
        void (Variable::*backward)();
        unsigned char forwardKey, backwardKey;
        std::vector<int> stops;  // the offsets of the first frames forward
        std::string atEnd, atStart;
    } axes[] = {
        // Twenty characters of 10 pixels, three a step: the end is in view at 13.
        {Variable::HorizontalScrolling,
         &Variable::ScrollRight,
         &Variable::ScrollLeft,
         77,
         75,
         {1, 4, 7, 10, 13, 13, 13, 13},
         "L",
         "R"},
        // Twelve lines, a row a step, up to where the keys stop.
        {Variable::VerticalScrolling,
         &Variable::ScrollDown,
         &Variable::ScrollUp,
         80,
         76,
         {1, 2, 3, 4, 5, 5, 5, 5},
         "U",
         "D"},
    };
    for (const Axis& axis : axes) {
        const bool horizontal = axis.type == Variable::HorizontalScrolling;
        Variable byGame, byKey;
        for (Variable* v : {&byGame, &byKey}) {
            Scrollable(*v, axis.type, "0123456789ABCDEFGHIJ\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11");
            // Only the horizontal delta is set to 3; the vertical stops show one row a step.
            v->HDeltaScroll(3);
        }
        // One frame of each: the game's call comes before its text is drawn,
        // the key is read while the other is drawn.
        auto play = [&](bool forward) {
            // Clearing the keys keeps byGame's drawing from reading the key byKey got in the
            // previous frame.
            input.pressed = {};
            (byGame.*(forward ? axis.forward : axis.backward))();
            for (Variable* v : {&byGame, &byKey}) {
                // Arrows are reset so each text reports only this frame's arrows.
                for (tagRECT& r : v->m_ArrowRects) r = Untouched;
                if (v == &byKey) input.pressed = {forward ? axis.forwardKey : axis.backwardKey};
                v->DisplayText();
            }
            const int offset = horizontal ? byGame.HScrollOffset() : byGame.VScrollOffset();
            EXPECT_EQ(offset, horizontal ? byKey.HScrollOffset() : byKey.VScrollOffset()) << axis.type;
            EXPECT_EQ(ArrowsOf(byGame), ArrowsOf(byKey)) << axis.type << " at " << offset;
            return offset;
        };
        std::vector<int> stops;
        for (std::size_t frame = 0; frame < axis.stops.size(); ++frame) stops.push_back(play(true));
        EXPECT_EQ(stops, axis.stops) << axis.type;
        EXPECT_EQ(ArrowsOf(byGame), axis.atEnd) << axis.type;
        // Eight frames back cover the five steps from 13 at three a time and the five single rows
        // from 5.
        for (int frame = 0; frame < 8; ++frame) play(false);
        EXPECT_EQ(byGame.HScrollOffset(), 0) << axis.type;
        EXPECT_EQ(byGame.VScrollOffset(), 0) << axis.type;
        EXPECT_EQ(ArrowsOf(byGame), axis.atStart) << axis.type;
    }
}

// Where the keys would not be read the calls move nothing; only an axis that
// the display type does not scroll is the game's mistake, told once.
TEST_F(TextScrollingTest, GameScrollingOnlyWhereTheKeysWouldScroll) {
    // Scroll calls on an axis the type does not scroll, including RespectingWords and NoDisplay,
    // give one report after three calls. Paused texts and texts with a running effect give none.
    // In every case the offsets stay at 5.
    struct Case {
        const char* name;
        Variable::DisplayTypes type;
        void (Variable::*scroll)();
        bool paused, effect;
        const char* message;
    } cases[] = {
        {"down on a horizontal text", Variable::HorizontalScrolling, &Variable::ScrollDown, false, false,
         "The text log does not scroll vertically: give it VerticalScrolling or HVScrolling with DisplayType."},
        {"right on a vertical text", Variable::VerticalScrolling, &Variable::ScrollRight, false, false,
         "The text log does not scroll horizontally: give it HorizontalScrolling or HVScrolling with DisplayType."},
        {"up on word-wrapped text", Variable::RespectingWords, &Variable::ScrollUp, false, false,
         "The text log does not scroll vertically: give it VerticalScrolling or HVScrolling with DisplayType."},
        {"left without a display type", Variable::NoDisplay, &Variable::ScrollLeft, false, false,
         "The text log does not scroll horizontally: give it HorizontalScrolling or HVScrolling with DisplayType."},
        {"paused", Variable::HVScrolling, &Variable::ScrollDown, true, false, nullptr},
        {"while an effect runs", Variable::HVScrolling, &Variable::ScrollRight, false, true, nullptr},
    };
    for (const Case& c : cases) {
        // Errors from earlier cases are cleared, so each case counts reports from zero.
        ClearUserErrors();
        Variable v;
        Scrollable(v, c.type, "0123456789ABCDEFGHIJ\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11");
        v.Name("log");
        v.m_HScrollOffset = v.m_VScrollOffset = 5;
        v.m_NextHScrollOffset = v.m_NextVScrollOffset = 9;
        v.Pause(c.paused);
        if (c.effect) {
            v.Delay(1000, 1000);
            v.Effect(Variable::CharacterByCharacterEffect);
        }
        for (int call = 0; call < 3; ++call) (v.*c.scroll)();
        input.pressed = {};
        v.DisplayText();
        v.Pause(false);
        v.DisplayText();  // nothing was kept for later
        EXPECT_EQ(v.HScrollOffset(), 5) << c.name;
        EXPECT_EQ(v.VScrollOffset(), 5) << c.name;
        ASSERT_EQ(UserError::VariablesErrors.Size(), c.message ? 1u : 0u) << c.name;
        if (!c.message) continue;
        EXPECT_STREQ(UserError::VariablesErrors[0].ObjectName, "log") << c.name;
        EXPECT_STREQ(UserError::VariablesErrors[0].ErrorMessage, c.message) << c.name;
    }
    // A step asked for is taken in the next drawing or never, not frames later
    // once a hidden text shows again.
    Variable hidden;
    Scrollable(hidden, Variable::VerticalScrolling, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12");
    hidden.Visible(false);
    hidden.ScrollDown();
    hidden.DisplayTextNoMap();
    hidden.Visible(true);
    hidden.DisplayTextNoMap();
    EXPECT_EQ(hidden.VScrollOffset(), 0);
    // Once the text is visible, the same call takes its one row in the next drawing.
    hidden.ScrollDown();
    hidden.DisplayTextNoMap();
    EXPECT_EQ(hidden.VScrollOffset(), 1);
}

}  // namespace
