// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "foundation/Create.h"
#include "foundation/File.h"
#include "foundation/List.h"
#include "platform/Resources.h"

namespace {

// A saveable list element that knows its name and logs its destruction.
class Item : public node {
public:
    // The default name is what Make gives before Load overwrites it.
    explicit Item(char name = '?') : name(name) {}
    // Each destruction appends the name, so a test can read which items died and in what order.
    ~Item() override { destroyed += name; }
    // An item's saved data is its one name byte, the byte the corrupt-data cases place after each
    // reference.
    void Save(File& file) override { file.Write(name); }
    void Load(File& file) override { file.Read(name); }
    const char* ClassName() const override { return "Item"; }
    static node* Make() { return new Item; }

    char name;
    static std::string destroyed;
};
std::string Item::destroyed;
// The name given here is the class name stored in a file; the corrupt-data case that stores the
// name Nobody, registered nowhere, is expected to fail.
CREATE itemRegistration("Item", Item::Make);

// An object that owns a list of others.
class Holder : public node {
public:
    // A holder's record is only its list's record: a count and the elements.
    void Save(File& file) override { children.Save(file); }
    void Load(File& file) override { children.Load(file); }
    const char* ClassName() const override { return "Holder"; }
    static node* Make() { return new Holder; }

    List children;
};
CREATE holderRegistration("Holder", Holder::Make);

// NameOf treats every node as an Item, so Walk is used only on lists of items.
char NameOf(const node* n) { return static_cast<const Item*>(n)->name; }

// The names from the head on; checks every link invariant on the way.
std::string Walk(const List& list) {
    // Walk reads forward from Head until EOList and backward from the sentinel's Previous until
    // the sentinel; equal strings mean both link directions agree, and the count check means Count
    // matches the links.
    std::string forward;
    const node* sentinel = list.Sentinel();
    // The sentinel's Next points back to itself; on an empty list the sentinel is also the Head,
    // and its EOList ends the forward walk at once.
    EXPECT_EQ(sentinel->Next(), sentinel);
    EXPECT_EQ(list.Head()->Previous(), sentinel);
    for (node* n = list.Head(); !n->EOList(); n = n->Next()) forward += NameOf(n);
    std::string backward;
    // Inserting at the front makes the backward string read head to tail, so it can be compared
    // with the forward one.
    for (node* n = sentinel->Previous(); n != sentinel; n = n->Previous()) backward.insert(backward.begin(), NameOf(n));
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(static_cast<int>(forward.size()), list.Count());
    return forward;
}

// Items a, b, c added one after another: the list reads c b a.
struct Abc {
    List list;
    Item* a = new Item('a');
    Item* b = new Item('b');
    Item* c = new Item('c');
    Abc() {
        list.add(a);
        list.add(b);
        list.add(c);
        // Clearing here means each case sees only the deletions made by its own operation, not
        // those from the destructor of the previous case's Abc.
        Item::destroyed.clear();
    }
};

TEST(List, EmptyListHasOnlyItsSentinel) {
    List list;
    EXPECT_EQ(list.Head(), list.Sentinel());
    EXPECT_TRUE(list.Head()->EOList());
    EXPECT_EQ(list.Count(), 0);
    // Deleting everything in an empty list leaves the sentinel linked to itself.
    list.del();
    EXPECT_EQ(list.Head(), list.Sentinel());
    EXPECT_EQ(list.Sentinel()->Previous(), list.Sentinel());
    EXPECT_EQ(list.Count(), 0);
    // Only the sentinel answers EOList; the list object itself does not.
    EXPECT_FALSE(list.EOList());
}

// Each case runs on a fresh Abc; add(n, before) inserts n before the given node, so adding before
// the sentinel appends at the tail, while del unlinks and deletes and remove only unlinks.
TEST(List, OperationsKeepTheChainWhole) {
    struct Case {
        const char* what;
        std::function<void(Abc&)> operation;
        const char* order;
        const char* destroyed;
    };
    const Case cases[] = {
        {"add at front", [](Abc& s) { s.list.add(new Item('d')); }, "dcba", ""},
        {"add before head", [](Abc& s) { s.list.add(new Item('d'), s.c); }, "dcba", ""},
        {"add before middle", [](Abc& s) { s.list.add(new Item('d'), s.b); }, "cdba", ""},
        {"add before last", [](Abc& s) { s.list.add(new Item('d'), s.a); }, "cbda", ""},
        {"add before sentinel", [](Abc& s) { s.list.add(new Item('d'), s.list.Sentinel()); }, "cbad", ""},
        {"del head", [](Abc& s) { s.list.del(s.c); }, "ba", "c"},
        {"del middle", [](Abc& s) { s.list.del(s.b); }, "ca", "b"},
        {"del last", [](Abc& s) { s.list.del(s.a); }, "cb", "a"},
        {"remove middle", [](Abc& s) { s.list.remove(s.b); }, "ca", ""},
        {"del all", [](Abc& s) { s.list.del(); }, "", "cba"},
        {"del all but one",
         [](Abc& s) {
             s.list.del(s.a);
             s.list.del(s.c);
         },
         "b", "ac"},
    };
    for (const Case& c : cases) {
        Abc s;
        c.operation(s);
        EXPECT_EQ(Walk(s.list), c.order) << c.what;
        EXPECT_EQ(Item::destroyed, c.destroyed) << c.what;
        // b, unlinked by remove, is linked into other and deleted once, when other is destroyed at
        // the end of this block.
        if (std::string(c.what) == "remove middle") {
            // A removed node is the caller's again and can go into another list.
            List other;
            other.add(s.b);
            EXPECT_EQ(Walk(other), "b");
        }
    }
}

// Neither copying nor assigning a listed node copies its links, so the copy's links are null and
// it can go into a list; assignment still copies the name.
TEST(List, CopyOfAListedNodeIsInNoList) {
    Abc s;
    Item copy(*s.b);
    EXPECT_EQ(copy.Next(), nullptr);
    EXPECT_EQ(copy.Previous(), nullptr);
    copy = *s.c;
    EXPECT_EQ(copy.Next(), nullptr);
    EXPECT_EQ(copy.name, 'c');
    // add puts the new copy at the front, ahead of the original c.
    s.list.add(new Item(copy));
    EXPECT_EQ(Walk(s.list), "ccba");
}

TEST(List, DestructorDeletesEveryNode) {
    { Abc s; }
    // The destructor deletes from the head on, so the names come out as c, b, a.
    EXPECT_EQ(Item::destroyed, "cba");
}

// Item defines no cloning of its own, so each cloned element is a plain node; the last check makes
// sure the tail leads to the copy's own sentinel, not to the source's.
TEST(List, CloneOfNonCloningElementsGivesPlainNodes) {
    Abc s;
    std::unique_ptr<node> clone(s.list.Clone());
    auto* copy = static_cast<List*>(clone.get());
    EXPECT_EQ(copy->Count(), 3);
    int walked = 0;
    for (node* n = copy->Head(); !n->EOList(); n = n->Next(), ++walked) EXPECT_STREQ(n->ClassName(), "node");
    EXPECT_EQ(walked, 3);
    EXPECT_EQ(copy->Sentinel()->Previous()->Next(), copy->Sentinel());
}

TEST(List, AssignmentClonesInOrderAndSelfAssignmentChangesNothing) {
    Abc s;
    List& same = s.list;
    // Assigning through a reference to the same list keeps the order and deletes nothing.
    s.list = same;
    EXPECT_EQ(Walk(s.list), "cba");
    EXPECT_EQ(Item::destroyed, "");

    // Lists clone themselves, so a list of lists copies in order.
    List outer;
    // Because add puts each node at the front, outer reads first, then the empty list; assigning
    // it to copy deletes x first, then clones both inner lists in that order.
    List* first = new List;
    first->add(new node);
    outer.add(new List);
    outer.add(first);
    List copy;
    copy.add(new Item('x'));
    copy = outer;
    EXPECT_EQ(Item::destroyed, "x");
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(static_cast<List*>(copy.Head())->Count(), 1);
    EXPECT_EQ(static_cast<List*>(copy.Head()->Next())->Count(), 0);
}

class ListFileTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id in the name keeps runs in separate processes from sharing a file.
        path = (std::filesystem::temp_directory_path() / ("qel-list-" + std::to_string(::getpid()) + ".bin")).string();
        Item::destroyed.clear();
    }
    void TearDown() override {
        // Tests that read from an in-memory table install it as the program resources; clearing
        // them here keeps the table out of later tests.
        qel::SetProgramResources(nullptr);
        std::filesystem::remove(path);
    }
    std::string path;
};

TEST_F(ListFileTest, SaveWritesLastToFirstAndLoadRestoresTheOrder) {
    Abc s;
    Item* shared = new Item('s');
    s.list.add(shared);  // s c b a
    {
        File out(path.c_str(), File::Writing);
        // Writing the reference before the list means the list's element resolves to an object the
        // file has already read.
        out.Write(static_cast<node*>(shared));  // an earlier reference to one element
        s.list.Save(out);
        EXPECT_TRUE(out.Close());
    }
    {
        // Count, then the elements from the last: a is the first stored.
        File in(path.c_str(), File::Reading);
        // 37 bytes is the earlier reference as the corrupt-data cases lay it out: a 32-byte class
        // name, a 4-byte id and the one name byte; SeekCur(4) then skips the first element's id.
        in.SeekBegin(37);
        unsigned int count = 0;
        in.Read(count);
        EXPECT_EQ(count, 4u);
        char name[32];
        in.Read(name, 32);
        EXPECT_STREQ(name, "Item");
        in.SeekCur(4);
        char first = 0;
        in.Read(first);
        EXPECT_EQ(first, 'a');
    }
    // Read from the start, earlier is the shared item, and the list's reference to it resolves to
    // the same object, so it becomes the head.
    File in(path.c_str(), File::Reading);
    node* earlier = nullptr;
    in.Read(earlier);
    List loaded;
    loaded.add(new Item('z'));  // loading adds to what is there
    // Load adds each element at the front as it is read: a first gives a z, then b a z, c b a z,
    // and finally s c b a z.
    loaded.Load(in);
    EXPECT_FALSE(in.HasError());
    EXPECT_EQ(Walk(loaded), "scbaz");
    EXPECT_EQ(loaded.Head(), earlier);
}

TEST_F(ListFileTest, CorruptListDataLoadsNothingWrong) {
    // A reference is a 32-byte zero-padded class name followed by the id in little-endian byte
    // order.
    auto reference = [](const char* name, std::int32_t id) {
        std::vector<unsigned char> bytes(32, 0);
        std::memcpy(bytes.data(), name, std::strlen(name));
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(id >> (8 * i)));
        return bytes;
    };
    auto join = [](std::initializer_list<std::vector<unsigned char>> parts) {
        std::vector<unsigned char> all;
        for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    using V = std::vector<unsigned char>;
    struct Case {
        const char* what;
        V data;
        const char* loaded;  // what the list holds afterwards
    };
    const Case cases[] = {
        {"count larger than the file", join({V{0xFF, 0xFF, 0xFF, 0xFF}, reference("Item", 1), V{'a'}}), ""},
        {"count one too many", join({V{2, 0, 0, 0}, reference("Item", 1), V{'a'}}), "a"},
        {"same element twice", join({V{2, 0, 0, 0}, reference("Item", 1), V{'a'}, reference("Item", 1)}), "a"},
        {"unknown class", join({V{2, 0, 0, 0}, reference("Item", 1), V{'a'}, reference("Nobody", 2), V{'b'}}), "a"},
        {"null element", join({V{1, 0, 0, 0}, V{0, 0, 0, 0}}), ""},
    };
    for (const Case& c : cases) {
        // The bytes are served as the resource list.dat, so File reads them from memory rather
        // than from disk; the table lives only for this iteration, as does the File.
        const qel::ResourceEntry entry{"RCDATA", "list.dat", c.data.data(), static_cast<std::uint32_t>(c.data.size())};
        const qel::ResourceTable table{&entry, 1};
        qel::SetProgramResources(&table);
        File in("list.dat", File::Reading);
        List list;
        list.Load(in);
        // Every case is malformed, so the file reports an error, and the list keeps only what Walk
        // expects.
        EXPECT_TRUE(in.HasError()) << c.what;
        EXPECT_EQ(Walk(list), c.loaded) << c.what;
    }
}

TEST_F(ListFileTest, ElementAlreadyInAnotherListOrOwningItselfIsRefused) {
    Holder* holder = new Holder;
    holder->children.add(new Item('k'));
    {
        File out(path.c_str(), File::Writing);
        out.Write(static_cast<node*>(holder));
        // A second list naming the holder's child, which is in a list already.
        out.Write(1u);
        out.Write(holder->children.Head());
        EXPECT_TRUE(out.Close());
    }
    delete holder;
    {
        File in(path.c_str(), File::Reading);
        node* loaded = nullptr;
        in.Read(loaded);
        in.Claim(loaded);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(static_cast<Holder*>(loaded)->children.Count(), 1);
        List second;
        second.Load(in);
        EXPECT_TRUE(in.HasError());
        EXPECT_EQ(second.Count(), 0);
        delete loaded;
    }
    // A holder whose list names the holder itself.
    std::vector<unsigned char> data(32, 0);
    std::memcpy(data.data(), "Holder", 6);
    // The first 36 bytes are the Holder class name and id 1; appending them again after the count
    // makes the list's single element a reference to the holder itself.
    data.insert(data.end(), {1, 0, 0, 0, /*count*/ 1, 0, 0, 0});
    std::vector<unsigned char> header(data.begin(), data.begin() + 36);
    data.insert(data.end(), header.begin(), header.end());
    const qel::ResourceEntry entry{"RCDATA", "self.dat", data.data(), static_cast<std::uint32_t>(data.size())};
    const qel::ResourceTable table{&entry, 1};
    qel::SetProgramResources(&table);
    File in("self.dat", File::Reading);
    node* self = nullptr;
    in.Read(self);
    in.Claim(self);
    ASSERT_NE(self, nullptr);
    EXPECT_TRUE(in.HasError());
    // The self-reference is refused: the file reports an error and the holder's list stays empty.
    EXPECT_EQ(static_cast<Holder*>(self)->children.Count(), 0);
    delete self;
}

}  // namespace

// LoadOnly keeps only elements of the given class; loading stops at the first element of another
// class. In the second case a is kept, the holder is refused and c is never read; in the third the
// holder is kept, and x is refused and freed.
TEST_F(ListFileTest, ATypedListRefusesAnElementOfAnotherClassAndTheFileFreesIt) {
    struct Case {
        const char* what;
        std::vector<node*> elements;  // saved in this order
        bool itemsOnly;               // else a list of holders
        bool sound;
        int loaded;
        std::string destroyed;  // items freed by the list and by the file, in any order
    };
    const Case cases[] = {
        {"items only", {new Item('a'), new Item('b')}, true, true, 2, "ab"},
        {"a holder among items", {new Item('a'), new Holder, new Item('c')}, true, false, 1, "a"},
        {"an item among holders", {new Holder, new Item('x')}, false, false, 1, "x"},
    };
    for (const Case& c : cases) {
        {
            List saved;
            // add puts each at the front, so the first element in the vector is the last in the
            // list and the first stored.
            for (node* n : c.elements) saved.add(n);  // saved from the last added on
            File out(path.c_str(), File::Writing);
            saved.Save(out);
            EXPECT_TRUE(out.Close());
        }
        // Clearing after saved is destroyed drops its deletions, so only items freed during and
        // after loading are counted.
        Item::destroyed.clear();
        {
            File in(path.c_str(), File::Reading);
            List list;
            if (c.itemsOnly)
                list.LoadOnly<Item>(in);
            else
                list.LoadOnly<Holder>(in);
            EXPECT_EQ(!in.HasError(), c.sound) << c.what;
            EXPECT_EQ(list.Count(), c.loaded) << c.what;
        }
        // The list and the file free their items in no fixed order relative to each other, so the
        // names are sorted before comparing.
        std::sort(Item::destroyed.begin(), Item::destroyed.end());
        EXPECT_EQ(Item::destroyed, c.destroyed) << c.what;
    }
}
