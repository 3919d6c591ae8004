// SPDX-License-Identifier: Zlib
#include "runtime/GameFileLoadersInternal.h"

#include <cstdarg>
#include <cstdio>

#include "foundation/AssetName.h"
#include "foundation/File.h"
#include "logic/Behavior.h"

namespace gamefile {

bool Reader::Ok() {
    // A read past the end only sets the file's error flag. The first Ok() after it turns that flag
    // into a worded fault, naming the section when one was set.
    if (fault.empty() && file.HasError()) {
        if (section[0] != '\0')
            Fail("it ends early, in the %s", section);
        else
            Fail("it ends early");
    }
    return fault.empty();
}

const std::string& Reader::Fault() {
    // Calls Ok() first, so a file error that has no message yet is worded before the fault is
    // returned.
    Ok();
    return fault;
}

void Reader::Fail(const char* format, ...) {
    // The file goes into error even when a fault is already kept, so later reads keep failing.
    // Only the first message stays.
    file.SetError();
    if (!fault.empty()) return;
    char text[256];
    va_list args;
    va_start(args, format);
    // The message is cut to fit the 256-byte buffer, terminator included.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fault = text;
}

std::int32_t Reader::Int() {
    int v = 0;
    // A read past the end returns the zero it started with, and the next Ok() reports the fault.
    file.Read(v);
    return v;
}

std::uint32_t Reader::UInt() {
    unsigned int v = 0;
    file.Read(v);
    return v;
}

float Reader::Float() {
    float v = 0;
    file.Read(v);
    return v;
}

double Reader::Double() {
    double v = 0;
    file.Read(v);
    return v;
}

bool Reader::Bool() {
    bool v = false;
    file.Read(v);
    return v;
}

std::uint8_t Reader::Byte() {
    unsigned char v = 0;
    file.Read(v);
    return v;
}

void Reader::Raw(void* p, int n) { file.Read(p, n); }

QelRect Reader::Rect() {
    QelRect r;
    file.Read(r);
    return r;
}

String Reader::FileName() {
    const String name = Text();
    // The name is checked only when the text read well, so a short file reports its own fault
    // instead.
    if (Ok() && !IsConfinedAssetName(name))
        Fail("the file name %s leaves its folder, in the %s", static_cast<const char*>(name), section);
    return name;
}

String Reader::Text() {
    const std::int32_t length = Int();
    String text;
    if (!Ok()) return text;
    // The length is checked against the bytes left before anything is allocated. For example, a
    // length of 1000 with 20 bytes left fails here.
    if (length < 0 || length > file.BytesLeft()) {
        Fail("a text of %d bytes is more than the data holds, in the %s", length, section);
        return text;
    }
    // One more byte: the copy stops at a terminator.
    std::vector<char> bytes(static_cast<std::size_t>(length) + 1, '\0');
    file.Read(bytes.data(), length);
    text.assign(bytes.data(), length);
    return text;
}

std::int32_t Reader::Count(const char* what, long recordBytes) {
    const std::int32_t n = Int();
    if (!Ok()) return 0;
    // Dividing instead of multiplying cannot overflow. With 100 bytes left and 10-byte records, a
    // count of 11 fails and 10 passes. A recordBytes of 0 or less checks only the sign.
    if (n < 0 || (recordBytes > 0 && n > file.BytesLeft() / recordBytes)) {
        Fail("its count of %s (%d) is more than the data holds", what, n);
        return 0;
    }
    return n;
}

std::vector<BehaviourEntry> Reader::Behaviour() {
    std::vector<BehaviourEntry> entries;
    const std::int32_t n = Count("behaviour entries", stored::ShortestBehaviourEntry);
    for (std::int32_t i = 0; i < n && Ok(); ++i) {
        BehaviourEntry e{Int(), 0, false};
        // A kind outside 0 to 2 reads nothing more, and the entry is dropped.
        if (e.kind >= 0 && e.kind <= 2) {
            e.number = UInt();
            e.active = Bool();
            // The entry is kept only when all three values read, so a short file adds no
            // zero-filled entry.
            if (Ok()) entries.push_back(e);
        }
    }
    return entries;
}

CollisionSegment Reader::Segment() {
    // Separate declarators run in order, so the four floats are read as x1, y1, x2, y2.
    const float x1 = Float(), y1 = Float(), x2 = Float(), y2 = Float();
    const std::int32_t id = Int();
    const std::uint8_t type = Byte();
    const std::int32_t value = Int();
    return CollisionSegment(x1, y1, x2, y2, id, type, value);
}

CollisionCircle Reader::Circle() {
    const float x = Float(), y = Float(), radius = Float();
    const std::int32_t id = Int();
    const std::uint8_t type = Byte();
    return CollisionCircle(x, y, radius, id, type);
}

void Apply(const std::vector<BehaviourEntry>& entries, Behavior& behaviour) {
    for (const BehaviourEntry& e : entries) {
        // Any kind other than 0 or 1 becomes a timer. Behaviour() passes on only kinds 0 to 2.
        if (e.kind == 0)
            behaviour.AddFunction(e.number, e.active);
        else if (e.kind == 1)
            behaviour.AddStateMachine(e.number, e.active);
        else
            behaviour.AddTimer(e.number, e.active);
    }
}

}  // namespace gamefile
