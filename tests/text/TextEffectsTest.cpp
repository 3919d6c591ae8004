// SPDX-License-Identifier: Zlib
#include <cctype>

#include "TextFixture.h"
#include "foundation/Random.h"

namespace {

using namespace texttest;

// Each play of Click adds 1 and any other sound adds 1000, so a stray sound shows up as a large
// count rather than an off-by-one.
int letterSounds = 0;
char soundObject;
// Click is only compared and passed as a pointer, never read through, so the address of an unused
// char gives it a distinct identity.
SoundBase* const Click = reinterpret_cast<SoundBase*>(&soundObject);

class TextEffectsTest : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        // The engine's hooks are kept here, after the base set-up, so that TearDown can put them
        // back before the base fixture tears down.
        saved = Variable::links;
        letterSounds = 0;
        Variable::links.playSound = [](SoundBase* s) { letterSounds += s == Click ? 1 : 1000; };
        // Only the name "click" finds a sound; every other name yields null, which the
        // missing-sound test relies on.
        Variable::links.findSound = [](const char* name) {
            return std::string(name) == "click" ? Click : static_cast<SoundBase*>(nullptr);
        };
        // A fixed seed makes the scrambled characters and the random reveal order repeat from run
        // to run.
        Variable::TextEffectGenerator().Seed(7);
    }
    void TearDown() override {
        Variable::links = saved;
        TextTest::TearDown();
    }

    // A null displayed text becomes "<null>" so that whole frame sequences compare as string
    // vectors, as in the first frame of typing.
    static std::string Shown(const Variable& v) { return v.m_DisplayedText ? v.m_DisplayedText : "<null>"; }

    // Frames until the effect ends (at most `limit`); the shown text of each.
    std::vector<std::string> Run(Variable& v, int limit = 200) {
        std::vector<std::string> shown;
        // The finished flag is checked before each frame, so the frame that ends the effect is
        // still recorded and the last entry is the text left standing.
        for (int frame = 0; frame < limit && !v.m_EffectFinished; ++frame) {
            v.DisplayText();
            shown.push_back(Shown(v));
        }
        return shown;
    }

    VariableLinks saved;
};

// A letter stays a letter of its case, a digit a digit; the rest is kept.
bool SameClass(char shown, char kept) {
    // The character functions take unsigned char values, so plain char is widened first to keep
    // bytes above 127 in range.
    const auto s = static_cast<unsigned char>(shown), k = static_cast<unsigned char>(kept);
    if (std::isupper(k)) return std::isupper(s);
    if (std::islower(k)) return std::islower(s);
    if (std::isdigit(k)) return std::isdigit(s);
    // Anything else, such as a space, '.', ',' or a line feed, must come through unchanged.
    return s == k;
}

TEST_F(TextEffectsTest, WithoutADelayTheTextStaysHidden) {
    Variable v;
    Setup(v, "hello", Variable::RespectingWords);
    v.Delay(0, 5);
    v.Effect(Variable::CharacterByCharacterEffect);
    for (int frame = 0; frame < 20; ++frame) v.DisplayText();
    // Twenty frames pass with a zero first delay and not one character reaches the layout.
    EXPECT_TRUE(drawn.empty());
    EXPECT_FALSE(v.IsEffectFinished()) << "the game can tell that it never ends";
    EXPECT_STREQ(v.m_KeptText, "hello");
}

// An effect that lacks a delay it needs shows nothing, ever: reported once.
TEST_F(TextEffectsTest, AnEffectWithoutTheDelaysItNeedsIsReportedOnce) {
    struct Case {
        Variable::EffectType effect;
        unsigned first, second;
        const char* message;  // null: nothing reported
    } cases[] = {
        {Variable::CharacterByCharacterEffect, 0, 5,
         "The text effect of intro has no delay, so it shows nothing: give it one with Delay."},
        {Variable::SequentialDecoding, 2, 0,
         "The text effect of intro has no delay, so it shows nothing: give it both delays with Delay."},
        {Variable::LineByLineEffect, 2, 0, nullptr},  // needs the first delay only
        {Variable::ASCIIEffect, 2, 3, nullptr},
    };
    for (const Case& c : cases) {
        // Reports are cleared per case so the count below belongs to this case alone.
        ClearUserErrors();
        Variable v;
        v.Name("intro");
        Setup(v, "hello", Variable::RespectingWords);
        v.Delay(c.first, c.second);
        v.Effect(c.effect);
        // Three frames run, yet at most one report is expected, which shows the report is not
        // repeated each frame.
        for (int frame = 0; frame < 3; ++frame) v.DisplayText();
        // ASSERT rather than EXPECT so the reads of entry 0 below only happen when exactly one
        // report exists.
        ASSERT_EQ(UserError::VariablesErrors.Size(), c.message ? 1u : 0u) << c.effect;
        if (!c.message) continue;
        EXPECT_STREQ(UserError::VariablesErrors[0].ObjectName, "intro");
        EXPECT_STREQ(UserError::VariablesErrors[0].ErrorMessage, c.message);
    }
}

TEST_F(TextEffectsTest, TypingShowsOneCharacterPerStepThenTheWholeText) {
    Variable v;
    // Seven characters: a, b, space, c, line feed, d, e.
    Setup(v, "ab c\nde", Variable::RespectingWords);
    v.LetterSound("click");
    v.Delay(2, 0);
    v.Effect(Variable::CharacterByCharacterEffect);
    EXPECT_EQ(v.m_EffectLength, 7);
    std::vector<std::string> shown;
    std::vector<std::size_t> drawnPerFrame;
    while (!v.m_EffectFinished && shown.size() < 50) {
        drawn.clear();
        v.DisplayText();
        shown.push_back(Shown(v));
        drawnPerFrame.push_back(drawn.size());
    }
    // With a first delay of 2, a character is added every second frame: one empty frame, then each
    // of the seven prefixes twice, 1 + 7 x 2 = 15 frames.
    const std::vector<std::string> expected = {"<null>", "a",       "a",       "ab",       "ab",
                                               "ab ",    "ab ",     "ab c",    "ab c",     "ab c\n",
                                               "ab c\n", "ab c\nd", "ab c\nd", "ab c\nde", "ab c\nde"};
    EXPECT_EQ(shown, expected);
    // Seven characters minus the line feed gives six drawn.
    EXPECT_EQ(drawnPerFrame.back(), 6u);  // the line feed is not drawn
    // Of the seven characters, only a, b, c, d and e play the click; the space and line feed are
    // silent.
    EXPECT_EQ(letterSounds, 5) << "letters only";
    // Once finished, the effect length is reset and the held-back text is released.
    EXPECT_EQ(v.m_EffectLength, 0);
    EXPECT_EQ(v.m_KeptText, nullptr);
}

TEST_F(TextEffectsTest, OnlyTheFirstScreenfulIsTyped) {
    struct Case {
        Variable::DisplayTypes type;
        const char* text;
        int frameHeight;
        int screenful;
    } cases[] = {
        {Variable::ConsecutiveCharacters, "abcdefghijklmnopqrstuvwxyz0123", 20, 18},
        {Variable::RespectingWords, "hello world foo bar", 20, 15},                     // "hello " / "world foo"
        {Variable::RespectingWords, "  ab", 20, 4},                                     // leading spaces are passed
        {Variable::HorizontalScrolling, "abcdefghijklmnopqrstuvwxyz\nxy\nzz", 36, 30},  // whole lines
    };
    for (const Case& c : cases) {
        Variable v;
        // A frame 20 pixels high holds two 10-pixel rows of nine characters, so plain consecutive
        // text types 2 x 9 = 18; a height of 36 holds three rows, counted as whole lines, 27 + 3 =
        // 30.
        Setup(v, c.text, c.type, QelRect{0, 0, 101, c.frameHeight});
        v.Delay(1, 0);
        v.Effect(Variable::CharacterByCharacterEffect);
        EXPECT_EQ(v.m_EffectLength, c.screenful) << c.text;
        const std::vector<std::string> shown = Run(v);
        ASSERT_GE(shown.size(), 2u);
        // The frame before last shows exactly the typed screenful; the last one jumps to the whole
        // text.
        EXPECT_EQ(shown[shown.size() - 2], std::string(c.text).substr(0, std::size_t(c.screenful))) << c.text;
        EXPECT_EQ(shown.back(), c.text) << "then the whole text at once";
    }
}

TEST_F(TextEffectsTest, LineByLineRevealsTextLinesUpToTheFrame) {
    struct Case {
        const char* text;
        std::vector<std::string> shown;
        int sounds;
    } cases[] = {
        {"one\ntwo\nthree\nfour", {"one\n", "one\ntwo\n", "one\ntwo\nthree\n", "one\ntwo\nthree\nfour"}, 3},
        // A text ending right after a line feed counts one line more.
        {"a\nb\n", {"a\n", "a\nb\n", "a\nb\n"}, 2},
    };
    for (const Case& c : cases) {
        Variable v;
        // A height of 30 fits three rows, so a fourth line is only shown with the whole text at
        // the end.
        Setup(v, c.text, Variable::RespectingWords, QelRect{0, 0, 101, 30});  // three rows
        v.LetterSound("click");
        // Reset per case, since SetUp zeroes the count only once per test.
        letterSounds = 0;
        v.Delay(1, 0);
        v.Effect(Variable::LineByLineEffect);
        // Both expected tables have one sound fewer than frames: each line step clicks, the final
        // whole-text frame does not.
        EXPECT_EQ(Run(v), c.shown) << c.text;
        EXPECT_EQ(letterSounds, c.sounds) << c.text;
    }
}

TEST_F(TextEffectsTest, AsciiFlickersForTheSecondDelayThenStands) {
    Variable v;
    Setup(v, "Ab1 .z", Variable::RespectingWords);
    v.LetterSound("click");
    // A step every second frame (first delay 2), with three flicker steps (second delay 3) before
    // the text stands.
    v.Delay(2, 3);
    v.Effect(Variable::ASCIIEffect);
    const std::vector<std::string> shown = Run(v);
    ASSERT_EQ(shown.size(), 8u);  // a step every second frame; the fourth step ends it
    for (std::size_t frame = 0; frame < 6; ++frame) {
        if (frame % 2 == 0 && frame == 0) {
            EXPECT_EQ(shown[frame], "<null>");
            continue;
        }
        ASSERT_EQ(shown[frame].size(), 6u) << frame;
        // Each flickered character keeps its class: 'A' stays upper case, 'b' and 'z' lower case,
        // '1' a digit, and the space and '.' stay as they are.
        for (std::size_t i = 0; i < 6; ++i) EXPECT_TRUE(SameClass(shown[frame][i], "Ab1 .z"[i])) << shown[frame];
    }
    EXPECT_EQ(shown.back(), "Ab1 .z");
    // Three flicker steps of six characters each, then one more sound when the text stands: 3 x 6
    // + 1 = 19.
    EXPECT_EQ(letterSounds, 3 * 6 + 1) << "every character of every step, then once";
}

TEST_F(TextEffectsTest, DelayCountsOfAnyStoredValueRunDownAndTheEffectEnds) {
    // A saved text brings its counts as they were stored; the extreme ones
    // count down to the next step like any other.
    struct Case {
        Variable::EffectType effect;
        std::int32_t first, second;
    } cases[] = {
        {Variable::CharacterByCharacterEffect, INT32_MIN, 0}, {Variable::LineByLineEffect, INT32_MIN, 0},
        {Variable::ASCIIEffect, INT32_MIN, INT32_MIN},        {Variable::RandomDecoding, 1, INT32_MIN},
        {Variable::SequentialDecoding, INT32_MIN, INT32_MIN}, {Variable::CharacterByCharacterEffect, -1, 0},
    };
    for (const Case& c : cases) {
        Variable v;
        Setup(v, "ab cd", Variable::RespectingWords);
        v.Delay(1, 2);
        v.Effect(c.effect);
        // The counts are overwritten after Effect(), so the run starts from these stored values
        // instead of those Delay(1, 2) set.
        v.m_FirstDelayCount = c.first;
        v.m_SecondDelayCount = c.second;
        Run(v);
        // Finishing within Run's default limit of 200 frames shows even INT32_MIN counts run down.
        EXPECT_TRUE(v.m_EffectFinished) << c.effect << " " << c.first << " " << c.second;
        EXPECT_EQ(Shown(v), "ab cd") << c.effect;
    }
}

TEST_F(TextEffectsTest, DecodingScramblesOnlyLettersAndDigitsUntilAllAreRevealed) {
    // Of the ten characters, H, i, o, k, 4 and 2 may be scrambled; ',', the space, '!' and the
    // line feed must stay.
    const std::string text = "Hi, 42!\nok";
    for (Variable::EffectType effect : {Variable::RandomDecoding, Variable::SequentialDecoding}) {
        Variable v;
        Setup(v, text.c_str(), Variable::RespectingWords);
        v.LetterSound("click");
        letterSounds = 0;
        v.Delay(1, 1);
        v.Effect(effect);
        EXPECT_EQ(v.m_EffectLength, int(text.size()));
        int firstHidden = -1;
        std::vector<std::string> shown;
        for (int frame = 0; frame < 100 && !v.m_EffectFinished; ++frame) {
            v.DisplayText();
            shown.push_back(Shown(v));
            // For sequential decoding, entry 0 of the index array is taken as the first
            // still-hidden position; -1 (none left) is treated as 1000, past the end, so the value
            // may only grow, which checks reading order.
            if (!v.m_EffectFinished && v.m_IndexArray && effect == Variable::SequentialDecoding) {
                EXPECT_GE(v.m_IndexArray[0] == -1 ? 1000 : v.m_IndexArray[0], firstHidden) << "reading order";
                firstHidden = v.m_IndexArray[0] == -1 ? 1000 : v.m_IndexArray[0];
            }
        }
        ASSERT_TRUE(v.m_EffectFinished) << effect;
        EXPECT_EQ(shown.back(), text) << effect;
        for (std::size_t f = 0; f + 1 < shown.size(); ++f) {
            ASSERT_EQ(shown[f].size(), text.size()) << effect << " " << f;
            for (std::size_t i = 0; i < text.size(); ++i) EXPECT_TRUE(SameClass(shown[f][i], text[i])) << shown[f];
        }
        // Random decoding is expected to click once; sequential is expected to click once for each
        // of the six letters and digits, then once more.
        EXPECT_EQ(letterSounds, effect == Variable::RandomDecoding ? 1 : 6 + 1) << effect;
    }
}

TEST_F(TextEffectsTest, DecodingTakesALongRunOfSpacesOutInOneStep) {
    // A line of a million spaces (a clipped line takes part whole), then two
    // letters: a step takes out every space drawn before the letter it reveals,
    // and the text is whole after a few frames rather than a million.
    const std::string text = std::string(1'000'000, ' ') + "ok";
    for (Variable::EffectType effect : {Variable::RandomDecoding, Variable::SequentialDecoding}) {
        Variable v;
        Setup(v, text.c_str(), Variable::HorizontalScrolling);
        v.Delay(1, 1);
        v.Effect(effect);
        ASSERT_EQ(v.m_EffectLength, int(text.size()));
        // A limit of 20 frames can only be met if a step removes the whole run of spaces at once.
        const std::vector<std::string> shown = Run(v, 20);
        ASSERT_TRUE(v.m_EffectFinished) << effect;
        EXPECT_EQ(shown.back(), text) << effect;
    }
}

TEST_F(TextEffectsTest, EffectRequestsAndRestarts) {
    Variable v;
    Setup(v, "hello", Variable::RespectingWords);
    v.Delay(1, 0);
    v.Effect(Variable::CharacterByCharacterEffect);
    v.DisplayText();
    v.DisplayText();
    // A first delay of 1 reveals one character per frame, so two frames give "he".
    EXPECT_EQ(Shown(v), "he");

    // Asking for no effect changes neither the running type nor the finished flag.
    v.Effect(Variable::NoEffect);
    EXPECT_FALSE(v.m_EffectFinished);
    EXPECT_EQ(v.m_EffectType, Variable::CharacterByCharacterEffect);
    // Nine lies outside the listed types: it is reported and the running type is kept.
    v.Effect(static_cast<Variable::EffectType>(9));
    EXPECT_EQ(LastError(),
              "void Variable::Effect(EffectType) | The effect type must be selected from the following list: "
              "CharacterByCharacterEffect, LineByLineEffect, ASCIIEffect, RandomDecoding, SequentialDecoding.");
    EXPECT_EQ(v.m_EffectType, Variable::CharacterByCharacterEffect);

    // A new value starts the running effect again on the new text.
    v = "world";
    EXPECT_EQ(v.m_ShownCount, 0);
    EXPECT_STREQ(v.m_KeptText, "world");
    v.DisplayText();
    EXPECT_EQ(Shown(v), "w");

    // Another effect asked for while one runs starts on the whole text, even
    // before the first one showed anything.
    v.Delay(5, 1);
    v.Effect(Variable::CharacterByCharacterEffect);
    EXPECT_EQ(v.m_DisplayedText, nullptr);
    v.Effect(Variable::SequentialDecoding);
    ASSERT_NE(v.m_IndexArray, nullptr);
    EXPECT_STREQ(v.m_KeptText, "world");
    // Both the original and the copy must finish on "world" within 500 frames each.
    Variable copy(v);  // mid-effect copies take their own index array
    EXPECT_EQ(Run(v, 500).back(), "world");
    EXPECT_EQ(Run(copy, 500).back(), "world");
}

// What a game waits on before it turns a page: unfinished from Effect() on,
// through every step and any new value, finished once the whole text stands.
TEST_F(TextEffectsTest, IsEffectFinishedTellsWhenTheWholeTextStands) {
    for (Variable::EffectType effect :
         {Variable::CharacterByCharacterEffect, Variable::LineByLineEffect, Variable::ASCIIEffect,
          Variable::RandomDecoding, Variable::SequentialDecoding}) {
        Variable v;
        Setup(v, "ab\ncd 1", Variable::RespectingWords);
        // Before any Effect() call the text counts as finished.
        EXPECT_TRUE(v.IsEffectFinished()) << effect << ": no effect started";
        v.Delay(1, 2);
        v.Effect(effect);
        EXPECT_FALSE(v.IsEffectFinished()) << effect;
        v.DisplayText();
        v = "ef\ngh 2";  // starts the effect again
        // Called after a new value, NoEffect must not stop the effect that restarted.
        v.Effect(Variable::NoEffect);
        int frames = 0;
        for (; frames < 100 && !v.IsEffectFinished(); ++frames) {
            EXPECT_NE(v.m_KeptText, nullptr) << effect << " frame " << frames << ": the text is still held back";
            v.DisplayText();
        }
        // More than one frame proves the restarted effect actually held the text back.
        EXPECT_GT(frames, 1) << effect;
        ASSERT_TRUE(v.IsEffectFinished()) << effect;
        EXPECT_EQ(Shown(v), "ef\ngh 2") << effect;
        EXPECT_EQ(v.m_KeptText, nullptr) << effect;
    }
}

TEST_F(TextEffectsTest, IndexArrayOperations) {
    Variable v;
    Setup(v, "abc", Variable::RespectingWords);
    v.Delay(1, 1);
    v.Effect(Variable::RandomDecoding);
    ASSERT_EQ(v.m_EffectLength, 3);
    EXPECT_TRUE(v.IndexInIndexArray(1));
    EXPECT_FALSE(v.IndexInIndexArray(3));
    v.UpdateIndexArray(1);
    // Four entries are read for three characters: the removed index leaves and a -1 fills in at
    // the end.
    EXPECT_EQ(std::vector<int>(v.m_IndexArray, v.m_IndexArray + 4), (std::vector<int>{0, 2, -1, -1}));
    EXPECT_FALSE(v.IndexInIndexArray(1));
    // A negative or too-large argument leaves the array unchanged.
    for (int outside : {-1, 3, 1000}) v.UpdateIndexArray(outside);  // ignored
    EXPECT_EQ(std::vector<int>(v.m_IndexArray, v.m_IndexArray + 4), (std::vector<int>{0, 2, -1, -1}));
    for (int i = 0; i < 20; ++i) {
        // Results stay within 0 and 1 while the remaining indices are 0 and 2, so the result is a
        // position in the array, not an index into the text.
        const int k = v.RandIndexArray();
        EXPECT_TRUE(k == 0 || k == 1) << k;
    }
    v.UpdateIndexArray(0);
    v.UpdateIndexArray(0);
    // Removal alone leaves the flag unset; only RandIndexArray, finding nothing hidden, returns -1
    // and sets it.
    EXPECT_FALSE(v.m_AllRevealed);
    EXPECT_EQ(v.RandIndexArray(), -1);
    EXPECT_TRUE(v.m_AllRevealed);
}

TEST_F(TextEffectsTest, RandomCharactersAndLineCounts) {
    std::set<char> lower, upper, digits;
    // Two thousand draws of each kind are enough to expect every value to appear, and the set's
    // ends check the ranges.
    for (int i = 0; i < 2000; ++i) {
        lower.insert(Variable::ASCIIRandLowerChar());
        upper.insert(Variable::ASCIIRandUpperChar());
        digits.insert(Variable::ASCIIRandNumber());
    }
    EXPECT_EQ(lower.size(), 26u);
    EXPECT_EQ(*lower.begin(), 'a');
    EXPECT_EQ(*lower.rbegin(), 'z');
    EXPECT_EQ(upper.size(), 26u);
    EXPECT_EQ(*upper.begin(), 'A');
    EXPECT_EQ(*upper.rbegin(), 'Z');
    EXPECT_EQ(digits.size(), 10u);
    EXPECT_EQ(*digits.begin(), '0');
    EXPECT_EQ(*digits.rbegin(), '9');

    struct Case {
        const char* text;
        int lines;
    } cases[] = {{nullptr, 0}, {"", 1}, {"a", 1}, {"a\n\nb", 3}, {"a\nb\n", 3}};
    for (const Case& c : cases) EXPECT_EQ(Variable::LinesCount(c.text), c.lines) << (c.text ? c.text : "null");
}

TEST_F(TextEffectsTest, AMissingLetterSoundIsReportedAndSilent) {
    Variable v;
    v.LetterSound("click");
    EXPECT_EQ(v.m_LetterSound, Click);
    v.Play();
    EXPECT_EQ(letterSounds, 1);
    // A failed lookup clears the earlier sound instead of keeping Click.
    v.LetterSound("nothing");
    EXPECT_EQ(LastError(), "void Variable::LetterSound(const char *) | The sound file nothing does not exist.");
    EXPECT_EQ(v.m_LetterSound, nullptr);
    v.LetterSound(nullptr);
    EXPECT_EQ(v.m_LetterSound, nullptr);
    v.Play();
    // Still 1: with no sound set, Play does nothing.
    EXPECT_EQ(letterSounds, 1);
}

}  // namespace
