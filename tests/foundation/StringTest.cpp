// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>
#include "foundation/File.h"
#include "foundation/String.h"
#include "foundation/UString.h"
#include "platform/Resources.h"
#include "../support/ScratchFolder.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A String built from null must still hand out a non-null pointer to an empty text, so callers can
// pass it to C string functions without checking it first.
TEST(String, NullGivesAValidEmptyText) {
    String s(nullptr);
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(s.length(), 0);
    ASSERT_NE(static_cast<const char*>(s), nullptr);
    EXPECT_STREQ(s, "");
}

// A null pointer compares unequal even to an empty String, so only a real text can be equal. Each
// comparison is checked with the String on both sides of the operator, and also against another
// String.
TEST(String, EqualityWithNullIsAlwaysFalse) {
    String empty;
    String abc("abc");
    const char* none = nullptr;
    EXPECT_FALSE(empty == none);
    EXPECT_FALSE(none == empty);
    EXPECT_TRUE(empty != none);
    EXPECT_TRUE(none != empty);
    EXPECT_TRUE(abc == "abc");
    EXPECT_TRUE("abc" == abc);
    EXPECT_TRUE(abc != "abC");
    EXPECT_TRUE(abc == String("abc"));
    EXPECT_TRUE(abc != String("ab"));
}

// Each case starts from before, assigns at most n characters of source and expects after. An n of
// zero or below, or a null source, leaves an empty text. An n past the source's end stops at its
// terminator, so "hi" with n 10 gives "hi".
TEST(String, AssignTakesAtMostNCharacters) {
    struct Case {
        const char* before;
        const char* source;
        int n;
        const char* after;
    };
    const Case cases[] = {
        {"", "hello", 3, "hel"},   {"", "hi", 10, "hi"},     {"abc", nullptr, 2, ""},
        {"abcdef", "xy", 2, "xy"}, {"abcdef", "xyz", 0, ""}, {"abcdef", "xyz", -1, ""},
    };
    for (const Case& c : cases) {
        String s(c.before);
        s.assign(c.source, c.n);
        EXPECT_STREQ(s, c.after) << c.before << " <- " << (c.source ? c.source : "null") << "/" << c.n;
    }
}

// The source lies inside the String's own buffer. Taking 3 characters at offset 2 of "abcdef" must
// give "cde", so assign must copy before it frees or overwrites that buffer. The second case
// assigns the String to itself with an n past its length.
TEST(String, AssignFromItsOwnTextIsSafe) {
    String s("abcdef");
    s.assign(static_cast<const char*>(s) + 2, 3);
    EXPECT_STREQ(s, "cde");
    String t("abc");
    t.assign(t, 10);
    EXPECT_STREQ(t, "abc");
}

TEST(String, ShorterAssignmentReusesTheBuffer) {
    String s("abcdef");
    // Only the address is kept, to check below that a shorter assignment keeps the same storage.
    const char* buffer = s;
    s = String("ab");
    EXPECT_STREQ(s, "ab");
    EXPECT_EQ(static_cast<const char*>(s), buffer);
    s = String("a longer text");
    EXPECT_STREQ(s, "a longer text");
    String& same = s;
    // Self-assignment through a reference must leave the text intact.
    s = same;
    EXPECT_STREQ(s, "a longer text");
    s = "from text";
    EXPECT_STREQ(s, "from text");
}

// Appending an empty String must leave the storage where it was. s += s must read the old "abcd"
// before growing, which gives "abcdabcd".
TEST(String, AppendAndConcatenate) {
    String s("ab");
    const char* buffer = s;
    s += String();
    EXPECT_EQ(static_cast<const char*>(s), buffer);
    s += String("cd");
    EXPECT_STREQ(s, "abcd");
    s += s;
    EXPECT_STREQ(s, "abcdabcd");
    EXPECT_STREQ(String("x") + String("yz"), "xyz");
    String e("gone");
    e.erase();
    EXPECT_TRUE(e.empty());
}

// Saved writes a String to a real file in a scratch folder. Loaded reads bytes back through a
// one-entry program resource table. TearDown clears that table, so a test that stops early does
// not leave it installed for the next one.
class StringFileTest : public testing::Test {
protected:
    void TearDown() override { qel::SetProgramResources(nullptr); }

    Bytes Saved(const String& s) {
        const std::string path = scratch.File("string.bin");
        {
            File out(path.c_str(), File::Writing);
            // The inner block closes the File before ReadAll runs, so the saved bytes are all on
            // disk.
            s.Save(out);
        }
        return ScratchFolder::ReadAll(path);
    }

    // Loads into a String holding before; answers the text and the file's error.
    std::pair<std::string, bool> Loaded(const Bytes& data, const char* before) {
        // The bytes are offered as an RCDATA resource named string.dat, and File opens it by that
        // name. The table is uninstalled as soon as the File is open, before Load runs.
        const qel::ResourceEntry entry{"RCDATA", "string.dat", data.data(), static_cast<std::uint32_t>(data.size())};
        const qel::ResourceTable table{&entry, 1};
        qel::SetProgramResources(&table);
        File in("string.dat", File::Reading);
        qel::SetProgramResources(nullptr);
        String s(before);
        s.Load(in);
        return {std::string(s), in.HasError()};
    }

    ScratchFolder scratch;
};

// The format is a 4-byte little-endian length followed by the characters, with no terminator.
// "abc" gives 3,0,0,0 then a, b, c. Loading over a longer old text must replace it completely.
TEST_F(StringFileTest, SavedAsLengthAndBytes) {
    EXPECT_EQ(Saved(String("")), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(Saved(String("abc")), (Bytes{3, 0, 0, 0, 'a', 'b', 'c'}));
    EXPECT_EQ(Loaded(Saved(String("abc")), ""), std::make_pair(std::string("abc"), false));
    EXPECT_EQ(Loaded(Saved(String("abc")), "a longer name"), std::make_pair(std::string("abc"), false));
}

TEST_F(StringFileTest, StoredEmptyTextKeepsTheOldOne) {
    // A stored length of zero keeps the String's previous text, and it is not an error.
    EXPECT_EQ(Loaded({0, 0, 0, 0}, "Player"), std::make_pair(std::string("Player"), false));
}

// Each case must leave "kept" untouched and set the file's error. The cases cover negative
// lengths, a length far past the data, a length of 4 with only 3 bytes left, and a length field
// only 2 bytes long.
TEST_F(StringFileTest, LengthTheFileCannotHoldIsRefused) {
    struct Case {
        const char* what;
        Bytes data;
    };
    const Case cases[] = {
        {"negative", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}},
        {"most negative", {0, 0, 0, 0x80, 'a'}},
        {"huge", {0xFF, 0xFF, 0xFF, 0x7F, 'a'}},
        {"one too long", {4, 0, 0, 0, 'a', 'b', 'c'}},
        {"length cut short", {3, 0}},
    };
    for (const Case& c : cases) {
        auto [text, failed] = Loaded(c.data, "kept");
        EXPECT_EQ(text, "kept") << c.what;
        EXPECT_TRUE(failed) << c.what;
    }
}

// Null gives an empty but non-null wide text. Bytes above 0x7F must widen to the characters shown
// in the expected wide literal. Copying and assignment from a null-built UString must carry the
// text unchanged.
TEST(UString, WidensTheAnsiCodePage) {
    UString none(nullptr);
    ASSERT_NE(static_cast<const wchar_t*>(none), nullptr);
    EXPECT_EQ(std::wcslen(none), 0u);
    UString text("\\Art Assets\\caf\xE9 \x80\x99");
    EXPECT_STREQ(text, L"\\Art Assets\\caf\u00E9 \u20AC\u2122");
    UString copy(text);
    UString assigned(nullptr);
    assigned = copy;
    EXPECT_STREQ(assigned, text);
}

}  // namespace
