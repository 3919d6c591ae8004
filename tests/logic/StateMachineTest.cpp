// SPDX-License-Identifier: Zlib
#include "LogicFixture.h"
#include "logic/StateMachine.h"

namespace logictest {
namespace {

// The fixture adds nothing to LogicTest. It exists so these tests get the shared trace and report
// setup.
class StateMachineTest : public LogicTest {};

void RecordStateAct(int, void*) {}
bool AlwaysYes(void*) { return true; }

// Only indices 0..states-1 are accepted. A refused request returns false and leaves the starting
// state at 0. With one state, index 1 is refused; with no states, so is 0.
TEST_F(StateMachineTest, StartingStateIsSetOnlyForAnExistingState) {
    struct Case {
        int states;
        int requested;
        bool accepted;
        int startingAfter;
    };
    const Case cases[] = {{0, 0, false, 0}, {3, -1, false, 0}, {3, 3, false, 0},
                          {3, 2, true, 2},  {3, 0, true, 0},   {1, 1, false, 0}};
    for (const Case& c : cases) {
        StateMachine m;
        for (int i = 0; i < c.states; ++i) m.AddState(State(&RecordStateAct));
        EXPECT_EQ(m.SetStartingState(c.requested), c.accepted) << c.states << " states, " << c.requested;
        EXPECT_EQ(m.GetStartingState(), c.startingAfter);
        EXPECT_EQ(m.GetNumberOfStates(), c.states);
    }
}

// AddState stores a copy. Edges added to a State object afterwards never reach the machine, while
// the edges present at that moment keep their order.
TEST_F(StateMachineTest, StatesAreCopiedWithTheEdgesTheyHadWhenAdded) {
    StateMachine m;
    State early(&RecordStateAct);
    m.AddState(early);  // added before its edges
    early.AddEdge(Edge(1, &AlwaysYes, false));
    State late(&RecordStateAct);
    late.AddEdge(Edge(0, nullptr, true));
    late.AddEdge(Edge(1, &AlwaysYes, false));
    m.AddState(late);
    late.AddEdge(Edge(0, &AlwaysYes, false));  // after adding: does not reach the machine

    ASSERT_EQ(m.GetNumberOfStates(), 2);
    EXPECT_TRUE(m.States()[0].Edges().empty());
    ASSERT_EQ(m.States()[1].Edges().size(), 2u);
    EXPECT_EQ(m.States()[1].Edges()[0].To(), 0);
    EXPECT_TRUE(m.States()[1].Edges()[0].Unconditional());
    EXPECT_EQ(m.States()[1].Edges()[1].To(), 1);
    EXPECT_EQ(m.States()[1].Edges()[1].Condition(), &AlwaysYes);
}

// A plain Edge gets path kind -1, station -1, key 0xFF and tolerance 2. A plain State gets speed
// 0, key 0xFF, no stop, kind -1 and target -1. The full forms show the argument orders. For Edge:
// target, condition, unconditional, entering-two, key, tolerance, station, kind. For State:
// action, speed, key, target, stop, kind.
TEST_F(StateMachineTest, PlainRecordsKeepThePathDefaults) {
    const Edge plain(3, &AlwaysYes, false);
    EXPECT_EQ(plain.PathKind(), -1);
    EXPECT_EQ(plain.Station(), -1);
    EXPECT_FALSE(plain.EnteringTwo());
    EXPECT_EQ(plain.Key(), 0xFF);
    EXPECT_EQ(plain.Tolerance(), 2u);
    const Edge path(4, nullptr, true, true, 0x1E, 9, 2, 1);
    EXPECT_EQ(path.To(), 4);
    EXPECT_TRUE(path.EnteringTwo());
    EXPECT_EQ(path.Key(), 0x1E);
    EXPECT_EQ(path.Tolerance(), 9u);
    EXPECT_EQ(path.Station(), 2);
    EXPECT_EQ(path.PathKind(), 1);

    const State state(&RecordStateAct);
    EXPECT_EQ(state.Speed(), 0u);
    EXPECT_EQ(state.Key(), 0xFF);
    EXPECT_FALSE(state.Stop());
    EXPECT_EQ(state.PathKind(), -1);
    EXPECT_EQ(state.TargetStation(), -1);
    const State pathState(&RecordStateAct, 4u, 0x2A, 3, true, 0);
    EXPECT_EQ(pathState.NestedMachine(), nullptr);
    EXPECT_EQ(pathState.Speed(), 4u);
    EXPECT_EQ(pathState.Key(), 0x2A);
    EXPECT_EQ(pathState.TargetStation(), 3);
    EXPECT_TRUE(pathState.Stop());
    EXPECT_EQ(pathState.PathKind(), 0);
}

// Copies keep the very same nested-machine pointer, so they share the inner machine. The states
// themselves are copied, so an edge added to the original does not show in the copy.
TEST_F(StateMachineTest, CopiedMachinesShareTheirNestedMachines) {
    StateMachine inner;
    inner.AddState(State(&RecordStateAct));
    StateMachine outer;
    outer.AddState(State(&RecordStateAct, &inner));
    outer.AddState(State(&RecordStateAct));
    outer.SetStartingState(1);

    StateMachine copy;
    copy = outer;
    StateMachine constructed(outer);
    EXPECT_EQ(copy.States()[0].NestedMachine(), &inner);
    EXPECT_EQ(constructed.States()[0].NestedMachine(), &inner);
    EXPECT_EQ(copy.GetStartingState(), 1);
    outer.States()[0].AddEdge(Edge(1, &AlwaysYes, false));
    EXPECT_TRUE(copy.States()[0].Edges().empty());  // the states themselves are copies
}

// The table allocators return default-built elements. Machines have no states and starting state
// 0, timers report running in mode 1 with 0 remaining, and the pointer tables are null-filled.
TEST_F(StateMachineTest, TableAllocatorsBuildDefaultElements) {
    StateMachine* machines = NewStateMachines(3);
    ASSERT_NE(machines, nullptr);
    EXPECT_EQ(machines[2].GetNumberOfStates(), 0);
    EXPECT_EQ(machines[2].GetStartingState(), 0);
    FreeStateMachines(machines);

    Timer* timers = NewTimers(2);
    ASSERT_NE(timers, nullptr);
    EXPECT_TRUE(timers[1].IsRunning());
    EXPECT_EQ(timers[1].GetMode(), 1);
    EXPECT_EQ(timers[1].TimeRemaining(), 0u);
    FreeTimers(timers);

    void** pointers = NewVoidPointers(4);
    node** nodes = NewNodePointers(4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pointers[i], nullptr);
        EXPECT_EQ(nodes[i], nullptr);
    }
    FreeVoidPointers(pointers);
    FreeNodePointers(nodes);
}

// The bound is inclusive, so 5 is within 5 and 6 is not. A bound of -1 admits no index, not even
// the largest unsigned value, and a negative index is within no bound.
TEST_F(StateMachineTest, BoundsCompareAsSignedNumbers) {
    EXPECT_FALSE(WithinBound(0u, -1));
    EXPECT_FALSE(WithinBound(4294967295u, -1));
    EXPECT_FALSE(WithinBound(-1, 5));
    EXPECT_TRUE(WithinBound(0u, 0));
    EXPECT_TRUE(WithinBound(5u, 5));
    EXPECT_FALSE(WithinBound(6u, 5));
}

}  // namespace
}  // namespace logictest
