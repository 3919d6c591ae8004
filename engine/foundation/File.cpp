// SPDX-License-Identifier: Zlib
#include "foundation/File.h"
#include "foundation/FileInternal.h"
#include "foundation/FileWorkInternal.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "foundation/ByteReaderInternal.h"
#include "foundation/CreateInternal.h"
#include "foundation/FatalExit.h"
#include "foundation/Node.h"
#include "platform/Paths.h"
#include "platform/Resources.h"

namespace {

constexpr std::size_t nameBytes = 32;
// Objects read inside objects recurse, each level through its class's whole
// reader (a sprite's or a text's fields take kilobytes of stack). Real graphs
// nest a few dozen deep (a traverser's children at most 64); a corrupt chain
// must stop long before it exhausts the stack of the thread reading it. The
// writer stops at the same depth, so a graph it writes always reads back.
constexpr std::size_t maxNesting = 256;

std::int32_t ClampToInt32(long long v) { return static_cast<std::int32_t>(std::clamp<long long>(v, 0, INT32_MAX)); }

}  // namespace

namespace {
// An object a File made: whether an owner has taken it, and how often the file referred to it.
struct Made {
    bool claimed = false;
    // Handed out by a top-level read: its caller owns it.
    bool callers = false;
    int references = 0;
};
}  // namespace

namespace {

// A disk file being written gathers its bytes in a block of memory and hands
// the stream whole blocks: a record is written a value of a few bytes at a
// time, and a call into the stream for each costs more than the value.
constexpr std::size_t OutBlockSize = 32 * 1024;

using OutBlock = std::unique_ptr<unsigned char[]>;

// The block of the last file closed on this thread, kept for the next: a
// fresh one would fault its pages in again once the heap has been given back.
thread_local OutBlock spareOutBlock;

OutBlock TakeOutBlock() {
    if (spareOutBlock) return std::move(spareOutBlock);
    return OutBlock(new unsigned char[OutBlockSize]);
}

}  // namespace

struct File::Graph {
    std::unordered_map<const node*, std::int32_t> writtenIds;
    std::unordered_map<std::int32_t, node*> readObjects;
    std::unordered_map<const node*, Made> made;
    // A disk file being written: the bytes not handed to the stream yet.
    OutBlock out;
    std::size_t outUsed = 0;
    // A file written over what it held is cut at the farthest byte written.
    bool cutAtClose = false;
    long farthest = 0;
};

File::File(const char* name, Mode mode) : writing(mode != Reading), graph(new Graph) {
    qel::AwaitFileWork();
    const char* shown = name ? name : "";
    if (const qel::ResourceEntry* resource = qel::FindProgramResource("RCDATA", shown)) {
        inMemory = true;
        base = resource->data;
        size = ClampToInt32(resource->size);
        return;
    }
    stream = std::fopen(qel::NativePath(shown).c_str(), writing ? "wb" : "rb");
    if (stream == nullptr) {
        if (writing) FatalExit("Could not open the file %s for writing.", shown);
        FatalExit("Could not open the file %s for reading.", shown);
    }
    if (writing) {
        // The block is the buffer: the stream passes it straight on.
        std::setvbuf(stream, nullptr, _IONBF, 0);
        graph->out = TakeOutBlock();
    }
    Size();
}

File::File(std::FILE* adopted) : stream(adopted), writing(true), graph(new Graph) {
    std::setvbuf(stream, nullptr, _IONBF, 0);
    graph->out = TakeOutBlock();
    graph->cutAtClose = true;
}

std::unique_ptr<File> qel::FileInternals::WritingIntoNew(std::FILE* stream) {
    std::unique_ptr<File> file(new File(stream));
    file->graph->cutAtClose = false;
    return file;
}

namespace {

// A stream whose file is a byte vector.
struct MemoryFile {
    std::vector<unsigned char>& bytes;
    std::size_t at = 0;
};

ssize_t WriteMemory(void* cookie, const char* from, std::size_t count) {
    MemoryFile& file = *static_cast<MemoryFile*>(cookie);
    if (file.at + count > file.bytes.size()) file.bytes.resize(file.at + count);
    std::memcpy(file.bytes.data() + file.at, from, count);
    file.at += count;
    return static_cast<ssize_t>(count);
}

int SeekMemory(void* cookie, off64_t* offset, int whence) {
    MemoryFile& file = *static_cast<MemoryFile*>(cookie);
    const off64_t origin = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? off64_t(file.at) : off64_t(file.bytes.size());
    if (*offset < -origin || *offset > INT32_MAX - origin) return -1;
    file.at = static_cast<std::size_t>(origin + *offset);
    *offset = origin + *offset;
    return 0;
}

int CloseMemory(void* cookie) {
    delete static_cast<MemoryFile*>(cookie);
    return 0;
}

}  // namespace

std::unique_ptr<File> qel::FileInternals::WritingIntoMemory(std::vector<unsigned char>& bytes) {
    bytes.clear();
    auto* cookie = new MemoryFile{bytes};
    std::FILE* stream = fopencookie(cookie, "wb", {nullptr, WriteMemory, SeekMemory, CloseMemory});
    if (stream != nullptr) return WritingIntoNew(stream);
    delete cookie;
    return nullptr;
}

File::File(const unsigned char* bytes, std::size_t byteCount)
    : inMemory(true),
      base(bytes),
      size(ClampToInt32(static_cast<long long>(std::min<std::size_t>(byteCount, INT32_MAX)))),
      graph(new Graph) {}

File::~File() {
    Close();
    // Deleting one object may delete others it owns, which were claimed by it;
    // only the ones nobody took are this File's.
    // An address can repeat when an owner deleted an object and another took
    // its place: each entry is looked at once.
    std::vector<node*> unowned;
    for (node* p : madeOrder) {
        auto entry = graph->made.find(p);
        if (entry == graph->made.end()) continue;
        if (!entry->second.claimed && !entry->second.callers) unowned.push_back(p);
        graph->made.erase(entry);
    }
    for (node* p : unowned) delete p;
}

void File::FlushOut() {
    Graph& g = *graph;
    if (g.outUsed == 0) return;
    if (!failed && fwrite_unlocked(g.out.get(), 1, g.outUsed, stream) != g.outUsed) failed = true;
    g.outUsed = 0;
}

bool File::Close() {
    if (stream != nullptr) {
        if (graph->cutAtClose) graph->farthest = std::max(graph->farthest, Position());
        FlushOut();
        if (graph->cutAtClose && !failed && ftruncate(fileno(stream), graph->farthest) != 0) failed = true;
        if (graph->out && !spareOutBlock) spareOutBlock = std::move(graph->out);
        if (std::fclose(stream) != 0) failed = true;
        stream = nullptr;
    }
    return !failed;
}

node* File::CreateObject(const char* name) {
    if (name == nullptr) return nullptr;  // no class has no name
    const std::vector<CREATE>& registry = ClassRegistry();
    // A record's objects come in runs of one class: the class found last is
    // tried first. Classes are only ever added, after the others, so the
    // first of that name stays where it was found.
    thread_local std::size_t lastFound = SIZE_MAX;
    if (lastFound < registry.size() && std::strcmp(registry[lastFound].name, name) == 0)
        return registry[lastFound].create();
    for (std::size_t i = 0; i < registry.size(); ++i)
        if (std::strcmp(registry[i].name, name) == 0) {
            lastFound = i;
            return registry[i].create();
        }
    return nullptr;
}

long File::Size() {
    if (stream != nullptr) {
        FlushOut();
        long at = std::ftell(stream);
        std::fseek(stream, 0, SEEK_END);
        size = ClampToInt32(std::ftell(stream));
        std::fseek(stream, at, SEEK_SET);
    }
    return size;
}

void File::SeekTo(long long position, int whence) {
    if (stream != nullptr) {
        if (graph->cutAtClose) graph->farthest = std::max(graph->farthest, Position());
        FlushOut();
        if (position < LONG_MIN || position > LONG_MAX || std::fseek(stream, static_cast<long>(position), whence) != 0)
            failed = true;
        return;
    }
    long long origin = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? cursor : size;
    long long target = origin + position;
    if (target < 0 || target > size) {
        failed = true;
        target = std::clamp<long long>(target, 0, size);
    }
    cursor = target;
}

void File::SeekBegin(long position) { SeekTo(position, SEEK_SET); }

void File::SeekCur(long distance) { SeekTo(distance, SEEK_CUR); }

void File::SeekEnd(long distance) { SeekTo(-static_cast<long long>(distance), SEEK_END); }

long File::Position() {
    if (stream != nullptr) return std::ftell(stream) + static_cast<long>(graph->outUsed);
    return static_cast<long>(cursor);
}

bool File::EndOfFile() {
    if (failed) return true;
    if (stream != nullptr) return std::feof(stream) != 0;
    return cursor >= size;
}

long File::BytesLeft() {
    if (failed) return 0;
    long at = Position();
    return at < 0 || at > size ? 0 : size - at;
}

namespace {

// A record is read a value of a few bytes at a time, by one thread: such
// values come through the stream's buffer without its lock or a call each.
constexpr std::size_t SmallValue = 16;

std::size_t ReadFromStream(std::FILE* stream, unsigned char* bytes, std::size_t n) {
    if (n > SmallValue) return fread_unlocked(bytes, 1, n, stream);
    for (std::size_t i = 0; i < n; ++i) {
        const int c = getc_unlocked(stream);
        if (c == EOF) return i;
        bytes[i] = static_cast<unsigned char>(c);
    }
    return n;
}

}  // namespace

void File::ReadRaw(void* p, std::size_t n) {
    if (n == 0) return;
    auto* bytes = static_cast<unsigned char*>(p);
    std::size_t got = 0;
    if (!failed) {
        if (stream != nullptr) {
            got = ReadFromStream(stream, bytes, n);
        } else if (inMemory) {
            std::size_t available = static_cast<std::size_t>(size - cursor);
            got = std::min(n, available);
            // An empty resource may have no data pointer at all.
            if (got > 0) std::memcpy(bytes, base + cursor, got);
            cursor += static_cast<std::int64_t>(got);
        }
        if (got == n) return;
        failed = true;
    }
    std::memset(bytes + got, 0, n - got);
}

void File::WriteRaw(const void* p, std::size_t n) {
    if (n == 0 || failed) return;
    Graph& g = *graph;
    // A resource, or a disk file opened for reading, takes no bytes.
    if (stream == nullptr || !g.out) {
        failed = true;
        return;
    }
    if (n > OutBlockSize - g.outUsed) {
        FlushOut();
        if (failed) return;
        if (n >= OutBlockSize) {
            if (fwrite_unlocked(p, 1, n, stream) != n) failed = true;
            return;
        }
    }
    std::memcpy(g.out.get() + g.outUsed, p, n);
    g.outUsed += n;
}

void File::Read(void* p, int n) {
    if (n < 0) {
        failed = true;
        return;
    }
    ReadRaw(p, static_cast<std::size_t>(n));
}

void File::Write(const void* p, int n) {
    if (n < 0) {
        failed = true;
        return;
    }
    WriteRaw(p, static_cast<std::size_t>(n));
}

namespace {

std::uint32_t LittleEndianU32(const unsigned char* b) {
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
}

// The fast paths of a four-byte value, inlined into each typed read and write
// (the File's own functions are calls between exported symbols): a value of
// a record in memory that lies whole before its end, and one that fits in the
// block of a disk file being written.
inline bool TakeWhole(const unsigned char* base, std::int64_t& cursor, std::int32_t size, bool inMemory, bool failed,
                      std::uint32_t& v) {
    if (!inMemory || failed || size - cursor < 4) return false;
    v = LittleEndianU32(base + cursor);
    cursor += 4;
    return true;
}

inline bool StoreWhole(OutBlock& out, std::size_t& used, bool failed, std::uint32_t v) {
    if (OutBlockSize - used < 4 || !out || failed) return false;
    unsigned char* at = out.get() + used;
    at[0] = std::uint8_t(v), at[1] = std::uint8_t(v >> 8), at[2] = std::uint8_t(v >> 16), at[3] = std::uint8_t(v >> 24);
    used += 4;
    return true;
}

}  // namespace

std::uint32_t File::ReadU32() {
    std::uint32_t v;
    if (TakeWhole(base, cursor, size, inMemory, failed, v)) return v;
    unsigned char b[4];
    ReadRaw(b, 4);
    return LittleEndianU32(b);
}

void File::WriteU32(std::uint32_t v) {
    if (StoreWhole(graph->out, graph->outUsed, failed, v)) return;
    const unsigned char b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
    WriteRaw(b, 4);
}

namespace {

std::uint16_t FromBytes16(const unsigned char* b) { return qel::ByteReader(b, 2).U16(); }

}  // namespace

void File::Read(bool& v) {
    unsigned char b;
    if (inMemory && !failed && size - cursor >= 1)
        b = base[cursor++];
    else
        ReadRaw(&b, 1);
    v = b != 0;
}
void File::Read(char& v) { ReadRaw(&v, 1); }
void File::Read(unsigned char& v) { ReadRaw(&v, 1); }
void File::Read(short& v) {
    unsigned char b[2];
    ReadRaw(b, 2);
    v = static_cast<short>(FromBytes16(b));
}
void File::Read(unsigned short& v) {
    unsigned char b[2];
    ReadRaw(b, 2);
    v = FromBytes16(b);
}
void File::Read(int& v) {
    std::uint32_t u;
    v = static_cast<std::int32_t>(TakeWhole(base, cursor, size, inMemory, failed, u) ? u : ReadU32());
}
void File::Read(unsigned int& v) {
    std::uint32_t u;
    v = TakeWhole(base, cursor, size, inMemory, failed, u) ? u : ReadU32();
}
void File::Read(long& v) { v = static_cast<std::int32_t>(ReadU32()); }
void File::Read(unsigned long& v) { v = ReadU32(); }
void File::Read(float& v) {
    std::uint32_t u;
    v = std::bit_cast<float>(TakeWhole(base, cursor, size, inMemory, failed, u) ? u : ReadU32());
}
void File::Read(double& v) {
    std::uint64_t low = ReadU32();
    std::uint64_t high = ReadU32();
    v = std::bit_cast<double>(low | high << 32);
}
void File::Read(tagRECT& v) {
    Read(v.left);
    Read(v.top);
    Read(v.right);
    Read(v.bottom);
}
void File::Read(QelRect& v) {
    Read(v.left);
    Read(v.top);
    Read(v.right);
    Read(v.bottom);
}
void File::Read(FRECT& v) {
    Read(v.top);
    Read(v.left);
    Read(v.bottom);
    Read(v.right);
}

void File::Write(bool v) {
    const unsigned char b = v ? 1 : 0;
    Graph& g = *graph;
    if (g.outUsed < OutBlockSize && g.out && !failed) {
        g.out[g.outUsed++] = b;
        return;
    }
    WriteRaw(&b, 1);
}
void File::Write(char v) { WriteRaw(&v, 1); }
void File::Write(unsigned char v) { WriteRaw(&v, 1); }
void File::Write(short v) { Write(static_cast<unsigned short>(v)); }
void File::Write(unsigned short v) {
    unsigned char b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
    WriteRaw(b, 2);
}
void File::Write(int v) {
    if (!StoreWhole(graph->out, graph->outUsed, failed, static_cast<std::uint32_t>(v)))
        WriteU32(static_cast<std::uint32_t>(v));
}
void File::Write(unsigned int v) {
    if (!StoreWhole(graph->out, graph->outUsed, failed, v)) WriteU32(v);
}
void File::Write(long v) { WriteU32(static_cast<std::uint32_t>(v)); }
void File::Write(unsigned long v) { WriteU32(static_cast<std::uint32_t>(v)); }
void File::Write(float v) {
    if (!StoreWhole(graph->out, graph->outUsed, failed, std::bit_cast<std::uint32_t>(v)))
        WriteU32(std::bit_cast<std::uint32_t>(v));
}
void File::Write(double v) {
    std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    WriteU32(static_cast<std::uint32_t>(bits));
    WriteU32(static_cast<std::uint32_t>(bits >> 32));
}
void File::Write(const tagRECT& v) {
    Write(v.left);
    Write(v.top);
    Write(v.right);
    Write(v.bottom);
}
void File::Write(const QelRect& v) {
    Write(v.left);
    Write(v.top);
    Write(v.right);
    Write(v.bottom);
}
void File::Write(const FRECT& v) {
    Write(v.top);
    Write(v.left);
    Write(v.bottom);
    Write(v.right);
}

void File::Write(node* p) {
    if (p == nullptr) {
        WriteU32(0);
        return;
    }
    char name[nameBytes] = {};
    std::strncpy(name, p->ClassName(), nameBytes - 1);
    auto known = graph->writtenIds.find(p);
    if (known != graph->writtenIds.end()) {
        WriteRaw(name, nameBytes);
        WriteU32(static_cast<std::uint32_t>(known->second));
        return;
    }
    // Deeper than the reader goes: the file could never be loaded.
    if (nested >= maxNesting) {
        failed = true;
        return;
    }
    std::int32_t id = ++lastId;
    graph->writtenIds.emplace(p, id);
    WriteRaw(name, nameBytes);
    WriteU32(static_cast<std::uint32_t>(id));
    ++nested;
    p->Save(*this);
    --nested;
}

void File::Read(node*& p) {
    p = nullptr;
    // A null reference is four zero bytes; a class name never starts so.
    char name[nameBytes];
    ReadRaw(name, 4);
    if (std::memcmp(name, "\0\0\0\0", 4) == 0) return;
    ReadRaw(name + 4, nameBytes - 4);
    name[nameBytes - 1] = '\0';
    std::int32_t id = static_cast<std::int32_t>(ReadU32());
    if (failed) return;
    if (id < 1) {
        failed = true;
        return;
    }
    auto known = graph->readObjects.find(id);
    if (known != graph->readObjects.end()) {
        // The same id under another class name would hand the caller an
        // object of the wrong type.
        // A forgotten id has no object any more.
        if (known->second == nullptr || std::strcmp(known->second->ClassName(), name) != 0) {
            failed = true;
            return;
        }
        ++graph->made[known->second].references;
        p = known->second;
        HandToCaller(p);
        return;
    }
    if (nested >= maxNesting) {
        failed = true;
        return;
    }
    node* object = CreateObject(name);
    if (object == nullptr) {
        // Nothing tells how long the unknown object's data is: the rest of
        // the file cannot be read.
        failed = true;
        return;
    }
    graph->readObjects.emplace(id, object);
    graph->made[object] = Made{false, false, 1};
    madeOrder.push_back(object);
    loading.push_back(object);
    ++nested;
    object->Load(*this);
    --nested;
    loading.pop_back();
    p = object;
    HandToCaller(p);
}

// A top-level read gives its object away: the File must not delete it under
// the caller. Objects read inside it stay the File's until claimed.
void File::HandToCaller(node* p) {
    if (!loading.empty()) return;
    auto entry = graph->made.find(p);
    if (entry != graph->made.end()) entry->second.callers = true;
}

File::InPlace::InPlace(File& file, const node& object) : file(file) { file.loading.push_back(&object); }

File::InPlace::~InPlace() { file.loading.pop_back(); }

bool File::IsLoading(const node* p) const { return std::find(loading.begin(), loading.end(), p) != loading.end(); }

bool File::Claim(node* p) {
    if (p == nullptr) return true;
    auto entry = graph->made.find(p);
    if (entry == graph->made.end() || entry->second.claimed || IsLoading(p)) {
        failed = true;
        return false;
    }
    entry->second.claimed = true;
    return true;
}

void File::Forget(const node* p) {
    auto entry = graph->made.find(p);
    if (entry == graph->made.end()) return;
    if (entry->second.references > 1) failed = true;
    graph->made.erase(entry);
    for (auto& [id, object] : graph->readObjects)
        if (object == p) object = nullptr;
}

int File::Unclaimed() const {
    int count = 0;
    for (const auto& [p, entry] : graph->made)
        if (!entry.claimed && !entry.callers) ++count;
    return count;
}
