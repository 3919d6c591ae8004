// SPDX-License-Identifier: Zlib
// The game's own block in every save file (gravity, facing, mute, colour), the
// local data of the player in it, and what a missing or damaged "nolt.sav"
// leaves behind: the game exactly as it was.
#include <cstring>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "foundation/File.h"
#include "logic/GuardLD.h"
#include "logic/LogicTables.h"
#include "platform/MessageBox.h"
#include "testing/TestHooks.h"

using namespace gametest;

namespace {

// Snapshot of the four game globals that the save block holds. The defaulted equality compares the
// float exactly.
struct Values {
    float gravity;
    bool facingRight, soundMuted;
    std::int32_t playerColour;
    bool operator==(const Values&) const = default;
};

// Current reads and Set writes the same four globals, so a test can set a state, save, disturb it,
// load and compare.
Values Current() { return {gravity, facingRight, soundMuted, playerColour}; }

void Set(const Values& v) {
    gravity = v.gravity;
    facingRight = v.facingRight;
    soundMuted = v.soundMuted;
    playerColour = v.playerColour;
}

}  // namespace

class LogicSaveTest : public LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        // Message boxes are captured as text in boxes instead of being shown, so tests can count
        // the reports a failed load makes.
        qel::SetMessageBoxObserver(
            [this](const char* text, const char*, qel::MessageBoxIcon) { boxes.emplace_back(text); });
        // One map row and a player give the save a level and a "protag" sprite whose local data
        // Data() reads.
        MakeMap({{640, 400, 0, 400, 0}});
        player = AddPlayer(300, 340, false);
    }
    void TearDown() override {
        // The observer captures this fixture, so it is cleared before the fixture goes away.
        qel::SetMessageBoxObserver({});
        LevelTest::TearDown();
    }

    // Both calls run one after the other, so the file is on disk when Save returns.
    void Save() {
        myGame->SaveGame("nolt.sav");
        myGame->RealSaveGame();
    }
    // A failed load is expected to leave loadRequested false once RealLoadGame has run.
    void Load() {
        myGame->LoadGame("nolt.sav");
        myGame->RealLoadGame();
    }

    // Returns null when the protag's local data is not a PlayerLD.
    PlayerLD* Data() { return dynamic_cast<PlayerLD*>(Sprite::Search("protag")->LocalData()); }

    Sprite* player = nullptr;
    std::vector<std::string> boxes;
};

// As read here, the save starts with a 7-byte magic. Gravity follows as a 4-byte float at offset
// 7, facing at 11, mute at 12 and the colour as a 4-byte integer at 13. The game's block therefore
// ends at byte 17, and the level follows it.
TEST_F(LogicSaveTest, TheFourValuesFollowTheMagicAndComeBackExactly) {
    const Values saved[] = {{0.75f, false, true, 3}, {0.5f, true, false, 0}, {-1.25f, true, true, 4}};
    for (const Values& v : saved) {
        Set(v);
        Save();
        const std::vector<char> file = ReadBytes(folder / "nolt.sav");
        // More than 17 bytes means something follows the game's block.
        ASSERT_GT(file.size(), 17u);
        EXPECT_EQ(std::string(file.data(), 7), "QEL_SAR");
        float g = 0;
        std::int32_t colour = -1;
        std::memcpy(&g, file.data() + 7, 4);
        std::memcpy(&colour, file.data() + 13, 4);
        // Exact float equality holds because the bytes are copied, not converted.
        EXPECT_EQ(g, v.gravity);
        EXPECT_EQ(file[11], v.facingRight ? 1 : 0);
        EXPECT_EQ(file[12], v.soundMuted ? 1 : 0);
        EXPECT_EQ(colour, v.playerColour);

        // Every field differs from the saved set, so any field the load skipped would show up in
        // the comparison.
        Set({0.1f, !v.facingRight, !v.soundMuted, 2});
        Load();
        EXPECT_EQ(Current(), v);
    }
    // A successful save and load raises no message box.
    EXPECT_TRUE(boxes.empty());
}

// PlayerLD's run and jump are written with the save and restored by the load, replacing the values
// of 1 set in between.
TEST_F(LogicSaveTest, ThePlayersRunAndJumpTravelWithTheSave) {
    Data()->run = 5.5f;
    Data()->jump = 9.25f;
    Save();
    Data()->run = 1;
    Data()->jump = 1;
    Load();
    ASSERT_NE(Data(), nullptr);
    EXPECT_FLOAT_EQ(Data()->run, 5.5f);
    EXPECT_FLOAT_EQ(Data()->jump, 9.25f);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LogicSaveTest, AMissingOrDamagedSaveLeavesTheGameAsItWas) {
    const Values saved{0.75f, false, true, 3};
    Set(saved);
    Save();
    const std::vector<char> good = ReadBytes(folder / "nolt.sav");
    struct Case {
        const char* what;
        std::vector<char> bytes;  // empty: no file at all
    };
    std::vector<char> wrongMagic = good;
    wrongMagic[0] = 'X';
    // The cuts fall at 7 bytes, at 12 bytes (inside the 17-byte game block), at 19 bytes (two past
    // it) and at ten bytes short of the end. Each part of the file is therefore broken once.
    const Case cases[] = {
        {"missing", {}},
        {"magic only", std::vector<char>(good.begin(), good.begin() + 7)},
        {"cut inside the game's block", std::vector<char>(good.begin(), good.begin() + 12)},
        {"cut after the game's block", std::vector<char>(good.begin(), good.begin() + 19)},
        {"cut in the level", std::vector<char>(good.begin(), good.end() - 10)},
        {"wrong magic", wrongMagic},
    };
    // Each field differs from saved, so even a partial load of the game's block would change
    // Current.
    const Values running{0.5f, true, false, 1};
    for (const Case& c : cases) {
        // Removing the file first makes the missing case really missing; the other cases write a
        // fresh file.
        std::filesystem::remove(folder / "nolt.sav");
        if (!c.bytes.empty()) WriteBytes(folder / "nolt.sav", c.bytes);
        Set(running);
        boxes.clear();
        Load();
        EXPECT_EQ(Current(), running) << c.what;
        // Each failure yields exactly one message box.
        EXPECT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_FALSE(myGame->loadRequested) << c.what;
        ASSERT_NE(Data(), nullptr) << c.what;
        // The player's run is still the default it had after setup, so the failed load left the
        // player's data alone too.
        EXPECT_FLOAT_EQ(Data()->run, PlayerLD::DefaultRun) << c.what;
    }
}

// Writing a node puts its nul-terminated class name in a 36-byte field, followed by the object's
// own fields as raw bytes in the order shown. Reading the file back builds an object of the named
// class.
TEST_F(LogicSaveTest, LocalDataIsSavedAsItsClassNameAndItsOwnBytes) {
    struct Case {
        node* object;
        const char* className;
        std::vector<char> body;
    };
    PlayerLD player;
    player.run = 2.5f;    // 0x40200000
    player.jump = -1.0f;  // 0xBF800000
    GuardLD guard;
    guard.flag = true;
    guard.valueA = 2.0f;  // 0x40000000
    // PlayerLD's body is its two floats. GuardLD's body is the flag byte followed by its floats;
    // valueB is never set here, so its default 3.0 is what travels.
    const Case cases[] = {
        {&player, "PlayerLD", {0, 0, 0x20, 0x40, 0, 0, char(0x80), char(0xBF)}},
        {&guard, "GuardLD", {1, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40}},
    };
    for (const Case& c : cases) {
        const std::string path = (folder / "local.bin").string();
        {
            File file(path.c_str(), File::Writing);
            file.Write(c.object);
            ASSERT_TRUE(file.Close());
        }
        const std::vector<char> bytes = ReadBytes(path);
        // The size check shows the name field stays 36 bytes whatever the name's length.
        ASSERT_EQ(bytes.size(), 36 + c.body.size()) << c.className;
        // STREQ stops at the first nul, so it checks the name without the padding after it.
        EXPECT_STREQ(bytes.data(), c.className);
        EXPECT_EQ(std::vector<char>(bytes.begin() + 36, bytes.end()), c.body) << c.className;

        File file(path.c_str(), File::Reading);
        node* read = nullptr;
        // Read starts from a null pointer and leaves it pointing at an object made from the stored
        // class name.
        file.Read(read);
        file.Claim(read);
        ASSERT_NE(read, nullptr) << c.className;
        EXPECT_FALSE(file.HasError());
        EXPECT_STREQ(read->ClassName(), c.className);
        if (auto* p = dynamic_cast<PlayerLD*>(read)) {
            EXPECT_EQ(p->run, 2.5f);
            EXPECT_EQ(p->jump, -1.0f);
        }
        if (auto* g = dynamic_cast<GuardLD*>(read)) {
            EXPECT_TRUE(g->flag);
            EXPECT_EQ(g->valueA, 2.0f);
            EXPECT_EQ(g->valueB, 3.0f);
        }
        file.Claim(read);
        // The test deletes the object that was read back.
        delete read;
    }
}

// Cloning a prototype gives a new object with the class defaults, and changes to one clone reach
// neither the prototype nor later clones.
TEST_F(LogicSaveTest, ClonesOfThePrototypesStartFromTheDefaults) {
    node* first = NArray[0]->Clone();
    auto* changed = dynamic_cast<PlayerLD*>(first);
    ASSERT_NE(changed, nullptr);
    changed->run = 9;
    changed->jump = 1;
    node* second = NArray[0]->Clone();
    auto* fresh = dynamic_cast<PlayerLD*>(second);
    ASSERT_NE(fresh, nullptr);
    // PlayerLD's defaults are run 4.25 and jump 11.5, despite the changes made to the first clone.
    EXPECT_EQ(fresh->run, 4.25f);
    EXPECT_EQ(fresh->jump, 11.5f);
    EXPECT_NE(first, second);
    node* guard = NArray[1]->Clone();
    auto* g = dynamic_cast<GuardLD*>(guard);
    ASSERT_NE(g, nullptr);
    // GuardLD's defaults are flag false, valueA 4.0 and valueB 3.0.
    EXPECT_FALSE(g->flag);
    EXPECT_EQ(g->valueA, 4.0f);
    EXPECT_EQ(g->valueB, 3.0f);
    // The caller owns each clone and deletes it.
    delete first;
    delete second;
    delete guard;
}
