// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include "../support/ScopedEnvironment.h"
#include "foundation/Console.h"
#include "foundation/ConsoleInternal.h"
#include "platform/UserFolders.h"
#include "testing/TestHooks.h"
#include "WorkDirectory.h"

namespace {

// Each test works in its own temporary directory, where the console keeps
// "Qel.log", and drives the frame counter itself.
class ConsoleTest : public testing::Test {
protected:
    void SetUp() override {
        Console::links.frameCounter = &frame;
        // The last printed frame is the engine's, not a console's: whatever an
        // earlier test printed, frame 0 is now the last, as at a program's start.
        {
            Console settle;
            settle.Print("%s", "");
        }
        std::filesystem::remove(work.Path() / Console::LogFileName);
        std::filesystem::remove(work.Path() / Console::FullLogFileName);
    }
    void TearDown() override {
        Console::links = ConsoleLinks();
        Variable::links = VariableLinks();
    }

    std::string Log() const { return work.Read(Console::LogFileName); }
    static std::string TextOf(Console& c) { return static_cast<const char*>(c); }

    WorkDirectory work{"qel-console-"};
    std::atomic<std::uint32_t> frame{0};
};

TEST_F(ConsoleTest, StartsWithItsSettingsAndEmptiesAnOldLog) {
    std::ofstream(work.Path() / Console::LogFileName) << "an earlier run";
    Console console;
    EXPECT_EQ(Log(), "");
    EXPECT_STREQ(console.Name(), "DebugText");
    EXPECT_EQ(console.GetTag(), Variable::Text);
    EXPECT_EQ(TextOf(console), "");
    EXPECT_EQ(console.m_Frame.left, 5);
    EXPECT_EQ(console.m_Frame.top, 5);
    EXPECT_EQ(console.m_Frame.right, 400);
    EXPECT_EQ(console.m_Frame.bottom, 200);
    EXPECT_EQ(console.m_Color, 0u);
    EXPECT_EQ(console.m_Width, 3u);
    EXPECT_EQ(console.m_Height, 8.0f);
    EXPECT_EQ(console.m_Weight, 500u);
    EXPECT_EQ(console.m_DisplayType, Variable::VerticalScrolling);
    EXPECT_TRUE(console.Show());
    EXPECT_FALSE(console.m_VScrollTriggered);
}

TEST_F(ConsoleTest, OneHeaderPerFrameAfterFrameZero) {
    Console console;
    console.Print("a%d\n", 1);
    console.Print("b\n");
    frame = 5;
    console.Print("c\n");
    console.Print("d\n");
    console.Print("e\n");
    frame = 6;
    console.Print("f\n");
    EXPECT_EQ(TextOf(console),
              "a1\nb\n"
              "Output after loop 5 :\n\nc\nd\ne\n"
              "Output after loop 6 :\n\nf\n");
}

TEST_F(ConsoleTest, EveryPrintIsAppendedToTheLog) {
    Console console;
    std::string longText(700, 'x');
    const char* prints[] = {"first line\n", "100% sure\n", "", longText.c_str(), "last\n"};
    for (const char* text : prints) {
        console.Print("%s", text);
        EXPECT_EQ(Log(), TextOf(console));
    }
    // A print is cut at 511 characters.
    EXPECT_NE(TextOf(console).find(std::string(511, 'x') + "last\n"), std::string::npos);
    EXPECT_EQ(TextOf(console).find(std::string(512, 'x')), std::string::npos);

    // What the log held is only added to, never written anew: a change made
    // to the file between prints stays.
    std::ofstream(work.Path() / Console::LogFileName, std::ios::app) << "[mark]";
    console.Print("after\n");
    EXPECT_EQ(Log(), TextOf(console).substr(0, TextOf(console).size() - 6) + "[mark]after\n");
}

// A console that prints for hours keeps only its last lines (so many lines,
// so many bytes, from a line's start), while the log keeps every one.
TEST_F(ConsoleTest, KeepsItsLastLinesWhileTheLogKeepsEveryLine) {
    struct Case {
        const char* what;
        int lines;
        std::size_t width;  // characters of each line before its number
    };
    const Case cases[] = {
        {"more lines than it keeps", int(Console::KeptLines) * 3, 4},
        {"more bytes than it keeps", 300, 500},
    };
    for (const Case& c : cases) {
        Console console;
        std::string all;
        for (int i = 0; i < c.lines; ++i) {
            const std::string line = std::string(c.width, 'x') + std::to_string(i) + "\n";
            console.Print("%s", line.c_str());
            all += line;
        }
        const std::string kept = TextOf(console);
        const auto lines = std::size_t(std::count(kept.begin(), kept.end(), '\n'));
        EXPECT_LE(lines, Console::KeptLines) << c.what;
        EXPECT_LE(kept.size(), Console::KeptBytes) << c.what;
        const std::size_t longest = c.width + std::to_string(c.lines).size() + 1;
        EXPECT_TRUE(lines == Console::KeptLines || kept.size() + longest > Console::KeptBytes)
            << c.what << ": it keeps as much as it may, " << lines << " lines in " << kept.size() << " bytes";
        ASSERT_GE(all.size(), kept.size());
        EXPECT_EQ(all.substr(all.size() - kept.size()), kept) << c.what;
        EXPECT_EQ(all[all.size() - kept.size() - 1], '\n') << c.what << ": the kept text starts a line";
        EXPECT_EQ(Log(), all) << c.what;
    }
}

// A log that reaches its size begins anew; the full one is kept beside it,
// and the one before that goes: the disk holds at most two logs' worth.
TEST_F(ConsoleTest, AFullLogBeginsAnewWithTheFullOneKeptBeside) {
    constexpr std::size_t Limit = 1000;
    qel::SetConsoleLogLimitForTests(Limit);
    std::string all;
    {
        Console console;
        for (int i = 0; i < 50; ++i) {
            const std::string line = "line " + std::to_string(i) + std::string(40, '.') + "\n";
            console.Print("%s", line.c_str());
            all += line;
            const std::string log = Log(), full = work.Read(Console::FullLogFileName);
            ASSERT_LE(log.size(), Limit);
            ASSERT_LE(full.size(), Limit);
            // Together they are the end of everything printed, without a gap.
            ASSERT_EQ(all.substr(all.size() - full.size() - log.size()), full + log) << "after line " << i;
        }
        EXPECT_GT(work.Read(Console::FullLogFileName).size(), Limit / 2);
    }
    qel::SetConsoleLogLimitForTests(0);
}

TEST_F(ConsoleTest, ALogThatCannotBeWrittenIsReportedOnceAndTriedAgainAtTheNextMessage) {
    const std::string log = Console::LogFileName;
    const std::filesystem::path blocked = work.Path() / log;
    std::filesystem::create_directories(blocked / "inside");  // a folder takes the log's name
    testing::internal::CaptureStderr();
    {
        Console console;
        console.Print("one\n");
        console.Print("two\n");
        EXPECT_EQ(TextOf(console), "one\ntwo\n") << "the console keeps its text";
        // Once the way is clear again the next message writes what was held back.
        std::filesystem::remove_all(blocked);
        console.Print("three\n");
        EXPECT_EQ(Log(), "one\ntwo\nthree\n");
    }
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_NE(errors.find(log), std::string::npos) << errors;
    EXPECT_EQ(errors.find(log), errors.rfind(log)) << "one message only: " << errors;
}

// The log of a run that crashed survives the start that follows it; a named
// game's log lives in its state folder, and nothing is written beside it.
TEST_F(ConsoleTest, TheEarlierRunsLogIsKeptAsQelLog1) {
    struct Case {
        const char* name;
        const char* game;  // "" names none: the log is in the current directory
        std::string earlier;
    };
    const Case cases[] = {
        {"an earlier log", "", "an earlier run"},
        {"none before", "", ""},
        {"a named game's", "somegame", "its earlier run"},
    };
    ScopedEnvironment environment;
    environment.Set("XDG_STATE_HOME", (work.Path() / "state").c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qel::SetGameIdentity(c.game, "");
        const std::filesystem::path folder = c.game[0] ? work.Path() / "state" / c.game : work.Path();
        std::filesystem::create_directories(folder);
        for (const auto& log : {folder / "Qel.log.1", folder / "Qel.log", work.Path() / "Qel.log"})
            std::filesystem::remove(log);
        if (!c.earlier.empty()) std::ofstream(folder / "Qel.log") << c.earlier;
        {
            Console console;
            console.Print("now\n");
        }
        EXPECT_EQ(Console::LogPath(), c.game[0] ? (folder / "Qel.log").string() : "Qel.log");
        EXPECT_EQ(work.Read(std::filesystem::relative(folder / "Qel.log", work.Path())), "now\n");
        EXPECT_EQ(std::filesystem::exists(folder / "Qel.log.1"), !c.earlier.empty());
        if (!c.earlier.empty()) {
            EXPECT_EQ(work.Read(std::filesystem::relative(folder / "Qel.log.1", work.Path())), c.earlier);
        }
        if (c.game[0]) {
            EXPECT_FALSE(std::filesystem::exists(work.Path() / "Qel.log"));
        }
    }
    qel::SetGameIdentity("", "");
}

TEST_F(ConsoleTest, ShowHidesConsoleAndCursorTogether) {
    static int cursorCalls;
    static bool cursorShown;
    cursorCalls = 0;
    Console::links.showCursor = [](bool show) {
        ++cursorCalls;
        cursorShown = show;
    };
    Console console;
    console.Show(false);
    EXPECT_FALSE(console.Show());
    EXPECT_FALSE(cursorShown);
    console.Show(true);
    EXPECT_TRUE(console.Show());
    EXPECT_TRUE(cursorShown);
    EXPECT_EQ(cursorCalls, 2);
    console.Color(QelRGB(0x12, 0x34, 0x56));
    EXPECT_EQ(console.m_Color, 0x563412u);
}

TEST_F(ConsoleTest, PrintAndDisplayScrollToTheEndNeverAboveTheTop) {
    static int drawn;
    drawn = 0;
    Variable::links.displayText = [](Variable& v) {
        ++drawn;
        v.m_NumberOfLines = 30;  // the layout of the grown text
    };
    Console console;
    console.m_LinesPerFrame = 10;
    console.m_NumberOfLines = 3;
    console.Print("short\n");
    EXPECT_EQ(console.m_VScrollOffset, 0);

    console.Display();
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(console.m_VScrollOffset, 20);

    console.m_VScrollOffset = 4;  // scrolled back by the player: kept until the next print
    console.Display();
    EXPECT_EQ(console.m_VScrollOffset, 4);

    console.Show(false);
    console.Print("more\n");
    console.Display();
    EXPECT_EQ(drawn, 2);  // hidden: not drawn, but still scrolled
    EXPECT_EQ(console.m_VScrollOffset, 20);
}

}  // namespace
