// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "foundation/File.h"
#include "foundation/List.h"
#include "foundation/UserError.h"
#include "foundation/Variable.h"
#include "foundation/VariablePTR.h"

namespace {

using RecordBytes = std::string;

// Stand-ins for a map and a sound of the level, known by name.
char mapObject, soundObject;
// Only the addresses are used: the links below compare pointers against them and never dereference
// them.
Map* const levelMap = reinterpret_cast<Map*>(&mapObject);
SoundBase* const levelSound = reinterpret_cast<SoundBase*>(&soundObject);
// The link lambdas have no captures, so the state they touch lives at namespace scope. mapTexts
// collects every variable added to a map's texts. fontBuilds counts font builds. levelAccepts
// decides whether addToLevel takes a variable.
std::vector<Variable*> mapTexts;
int fontBuilds;
List* levelVariables;
bool levelAccepts;

class VariableRecordTest : public testing::Test {
protected:
    void SetUp() override {
        // The directory name carries the process id and the test name, so concurrent runs do not
        // share files.
        dir = std::filesystem::temp_directory_path() / ("qel-variable-" + std::to_string(::getpid()) + "-" +
                                                        testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        mapTexts.clear();
        fontBuilds = 0;
        level = std::make_unique<List>();
        levelVariables = level.get();
        levelAccepts = true;
        // Every Variable call out to maps, sounds, fonts and the level goes through these links.
        // addToLevel adds the variable only when levelAccepts is set, and returns whether it did.
        VariableLinks& l = Variable::links;
        l.findMap = [](const char* name) { return std::strcmp(name, "Level map") == 0 ? levelMap : nullptr; };
        l.mapName = [](const Map* m) { return m == levelMap ? "Level map" : "?"; };
        l.addToMapTexts = [](Map*, Variable* v) { mapTexts.push_back(v); };
        l.findSound = [](const char* name) { return std::strcmp(name, "Click") == 0 ? levelSound : nullptr; };
        l.soundName = [](const SoundBase*) { return "Click"; };
        l.buildFont = [](Variable&) { ++fontBuilds; };
        l.levelVariables = [] { return levelVariables; };
        l.addToLevel = [](Variable* v) {
            if (levelAccepts) levelVariables->add(v);
            return levelAccepts;
        };
    }
    void TearDown() override {
        // The links are reset before the level list is freed, so no hook still points at it.
        Variable::links = VariableLinks();
        level.reset();
        std::filesystem::remove_all(dir);
    }

    std::string PathOf(const char* leaf) const { return (dir / leaf).string(); }

    RecordBytes Saved(Variable& v) {
        std::string path = PathOf("saved.bin");
        {
            File file(path.c_str(), File::Writing);
            file.Write(&v);
            // The file is closed and its result checked before the block ends and the bytes are
            // read back.
            EXPECT_TRUE(file.Close());
        }
        return ReadBytes(path);
    }

    // Loads one object reference from the bytes; null when the file is in error.
    std::unique_ptr<Variable> Loaded(const RecordBytes& bytes, bool* failed = nullptr) {
        std::string path = PathOf("load.bin");
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before File opens them.
        std::ofstream(path, std::ios::binary) << bytes;
        File file(path.c_str(), File::Reading);
        node* n = nullptr;
        file.Read(n);
        file.Claim(n);
        // The node is wrapped whether or not the file is in error, so a partly loaded object is
        // still freed.
        std::unique_ptr<Variable> v(static_cast<Variable*>(n));
        if (failed) *failed = file.HasError();
        return v;
    }

    static RecordBytes ReadBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    static std::string Shown(const Variable& v) { return v.m_DisplayedText ? v.m_DisplayedText : "<none>"; }

    // A text in the middle of a character-by-character effect, with every
    // kind of field set to a value of its own.
    static void Populate(Variable& v) {
        v = "Hello world";
        v.Name("Score");
        v.OnlyIntegerPart(false);
        v.Pause(true);
        v.m_Id = 7;
        v.m_TextMap = levelMap;
        v.m_InWorld = true;
        v.m_FontName = "Courier New";
        v.m_Width = 9;
        v.m_Height = 12.5f;
        v.m_Weight = 700;
        v.m_Italic = 1;
        v.m_Color = 0x010203;
        v.m_ScreenRect = QelRect{1, 2, 3, 4};
        v.m_FrameColor = 0x111111;
        v.m_ShowFrame = true;
        v.m_VScrollOffset = 2;
        v.m_HDeltaScroll = 3;
        v.m_NumberOfLines = 4;
        v.m_Frame = QelRect{10, 20, 300, 400};
        v.m_ArrowRects[2] = tagRECT{5, 6, 7, 8};
        v.m_LinesPerFrame = 6;
        v.m_ArrowsSize = 12;
        v.m_DisplayType = Variable::RespectingWords;
        v.m_EffectType = Variable::CharacterByCharacterEffect;
        v.m_EffectFinished = false;
        // The kept text holds all 11 characters, while the displayed text holds the first 3 and
        // m_ShownCount is 3. The old displayed text is freed because it is replaced outright.
        v.m_KeptText = new char[12];
        std::strcpy(v.m_KeptText, "Hello world");
        delete[] v.m_DisplayedText;
        v.m_DisplayedText = new char[4];
        std::strcpy(v.m_DisplayedText, "Hel");
        v.m_ShownCount = 3;
        v.m_EffectLength = 11;
        v.m_VScrollUpKey = 72;
        v.m_HScrollTriggered = true;
        v.m_NextVScrollOffset = 5;
        v.m_TopMost = true;
        v.m_FirstDelay = 4;
        v.m_SecondDelayCount = 2;
        v.m_ShownLines = 1;
        v.m_LetterSound = levelSound;
        v.m_FrameWidth = 289;
        v.m_PenX = 33;
        v.m_LocalVariableIndex = 0;
        // A heap Variable holding 42 becomes the local variable, which the round-trip test reads
        // back.
        v.LocalVariable(new Variable(42.0));
    }

    std::filesystem::path dir;
    std::unique_ptr<List> level;
};

TEST_F(VariableRecordTest, RoundTripRestoresEveryFieldAndSameBytes) {
    Variable original;
    Populate(original);
    RecordBytes first = Saved(original);
    // failed starts true, so only a load that clears it passes. Saving the loaded copy must
    // reproduce the first bytes, which catches any field read differently from how it was written.
    bool failed = true;
    std::unique_ptr<Variable> loaded = Loaded(first, &failed);
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(failed);
    EXPECT_EQ(Saved(*loaded), first);

    EXPECT_STREQ(loaded->Name(), "Score");
    EXPECT_TRUE(*loaded == "Hello world");
    EXPECT_FALSE(loaded->OnlyIntegerPart());
    EXPECT_TRUE(loaded->Pause());
    EXPECT_EQ(loaded->m_TextMap, levelMap);
    EXPECT_EQ(loaded->m_LetterSound, levelSound);
    EXPECT_STREQ(loaded->m_FontName, "Courier New");
    EXPECT_EQ(loaded->m_Height, 12.5f);
    EXPECT_EQ(loaded->m_ArrowRects[2].bottom, 8);
    EXPECT_EQ(loaded->m_VScrollUpKey, 72);
    EXPECT_EQ(loaded->m_PenX, 33);
    // The effect resumes where it was: 3 characters of the kept text shown.
    EXPECT_EQ(Shown(*loaded), "Hel");
    ASSERT_NE(loaded->m_KeptText, nullptr);
    EXPECT_STREQ(loaded->m_KeptText, "Hello world");
    EXPECT_EQ(loaded->m_TextLength, 11u);
    ASSERT_NE(loaded->LocalVariable(), nullptr);
    EXPECT_EQ(static_cast<double>(*static_cast<Variable*>(loaded->LocalVariable())), 42);
    // A whole record joins its map's texts once and gets a font.
    ASSERT_EQ(mapTexts.size(), 1u);
    EXPECT_EQ(mapTexts[0], loaded.get());
    EXPECT_GE(fontBuilds, 1);
}

TEST_F(VariableRecordTest, FirstRowsHaveTheirFixedLayout) {
    Variable v("hi");
    v.Name("abc");
    v.m_Id = 0x01020304;
    // The expected bytes are little-endian, so m_Id 0x01020304 is stored as 04 03 02 01.
    RecordBytes bytes = Saved(v);
    // Reference header, then the behaviour's record of four empty counts.
    ASSERT_GT(bytes.size(), 36u + 16u + 90u);
    EXPECT_EQ(bytes.substr(0, 9), RecordBytes("Variable\0", 9));
    std::size_t at = 36 + 16;
    EXPECT_EQ(bytes.substr(36, 16), RecordBytes(16, '\0'));
    // The rows are the name "abc" with its length, a 4-byte 2, the text "hi" with its length, a
    // 2-byte 1 and the id.
    RecordBytes rows = RecordBytes("\x03\0\0\0abc", 7) + RecordBytes("\x02\0\0\0", 4) + RecordBytes("\x02\0\0\0hi", 6) +
                       RecordBytes("\x01\0", 2) + RecordBytes("\x04\x03\x02\x01", 4);
    EXPECT_EQ(bytes.substr(at, rows.size()), rows);
    at += rows.size();
    // These 50 bytes are skipped without checking. The defaults after them include the font name
    // "Arial", stored as length 5 plus its letters.
    RecordBytes valueText = bytes.substr(at, 50);
    at += 50;
    RecordBytes after = RecordBytes("\0\0\x01", 3) + RecordBytes("\x05\0\0\0Arial", 9) + RecordBytes("\x06\0\0\0", 4) +
                        RecordBytes("\0\0\x80\x41", 4) + RecordBytes("\x64\0\0\0", 4);
    EXPECT_EQ(bytes.substr(at, after.size()), after);
}

TEST_F(VariableRecordTest, NamesAndEmptyTextsComeBackAsSaved) {
    struct Case {
        const char* name;
        const char* expected;
    } cases[] = {{"FPS", "FPS_COPY"}, {"FPS_COPY", "FPS_COPY"}, {"fps", "fps"}, {"Lives", "Lives"}, {"", ""}};
    for (const Case& c : cases) {
        Variable v("");
        v.Name(c.name);
        std::unique_ptr<Variable> loaded = Loaded(Saved(v));
        ASSERT_TRUE(loaded);
        EXPECT_STREQ(loaded->Name(), c.expected);
        EXPECT_EQ(loaded->GetTag(), Variable::Text);
        EXPECT_TRUE(*loaded == "");
    }
    Variable number(2.5);
    std::unique_ptr<Variable> loaded = Loaded(Saved(number));
    EXPECT_EQ(static_cast<double>(*loaded), 2.5);
    // The number keeps 2.5, but the text shown is "2", its integer part.
    EXPECT_EQ(Shown(*loaded), "2");
}

TEST_F(VariableRecordTest, DecodingEffectsGetTheirIndexArrayBack) {
    // m_IndexArray is never set before saving, so the load must rebuild it from m_EffectLength 5:
    // the entries 0 to 4, then -1 at index 5 as the terminator.
    Variable v("ABCDEFGH");
    v.m_DisplayType = Variable::ConsecutiveCharacters;
    v.m_EffectType = Variable::RandomDecoding;
    v.m_EffectFinished = false;
    v.m_KeptText = new char[9];
    std::strcpy(v.m_KeptText, "ABCDEFGH");
    v.m_EffectLength = 5;
    std::unique_ptr<Variable> loaded = Loaded(Saved(v));
    ASSERT_TRUE(loaded && loaded->m_IndexArray);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(loaded->m_IndexArray[i], i);
    EXPECT_EQ(loaded->m_IndexArray[5], -1);
}

// Each case spoils one count in a populated variable. The load must succeed and bound the count by
// the texts. A shown count of 1000000 shows all 11 characters. A text length of 0xFFFFFFF0 comes
// back as 11. An effect length of -5 gives -1 first. An effect length of 1<<30 puts -1 at index
// 11, right after the 11 characters.
TEST_F(VariableRecordTest, HostileCountsAreBoundedByTheTexts) {
    struct Case {
        const char* name;
        std::function<void(Variable&)> spoil;
        std::function<void(const Variable&)> check;
    } cases[] = {
        {"shown count beyond the text", [](Variable& v) { v.m_ShownCount = 1000000; },
         [](const Variable& v) { EXPECT_EQ(Shown(v), "Hello world"); }},
        {"display length beyond the text", [](Variable& v) { v.m_ShownCount = 0, v.m_TextLength = 0xFFFFFFF0u; },
         [](const Variable& v) { EXPECT_EQ(v.m_TextLength, 11u); }},
        {"negative index count",
         [](Variable& v) { v.m_EffectType = Variable::SequentialDecoding, v.m_EffectLength = -5; },
         [](const Variable& v) { EXPECT_EQ(v.m_IndexArray[0], -1); }},
        {"huge index count", [](Variable& v) { v.m_EffectType = Variable::RandomDecoding, v.m_EffectLength = 1 << 30; },
         [](const Variable& v) { EXPECT_EQ(v.m_IndexArray[11], -1); }},
    };
    for (const Case& c : cases) {
        Variable v;
        Populate(v);
        c.spoil(v);
        bool failed = true;
        std::unique_ptr<Variable> loaded = Loaded(Saved(v), &failed);
        ASSERT_TRUE(loaded) << c.name;
        EXPECT_FALSE(failed) << c.name;
        c.check(*loaded);
    }
}

TEST_F(VariableRecordTest, CorruptRecordsAreRefusedWithoutHarm) {
    Variable v;
    Populate(v);
    v = "UNIQUE_TEXT";
    RecordBytes good = Saved(v);
    // The unique text locates the fields around it: its 4-byte length sits just before it, and the
    // 4-byte tag sits before that.
    std::size_t text = good.find("UNIQUE_TEXT");
    ASSERT_NE(text, RecordBytes::npos);
    std::size_t length = text - 4;
    std::size_t tag = length - 4;

    struct Case {
        const char* name;
        std::size_t offset;
        RecordBytes bytes;
    } cases[] = {
        {"negative text length", length, RecordBytes("\xFF\xFF\xFF\xFF", 4)},
        {"text length beyond the file", length, RecordBytes("\x00\x00\x00\x40", 4)},
        {"unknown tag", tag, RecordBytes("\x07\0\0\0", 4)},
    };
    for (const Case& c : cases) {
        RecordBytes bad = good;
        bad.replace(c.offset, c.bytes.size(), c.bytes);
        bool failed = false;
        std::unique_ptr<Variable> loaded = Loaded(bad, &failed);
        EXPECT_TRUE(failed) << c.name;
    }

    // An effect type outside its list is refused.
    {
        Variable w;
        Populate(w);
        w.m_EffectType = static_cast<Variable::EffectType>(-1);
        bool failed = false;
        Loaded(Saved(w), &failed);
        EXPECT_TRUE(failed);
    }
    // A display type above the list is what the setter stores for "not shown":
    // a save holding one loads back unchanged.
    {
        Variable w;
        Populate(w);
        w.m_DisplayType = static_cast<Variable::DisplayTypes>(9);
        bool failed = false;
        std::unique_ptr<Variable> back = Loaded(Saved(w), &failed);
        EXPECT_FALSE(failed);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->m_DisplayType, 9);
    }

    // Cut anywhere, a record loads as far as it goes, is marked in error and
    // never joins its map.
    for (std::size_t size = 0; size < good.size(); ++size) {
        mapTexts.clear();
        bool failed = false;
        Loaded(good.substr(0, size), &failed);
        EXPECT_TRUE(failed) << size;
        EXPECT_TRUE(mapTexts.empty()) << size;
    }
}

TEST_F(VariableRecordTest, LocalVariableOwnedElsewhereIsRefused) {
    // The record's last field is the local variable's reference; here it
    // names the variable itself, which would then own (and delete) itself.
    Variable v(1.0);
    RecordBytes bytes = Saved(v);
    // A variable with no local variable saves four zero bytes last. Overwriting them with the
    // first 36 bytes, its own reference header, makes the record name itself. The load must fail
    // and leave LocalVariable null.
    ASSERT_EQ(bytes.substr(bytes.size() - 4), RecordBytes(4, '\0'));
    bytes.replace(bytes.size() - 4, 4, bytes.substr(0, 36));
    bool failed = false;
    std::unique_ptr<Variable> loaded = Loaded(bytes, &failed);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(failed);
    EXPECT_EQ(loaded->LocalVariable(), nullptr);

    // A list that names another variable's local variable would own it too.
    std::string path = PathOf("shared.bin");
    {
        Variable owner(2.0);
        owner.LocalVariable(new Variable(3.0));
        File out(path.c_str(), File::Writing);
        // The owner is written with its local variable. Then comes a list of count 1 whose only
        // entry is that same local variable.
        out.Write(&owner);
        out.Write(1u);
        out.Write(owner.LocalVariable());
        EXPECT_TRUE(out.Close());
    }
    File in(path.c_str(), File::Reading);
    node* owner = nullptr;
    in.Read(owner);
    in.Claim(owner);
    ASSERT_NE(owner, nullptr);
    EXPECT_FALSE(in.HasError());
    List list;
    list.Load(in);
    // Loading the owner alone succeeds, but the list must refuse the shared entry and stay empty,
    // so delete owner frees the local variable only once.
    EXPECT_TRUE(in.HasError());
    EXPECT_EQ(list.Count(), 0);
    delete owner;
}

TEST_F(VariableRecordTest, TextFilesExpandTabsAndReadWindowsLineEnds) {
    struct Case {
        const char* name;
        RecordBytes content;
        std::string expected;
    } cases[] = {
        {"tab and line feed", "\t\n", std::string(16, ' ') + "\n"},
        {"CRLF", "one\r\ntwo\r\n", "one\ntwo\n"},
        {"LF", "one\ntwo\n", "one\ntwo\n"},
        {"lone CR", "a\rb", "a\rb"},
        {"one character", "x", "x"},
    };
    for (const Case& c : cases) {
        std::string path = PathOf("text.txt");
        std::ofstream(path, std::ios::binary) << c.content;
        Variable v(1.0);
        // The scroll offsets and the effect flag are set beforehand so the test can see that
        // loading resets them. The variable starts as a number, so the load must turn it into
        // text.
        v.m_HScrollOffset = v.m_VScrollOffset = 9;
        v.m_EffectStarted = true;
        ASSERT_TRUE(v.LoadTextFile(path.c_str())) << c.name;
        EXPECT_EQ(Shown(v), c.expected) << c.name;
        EXPECT_TRUE(v == c.expected.c_str()) << c.name;
        // m_TextLength must count the converted text: "one\r\ntwo\r\n" gives 8, not 10.
        EXPECT_EQ(v.m_TextLength, c.expected.size()) << c.name;
        EXPECT_EQ(v.m_HScrollOffset + v.m_VScrollOffset, 0) << c.name;
        EXPECT_FALSE(v.m_EffectStarted) << c.name;

        // Written back with the system's line ends, it reads the same.
        v.Save(PathOf("back.txt").c_str());
        Variable w;
        ASSERT_TRUE(w.LoadTextFile(PathOf("back.txt").c_str())) << c.name;
        EXPECT_EQ(Shown(w), c.expected) << c.name;
    }
}

TEST_F(VariableRecordTest, UnreadableTextFilesAreReportedAndChangeNothing) {
    std::ofstream(PathOf("empty.txt")).flush();
    // An empty file and a missing file must both fail. Each fills _UE with the "Cannot load the
    // text file" message and LoadTextFile's signature, and leaves the old text and the stale
    // length 99 alone. Load fails on the same paths and on a null path.
    for (std::string name : {PathOf("empty.txt"), PathOf("missing.txt")}) {
        Variable v("kept");
        v.m_TextLength = 99;
        EXPECT_FALSE(v.LoadTextFile(name.c_str()));
        EXPECT_EQ(_UE.ErrorMessage, "Cannot load the text file: " + name + ".");
        EXPECT_STREQ(_UE.TargetFunction, "bool Variable::LoadTextFile(char *)");
        EXPECT_EQ(v.m_TextLength, 99u);
        EXPECT_EQ(Shown(v), "kept");
        EXPECT_FALSE(v.Load(name.c_str()));
    }
    Variable v;
    EXPECT_FALSE(v.Load(static_cast<const char*>(nullptr)));
}

TEST_F(VariableRecordTest, SavingWritesTheShownOrKeptText) {
    Variable shown("shown\ntext");
    // The displayed text is written exactly as shown.
    shown.Save(PathOf("shown.txt").c_str());
    EXPECT_EQ(ReadBytes(PathOf("shown.txt")), "shown\ntext");

    // When nothing is shown, the kept text is written instead. With neither text, no file is
    // created. A null path must return without writing anything.
    Variable kept(static_cast<void*>(&mapObject));  // a pointer shows nothing
    kept.m_KeptText = new char[5];
    std::strcpy(kept.m_KeptText, "kept");
    kept.Save(PathOf("kept.txt").c_str());
    EXPECT_EQ(ReadBytes(PathOf("kept.txt")), "kept");

    Variable nothing;
    nothing.Save(PathOf("nothing.txt").c_str());
    EXPECT_FALSE(std::filesystem::exists(PathOf("nothing.txt")));
    nothing.Save(static_cast<const char*>(nullptr));
}

TEST_F(VariableRecordTest, NamedVariablesOfTheLevel) {
    // Each add puts the variable at the head of the level list, so b1, added after b2, is met
    // before it.
    auto add = [&](const char* name, bool unused) {
        Variable* v = new Variable(1.0);
        v->Name(name);
        v->Unused(unused);
        level->add(v);
        return v;
    };
    Variable* b2 = add("b", true);
    Variable* b1 = add("b", true);
    Variable* a = add("a", false);

    // Search returns the first match in list order and fills _UE with the index 36 message and its
    // own signature when nothing matches.
    EXPECT_EQ(Variable::Search("a"), a);
    EXPECT_EQ(Variable::Search("b"), b1);
    EXPECT_EQ(Variable::Search("zz"), nullptr);
    EXPECT_STREQ(_UE.ErrorMessage, "Variable zz not found.");
    EXPECT_STREQ(_UE.TargetFunction, "Variable* Variable::Search(char *)");

    // Use marks the first unused match. A third Use of "b" finds every match in use and reports
    // the name as not found.
    Variable::Use("b");
    EXPECT_FALSE(b1->Unused());
    EXPECT_TRUE(b2->Unused());
    Variable::Use("b");
    EXPECT_FALSE(b2->Unused());
    _UE.ErrorMessage[0] = '\0';
    Variable::Use("b");  // the name exists, but every one is in use
    EXPECT_STREQ(_UE.ErrorMessage, "Variable b not found.");
    EXPECT_STREQ(_UE.TargetFunction, "void Variable::Use(char *)");

    // A missing name, a null pointer or no argument gives dummyVariablePtr, which can be used at
    // once.
    VariablePTR missing("zz");
    EXPECT_EQ(static_cast<Variable*>(missing), VariablePTR::dummyVariablePtr);
    *missing += 1;  // usable at once
    VariablePTR handle(a);
    EXPECT_EQ(&*handle, a);
    // After a null assignment, the handle must still answer with a's name.
    handle = static_cast<Variable*>(nullptr);
    EXPECT_EQ(handle->Name(), a->Name());
    handle = b1;
    EXPECT_EQ(static_cast<Variable*>(handle), b1);
    EXPECT_EQ(static_cast<Variable*>(VariablePTR(static_cast<Variable*>(nullptr))), VariablePTR::dummyVariablePtr);
    EXPECT_EQ(static_cast<Variable*>(VariablePTR()), VariablePTR::dummyVariablePtr);
}

TEST_F(VariableRecordTest, CreatedVariablesJoinTheLevelAndTheirMap) {
    Variable proto("label");
    proto.Name("label");
    proto.m_TextMap = levelMap;
    // CreateVariable returns a new variable, not the prototype. It sits at the head of the level
    // and joins the prototype's map texts once. CreateText also adds to the level and returns the
    // new head.
    Variable* made = proto.CreateVariable();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, &proto);
    EXPECT_EQ(level->Head(), made);
    ASSERT_EQ(mapTexts.size(), 1u);
    EXPECT_EQ(mapTexts[0], made);
    Variable* alias = proto.CreateText();
    EXPECT_EQ(alias, level->Head());

    // When addToLevel refuses, CreateVariable returns null, and no map or level keeps the copy:
    // the count stays 2.
    levelAccepts = false;  // a refused copy is gone, and no map holds it
    mapTexts.clear();
    EXPECT_EQ(proto.CreateVariable(), nullptr);
    EXPECT_TRUE(mapTexts.empty());
    EXPECT_EQ(level->Count(), 2);
}

}  // namespace
