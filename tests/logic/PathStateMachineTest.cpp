// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "logic/LogicTables.h"
#include "logic/PathStateMachine.h"
#include "logic/PathTablesInternal.h"
#include "world/CollisionSegment.h"

namespace {

struct Link {
    int from, to;
    float length;
};

// Sets every link and expects each one to be accepted, then computes the path tables once. The
// route test below calls it with no links and sets its links afterwards, so that machine computes
// its tables twice.
PathStateMachine Linked(int n, std::initializer_list<Link> links) {
    PathStateMachine m(n);
    for (const Link& l : links) EXPECT_TRUE(m.LinkWeight(l.from, l.to, l.length));
    m.ComputeShortestPath();
    return m;
}

// A fresh machine answers with three kinds of value. On the diagonal it gives distance 0, link
// weight 0 and Via -1. Off the diagonal it gives distance -1 (no path), link weight -1 (no link)
// and Via -2 (no route). A machine of zero stations answers -1 even for station 0, and a negative
// station count is stored as zero.
TEST(PathStateMachine, ANewMachineHasOnlyItsDiagonal) {
    PathStateMachine m(3);
    EXPECT_EQ(m.NumberOfStations(), 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            EXPECT_EQ(m.PathDistance(i, j), i == j ? 0 : -1);
            EXPECT_EQ(m.Via(i, j), i == j ? -1 : -2);
            EXPECT_EQ(m.LinkWeight(i, j), i == j ? 0.0f : -1.0f);
        }
    PathStateMachine none(0);
    none.ComputeShortestPath();
    EXPECT_EQ(none.NumberOfStations(), 0);
    EXPECT_EQ(none.PathDistance(0, 0), -1);
    EXPECT_EQ(PathStateMachine(-4).NumberOfStations(), 0);
}

struct RouteCase {
    const char* name;
    int stations;
    std::vector<Link> links;
    int from, to;
    int distance, via;
};

// Distances are whole numbers made from truncated link lengths. A link of 37.9 gives 37, and two
// links of 1.6 each count 1, so that route gives 2 via station 1. A detour of 4 + 5 = 9 replaces a
// link of 10, but only when strictly shorter, so a link of 9 stays (Via -1). On the chain 0-1-2-3,
// Via names station 2, the last station before the target.
TEST(PathStateMachine, ShortestRoutesOnSmallGraphs) {
    // In the last case 2e9 + 2e9 would overflow an int32, so the distance stops at 2147483647.
    const RouteCase cases[] = {
        {"no link, no path", 3, {{0, 1, 5}}, 0, 2, -1, -2},
        {"direct link truncated", 2, {{0, 1, 37.9f}}, 0, 1, 37, -1},
        {"two hops sum truncated lengths", 3, {{0, 1, 1.6f}, {1, 2, 1.6f}}, 0, 2, 2, 1},
        {"links are one-way", 3, {{0, 1, 1}, {1, 2, 1}}, 2, 0, -1, -2},
        {"shorter detour replaces the link", 3, {{0, 2, 10}, {0, 1, 4}, {1, 2, 5}}, 0, 2, 9, 1},
        {"equal detour keeps the link", 3, {{0, 2, 9}, {0, 1, 4}, {1, 2, 5}}, 0, 2, 9, -1},
        {"zero-length link is a link", 2, {{0, 1, 0}}, 0, 1, 0, -1},
        {"long chain goes through its last middle station", 4, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}}, 0, 3, 3, 2},
        {"first of two equal routes wins", 4, {{0, 1, 1}, {1, 3, 1}, {0, 2, 1}, {2, 3, 1}}, 0, 3, 2, 1},
        // Huge links neither wrap round to short routes nor to "no path".
        {"huge links saturate", 3, {{0, 1, 2.0e9f}, {1, 2, 2.0e9f}}, 0, 2, 2147483647, 1},
    };
    for (const RouteCase& c : cases) {
        PathStateMachine m = Linked(c.stations, {});
        // The return value of LinkWeight is not checked here, because each case's own links are
        // set on the already-built machine.
        for (const Link& l : c.links) m.LinkWeight(l.from, l.to, l.length);
        m.ComputeShortestPath();
        EXPECT_EQ(m.PathDistance(c.from, c.to), c.distance) << c.name;
        EXPECT_EQ(m.Via(c.from, c.to), c.via) << c.name;
    }
}

// Numbers outside 0..1 are refused rather than indexed. Setting a link there returns false,
// reading one returns -1, PathDistance gives -1 and Via gives -2. AddStation fills the next free
// slot, so station 1 keeps its default position (0, 0).
TEST(PathStateMachine, StationNumbersOutsideTheMachineAreHarmless) {
    PathStateMachine m(2);
    EXPECT_FALSE(m.LinkWeight(2, 0, 1.0f));
    EXPECT_FALSE(m.LinkWeight(-1, 0, 1.0f));
    EXPECT_EQ(m.LinkWeight(5, 5), -1.0f);
    EXPECT_EQ(m.PathDistance(7, 0), -1);
    EXPECT_EQ(m.Via(0, 9), -2);
    m.AddStation({3, 4});
    EXPECT_EQ(m.GetStation(0).x, 3.0f);
    EXPECT_EQ(m.GetStation(1).x, 0.0f);  // never added
    // The stations are at (3, 4) and (0, 0), so the distance is sqrt(9 + 16) = 5.
    EXPECT_FLOAT_EQ(m.Distance(0, 1), 5.0f);
}

// The source is destroyed before the copies are read, so each copy must hold its own gate objects.
// The station distance (0,0)-(30,40) is 50, which the shortest-path table keeps as the whole
// number 50.
TEST(PathStateMachine, AssignmentCopiesEverythingAndOwnsItsGates) {
    auto source = std::make_unique<PathStateMachine>(2);
    source->AddStation({0, 0});
    source->AddStation({30, 40});
    source->LinkWeight(0, 1, source->Distance(0, 1));
    source->AddState(State());
    source->AddState(State());
    source->SetStartingState(1);
    // Only the tag 7 and the end x of 10 are read back from the copies below.
    CollisionSegment gate(0, 0, 10, 0, 0, 1, 7);
    source->AddCollisionData(gate);
    source->ComputeShortestPath();

    PathStateMachine copy;
    copy.AddCollisionData(gate);  // replaced by the assignment
    copy = *source;
    PathStateMachine constructed(*source);
    source.reset();
    for (const PathStateMachine* m : {&copy, &constructed}) {
        EXPECT_EQ(m->NumberOfStations(), 2);
        EXPECT_EQ(m->GetNumberOfStates(), 2);
        EXPECT_EQ(m->GetStartingState(), 1);
        EXPECT_EQ(m->PathDistance(0, 1), 50);
        EXPECT_EQ(m->GetStation(1).y, 40.0f);
        ASSERT_EQ(m->Gates().size(), 1u);
        EXPECT_EQ(m->Gates()[0]->Tag(), 7);
        EXPECT_EQ(m->Gates()[0]->EndX(), 10.0f);
    }
    // A self-assignment must keep the single gate rather than drop or duplicate it.
    const auto& self = copy;  // a self-assignment the compiler does not flag
    copy = self;
    EXPECT_EQ(copy.Gates().size(), 1u);
}

// GetPathStateMachine looks up the global table only within 0..maxPSMIndex inclusive. With a bound
// of 1, index 1 is found while 2 and -1 give null. The globals are saved and restored around the
// test so that other tests keep their own table. FreePathStateMachines accepts null.
TEST(PathStateMachine, TablesAreMadeAndFoundWithinTheirBounds) {
    PathStateMachine* table = NewPathStateMachines(2);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table[1].NumberOfStations(), 0);
    PathStateMachine* saved = PSMArray;
    const std::int32_t savedBound = maxPSMIndex;
    PSMArray = table;
    maxPSMIndex = 1;
    EXPECT_EQ(GetPathStateMachine(1), &table[1]);
    EXPECT_EQ(GetPathStateMachine(2), nullptr);
    EXPECT_EQ(GetPathStateMachine(-1), nullptr);
    PSMArray = saved;
    maxPSMIndex = savedBound;
    FreePathStateMachines(table);
    FreePathStateMachines(nullptr);
}

}  // namespace
