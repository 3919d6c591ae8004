// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <string>

#include "InputTestSupport.h"
#include "input/DirectInput.h"

namespace {

using namespace inputtest;

// Fixture that reuses InputTest's fake session, which records every console print and counts
// console shows made by DirectInput::DIError.
class DirectInputTest : public InputTest {
protected:
    // Joins the captured prints in order, so a test compares the whole message however many
    // ConsolePrint calls produced it.
    std::string Printed() const {
        std::string all;
        for (const std::string& p : session.printed) all += p;
        return all;
    }
};

TEST_F(DirectInputTest, ResultsAreReportedByNameAndDescription) {
    struct Case {
        std::int32_t hr;
        const char* nameAndDescription;
    };
    // Each case pairs a result code with the name and description text expected after the fixed
    // header; codes the table does not name, such as the second-to-last failure code and -1, print
    // only "UNKNOWN" and no description.
    const Case cases[] = {
        {std::int32_t(0x8007000Cu),
         "Error Code Is DIERR_NOTACQUIRED.\nDescription : The operation cannot be performed unless the device is acquired."},
        {1,
         "Error Code Is DI_BUFFEROVERFLOW.\nDescription : The device buffer overflowed and some input was lost.This value "
         "is equal to the S_FALSE standard COM return value."},
        {0x0C, "Error Code Is DI_TRUNCATEDANDRESTARTED.\nDescription : Equal to DI_EFFECTRESTARTED | DI_TRUNCATED."},
        {std::int32_t(0x80070005u),
         "Error Code Is DIERR_OTHERAPPHASPRIO.\nDescription : The request failed because access was denied."},
        {std::int32_t(0x800704DFu),
         "Error Code Is DIERR_ALREADYINITIALIZED.\nDescription : This object is already initialized."},
        {std::int32_t(0x80070007u), "Error Code Is UNKNOWN.\n"},
        {-1, "Error Code Is UNKNOWN.\n"},
    };
    for (const Case& c : cases) {
        // The log and show counter are reset for each case, so each expectation covers a single
        // DIError call and exactly one console show.
        session.printed.clear();
        session.shows = 0;
        DirectInput::DIError("Keyboard.cpp", 42, c.hr);
        // The expected text is the header naming file and line, then the name and description,
        // then a final newline; the streamed hex code identifies a failing case.
        EXPECT_EQ(Printed(), std::string("Direct Input Error:\nDirectInput Error in File Keyboard.cpp Line :42.\n") +
                                 c.nameAndDescription + "\n")
            << std::hex << c.hr;
        EXPECT_EQ(session.shows, 1);
    }
}

TEST_F(DirectInputTest, ASuccessPrintsNothing) {
    // A zero result counts as success, so nothing is printed and the console is never shown.
    DirectInput::DIError("Mouse.cpp", 7, 0);
    EXPECT_TRUE(session.printed.empty());
    EXPECT_EQ(session.shows, 0);
}

TEST_F(DirectInputTest, TheSystemRunsWhileAnyHolderLives) {
    // References is static and may already be nonzero from other holders, so counts are checked
    // against its value at entry.
    const std::int32_t before = DirectInput::References;
    {
        // Null arguments are enough to take a reference, and Ready stays true while any instance
        // is alive.
        DirectInput first(nullptr, nullptr);
        EXPECT_TRUE(DirectInput::Ready());
        {
            DirectInput second(nullptr, nullptr);
            EXPECT_EQ(DirectInput::References, before + 2);
        }
        EXPECT_EQ(DirectInput::References, before + 1);
        EXPECT_TRUE(DirectInput::Ready());
    }
    EXPECT_EQ(DirectInput::References, before);
    // Ready can only be expected false after the last holder goes if no holder existed before the
    // test began.
    if (before == 0) {
        EXPECT_FALSE(DirectInput::Ready());
    }
}

}  // namespace
