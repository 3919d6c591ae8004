// SPDX-License-Identifier: Zlib
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "foundation/File.h"
#include "logic/LogicTables.h"
#include "logic/StateMachine.h"
#include "logic/Timer.h"
#include "platform/Resources.h"
#include "runtime/EngineGlobalsInternal.h"

namespace {

// Does nothing; its address is a known non-null value to store in the function tables and compare
// against what the lookups return.
void Behaviour(void*) {}

}  // namespace

TEST(EngineGlobals, TableLookupsAnswerOnlyInsideTheirTables) {
    // Starts with no tables so that leftovers from another test cannot decide the null checks
    // below.
    FreeGameTables();
    // No tables: every lookup is null.
    EXPECT_EQ(GetFunction(0), nullptr);
    EXPECT_EQ(GetStateMachine(0), nullptr);
    EXPECT_EQ(GetTimer(0), nullptr);
    EXPECT_EQ(GetStateFunction(0), nullptr);

    // Each table is paired with a hand-set highest index: FArray has two entries and maxFIndex 1,
    // so 1 is the last index answered and 2 is past the end.
    FArray = NewVoidPointers(2);
    FArray[1] = reinterpret_cast<void*>(&Behaviour);
    maxFIndex = 1;
    SMArray = NewStateMachines(3);
    maxSMIndex = 2;
    TMArray = NewTimers(1);
    maxTMIndex = 0;
    // SMFArray gets no max index here, yet the check on its entry 0 further down expects Behaviour
    // back.
    SMFArray = NewVoidPointers(2);
    SMFArray[0] = reinterpret_cast<void*>(&Behaviour);

    // FArray holds 2 entries, SMArray 3, TMArray 1.
    struct Case {
        int index;
        bool stateMachine, timer;
    };
    // Index -1 is below every table; 0 is inside both; 1 and 2 are inside SMArray (max 2) but past
    // TMArray (max 0); 3 is past both.
    for (const Case& c : {Case{-1, false, false}, Case{0, true, true}, Case{1, true, false}, Case{2, true, false},
                          Case{3, false, false}}) {
        // A hit is the address of the slot inside the table, so it is compared with
        // &SMArray[index].
        EXPECT_EQ(GetStateMachine(c.index), c.stateMachine ? &SMArray[c.index] : nullptr) << c.index;
        EXPECT_EQ(GetTimer(c.index), c.timer ? &TMArray[c.index] : nullptr) << c.index;
        // GetTimerFunction must answer exactly as GetFunction for every index, in range or not:
        // Behaviour for 1, null for -1, 2 and 3.
        EXPECT_EQ(GetTimerFunction(c.index), GetFunction(c.index)) << c.index;
    }
    EXPECT_EQ(GetFunction(-1), nullptr);
    EXPECT_EQ(GetFunction(2), nullptr);
    EXPECT_EQ(GetFunction(1), reinterpret_cast<void*>(&Behaviour));
    EXPECT_EQ(GetStateFunction(0), reinterpret_cast<void*>(&Behaviour));
    EXPECT_EQ(GetEdgeFunction(-1), nullptr);
    // Freed again so that later tests start without these tables.
    FreeGameTables();
}

// Every table and max index is filled first so that each reset below can be seen.
TEST(EngineGlobals, FreeingTheTablesForgetsThemAndCanBeRepeated) {
    FArray = NewVoidPointers(2);
    maxFIndex = 1;
    SMArray = NewStateMachines(2);
    maxSMIndex = 1;
    TMArray = NewTimers(2);
    maxTMIndex = 1;
    NArray = NewNodePointers(2);
    maxNIndex = 1;
    SMFArray = NewVoidPointers(1);
    LVFArray = NewVoidPointers(1);
    // maxPSMIndex and maxMPIndex get no table here; only their reset to -1 is checked.
    maxPSMIndex = 1;
    maxMPIndex = 1;
    // The second round frees tables that are already null and must leave the same null and -1
    // state.
    for (int round = 0; round < 2; ++round) {
        FreeGameTables();
        EXPECT_EQ(FArray, nullptr);
        EXPECT_EQ(SMArray, nullptr);
        EXPECT_EQ(TMArray, nullptr);
        EXPECT_EQ(NArray, nullptr);
        EXPECT_EQ(SMFArray, nullptr);
        EXPECT_EQ(LVFArray, nullptr);
        EXPECT_EQ(maxFIndex, -1);
        EXPECT_EQ(maxSMIndex, -1);
        EXPECT_EQ(maxTMIndex, -1);
        EXPECT_EQ(maxNIndex, -1);
        EXPECT_EQ(maxPSMIndex, -1);
        EXPECT_EQ(maxMPIndex, -1);
        // After freeing, a lookup answers null instead of reading a freed table.
        EXPECT_EQ(GetStateMachine(0), nullptr);
    }
}

TEST(EngineGlobals, BinaryGameFileComesFromTheProgramResourceElseTheDataFolder) {
    const std::string folder = std::filesystem::temp_directory_path().string() + "/qel-gamefile-test";
    std::filesystem::create_directories(folder);
    {
        // The file on disk starts with 'D' and the resource with 'R', so the first byte read tells
        // which source answered.
        std::FILE* f = std::fopen((folder + "/game.dat").c_str(), "wb");
        std::fputc('D', f);
        std::fclose(f);
    }
    static const unsigned char resourceBytes[] = {'R'};
    // One resource of type RCDATA named embedded.dat holding the single byte 'R'.
    static const qel::ResourceEntry entries[] = {{"RCDATA", "embedded.dat", resourceBytes, 1}};
    static const qel::ResourceTable table = {entries, 1};
    qel::SetProgramResources(&table);
    // embedded.dat exists only as a resource and game.dat only in this folder, so each case can be
    // met by one source alone.
    dataFolder = (folder + "/").c_str();

    struct Case {
        const char* name;
        char first;
    };
    for (const Case& c : {Case{"embedded.dat", 'R'}, Case{"game.dat", 'D'}}) {
        CreateBinaryGameFile(c.name);
        ASSERT_NE(_GameFile, nullptr);
        char got = 0;
        _GameFile->Read(got);
        EXPECT_EQ(got, c.first) << c.name;
        // The test owns the opened file; it is nulled after deleting so that the next case and
        // later tests never see a freed pointer.
        delete _GameFile;
        _GameFile = nullptr;
    }
    // Puts the resource table and data folder back so that other tests look up files as before.
    qel::SetProgramResources(nullptr);
    dataFolder = "";
    std::filesystem::remove_all(folder);
}

TEST(EngineGlobals, MainCharacterIsForgottenWhenItsSpriteGoes) {
    int a = 0, b = 0;
    // Two distinct addresses that the test never dereferences; only pointer identity matters to
    // the checks.
    Sprite* first = reinterpret_cast<Sprite*>(&a);
    Sprite* second = reinterpret_cast<Sprite*>(&b);
    pMainCharacter = first;
    // Forgetting a sprite that is not the main character leaves pMainCharacter as it was; only a
    // match clears it.
    ForgetMainCharacter(second);
    EXPECT_EQ(pMainCharacter, first);
    ForgetMainCharacter(first);
    EXPECT_EQ(pMainCharacter, nullptr);
}
