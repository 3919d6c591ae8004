// SPDX-License-Identifier: Zlib
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include "foundation/Create.h"
#include "foundation/File.h"
#include "foundation/FileInternal.h"
#include "foundation/Node.h"
#include "platform/Resources.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A saveable object: a number and a reference to another object.
class Probe : public node {
public:
    // Saved first, as four little-endian bytes: 7 is written as 07 00 00 00.
    std::int32_t value = 0;
    // Saved as an object reference. Null gives four zero bytes, as NullReferenceIsFourZeroBytes
    // expects.
    node* link = nullptr;
    // Static counters are shared by every test. SetUp resets both, and some tests reset destroyed
    // again just before the part they measure.
    static int loads;
    static int destroyed;
    ~Probe() override { ++destroyed; }

    // Load reads the same fields in the same order. A probe's image is therefore its 4-byte value
    // followed by its link's reference.
    void Save(File& file) override {
        file.Write(value);
        file.Write(link);
    }
    void Load(File& file) override {
        // Counted before anything is read, so a load that fails part way still counts as one load.
        ++loads;
        file.Read(value);
        file.Read(link);
    }
    // Must match the name registered below. The reference record stores this name and the reader
    // builds the object from it.
    const char* ClassName() const override { return "Probe"; }
    static node* Make() { return new Probe; }
};
int Probe::loads = 0;
int Probe::destroyed = 0;
// Registers the factory under "Probe" so File::CreateObject, and the reader through it, can make a
// Probe when a reference names that class.
CREATE probeRegistration("Probe", Probe::Make);

// An object whose reader takes kilobytes of stack, as the field readers of
// the engine's sprites and texts do; it links to another object.
class Heavy : public node {
public:
    node* link = nullptr;
    void Save(File& file) override { file.Write(link); }
    void Load(File& file) override {
        // Volatile, and touched both before and after the read, so the 4 KB frame cannot be
        // optimised away while nested loads run.
        volatile unsigned char frame[4096];
        frame[0] = 0;
        // The link's reference may name a new Heavy whose Load runs inside this one. Each level of
        // a chain therefore adds another 4 KB frame.
        file.Read(link);
        // In use after the read: the frame stays while the objects below load.
        frame[sizeof frame - 1] = 0;
    }
    const char* ClassName() const override { return "Heavy"; }
    static node* Make() { return new Heavy; }
};
CREATE heavyRegistration("Heavy", Heavy::Make);

// An object whose storage is always the same block, as a pool or the heap
// may hand back the block of an object deleted a moment ago.
class Recycled : public node {
public:
    // Every allocation returns the same static slot. The check only confirms that the object fits
    // in its 256 bytes.
    static void* operator new(std::size_t size) {
        EXPECT_LE(size, sizeof slot);
        return slot;
    }
    // Nothing is freed, so the next new Recycled gets the address of the one just deleted.
    static void operator delete(void*) {}
    void Save(File&) override {}
    void Load(File&) override {}
    const char* ClassName() const override { return "Recycled"; }
    static node* Make() { return new Recycled; }

private:
    // Aligned for any fundamental type, so a node-derived object can be placed at the start of the
    // slot.
    alignas(std::max_align_t) static inline unsigned char slot[256];
};
CREATE recycledRegistration("Recycled", Recycled::Make);

class FileTest : public testing::Test {
protected:
    // Each test gets its own folder, named from the process id and the test name, so concurrent
    // runs and other tests do not share files.
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("qel-file-" + std::to_string(::getpid()) + "-" +
                                                        testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        // The statics would otherwise carry counts over from whichever test ran before.
        Probe::loads = 0;
        Probe::destroyed = 0;
    }
    void TearDown() override {
        // Clears the global table first, since it points into this fixture's own entry, name and
        // data, which are destroyed with the fixture.
        qel::SetProgramResources(nullptr);
        std::filesystem::remove_all(dir);
    }

    std::string PathOf(const char* leaf) const { return (dir / leaf).string(); }

    // Every call rewrites the same written.bin. The File is closed in its own scope so the bytes
    // are on disk before they are read back.
    Bytes Written(const std::function<void(File&)>& write) {
        std::string path = PathOf("written.bin");
        {
            File file(path.c_str(), File::Writing);
            write(file);
            // Close returning true is the writer's success signal. Tests that expect a refusal
            // check Close directly instead.
            EXPECT_TRUE(file.Close());
        }
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    void PutOnDisk(const char* leaf, const Bytes& bytes) {
        std::ofstream out(PathOf(leaf), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Makes bytes a program resource under that name. The data is a heap
    // block of exactly its size, so an over-read shows under AddressSanitizer.
    void PutInResources(const std::string& name, const Bytes& bytes) {
        // Kept as a member because the entry stores this string's c_str pointer, not a copy.
        resourceName = name;
        resourceData = std::make_unique<unsigned char[]>(bytes.size());
        std::memcpy(resourceData.get(), bytes.data(), bytes.size());
        // The last field is the byte count, so a read past it leaves the exact-size heap block and
        // shows under AddressSanitizer.
        entry = {"RCDATA", resourceName.c_str(), resourceData.get(), static_cast<std::uint32_t>(bytes.size())};
        // A table of exactly one entry. Each call replaces the previous resource, so the loops
        // below can reuse the same name.
        table = {&entry, 1};
        qel::SetProgramResources(&table);
    }

    std::filesystem::path dir;
    std::string resourceName;
    std::unique_ptr<unsigned char[]> resourceData;
    qel::ResourceEntry entry{};
    qel::ResourceTable table{};
};

// A reference record is 36 bytes: the class name zero-padded to 32 bytes, then the id as 4
// little-endian bytes. For example, ("Probe", 1) gives 'P' 'r' 'o' 'b' 'e', 27 zeros, then 01 00
// 00 00. The name must fit in 32 bytes.
Bytes Reference(const char* name, std::int32_t id) {
    Bytes bytes(32, 0);
    std::memcpy(bytes.data(), name, std::strlen(name));
    // Takes the id's bytes low first, so -3 becomes FD FF FF FF.
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(static_cast<std::uint32_t>(id) >> (8 * i)));
    return bytes;
}

// Takes the left side by value and appends to that copy, so chained sums build records without
// changing any operand.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Truncates to n bytes; a larger n pads with zeros instead. Used here only to cut records short.
Bytes Prefix(Bytes bytes, std::size_t n) {
    bytes.resize(n);
    return bytes;
}

// For every case: write the value, compare the exact bytes, read it back, and check that the
// reader consumed exactly as many bytes as were written, without error.
TEST_F(FileTest, TypedValuesHaveFixedLittleEndianImages) {
    struct Case {
        const char* type;
        std::function<void(File&)> write;
        Bytes image;
        std::function<bool(File&)> readsBack;
    };
    // long and unsigned long are expected as 4 bytes, whatever the platform's long width. float
    // 1.0 is 0x3F800000, giving 00 00 80 3F; double -2.5 is 0xC004000000000000.
    const Case cases[] = {
        {"bool",
         [](File& f) { f.Write(true); },
         {1},
         [](File& f) {
             bool v = false;
             f.Read(v);
             return v;
         }},
        {"char",
         [](File& f) { f.Write('A'); },
         {0x41},
         [](File& f) {
             char v;
             f.Read(v);
             return v == 'A';
         }},
        {"unsigned char",
         [](File& f) { f.Write((unsigned char)0xFE); },
         {0xFE},
         [](File& f) {
             unsigned char v;
             f.Read(v);
             return v == 0xFE;
         }},
        {"short",
         [](File& f) { f.Write((short)-2); },
         {0xFE, 0xFF},
         [](File& f) {
             short v;
             f.Read(v);
             return v == -2;
         }},
        {"unsigned short",
         [](File& f) { f.Write((unsigned short)0x1234); },
         {0x34, 0x12},
         [](File& f) {
             unsigned short v;
             f.Read(v);
             return v == 0x1234;
         }},
        {"int",
         [](File& f) { f.Write(-1); },
         {0xFF, 0xFF, 0xFF, 0xFF},
         [](File& f) {
             int v;
             f.Read(v);
             return v == -1;
         }},
        {"unsigned int",
         [](File& f) { f.Write(0x01020304u); },
         {4, 3, 2, 1},
         [](File& f) {
             unsigned int v;
             f.Read(v);
             return v == 0x01020304u;
         }},
        {"long",
         [](File& f) { f.Write(-2L); },
         {0xFE, 0xFF, 0xFF, 0xFF},
         [](File& f) {
             long v;
             f.Read(v);
             return v == -2L;
         }},
        {"unsigned long",
         [](File& f) { f.Write(0xDEADBEEFul); },
         {0xEF, 0xBE, 0xAD, 0xDE},
         [](File& f) {
             unsigned long v;
             f.Read(v);
             return v == 0xDEADBEEFul;
         }},
        {"float",
         [](File& f) { f.Write(1.0f); },
         {0, 0, 0x80, 0x3F},
         [](File& f) {
             float v;
             f.Read(v);
             return v == 1.0f;
         }},
        {"double",
         [](File& f) { f.Write(-2.5); },
         {0, 0, 0, 0, 0, 0, 0x04, 0xC0},
         [](File& f) {
             double v;
             f.Read(v);
             return v == -2.5;
         }},
        {"tagRECT",
         [](File& f) {
             // The four ints are stored in declaration order, each as 4 little-endian bytes; -1
             // becomes FF FF FF FF.
             f.Write(tagRECT{1, 2, 3, -1});
         },
         {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
         [](File& f) {
             tagRECT r;
             f.Read(r);
             return r.left == 1 && r.top == 2 && r.right == 3 && r.bottom == -1;
         }},
        {"QelRect",
         [](File& f) {
             // 480 is 0x1E0, giving E0 01 00 00; 640 is 0x280, giving 80 02 00 00.
             f.Write(QelRect{0, 480, 640, 0x01020304});
         },
         {0, 0, 0, 0, 0xE0, 1, 0, 0, 0x80, 2, 0, 0, 4, 3, 2, 1},
         [](File& f) {
             QelRect r;
             f.Read(r);
             return r.top == 480 && r.right == 640 && r.bottom == 0x01020304;
         }},
        // Stored top, left, bottom, right.
        {"FRECT",
         [](File& f) {
             f.Write(FRECT{1.0f, 2.0f, -1.0f, 0.5f});
         },
         {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x80, 0xBF, 0, 0, 0, 0x3F},
         [](File& f) {
             FRECT r;
             f.Read(r);
             return r.top == 1.0f && r.left == 2.0f && r.bottom == -1.0f && r.right == 0.5f;
         }},
    };
    // Written closes written.bin before the reading File opens it, so each case reads back exactly
    // its own image.
    for (const Case& c : cases) {
        EXPECT_EQ(Written(c.write), c.image) << c.type;
        File in(PathOf("written.bin").c_str(), File::Reading);
        EXPECT_TRUE(c.readsBack(in)) << c.type;
        EXPECT_EQ(in.Position(), static_cast<long>(c.image.size())) << c.type;
        EXPECT_FALSE(in.HasError()) << c.type;
    }
}

// The first write of an object emits reference, value and link, 36+4+4 = 44 bytes. The second
// write of the same object emits only its 36-byte reference with the same id.
TEST_F(FileTest, ObjectWrittenTwiceCostsItsDataOnceAndReadsBackAsOneObject) {
    Probe shared;
    shared.value = 7;
    Bytes bytes = Written([&](File& f) {
        f.Write(&shared);
        f.Write(&shared);
    });
    // First reference: name, id 1, then value and a null link; the second is 36 bytes.
    Bytes first = Reference("Probe", 1) + Bytes{7, 0, 0, 0} + Bytes{0, 0, 0, 0};
    EXPECT_EQ(bytes, first + Reference("Probe", 1));

    File in(PathOf("written.bin").c_str(), File::Reading);
    node* a = nullptr;
    node* b = nullptr;
    in.Read(a);
    in.Read(b);
    // Ownership passes to the test here. a and b are one object, so it is claimed and deleted only
    // once.
    in.Claim(a);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // The second reference resolves to the object already made, so Load ran once.
    EXPECT_EQ(Probe::loads, 1);
    EXPECT_EQ(static_cast<Probe*>(a)->value, 7);
    EXPECT_FALSE(in.HasError());
    delete a;
}

// Two distinct objects get ids 1 and 2. Deleting the first and reading the second gives a new
// object at the same address. The reader must treat it as a new object it can hand over, not as
// the one already claimed and gone.
TEST_F(FileTest, AnObjectReadWhereADeletedOneLayIsClaimedAfresh) {
    Recycled first, second;
    Written([&](File& f) {
        f.Write(&first);
        f.Write(&second);
    });
    File in(PathOf("written.bin").c_str(), File::Reading);
    node* a = nullptr;
    in.Read(a);
    ASSERT_TRUE(in.Claim(a));
    // Recycled's delete frees nothing, so the next Recycled::Make returns this same slot.
    delete a;  // its owner let it go while the file is still being read
    node* b = nullptr;
    in.Read(b);
    ASSERT_EQ(b, a) << "the same block again";
    EXPECT_TRUE(in.Claim(b));
    EXPECT_FALSE(in.HasError());
    delete b;
}

// Four zero bytes decode as null, and Read overwrites whatever p held, here a live stack object.
TEST_F(FileTest, NullReferenceIsFourZeroBytes) {
    EXPECT_EQ(Written([](File& f) { f.Write(nullptr); }), (Bytes{0, 0, 0, 0}));
    File in(PathOf("written.bin").c_str(), File::Reading);
    Probe untouched;
    node* p = &untouched;
    in.Read(p);
    // Claiming null is expected to be harmless; the pointer stays null.
    in.Claim(p);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(in.Position(), 4);
    EXPECT_FALSE(in.HasError());
}

// The file holds a (id 1, value 1), then b in full as a's link (id 2, value 2), then b's link as a
// bare reference to id 1. That makes two loads, and b2 points back to a2.
TEST_F(FileTest, CycleRoundTrips) {
    Probe a, b;
    a.value = 1;
    b.value = 2;
    a.link = &b;
    b.link = &a;
    Written([&](File& f) { f.Write(&a); });
    File in(PathOf("written.bin").c_str(), File::Reading);
    node* p = nullptr;
    in.Read(p);
    in.Claim(p);
    auto* a2 = static_cast<Probe*>(p);
    ASSERT_NE(a2, nullptr);
    auto* b2 = static_cast<Probe*>(a2->link);
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(b2->value, 2);
    EXPECT_EQ(b2->link, a2);
    EXPECT_EQ(Probe::loads, 2);
    // Only the top object was taken: the file frees the other one.
    delete a2;
}

// Ids restart at 1 in each File. In the first file x is id 1 and y id 2, each taking 44 bytes, so
// y's reference lies at bytes 44..79.
TEST_F(FileTest, TwoFilesNumberTheirObjectsIndependently) {
    Probe x, y;
    Bytes one = Written([&](File& f) {
        f.Write(&x);
        f.Write(&y);
    });
    Bytes two = Written([&](File& f) { f.Write(&y); });
    ASSERT_EQ(one.size(), 2 * (36 + 8u));
    EXPECT_EQ(Bytes(one.begin() + 44, one.begin() + 80), Reference("Probe", 2));
    EXPECT_EQ(Bytes(two.begin(), two.begin() + 36), Reference("Probe", 1));
}

// The resource is registered under the disk file's full path. Reading that path sees only the
// resource's 2 bytes.
TEST_F(FileTest, ProgramResourceWinsOverDiskFileOfTheSameName) {
    PutOnDisk("shared.dat", {1, 2, 3, 4});
    std::string name = PathOf("shared.dat");
    PutInResources(name, {9, 8});
    File in(name.c_str(), File::Reading);
    EXPECT_EQ(in.Size(), 2);
    unsigned char b[2] = {};
    in.Read(b, 2);
    EXPECT_EQ(b[0], 9);
    EXPECT_EQ(b[1], 8);
    // After the last resource byte is read, EndOfFile is already true, with no failed read needed.
    EXPECT_TRUE(in.EndOfFile());
    EXPECT_FALSE(in.HasError());
}

// Opening a resource name for writing gives a File whose writes fail and whose Close returns
// false. The disk file of that name must stay {1, 2, 3}.
TEST_F(FileTest, ResourceFileCannotBeWrittenAndLeavesTheDiskFileAlone) {
    PutOnDisk("save.sav", {1, 2, 3});
    std::string name = PathOf("save.sav");
    PutInResources(name, {5});
    {
        File out(name.c_str(), File::Writing);
        out.Write(42);
        EXPECT_TRUE(out.HasError());
        EXPECT_FALSE(out.Close());
    }
    std::ifstream disk(name, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(disk), {}), (Bytes{1, 2, 3}));
}

// A positive SeekEnd offset counts back from the end: size 3 with SeekEnd(1) gives position 2. On
// disk, EndOfFile turns true only once a read has run past the end, as with the C library's feof.
// A resource reports it as soon as the position equals its size.
TEST_F(FileTest, EndOfFileOnResourceAtTheEndButOnDiskOnlyAfterAReadRunsIntoIt) {
    PutOnDisk("disk.dat", {1, 2, 3});
    File disk(PathOf("disk.dat").c_str(), File::Reading);
    disk.SeekEnd(0);
    EXPECT_EQ(disk.Position(), 3);
    EXPECT_FALSE(disk.EndOfFile());
    disk.SeekEnd(1);
    char c = 0;
    disk.Read(c);
    EXPECT_EQ(c, 3);
    EXPECT_FALSE(disk.EndOfFile());
    disk.Read(c);
    EXPECT_TRUE(disk.EndOfFile());

    PutInResources("res.dat", {1, 2, 3});
    File res("res.dat", File::Reading);
    EXPECT_FALSE(res.EndOfFile());
    res.SeekEnd(1);
    EXPECT_EQ(res.Position(), 2);
    EXPECT_FALSE(res.EndOfFile());
    res.SeekEnd(0);
    EXPECT_TRUE(res.EndOfFile());
    // SeekCur is relative to the current position: 1 + 1 = 2.
    res.SeekBegin(1);
    res.SeekCur(1);
    EXPECT_EQ(res.Position(), 2);
    EXPECT_FALSE(res.HasError());
}

// Both sources hold 3 bytes. A 4-byte read fills the three present bytes little-endian, 0x332211,
// with a zero high byte, and sets both error and end of file.
TEST_F(FileTest, ReadsNeverPassTheEndAndMissingBytesReadAsZero) {
    PutOnDisk("short.dat", {0x11, 0x22, 0x33});
    PutInResources("short.res", {0x11, 0x22, 0x33});
    for (std::string name : {PathOf("short.dat"), std::string("short.res")}) {
        File in(name.c_str(), File::Reading);
        EXPECT_EQ(in.BytesLeft(), 3) << name;
        unsigned int v = 0xFFFFFFFF;
        in.Read(v);
        EXPECT_EQ(v, 0x332211u) << name;
        EXPECT_TRUE(in.HasError()) << name;
        EXPECT_TRUE(in.EndOfFile()) << name;
        // Once in error, everything reads as zero.
        in.SeekBegin(0);
        unsigned char c = 0xFF;
        in.Read(c);
        EXPECT_EQ(c, 0) << name;
        bool b = true;
        in.Read(b);
        EXPECT_FALSE(b) << name;
        in.Read(v);
        EXPECT_EQ(v, 0u) << name;
    }
}

// With size 3, each seek leaves the range 0..3. SeekBegin(4) is past the end, SeekBegin(-1) and
// SeekCur(-1) go before the start, SeekEnd(4) gives -1 and SeekEnd(-1) gives 4. The position must
// stay inside the resource and reads must give zero.
TEST_F(FileTest, SeekOutsideAResourceIsAnError) {
    PutInResources("res.dat", {1, 2, 3});
    for (auto seek : std::vector<std::function<void(File&)>>{
             [](File& f) { f.SeekBegin(4); }, [](File& f) { f.SeekBegin(-1); }, [](File& f) { f.SeekCur(-1); },
             [](File& f) { f.SeekEnd(4); }, [](File& f) { f.SeekEnd(-1); }}) {
        File in("res.dat", File::Reading);
        seek(in);
        EXPECT_TRUE(in.HasError());
        EXPECT_GE(in.Position(), 0);
        EXPECT_LE(in.Position(), 3);
        char c = 1;
        in.Read(c);
        EXPECT_EQ(c, 0);
    }
}

// Each case is a resource of raw bytes. The expected result is an error flag and, at most, a
// zero-filled Probe, with no read past the exact-size block.
TEST_F(FileTest, CorruptObjectDataReportsAnErrorWithoutOverReading) {
    Probe seven;
    seven.value = 7;
    // 32 'A's fill the whole name field, leaving no terminating zero before the id.
    Bytes unterminated = Bytes(32, 'A') + Bytes{1, 0, 0, 0};
    struct Case {
        const char* what;
        Bytes data;
        int readsBeforeFailing;  // references read fine before the bad one
    };
    const Case cases[] = {
        {"name cut short", Prefix(Reference("Probe", 1), 10), 0},
        {"id cut short", Prefix(Reference("Probe", 1), 34), 0},
        {"object data cut short", Reference("Probe", 1) + Bytes{7, 0}, 0},
        {"unknown class", Reference("Nothing", 1) + Bytes{7, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"unterminated name", unterminated, 0},
        {"id zero", Reference("Probe", 0) + Bytes(8, 0), 0},
        {"id negative", Reference("Probe", -3) + Bytes(8, 0), 0},
        {"known id under another class", Reference("Probe", 1) + Bytes{7, 0, 0, 0, 0, 0, 0, 0} + Reference("Random", 1),
         1},
    };
    for (const Case& c : cases) {
        // Replaces the resource table, so each case reads only its own bytes.
        PutInResources("bad.dat", c.data);
        File in("bad.dat", File::Reading);
        std::vector<node*> made;
        for (int i = 0; i < c.readsBeforeFailing; ++i) {
            node* p = nullptr;
            in.Read(p);
            in.Claim(p);
            EXPECT_NE(p, nullptr) << c.what;
            made.push_back(p);
        }
        EXPECT_FALSE(in.HasError()) << c.what;
        node* bad = nullptr;
        in.Read(bad);
        EXPECT_TRUE(in.HasError()) << c.what;
        // A cut-short object may still be returned. It is claimed and deleted here so it does not
        // remain the file's.
        if (bad != nullptr) {
            // A cut-short object may come back filled with zeros, never another type.
            EXPECT_STREQ(bad->ClassName(), "Probe") << c.what;
            in.Claim(bad);
            made.push_back(bad);
        }
        // Runs while the File is still open, which deletes only what the test took.
        for (node* p : made) delete p;
    }
}

// Each reference is followed by four zero bytes, which are that probe's value. The probe's link is
// the next reference, so the probes nest 20000 deep.
TEST_F(FileTest, DeeplyNestedObjectsStopWithAnErrorInsteadOfExhaustingTheStack) {
    // Each object's link is a new object, deeper than any real graph.
    Bytes data;
    for (int id = 1; id <= 20000; ++id) {
        Bytes one = Reference("Probe", id);
        data.insert(data.end(), one.begin(), one.end());
        // These zeros are the value; the link comes from the next iteration's reference.
        data.insert(data.end(), 4, 0);
    }
    PutInResources("deep.dat", data);
    node* top = nullptr;
    {
        File in("deep.dat", File::Reading);
        in.Read(top);
        EXPECT_TRUE(in.HasError());
    }
    // The top object is the reader's; the chain below it was taken by nobody:
    // the file frees it (a leak otherwise).
    delete top;
}

// Heavy saves only its link, so each reference is followed directly by the next one. The four zero
// bytes after the last are its null link. 5000 levels at 4 KB each is about 20 MB, well over the 8
// MB stack.
TEST_F(FileTest, NestingStopsLongBeforeReadersOfKilobytesExhaustAThreadsStack) {
    // A chain deeper than any real graph, each level costing 4 KB of stack,
    // read on a thread of the usual 8 MB.
    Bytes data;
    for (int id = 1; id <= 5000; ++id) {
        const Bytes one = Reference("Heavy", id);
        data.insert(data.end(), one.begin(), one.end());
    }
    data.insert(data.end(), 4, 0);
    PutInResources("heavy.dat", data);
    bool refused = false;
    // top may be null or a partly loaded object. Deleting it is valid either way, and the File
    // releases the rest as it goes out of scope.
    auto read = [&] {
        File in("heavy.dat", File::Reading);
        node* top = nullptr;
        in.Read(top);
        refused = in.HasError();
        delete top;
    };
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // 8u << 20 is 8,388,608 bytes, so the result does not depend on the default stack size of the
    // main thread.
    pthread_attr_setstacksize(&attributes, 8u << 20);
    pthread_t reader;
    // A captureless lambda converts to the plain function pointer pthread_create takes. The
    // std::function is passed as its argument.
    auto run = [](void* work) -> void* {
        (*static_cast<std::function<void()>*>(work))();
        return nullptr;
    };
    std::function<void()> work = read;
    ASSERT_EQ(pthread_create(&reader, &attributes, run, &work), 0);
    pthread_join(reader, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_TRUE(refused);
}

TEST_F(FileTest, WhatTheWriterAcceptsTheReaderReadsBack) {
    // Chains of objects each linking the next, as a game may make of its
    // variables: a chain too deep to read back is refused when written (its
    // save fails and the old one stays), never read back as corrupt. The
    // writer stops at that depth too, so a long chain cannot exhaust its stack.
    const struct {
        int length;
        bool accepted;
    } cases[] = {{1, true}, {64, true}, {256, true}, {257, false}, {300, false}, {2000, false}, {200000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::vector<std::unique_ptr<Probe>> chain;
        for (int i = 0; i < c.length; ++i) {
            chain.push_back(std::make_unique<Probe>());
            chain.back()->value = i;
            // Links each probe to the next one, giving values 0, 1, 2 and so on from the front.
            if (i > 0) chain[std::size_t(i) - 1]->link = chain.back().get();
        }
        const std::string path = PathOf("chain.bin");
        bool written = false;
        {
            File out(path.c_str(), File::Writing);
            out.Write(chain.front().get());
            // A refused chain shows up only as Close returning false; no file contents are checked
            // then.
            written = out.Close();
        }
        EXPECT_EQ(written, c.accepted);
        if (!written) continue;
        File in(path.c_str(), File::Reading);
        node* top = nullptr;
        in.Read(top);
        EXPECT_FALSE(in.HasError());
        int length = 0;
        // Walks the links back from the top; each value must equal its index, and the count must
        // equal the chain length.
        for (node* p = top; p != nullptr; p = static_cast<Probe*>(p)->link)
            EXPECT_EQ(static_cast<Probe*>(p)->value, length++);
        EXPECT_EQ(length, c.length);
        // Only the top is the test's. The probes below it are unclaimed and go with the File.
        delete top;
    }
}

// A save is made in memory and written out later: whatever a program's own
// hook does to the File (sizes asked mid-way, seeks back and to the end, a
// write past the end), the bytes are those a new disk file gets.
TEST_F(FileTest, WritingIntoMemoryGivesTheBytesOfANewDiskFile) {
    // Ten ints make 40 bytes. Overwriting index 2 leaves the position at 12. Appending 77 makes
    // the size 44. Writing 88 at 60 leaves a gap at 44..59 and a size of 64. The final 'x' lands
    // at byte 2.
    const auto writeTo = [](File& out) {
        for (std::int32_t i = 0; i < 10; ++i) out.Write(i);
        out.SeekBegin(8);
        EXPECT_EQ(out.Size(), 40);
        out.Write(std::int32_t(-1));
        EXPECT_EQ(out.Position(), 12);
        out.SeekEnd(0);
        out.Write(std::int32_t(77));
        out.SeekBegin(60);
        out.Write(std::int32_t(88));
        out.SeekBegin(2);
        EXPECT_EQ(out.Size(), 64);
        out.Write(char('x'));
    };
    const std::string path = PathOf("new.bin");
    {
        // The "x" mode flag makes fopen fail if the file already exists, so this is always a newly
        // created file.
        const std::unique_ptr<File> disk = qel::FileInternals::WritingIntoNew(std::fopen(path.c_str(), "wbx"));
        writeTo(*disk);
        EXPECT_TRUE(disk->Close());
    }
    Bytes memory;
    {
        // The memory version must match the disk file byte for byte, including the gap, which a
        // new disk file reads back as zeros.
        const std::unique_ptr<File> file = qel::FileInternals::WritingIntoMemory(memory);
        ASSERT_NE(file, nullptr);
        writeTo(*file);
        EXPECT_TRUE(file->Close());
    }
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(memory, Bytes(std::istreambuf_iterator<char>(in), {}));
    EXPECT_EQ(memory.size(), 64u);
}

// Writes to /dev/full fail for lack of space. Close must report the failure even if the bytes were
// only buffered until then.
TEST_F(FileTest, ShortWriteIsReported) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    File out("/dev/full", File::Writing);
    std::vector<char> block(1 << 16, 'x');
    out.Write(block.data(), static_cast<int>(block.size()));
    EXPECT_FALSE(out.Close());
    EXPECT_TRUE(out.HasError());
}

// Lookup is by exact, case-sensitive name: "probe", the base class name, null and empty all give
// null.
TEST_F(FileTest, CreateObjectFindsRegisteredClassesByExactName) {
    node* made = File::CreateObject("Probe");
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->ClassName(), "Probe");
    delete made;
    EXPECT_EQ(File::CreateObject("probe"), nullptr);
    EXPECT_EQ(File::CreateObject("node"), nullptr);
    EXPECT_EQ(File::CreateObject(nullptr), nullptr);
    EXPECT_EQ(File::CreateObject(""), nullptr);
    // Classes asked for in runs and in turns, and a second class registered
    // later under a name taken: the first registered is made.
    static CREATE later("Probe", Heavy::Make);
    // The names repeat and alternate so that a cached last lookup could not hide a wrong match.
    for (const char* name : {"Probe", "Probe", "Heavy", "Probe", "Prob", "Heavy", "Heavy", "Recycled", "Probe"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<node> object(File::CreateObject(name));
        // A prefix of a registered name must not match it.
        if (std::strcmp(name, "Prob") == 0) {
            EXPECT_EQ(object, nullptr);
            continue;
        }
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->ClassName(), name);
    }
}

using FileDeathTest = FileTest;

TEST_F(FileDeathTest, DiskFileThatCannotBeOpenedEndsTheProgram) {
    std::string missing = PathOf("no/such/folder/file.dat");
    // Each EXPECT_DEATH runs the statement in a child process. Opening in a folder that does not
    // exist must end it with this message.
    EXPECT_DEATH({ File in(missing.c_str(), File::Reading); }, "Could not open the file .*file.dat for reading.");
    EXPECT_DEATH({ File out(missing.c_str(), File::Writing); }, "Could not open the file .*file.dat for writing.");
}

}  // namespace

// Probe id 1 (value 1) links to Probe id 2, whose 8 zero bytes are value 0 and a null link. The
// reader makes both objects.
TEST_F(FileTest, ObjectsNobodyTookAreFreedWithTheFile) {
    // A probe whose link names a second one: two objects made by the reader.
    const Bytes pair = Reference("Probe", 1) + Bytes{1, 0, 0, 0} + Reference("Probe", 2) + Bytes(8, 0);
    struct Case {
        const char* what;
        bool takeTop, takeLinked;
        // freedByFile is the destroyed count after the File goes out of scope; unclaimedAtEnd is
        // what the File reports just before that.
        int freedByFile, unclaimedAtEnd;
    };
    // The top object is the reader's whether it claims it or not.
    const Case cases[] = {
        {"nothing taken", false, false, 1, 1},
        {"top taken", true, false, 1, 1},
        {"both taken", true, true, 0, 0},
    };
    for (const Case& c : cases) {
        PutInResources("pair.dat", pair);
        Probe::destroyed = 0;
        node* top = nullptr;
        node* linked = nullptr;
        {
            File in("pair.dat", File::Reading);
            in.Read(top);
            ASSERT_NE(top, nullptr) << c.what;
            linked = static_cast<Probe*>(top)->link;
            if (c.takeTop) {
                // Claiming the top is expected to succeed even though a top-level read already
                // hands it over.
                EXPECT_TRUE(in.Claim(top)) << c.what;
            }
            if (c.takeLinked) {
                EXPECT_TRUE(in.Claim(linked)) << c.what;
            }
            EXPECT_EQ(in.Unclaimed(), c.unclaimedAtEnd) << c.what;
        }
        EXPECT_EQ(Probe::destroyed, c.freedByFile) << c.what;
        // top is always the test's. linked is deleted here only when claimed; otherwise the File
        // has already freed it.
        delete top;
        if (c.takeLinked) delete linked;
    }
}

// The file holds the pair, then one more reference to id 2.
TEST_F(FileTest, AnObjectItsOwnerDeletedDuringTheReadCanNoLongerBeReferenced) {
    // A probe linking to a second, then a reference to the second.
    const Bytes pair = Reference("Probe", 1) + Bytes{1, 0, 0, 0} + Reference("Probe", 2) + Bytes(8, 0);
    const Bytes data = pair + Reference("Probe", 2);
    struct Case {
        const char* what;
        bool readFurtherReferenceFirst;  // else after the deletion
    };
    // Either the further reference already points at it, or it would be
    // handed the freed object: both make the file corrupt.
    const Case cases[] = {{"referenced again before", true}, {"referenced again after", false}};
    for (const Case& c : cases) {
        PutInResources("forgotten.dat", data);
        File in("forgotten.dat", File::Reading);
        node* top = nullptr;
        in.Read(top);
        ASSERT_NE(top, nullptr);
        node* linked = static_cast<Probe*>(top)->link;
        // Both objects are claimed so that deleting them is up to the test.
        ASSERT_TRUE(in.Claim(top) && in.Claim(linked));
        node* further = nullptr;
        if (c.readFurtherReferenceFirst) in.Read(further);
        EXPECT_FALSE(in.HasError()) << c.what;
        // Forget tells the File that linked is gone. A reference to it already read makes this an
        // error; one read later gives null and an error.
        in.Forget(linked);
        delete linked;
        if (!c.readFurtherReferenceFirst) {
            in.Read(further);
            EXPECT_EQ(further, nullptr) << c.what;
        }
        EXPECT_TRUE(in.HasError()) << c.what;
        delete top;
    }
}

// Id 1 links to id 2, whose link refers back to id 1. Then come top-level references to id 2 and
// id 1.
TEST_F(FileTest, WhatATopLevelReadReturnsOutlivesTheFile) {
    // Two probes linked to one another, then a further reference to each.
    const Bytes pair =
        Reference("Probe", 1) + Bytes{1, 0, 0, 0} + Reference("Probe", 2) + Bytes{2, 0, 0, 0} + Reference("Probe", 1);
    PutInResources("pair.dat", pair + Reference("Probe", 2) + Reference("Probe", 1));
    Probe::destroyed = 0;
    node* top = nullptr;
    node* again = nullptr;
    node* first = nullptr;
    {
        File in("pair.dat", File::Reading);
        in.Read(top);
        // A later top-level reference to an object read inside hands that
        // one over too; one to the caller's own object is the same object.
        in.Read(again);
        in.Read(first);
        EXPECT_FALSE(in.HasError());
        // Both objects are now the test's, so none is left for the File to free.
        EXPECT_EQ(in.Unclaimed(), 0);
    }
    EXPECT_EQ(Probe::destroyed, 0);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(first, top);
    EXPECT_EQ(static_cast<Probe*>(top)->value, 1);
    ASSERT_EQ(static_cast<Probe*>(top)->link, again);
    EXPECT_EQ(static_cast<Probe*>(again)->value, 2);
    delete top;
    delete again;
    EXPECT_EQ(Probe::destroyed, 2);
}

// Loading into an existing object: references read while InPlace is active make objects that stay
// the File's unless claimed.
TEST_F(FileTest, ObjectsReadForAnObjectLoadedInPlaceStayTheFilesUntilClaimed) {
    // One Probe with value 1 and a null link.
    const Bytes data = Reference("Probe", 1) + Bytes{1, 0, 0, 0} + Bytes(4, 0);
    PutInResources("inplace.dat", data);
    Probe::destroyed = 0;
    Probe owner;
    node* part = nullptr;
    {
        File in("inplace.dat", File::Reading);
        File::InPlace reading(in, owner);
        in.Read(part);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(in.Unclaimed(), 1);
    }
    // The owner is still alive on the stack here, so the count is the one unclaimed part only.
    EXPECT_EQ(Probe::destroyed, 1) << "its unclaimed part goes with the file";
}

// A record is written and read a value at a time through blocks the File
// keeps: whatever mix of values, raw blocks larger than a block, seeks and
// position queries a writer makes, the file holds exactly the values'
// little-endian images, and a disk file and the same bytes in memory read
// them back alike.
TEST_F(FileTest, AnyMixOfValuesSeeksAndBlocksWritesTheirExactImagesAndReadsBack) {
    // Count is the number of kinds, used to pick a kind uniformly.
    enum Kind { Bool, Char, Short, Int, Float, Double, Rect, Raw, Count };
    struct Value {
        Kind kind;
        // For Raw, bits is the byte count, not an image.
        std::uint64_t bits;  // the value's image; Raw: its length
        long at;
    };
    // Seed 3 writes over a longer file the engine opened itself, which the
    // File cuts where the writing ended; seed 4 writes into memory, which
    // must come out as a new disk file would.
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // With over, the File writes into an 8,000,000-byte file, and the file must end where the
        // writing ended.
        const bool over = seed == 3;
        const bool inMemory = seed == 4;
        Bytes written;
        std::mt19937 random(seed);
        std::vector<Value> values;
        Bytes image;
        // Appends the low n bytes of bits, low byte first: this is the expected image of each
        // value.
        const auto put = [&image](std::uint64_t bits, int n) {
            for (int i = 0; i < n; ++i) image.push_back(static_cast<unsigned char>(bits >> (8 * i)));
        };
        // Bytes depend on their own offset, so a block placed or copied at the wrong position
        // shows up.
        const auto raw = [](long at, std::size_t n) {
            Bytes bytes(n);
            for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>((at + long(i)) * 7 + 3);
            return bytes;
        };
        const std::string path = PathOf("mix.bin");
        {
            if (over) PutOnDisk("mix.bin", Bytes(8'000'000, 0xAB));
            const std::unique_ptr<File> file = over ? qel::FileInternals::WritingInto(std::fopen(path.c_str(), "r+b"))
                                               : inMemory ? qel::FileInternals::WritingIntoMemory(written)
                                                          : std::make_unique<File>(path.c_str(), File::Writing);
            File& out = *file;
            for (int step = 0; step < 40000; ++step) {
                const Kind kind = Kind(random() % Count);
                // mt19937 gives 32-bit values, so two calls are joined into 64 bits.
                const std::uint64_t bits = std::uint64_t(random()) << 32 | random();
                const long at = long(image.size());
                switch (kind) {
                    case Bool: out.Write((bits & 1) != 0), put(bits & 1, 1); break;
                    case Char: out.Write(char(bits)), put(bits, 1); break;
                    case Short: out.Write(static_cast<unsigned short>(bits)), put(bits, 2); break;
                    case Int: out.Write(static_cast<std::int32_t>(bits)), put(bits, 4); break;
                    // bit_cast writes the exact bit pattern, NaNs included, and the read-back
                    // compares bits, not float values.
                    case Float: out.Write(std::bit_cast<float>(std::uint32_t(bits))), put(bits, 4); break;
                    case Double: out.Write(std::bit_cast<double>(bits)), put(bits, 8); break;
                    case Rect:
                        out.Write(QelRect{std::int32_t(bits), std::int32_t(bits >> 32), 3, -4});
                        put(bits, 4), put(bits >> 32, 4), put(3, 4), put(std::uint32_t(-4), 4);
                        break;
                    default: {
                        // Mostly short, now and then longer than a block.
                        const std::size_t n = bits % 100 == 0 ? 40000 + bits % 70000 : bits % 300;
                        const Bytes bytes = raw(at, n);
                        out.Write(bytes.data(), int(n));
                        image.insert(image.end(), bytes.begin(), bytes.end());
                        values.push_back({Raw, n, at});
                        // Raw has already recorded itself, so the checks and the push below are
                        // skipped.
                        continue;
                    }
                }
                values.push_back({kind, bits, at});
                if (step % 997 == 0) {
                    EXPECT_EQ(out.Position(), long(image.size()));
                }
                // Not compared when writing over the 8,000,000-byte file, whose length is only cut
                // at Close.
                if (step % 4001 == 0 && !over) {
                    EXPECT_EQ(out.Size(), long(image.size()));
                }
                // A value written over an earlier one, as a count is filled in
                // once its items are written.
                if (step % 3001 == 0 && image.size() > 8) {
                    // Overwrites 4 bytes at half the current length and updates the expected image
                    // to match. For example, a length of 1000 puts 0x5eed0000 + step at bytes
                    // 500..503.
                    const long over = long(image.size()) / 2;
                    out.SeekBegin(over);
                    out.Write(std::int32_t(0x5eed0000 + step));
                    for (int i = 0; i < 4; ++i)
                        image[std::size_t(over + i)] = std::uint8_t((0x5eed0000 + step) >> (8 * i));
                    if (over)
                        out.SeekBegin(long(image.size()));
                    else
                        out.SeekEnd(0);
                }
            }
            EXPECT_TRUE(out.Close());
        }
        // The memory image goes to the same path, so one comparison covers all four seeds.
        if (inMemory) PutOnDisk("mix.bin", written);
        std::ifstream in(path, std::ios::binary);
        ASSERT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), image);

        // Read back from the disk and from memory: the overwritten values are
        // read as the file holds them.
        File disk(path.c_str(), File::Reading);
        // A second reader over the same bytes held in memory; it must agree with the disk reader
        // value for value.
        File memory(image.data(), image.size());
        for (const Value& v : values) {
            for (File* f : {&disk, &memory}) {
                f->SeekBegin(v.at);
                std::uint64_t got = 0, want = 0;
                const Bytes& at = image;
                // Rebuilds the expected value from the final image, n bytes little-endian, so
                // overwritten values are expected as they now stand.
                const auto stored = [&at, &v](int n) {
                    std::uint64_t b = 0;
                    for (int i = n - 1; i >= 0; --i) b = b << 8 | at[std::size_t(v.at + i)];
                    return b;
                };
                switch (v.kind) {
                    case Bool: {
                        bool b;
                        f->Read(b);
                        // Any nonzero stored byte must read back as true.
                        got = b, want = stored(1) != 0;
                        break;
                    }
                    case Char: {
                        char c;
                        f->Read(c);
                        got = std::uint8_t(c), want = stored(1);
                        break;
                    }
                    case Short: {
                        unsigned short s;
                        f->Read(s);
                        got = s, want = stored(2);
                        break;
                    }
                    case Int: {
                        std::int32_t i;
                        f->Read(i);
                        got = std::uint32_t(i), want = stored(4);
                        break;
                    }
                    case Float: {
                        float x;
                        f->Read(x);
                        got = std::bit_cast<std::uint32_t>(x), want = stored(4);
                        break;
                    }
                    case Double: {
                        double x;
                        f->Read(x);
                        got = std::bit_cast<std::uint64_t>(x), want = stored(8);
                        break;
                    }
                    case Rect: {
                        QelRect r;
                        f->Read(r);
                        // The first 8 bytes, left and top, go through got and want. The other 8
                        // bytes are checked directly against the image.
                        got = std::uint32_t(r.left) | std::uint64_t(std::uint32_t(r.top)) << 32, want = stored(8);
                        const Value rest{Int, 0, v.at + 8};
                        std::uint64_t restStored = 0;
                        for (int i = 7; i >= 0; --i) restStored = restStored << 8 | at[std::size_t(rest.at + i)];
                        EXPECT_EQ(std::uint32_t(r.right) | std::uint64_t(std::uint32_t(r.bottom)) << 32, restStored);
                        break;
                    }
                    default: {
                        // Reads back the whole block, whose length is kept in bits, and compares
                        // it with the image at its offset.
                        Bytes bytes(v.bits);
                        f->Read(bytes.data(), int(bytes.size()));
                        EXPECT_EQ(bytes, Bytes(image.begin() + v.at, image.begin() + v.at + long(v.bits)));
                        break;
                    }
                }
                ASSERT_EQ(got, want) << (f == &disk ? "disk" : "memory") << " at " << v.at;
                ASSERT_FALSE(f->HasError());
            }
        }
    }
}

// Files written side by side, and a file opened for reading, keep their
// bytes apart.
TEST_F(FileTest, FilesWrittenSideBySideKeepTheirBytesApart) {
    // A is written as 30000 ints. Every 1000th int, B is opened, written in full and closed before
    // A continues, so any shared buffer would mix their bytes.
    const std::string a = PathOf("a.bin"), b = PathOf("b.bin");
    Bytes wantA, wantB;
    {
        File first(a.c_str(), File::Writing);
        for (std::int32_t i = 0; i < 30000; ++i) {
            first.Write(i);
            for (int k = 0; k < 4; ++k) wantA.push_back(std::uint8_t(std::uint32_t(i) >> (8 * k)));
            // Now and then another file is written whole meanwhile.
            if (i % 1000 != 0) continue;
            File second(b.c_str(), File::Writing);
            wantB.clear();
            // At i = 0 B gets no ints. Its last rewrite, at i = 29000, leaves 2900 ints of -j.
            for (std::int32_t j = 0; j < i / 10; ++j) {
                second.Write(-j);
                for (int k = 0; k < 4; ++k) wantB.push_back(std::uint8_t(std::uint32_t(-j) >> (8 * k)));
            }
        }
        EXPECT_TRUE(first.Close());
    }
    std::ifstream inA(a, std::ios::binary), inB(b, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(inA), {}), wantA);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(inB), {}), wantB);

    // Writing to a File opened for reading must set the error flag and leave A's bytes unchanged.
    File reading(a.c_str(), File::Reading);
    reading.Write(7);
    EXPECT_TRUE(reading.HasError());
    std::ifstream again(a, std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(again), {}), wantA);
}
