// SPDX-License-Identifier: Zlib
#include <functional>
#include <memory>

#include "LogicFixture.h"
#include "logic/Behavior.h"
#include "logic/StateMachineTraverser.h"

namespace logictest {
namespace {

// Callbacks reach the Behavior under test through this pointer, so each test that uses them sets
// it before calling Update; the callbacks then change the very list that is being run.
Behavior* list = nullptr;

void F0(void*) { trace.push_back("f0"); }
void F1(void*) { trace.push_back("f1"); }
void F2(void*) { trace.push_back("f2"); }
// Adds function 2 while Update is running, to show that an entry appended during a pass still runs
// in that same pass.
void AppendsF2(void*) {
    trace.push_back("f0+");
    list->AddFunction(2, true);
}
// Switches function 2 off from inside a pass; an entry already run in this pass is not undone, and
// later passes skip it.
void SwitchesOffF2(void*) {
    trace.push_back("f1-");
    list->FunctionActiveStatus(2, false);
}
// Calls Clear from inside Update; the tests expect it to be refused and reported, with the list
// left as it was.
void Clears(void*) {
    trace.push_back("clear");
    list->Clear();
}
// Assigns an empty Behavior from inside Update; the tests expect it to be refused like Clear.
void Assigns(void*) {
    trace.push_back("assign");
    *list = Behavior();
}
// Adds every function number from 0 to 19 that is not yet in the list, each inactive. The first
// call adds all twenty and later calls add none, so a list that held only this timer grows from 1
// to 21 entries.
void TimerAppends(void*) {
    trace.push_back("t");
    for (unsigned int n = 0; n < 20; ++n)
        if (!list->IsFunctionAdded(n)) list->AddFunction(n, false);
}
// Records its int argument after an "s", so the trace shows each time a state action runs.
void Act(int e, void*) { trace.push_back("s" + std::to_string(e)); }

// Two kinds of engine object, and a function written for one of them.
struct Crate : node {};
struct Barrel : node {};
// Records "crate" when qel::OwnerAs accepts the owner as a Crate and "refused" otherwise. The test
// at the end expects it to refuse a Barrel that the engine passes in.
void CrateFunction(void* owner) { trace.push_back(qel::OwnerAs<Crate>(owner) != nullptr ? "crate" : "refused"); }
// Fits the same check into the signature a state action needs.
void CrateAction(int, void* owner) { CrateFunction(owner); }
// An edge condition that always holds, so the machine takes an edge on every Update.
bool Always(void*) { return true; }

class BehaviorTest : public LogicTest {
protected:
    // Functions 0..2 (and empty slots up to 19), one two-state machine that
    // alternates every frame, timers 0 (3 frames) and 1 (1000 ms, periodic).
    void FillTables() {
        // Bounds are size minus one: maxFIndex 19, maxSMIndex 0, maxTMIndex 1. Function slots 3 to
        // 19 stay unfilled.
        MakeTables(20, 1, 2);
        FArray[0] = reinterpret_cast<void*>(&F0);
        FArray[1] = reinterpret_cast<void*>(&F1);
        FArray[2] = reinterpret_cast<void*>(&F2);
        // Each state's edge leads to the other state, so the machine alternates between states 0
        // and 1.
        State s0(&Act), s1(&Act);
        s0.AddEdge(Edge(1, &Always, false));
        s1.AddEdge(Edge(0, &Always, false));
        SMArray[0].AddState(s0);
        SMArray[0].AddState(s1);
        TMArray[0] = Timer(reinterpret_cast<BehaviorFunction>(FArray[1]), 3, 0, true, 0);
        // With frameRate at 60, the 1000 ms of this timer become 60 frames, as
        // AddedEntriesKeepTheirFlagsAndAnswerByNumber expects.
        TMArray[1] = Timer(reinterpret_cast<BehaviorFunction>(FArray[2]), 1000, 1, true, 1);
    }

    // Saves the Behavior into a temporary file and returns the bytes, so that two states can be
    // compared byte for byte.
    Bytes Saved(Behavior& b) {
        return Written([&](File& f) { b.Save(f); });
    }
};

// What every numbered operation is, for the refusal table.
struct Operation {
    // The signature that the refusal report must name as its target.
    const char* target;
    int kind;  // 0 function, 1 state machine, 2 timer
    bool isAdd;
    bool isQuery;  // Is*Added: no "not added" test
    // Runs the operation with fixed other arguments and widens any result to long long, so every
    // operation can be compared with refusedAnswer.
    std::function<long long(Behavior&, unsigned int)> call;
    // What a refused call must return: 0 for every operation except GetCurrentState, which must
    // give -1.
    long long refusedAnswer;
};

// Indexed by Operation::kind.
const char* const kindWords[] = {"function", "state machine", "timer"};

// One entry for each of the sixteen Behavior operations that take an entry number.
std::vector<Operation> Operations() {
    return {
        {"void Behavior::AddFunction(unsigned int,bool)", 0, true, false,
         [](Behavior& b, unsigned int n) {
             b.AddFunction(n, true);
             return 0LL;
         },
         0},
        {"void Behavior::AddStateMachine(unsigned int,bool)", 1, true, false,
         [](Behavior& b, unsigned int n) {
             b.AddStateMachine(n, true);
             return 0LL;
         },
         0},
        {"void Behavior::AddTimer(unsigned int,bool)", 2, true, false,
         [](Behavior& b, unsigned int n) {
             b.AddTimer(n, true);
             return 0LL;
         },
         0},
        {"bool Behavior::IsFunctionAdded(unsigned int)", 0, false, true,
         [](Behavior& b, unsigned int n) { return (long long)b.IsFunctionAdded(n); }, 0},
        {"bool Behavior::IsStateMachineAdded(unsigned int)", 1, false, true,
         [](Behavior& b, unsigned int n) { return (long long)b.IsStateMachineAdded(n); }, 0},
        {"bool Behavior::IsTimerAdded(unsigned int)", 2, false, true,
         [](Behavior& b, unsigned int n) { return (long long)b.IsTimerAdded(n); }, 0},
        {"void Behavior::FunctionActiveStatus(unsigned int,bool)", 0, false, false,
         [](Behavior& b, unsigned int n) {
             b.FunctionActiveStatus(n, true);
             return 0LL;
         },
         0},
        {"void Behavior::StateMachineActiveStatus(unsigned int,bool)", 1, false, false,
         [](Behavior& b, unsigned int n) {
             b.StateMachineActiveStatus(n, true);
             return 0LL;
         },
         0},
        {"void Behavior::TimerActiveStatus(unsigned int,bool)", 2, false, false,
         [](Behavior& b, unsigned int n) {
             b.TimerActiveStatus(n, true);
             return 0LL;
         },
         0},
        {"bool Behavior::FunctionActiveStatus(unsigned int)", 0, false, false,
         [](Behavior& b, unsigned int n) { return (long long)b.FunctionActiveStatus(n); }, 0},
        {"bool Behavior::StateMachineActiveStatus(unsigned int)", 1, false, false,
         [](Behavior& b, unsigned int n) { return (long long)b.StateMachineActiveStatus(n); }, 0},
        {"bool Behavior::TimerActiveStatus(unsigned int)", 2, false, false,
         [](Behavior& b, unsigned int n) { return (long long)b.TimerActiveStatus(n); }, 0},
        {"void Behavior::ResetTimer(unsigned int index, unsigned int delay, TimerMode mode)", 2, false, false,
         [](Behavior& b, unsigned int n) {
             b.ResetTimer(n, 5, 1);
             return 0LL;
         },
         0},
        {"unsigned int Behavior::TimeRemaining(unsigned int index)", 2, false, false,
         [](Behavior& b, unsigned int n) { return (long long)b.TimeRemaining(n); }, 0},
        {"void Behavior::ChangeState(unsigned int,unsigned int)", 1, false, false,
         [](Behavior& b, unsigned int n) {
             // State 1 exists in machine 0, so only the machine number decides whether the call is
             // refused.
             b.ChangeState(n, 1);
             return 0LL;
         },
         0},
        {"int Behavior::GetCurrentState(unsigned int index)", 1, false, false,
         [](Behavior& b, unsigned int n) { return (long long)b.GetCurrentState(n); }, -1},
    };
}

// Numbers are shown as %d shows them.
std::string Message(const char* pattern, int kind, unsigned int n) {
    // The cast makes 4294967295 read as -1, so kind 2 with that number gives "The timer -1 cannot
    // be found.".
    return std::string("The ") + kindWords[kind] + " " + std::to_string(static_cast<int>(n)) + " " + pattern;
}

TEST_F(BehaviorTest, EveryNumberedOperationRefusesWithItsOwnReport) {
    struct Situation {
        const char* name;
        bool emptyTables;
        unsigned int number;
        bool secondTest;  // the number is found: "already added" or "not added"
    };
    // Empty tables leave every bound at -1. Number 20 lies past all three filled bounds (19, 0 and
    // 1). 4294967295 becomes -1 when cast to int, so it must still be refused. Number 0 exists in
    // every filled table.
    const Situation situations[] = {
        {"empty tables", true, 0, false},
        {"beyond the bound", false, 20, false},
        {"far beyond the bound", false, 4294967295u, false},
        {"not added / already added", false, 0, true},
    };
    for (const Situation& s : situations) {
        for (const Operation& op : Operations()) {
            // Tables and Behavior are rebuilt for each pair, so no operation sees what an earlier
            // one left behind.
            if (s.emptyTables)
                MakeTables(0, 0, 0);
            else
                FillTables();
            Behavior b;
            const bool secondTest = s.secondTest;
            // For the Add operations the second test is "already added".
            if (secondTest && op.isAdd) op.call(b, s.number);
            // This count includes that first add, so the check after the call shows that a refused
            // call adds and removes nothing.
            const unsigned int countBefore = b.Count();
            // Clears the report so that only the measured call's report is compared.
            ClearReport();
            const long long answer = op.call(b, s.number);
            std::string expected;
            // For an Is*Added query on a number that exists but was not added, expected stays
            // empty: the query answers false and reports nothing.
            if (!secondTest)
                expected = Message("cannot be found.", op.kind, s.number);
            else if (op.isAdd)
                expected = Message("has already been added.", op.kind, s.number);
            else if (!op.isQuery)
                expected = Message("has not been added.", op.kind, s.number);
            const std::string where = std::string(s.name) + ": " + op.target;
            EXPECT_EQ(ReportedMessage(), expected) << where;
            EXPECT_EQ(ReportedTarget(), expected.empty() ? "" : op.target) << where;
            EXPECT_EQ(answer, op.refusedAnswer) << where;
            EXPECT_EQ(b.Count(), countBefore) << where;
        }
    }
}

TEST_F(BehaviorTest, AddedEntriesKeepTheirFlagsAndAnswerByNumber) {
    FillTables();
    // At 60 frames per second, timer 1's 1000 ms become the 60 frames checked below.
    frameRate = 60;
    Behavior b;
    b.AddFunction(1, false);
    b.AddTimer(1, true);
    b.AddStateMachine(0, true);
    b.AddFunction(1, true);  // refused: the first entry stays inactive
    EXPECT_EQ(b.Count(), 3u);
    EXPECT_TRUE(b.IsFunctionAdded(1));
    EXPECT_FALSE(b.FunctionActiveStatus(1));
    EXPECT_TRUE(b.TimerActiveStatus(1));
    EXPECT_EQ(b.TimeRemaining(1), 60u);  // 1000 ms in frames
    EXPECT_EQ(b.GetCurrentState(0), 0);
    // Only the machine's action writes to the trace. Function 1 is inactive, and timer 1 is still
    // about 60 frames from running function 2.
    b.Update(nullptr);
    EXPECT_EQ(trace, std::vector<std::string>{"s1"});  // the inactive function did not run
    b.FunctionActiveStatus(1, true);
    b.ResetTimer(1, 50, 0);
    EXPECT_EQ(b.TimeRemaining(1), 2u);
    b.ChangeState(0, 1);
    EXPECT_EQ(b.GetCurrentState(0), 1);

    // Clear removes every entry, so adding function 1 again makes a new entry with the new active
    // flag.
    b.Clear();
    EXPECT_EQ(b.Count(), 0u);
    EXPECT_FALSE(b.IsFunctionAdded(1));
    b.AddFunction(1, true);
    EXPECT_EQ(b.Count(), 1u);
    EXPECT_TRUE(b.FunctionActiveStatus(1));
}

TEST_F(BehaviorTest, UpdateRunsEntriesInOrderIncludingThoseAddedMeanwhile) {
    FillTables();
    FArray[0] = reinterpret_cast<void*>(&AppendsF2);
    FArray[1] = reinterpret_cast<void*>(&SwitchesOffF2);
    Behavior b;
    list = &b;
    b.AddFunction(0, true);
    // Function 0 appends function 2 during this pass, and the trace shows function 2 running in
    // the same pass.
    b.Update(nullptr);
    EXPECT_EQ(trace, (std::vector<std::string>{"f0+", "f2"}));  // appended, run in the same pass

    Behavior c;
    list = &c;
    c.AddFunction(2, true);
    c.AddFunction(1, true);
    trace.clear();
    c.Update(nullptr);
    c.Update(nullptr);
    // f2 ran before f1 switched it off; in the next pass it is skipped.
    EXPECT_EQ(trace, (std::vector<std::string>{"f2", "f1-", "f1-"}));
}

TEST_F(BehaviorTest, ClearAndAssignmentAreRefusedWhileUpdating) {
    FillTables();
    FArray[0] = reinterpret_cast<void*>(&Clears);
    FArray[1] = reinterpret_cast<void*>(&Assigns);
    Behavior b;
    list = &b;
    b.AddFunction(0, true);
    b.AddFunction(1, true);
    b.AddFunction(2, true);
    // Clear and assignment are both refused, so function 2 still runs and all three entries
    // remain.
    b.Update(nullptr);
    EXPECT_EQ(trace, (std::vector<std::string>{"clear", "assign", "f2"}));
    // The assignment refusal came after the clear refusal, and it is the report left after the
    // pass.
    EXPECT_EQ(ReportedMessage(), "Cannot assign a new value to a behavior while it is running.");
    EXPECT_EQ(ReportedTarget(), "Behavior & Behavior::operator=(const Behavior &)");
    EXPECT_EQ(b.Count(), 3u);
    ClearReport();
    FArray[1] = reinterpret_cast<void*>(&F1);
    Behavior only;
    list = &only;
    only.AddFunction(0, true);
    only.Update(nullptr);
    EXPECT_EQ(ReportedMessage(), "Cannot clear a behavior while it is running.");
    EXPECT_EQ(ReportedTarget(), "void Behavior::Clear()");
    // The flag is cleared after the pass: now both are allowed.
    only.Clear();
    EXPECT_EQ(only.Count(), 0u);
    // Once the pass is over, assignment is allowed: b takes the empty list and its three entries
    // are dropped.
    b = only;
    EXPECT_EQ(b.Count(), 0u);
}

TEST_F(BehaviorTest, APeriodicTimerReloadsAfterItsCallbackGrewTheList) {
    FillTables();
    // Slot 3 lies inside the 20-slot table. TimerAppends adds it with every other slot, all
    // inactive, so only the timer writes to the trace.
    FArray[3] = reinterpret_cast<void*>(&TimerAppends);
    // A 2-frame timer, so six Updates make it fire three times. After each firing it reloads to 2,
    // even though the first firing grew the list to 21 entries.
    TMArray[0] = Timer(&TimerAppends, 2, 0, true, 1);
    Behavior b;
    list = &b;
    b.AddTimer(0, true);
    for (int frame = 0; frame < 6; ++frame) b.Update(nullptr);
    EXPECT_EQ(trace, (std::vector<std::string>{"t", "t", "t"}));
    EXPECT_EQ(b.Count(), 21u);
    EXPECT_EQ(b.TimeRemaining(0), 2u);
}

TEST_F(BehaviorTest, AssignedListsRunTheirStateMachinesIndependently) {
    FillTables();
    Behavior a;
    a.AddStateMachine(0, true);
    a.AddTimer(0, true);
    // Copies are taken after one Update. Later Updates of a must not move b or c, which shows that
    // machine position and timer count are copied, not shared.
    a.Update(nullptr);
    Behavior b;
    b = a;
    Behavior c(a);
    a.Update(nullptr);
    EXPECT_EQ(a.GetCurrentState(0), 1);
    EXPECT_EQ(b.GetCurrentState(0), 0);
    EXPECT_EQ(c.GetCurrentState(0), 0);
    // Timer 0 starts at 3 frames: a has had two Updates and has 1 frame left; the copies have had
    // one and have 2 left.
    EXPECT_EQ(a.TimeRemaining(0), 1u);
    EXPECT_EQ(b.TimeRemaining(0), 2u);
    b.Update(nullptr);
    // Two more Updates carry b's machine 0 → 1 → 0, while a stays in state 1.
    b.Update(nullptr);
    EXPECT_EQ(b.GetCurrentState(0), 0);
    EXPECT_EQ(a.GetCurrentState(0), 1);
    const auto& self = b;  // a self-assignment the compiler does not flag
    b = self;
    // Self-assignment must keep both entries.
    EXPECT_EQ(b.Count(), 2u);
}

TEST_F(BehaviorTest, SaveLoadSaveGivesTheSameBytes) {
    FillTables();
    Behavior original;
    original.AddTimer(1, true);
    original.AddFunction(2, false);
    original.AddStateMachine(0, true);
    original.AddTimer(0, true);
    original.AddFunction(0, true);
    // Five Updates bring timer 1 from 60 to the 55 frames that appear in the head below.
    for (int frame = 0; frame < 5; ++frame) original.Update(nullptr);
    const Bytes saved = Saved(original);

    // The record starts with the entry count and the first entry, a timer.
    const Bytes head = Record().U32(5).I32(1).Bool(true).I32(2).Bool(true).U32(1).U32(55).U32(60).I32(1).I32(2).bytes;
    ASSERT_GE(saved.size(), head.size());
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + static_cast<long>(head.size())), head);

    Behavior loaded;
    loaded.AddFunction(1, true);  // replaced by the load
    ASSERT_TRUE(ReadBack(saved, [&](File& f) { loaded.Load(f); }));
    // Saving again after the load gives the same bytes, which shows the load restored everything
    // that Save writes.
    EXPECT_EQ(Saved(loaded), saved);
    EXPECT_EQ(loaded.Count(), 5u);
    EXPECT_FALSE(loaded.IsFunctionAdded(1));
    EXPECT_FALSE(loaded.FunctionActiveStatus(2));
    EXPECT_EQ(loaded.TimeRemaining(1), original.TimeRemaining(1));
    EXPECT_EQ(loaded.GetCurrentState(0), original.GetCurrentState(0));

    // Both go on alike.
    trace.clear();
    original.Update(nullptr);
    const auto originalTrace = trace;
    trace.clear();
    loaded.Update(nullptr);
    EXPECT_EQ(trace, originalTrace);
    // After one more Update of each, the traces and the saved bytes still match, so machine and
    // timer state were restored exactly.
    EXPECT_EQ(Saved(loaded), Saved(original));
}

TEST_F(BehaviorTest, DamagedRecordsLoadWithoutHarm) {
    FillTables();
    struct Case {
        const char* name;
        Bytes bytes;
        // Whether ReadBack must find the File free of error after the load.
        bool sound;
        // How many entries the load must keep.
        unsigned int count;
    };
    const Case cases[] = {
        {"huge entry count", Record().U32(0xFFFFFFFFu).I32(0).bytes, false, 0},
        {"huge map size", Record().U32(0).U32(0x40000000u).I32(-1).bytes, false, 0},
        {"slot beyond the entries",
         Record().U32(1).I32(0).Bool(true).I32(0).U32(3).I32(-1).I32(0).I32(9).U32(0).U32(0).bytes, false, 1},
        {"slot leading to another kind", Record().U32(1).I32(0).Bool(true).I32(0).U32(0).U32(1).I32(0).U32(0).bytes,
         false, 1},
        {"unknown kind", Record().U32(1).I32(4).Bool(true).I32(9).U32(0).U32(0).U32(0).bytes, true, 1},
        {"function beyond FArray", Record().U32(1).I32(500).Bool(true).I32(0).U32(0).U32(0).U32(0).bytes, true, 1},
        {"traverser of an unknown class",
         Record().U32(1).I32(0).Bool(true).I32(1).Ref("Nothing", 1).U32(0).U32(0).U32(0).bytes, false, 0},
        {"traverser of another class",
         Record()
             .U32(1)
             .I32(0)
             .Bool(true)
             .I32(1)
             .Ref("Behavior", 1)
             .U32(0)
             .U32(0)
             .U32(0)
             .U32(0)
             .U32(0)
             .U32(0)
             .U32(0)
             .bytes,
         false, 0},
        {"one traverser for two entries",
         Record()
             .U32(2)
             .I32(0)
             .Bool(true)
             .I32(1)
             .Ref("StateMachineTraverser", 1)
             .I32(0)
             .I32(0)
             .I32(0)
             .Bool(false)
             .Null()
             .I32(0)
             .Bool(true)
             .I32(1)
             .Ref("StateMachineTraverser", 1)
             .U32(0)
             .U32(0)
             .U32(0)
             .bytes,
         false, 0},
        {"traverser in a state beyond its machine",
         Record()
             .U32(1)
             .I32(0)
             .Bool(true)
             .I32(1)
             .Ref("StateMachineTraverser", 1)
             .I32(0)
             .I32(99)
             .I32(0)
             .Bool(false)
             .Null()
             .U32(0)
             .U32(1)
             .I32(0)
             .U32(0)
             .bytes,
         true, 1},
    };
    for (const Case& c : cases) {
        Behavior b;
        list = &b;
        // list is set because a kept entry may run a callback that uses it during the Updates
        // below.
        const bool sound = ReadBack(c.bytes, [&](File& f) { b.Load(f); });
        EXPECT_EQ(sound, c.sound) << c.name;
        EXPECT_EQ(b.Count(), c.count) << c.name;
        // Whatever was kept runs, answers and saves without harm.
        for (int frame = 0; frame < 3; ++frame) b.Update(nullptr);
        // Numbers 0 to 2 probe queries and ChangeState on whatever entries the load kept.
        for (unsigned int n = 0; n < 3; ++n) {
            b.FunctionActiveStatus(n);
            b.TimeRemaining(n);
            b.GetCurrentState(n);
            b.ChangeState(n, 0);
        }
        Saved(b);
    }
}

TEST_F(BehaviorTest, EveryCutOfASavedBehaviorLoadsWithoutHarm) {
    FillTables();
    Behavior original;
    original.AddStateMachine(0, true);
    original.AddTimer(1, true);
    original.AddFunction(2, true);
    original.Update(nullptr);
    const Bytes saved = Saved(original);
    // Every prefix of the saved bytes, from the empty file up to one byte short, must leave the
    // File in error. The half-loaded Behavior must still survive Update and AddFunction.
    for (std::size_t cut = 0; cut < saved.size(); ++cut) {
        Behavior b;
        EXPECT_FALSE(ReadBack(Bytes(saved.begin(), saved.begin() + static_cast<long>(cut)), [&](File& f) {
            b.Load(f);
        })) << cut;
        b.Update(nullptr);
        b.AddFunction(0, true);
    }
}

TEST_F(BehaviorTest, AMapLoadedFromSmallerTablesRefusesLargerNumbers) {
    FillTables();
    Behavior b;
    // A function map of one slot: function 1 lies beyond it, though within FArray.
    ASSERT_TRUE(ReadBack(Record().U32(0).U32(1).I32(-1).U32(0).U32(0).bytes, [&](File& f) { b.Load(f); }));
    ClearReport();
    b.AddFunction(1, true);
    // The refusal follows the bound from the loaded map, not the FArray bound.
    EXPECT_EQ(ReportedMessage(), "The function 1 cannot be found.");
    b.AddFunction(0, true);
    // Function 0 lies within the loaded map, so it is added.
    EXPECT_EQ(b.Count(), 1u);
}

// A file may bind any function to any object: a function written for one kind
// of owner can tell when the engine runs it for another, as a function or a
// state's action, while a direct call keeps the type its caller gave.
TEST_F(BehaviorTest, FunctionsTellWhatKindOfObjectTheyRunFor) {
    FillTables();
    FArray[0] = reinterpret_cast<void*>(&CrateFunction);
    // Replaces machine 0 with a single-state machine whose action runs CrateAction, so the
    // function and the state action each check their owner once per Update.
    SMArray[0] = StateMachine();
    SMArray[0].AddState(State(&CrateAction));
    Crate crate;
    Barrel barrel;
    Behavior b;
    b.AddFunction(0, true);
    b.AddStateMachine(0, true);

    // This Update takes the owner object, where the other tests pass nullptr; each of the two
    // entries records one result.
    b.Update(crate);
    EXPECT_EQ(trace, (std::vector<std::string>{"crate", "crate"}));
    trace.clear();
    b.Update(barrel);
    EXPECT_EQ(trace, (std::vector<std::string>{"refused", "refused"}));
    trace.clear();
    {
        qel::CallbackOwnerScope running(&barrel, &barrel);
        // The scope names a barrel, yet a direct call with a crate still answers "crate".
        CrateFunction(&crate);
    }
    CrateFunction(&crate);
    EXPECT_EQ(trace, (std::vector<std::string>{"crate", "crate"}));
}

}  // namespace
}  // namespace logictest

namespace logictest {
namespace {

TEST(LogicRegistry, SavedLogicClassesAreMadeAgainByName) {
    for (const char* name : {"Bnode", "Behavior", "StateMachineTraverser"}) {
        // CreateObject makes an object from its saved class name; the unique_ptr owns and deletes
        // it, and ClassName must match the name asked for.
        std::unique_ptr<node> made(File::CreateObject(name));
        ASSERT_NE(made, nullptr) << name;
        EXPECT_STREQ(made->ClassName(), name);
    }
}

}  // namespace
}  // namespace logictest
