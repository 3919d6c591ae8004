// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LogicFixture.h"
#include "foundation/File.h"
#include "logic/Alarm.h"
#include "logic/AlarmPTR.h"
#include "runtime/EngineGlobals.h"
#include "runtime/GameNode.h"
#include "sprites/Sprite.h"
#include "world/CollisionCircle.h"
#include "world/CollisionSegment.h"
#include "world/Map.h"

namespace logictest {
namespace {

// Who set the alarm off, one entry per run of its behaviour.
std::vector<Sprite*> fired;
// Behaviour function 0 treats its owner as the alarm that ran it and appends that alarm's trigger
// sprite at that moment, so each run leaves one entry.
void RecordTrigger(void* owner) { fired.push_back(static_cast<Alarm*>(owner)->TriggerSprite()); }

// kInside covers the zone circle's centre at (50, 50); kOutside lies well clear of it.
const QelRect kInside{40, 40, 60, 60};
const QelRect kOutside{200, 200, 230, 230};

class AlarmTest : public LogicTest {
protected:
    void SetUp() override {
        LogicTest::SetUp();
        MakeTables(1, 0, 0);
        FArray[0] = reinterpret_cast<void*>(&RecordTrigger);
        fired.clear();
        zone.GetBehavior() = Behavior();  // sized for the tables just made
        zone.Name("zone");
        // The circle is centred at (50, 50) with radius 10, so kInside overlaps it.
        zone.AddCollisionData(CollisionCircle(50, 50, 10, 7, 0));
        zone.GetBehavior().AddFunction(0, true);
    }

    // One frame: each sprite's test in order, inside or not.
    void Frame(std::initializer_list<std::pair<Sprite*, bool>> tests) {
        // Each sprite is tested with zero motion, in the order given.
        for (auto [sprite, inside] : tests) zone.Watch(sprite, inside ? kInside : kOutside, 0, 0);
    }

    Alarm zone;
    Sprite a, b;
};

// Each row sets the mode, plays its frames and compares who fired, in order. In once mode, frames
// inside, inside, outside, inside, inside fire on the first and fourth frames only, giving {a, a}.
TEST_F(AlarmTest, ModesFireAsTheContactsSay) {
    struct Row {
        const char* what;
        bool once;
        std::vector<std::vector<std::pair<int, bool>>> frames;  // sprite (0 = a, 1 = b), inside
        std::vector<int> firedBy;                               // sprite of each run, in order
    };
    const Row rows[] = {
        {"every frame while touching", false, {{{0, true}}, {{0, true}}, {{0, false}}, {{0, true}}}, {0, 0, 0}},
        {"once per entry", true, {{{0, true}}, {{0, true}}, {{0, false}}, {{0, true}}, {{0, true}}}, {0, 0}},
        {"two sprites, one staying inside, one clear after it",
         true,
         {{{0, true}, {1, false}}, {{0, true}, {1, false}}, {{0, true}, {1, false}}},
         {0}},
        {"two sprites, the clear one tested first",
         true,
         {{{1, false}, {0, true}}, {{1, false}, {0, true}}, {{1, false}, {0, true}}},
         {0}},
        {"the firer leaves: the other sprite may fire",
         true,
         {{{0, true}, {1, false}}, {{0, false}, {1, true}}, {{0, false}, {1, true}}},
         {0, 1}},
        {"both inside: fires once", true, {{{0, true}, {1, true}}, {{0, true}, {1, true}}}, {0}},
    };
    Sprite* sprites[] = {&a, &b};
    for (const Row& row : rows) {
        // With ExecuteOnce false, every test that finds a sprite inside runs the behaviour.
        zone.ExecuteOnce(row.once);
        fired.clear();
        for (const auto& frame : row.frames)
            for (auto [who, inside] : frame) zone.Watch(sprites[who], inside ? kInside : kOutside, 0, 0);
        std::vector<Sprite*> expected;
        for (int who : row.firedBy) expected.push_back(sprites[who]);
        EXPECT_EQ(fired, expected) << row.what;
        // Clear everybody out so the next row starts armed.
        Frame({{&a, false}, {&b, false}});
    }
}

TEST_F(AlarmTest, SegmentsCountOnlyAgainstTheMotion) {
    Alarm line;
    line.GetBehavior().AddFunction(0, true);
    // A vertical line at x = 50 whose normal points left (-1, 0).
    line.AddCollisionData(CollisionSegment(50, 0, 50, 100, 1, 0, 0));
    // Moving along the normal means moving away from the line, so this test does not fire.
    line.Watch(&a, kInside, -1, 0);  // moving left, along the normal: away
    EXPECT_TRUE(fired.empty());
    line.Watch(&a, kInside, 1, 0);  // moving right, into it
    // Both the rightward move and standing still fire, which makes two runs; the last test, from
    // outside, adds none.
    line.Watch(&a, kInside, 0, 0);  // standing still counts
    line.Watch(&a, kOutside, 1, 0);
    EXPECT_EQ(fired.size(), 2u);
}

// The alarm fires once in once mode and reaches Fired. While it is inactive, neither leaving nor
// re-entering changes the mode or runs the behaviour.
TEST_F(AlarmTest, InactiveOrEmptyAlarmsNeverRunAndKeepTheirMode) {
    zone.ExecuteOnce(true);
    Frame({{&a, true}});
    ASSERT_EQ(zone.Mode(), Alarm::Fired);
    EXPECT_TRUE(zone.ExecuteOnce());
    zone.Active(false);
    Frame({{&a, false}});
    Frame({{&a, true}});
    EXPECT_EQ(zone.Mode(), Alarm::Fired);
    EXPECT_EQ(zone.TriggerSprite(), nullptr);
    EXPECT_EQ(fired.size(), 1u);

    // An alarm without shapes stays Armed and never runs its behaviour, even for a sprite at
    // kInside.
    Alarm empty;
    empty.GetBehavior().AddFunction(0, true);
    empty.ExecuteOnce(true);
    empty.Watch(&a, kInside, 0, 0);
    EXPECT_EQ(empty.Mode(), Alarm::Armed);
    EXPECT_EQ(fired.size(), 1u);
}

// Forgetting the firer clears the trigger sprite. The next frame, with only b outside, then finds
// nobody inside and re-arms.
TEST_F(AlarmTest, ForgottenFirerLetsTheAlarmReArm) {
    zone.ExecuteOnce(true);
    Frame({{&a, true}, {&b, false}});
    zone.ForgetSprite(&a);
    EXPECT_EQ(zone.TriggerSprite(), nullptr);
    Frame({{&b, false}});
    EXPECT_EQ(zone.Mode(), Alarm::Armed);
}

// The zero-length segment from (5, 5) to (5, 5) is dropped. The last shape added becomes the head,
// so the real segment comes first and the circle second.
TEST_F(AlarmTest, ShapesAreAddedNewestFirstAndEmptySegmentsDropped) {
    Alarm alarm;
    alarm.AddCollisionData(CollisionSegment(5, 5, 5, 5, 1, 0, 0));
    alarm.AddCollisionData(CollisionCircle(3, 3, 0, 2, 0));
    alarm.AddCollisionData(CollisionSegment(0, 0, 10, 0, 3, 0, 0));
    ASSERT_EQ(alarm.Shapes().Count(), 2);
    EXPECT_EQ(static_cast<CollisionData*>(alarm.Shapes().Head())->Type(), CollisionData::SegmentKind);
    EXPECT_EQ(static_cast<CollisionCircle*>(alarm.Shapes().Head()->Next())->Radius(), 0.0f);
    // A radius-0 circle still marks its centre.
    alarm.GetBehavior().AddFunction(0, true);
    // The rect from (0, 0) to (4, 4) contains the radius-0 circle's centre at (3, 3), so it fires.
    alarm.Watch(&a, QelRect{0, 0, 4, 4}, 0, 0);
    EXPECT_EQ(fired.size(), 1u);
}

// Both the constructor taking a pointer and assignment copy the name, id, mode, shown flag, shapes
// and behaviour. The copy's trigger sprite reads null.
TEST_F(AlarmTest, CopiesTakeEverythingButTheTriggerSprite) {
    zone.Id(4);
    zone.ExecuteOnce(true);
    zone.ShowCollision(true);
    Frame({{&a, true}});
    ASSERT_EQ(zone.TriggerSprite(), &a);
    Alarm copy(&zone);
    EXPECT_STREQ(copy.Name(), "zone");
    EXPECT_EQ(copy.Id(), 4);
    EXPECT_EQ(copy.Mode(), Alarm::Fired);
    EXPECT_TRUE(copy.ShowCollision());
    EXPECT_EQ(copy.Shapes().Count(), 1);
    EXPECT_EQ(copy.GetBehavior().Count(), 1u);
    EXPECT_EQ(copy.TriggerSprite(), nullptr);
    Alarm assigned;
    assigned = zone;
    EXPECT_STREQ(assigned.Name(), "zone");
    EXPECT_EQ(assigned.Shapes().Count(), 1);
}

TEST_F(AlarmTest, SaveAndLoadKeepAFiredAlarmFired) {
    zone.Id(9);
    zone.ExecuteOnce(true);
    zone.AddCollisionData(CollisionSegment(0, 0, 10, 0, 3, 0, 0));
    Frame({{&a, true}});
    // The trigger sprite is cleared before saving so that the written record holds a null trigger.
    zone.TriggerSprite(nullptr);
    const Bytes bytes = Written([&](File& f) { f.Write(static_cast<node*>(&zone)); });
    node* loaded = nullptr;
    ASSERT_TRUE(ReadBack(bytes, [&](File& f) {
        f.Read(loaded);
        // Claim takes the loaded object out of the file's hands, so deleting it at the end is this
        // test's job.
        f.Claim(loaded);
    }));
    ASSERT_NE(loaded, nullptr);
    auto* alarm = dynamic_cast<Alarm*>(loaded);
    ASSERT_NE(alarm, nullptr);
    EXPECT_STREQ(alarm->Name(), "zone");
    EXPECT_EQ(alarm->Id(), 9);
    EXPECT_EQ(alarm->Mode(), Alarm::Fired);
    // The loaded alarm holds two shapes: the circle from set-up and the segment added here.
    EXPECT_EQ(alarm->Shapes().Count(), 2);
    EXPECT_EQ(alarm->GetBehavior().Count(), 1u);
    // Still fired: a sprite inside does not run it again.
    alarm->Watch(&b, kInside, 0, 0);
    EXPECT_EQ(fired.size(), 1u);
    delete alarm;
}

TEST_F(AlarmTest, CorruptRecordLeavesAnAlarmThatNeverFires) {
    Alarm plain;
    plain.Name("bad");
    plain.AddCollisionData(CollisionCircle(50, 50, 10, 7, 0));
    Bytes bytes = Written([&](File& f) { plain.Save(f); });
    // The execute mode sits after the shapes and the null trigger: behaviour,
    // id, name, active, list, null, then the mode. Make it 7.
    const std::size_t modeAt = bytes.size() - (4 + 1 + 4 + 4);
    bytes[modeAt] = 7;
    Alarm loaded;
    // ReadBack reports the failure. The alarm left behind is inactive and has no shapes, so
    // watching it runs nothing.
    EXPECT_FALSE(ReadBack(bytes, [&](File& f) { loaded.Load(f); }));
    EXPECT_FALSE(loaded.Active());
    EXPECT_EQ(loaded.Shapes().Count(), 0);
    loaded.Watch(&a, kInside, 0, 0);
    EXPECT_TRUE(fired.empty());
}

TEST_F(AlarmTest, LocalDataNamingTheAlarmItselfOrItsMapIsRefused) {
    // A stored reference: class name in 32 bytes, then the id.
    auto reference = [](const char* name, std::uint8_t id) {
        // The class name is zero-padded to 32 bytes, and the 4-byte id follows with its first byte
        // set.
        Bytes r(32, 0);
        for (std::size_t i = 0; name[i] != 0; ++i) r[i] = static_cast<unsigned char>(name[i]);
        r.insert(r.end(), {id, 0, 0, 0});
        return r;
    };
    // The alarm's record ends with its local data: a null reference here,
    // replaced by a reference to an object already being read.
    const Bytes alarmRecord = Written([&](File& f) { zone.Save(f); });
    Bytes aimedAtItself = reference("Alarm", 1);
    // The zone's record loses its trailing null reference and is wrapped in an outer reference to
    // Alarm id 1. Appending that same reference makes the local data name the object that is being
    // read.
    aimedAtItself.insert(aimedAtItself.end(), alarmRecord.begin(), alarmRecord.end() - 4);
    const Bytes self = reference("Alarm", 1);
    aimedAtItself.insert(aimedAtItself.end(), self.begin(), self.end());

    Map map;
    // The zone is saved inside the map, and the map is written through a reference, so the inner
    // record's local data can be aimed at the enclosing Map id 1.
    map.Add(zone);
    Bytes aimedAtItsMap = Written([&](File& f) { f.Write(static_cast<node*>(&map)); });
    // Inside the map the shapes get other ids: the record's tail (mode, shown
    // flag, local-data index and reference) is found instead.
    const Bytes tail(alarmRecord.end() - 13, alarmRecord.end());
    const auto at = std::search(aimedAtItsMap.begin(), aimedAtItsMap.end(), tail.begin(), tail.end());
    ASSERT_NE(at, aimedAtItsMap.end());
    const auto end = at + std::ptrdiff_t(tail.size());
    // The null reference that ends the found tail is replaced in place by the reference to the
    // map.
    const auto nullLocalData = aimedAtItsMap.erase(end - 4, end);
    const Bytes mapReference = reference("Map", 1);
    aimedAtItsMap.insert(nullLocalData, mapReference.begin(), mapReference.end());

    for (const Bytes* bytes : {&aimedAtItself, &aimedAtItsMap}) {
        node* loaded = nullptr;
        // A refused record: the file frees what it made inside, each object
        // once; the object the read returned is the caller's.
        EXPECT_FALSE(ReadBack(*bytes, [&](File& f) { f.Read(loaded); }));
        // Even a refused read hands back its outer object, which the caller must delete.
        EXPECT_NE(loaded, nullptr);
        delete loaded;
    }
}

TEST_F(AlarmTest, SearchFindsOnlyAdoptedAlarms) {
    GameNode level;
    // Search looks through the level held in gNode, so the level must be set there first.
    gNode = &level;
    Sprite* holder = new Sprite();
    holder->Name("holder");
    // The holder sits in display list 3, and its alarms list is what makes the two alarms
    // findable.
    level.DisplayList(3).add(holder);
    Alarm first, second;
    first.Name("first");
    second.Name("second");
    holder->alarms.Add(&first);
    holder->alarms.Add(&second);

    EXPECT_EQ(Alarm::Search("second"), &second);
    EXPECT_EQ(Alarm::Search("second", "holder"), &second);
    ClearReport();
    EXPECT_EQ(Alarm::Search("zone"), nullptr);  // exists, but no sprite adopted it
    EXPECT_EQ(ReportedMessage(), "Alarm zone not found.");
    // The report names the exact signature of each Search overload, so the one-argument and
    // two-argument forms are told apart.
    EXPECT_EQ(ReportedTarget(), "Alarm * Alarm::Search(const char *)");
    ClearReport();
    EXPECT_EQ(Alarm::Search("third", "holder"), nullptr);
    EXPECT_EQ(ReportedTarget(), "Alarm* Alarm::Search(const char *,const char *)");

    AlarmPTR handle("second");
    EXPECT_EQ(static_cast<Alarm*>(handle), &second);
    AlarmPTR missing("nowhere");
    // A name that matches no alarm leaves the handle on the shared dummy alarm instead of null.
    EXPECT_EQ(static_cast<Alarm*>(missing), AlarmPTR::dummyAlarmPtr);
    // Assigning null leaves the handle on the alarm it already held.
    handle = nullptr;
    EXPECT_EQ(static_cast<Alarm*>(handle), &second);
    handle = &first;
    EXPECT_STREQ(handle->Name(), "first");

    // The alarms list is cleared while first and second are still alive, and gNode is reset so no
    // later test sees this stack level.
    holder->alarms.Clear();
    level.DisplayList(3).del();
    gNode = nullptr;
}

TEST_F(AlarmTest, UnknownLocalVariableIsReported) {
    zone.AddLocalVariable(3);
    EXPECT_EQ(ReportedMessage(), "The local variable 3 cannot be found.");
    EXPECT_EQ(ReportedTarget(), "void Alarm::AddLocalVariable(unsigned int index)");
    // With the unknown index, no local data is attached and the index stays at -1.
    EXPECT_EQ(zone.LocalData(), nullptr);
    EXPECT_EQ(zone.LocalDataIndex(), -1);
}

}  // namespace
}  // namespace logictest
