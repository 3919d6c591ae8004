// SPDX-License-Identifier: Zlib
#include "foundation/String.h"

#include <cstdint>
#include <cstring>
#include "foundation/File.h"

namespace {

// Copies exactly n bytes and adds the NUL, so s needs only n readable bytes: CopyOf("abc", 2)
// gives "ab".
char* CopyOf(const char* s, std::size_t n) {
    char* buffer = new char[n + 1];
    std::memcpy(buffer, s, n);
    buffer[n] = '\0';
    return buffer;
}

}  // namespace

// A null pointer still gets a one-byte buffer holding only the NUL, which lets empty(), length()
// and the comparisons read text without a null check.
String::String(const char* s) : text(s ? CopyOf(s, std::strlen(s)) : CopyOf("", 0)) {}

String::String(const String& other) : text(CopyOf(other.text, std::strlen(other.text))) {}

String::~String() { delete[] text; }

// The capacity is only known to be at least strlen(text) + 1, so a text no longer than the current
// one is copied in place with its terminator; a longer one gets a new buffer before the old one is
// freed.
String& String::operator=(const String& other) {
    if (this == &other) return *this;
    std::size_t n = std::strlen(other.text);
    if (n > std::strlen(text)) {
        char* buffer = CopyOf(other.text, n);
        delete[] text;
        text = buffer;
    } else {
        std::memcpy(text, other.text, n + 1);
    }
    return *this;
}

// No spare capacity is tracked, so each non-empty append builds a new buffer: "ab" += "cde" makes
// a 6-byte "abcde"; an empty other keeps the buffer untouched.
String& String::operator+=(const String& other) {
    if (other.empty()) return *this;
    std::size_t mine = std::strlen(text);
    std::size_t theirs = std::strlen(other.text);
    char* buffer = new char[mine + theirs + 1];
    std::memcpy(buffer, text, mine);
    std::memcpy(buffer + mine, other.text, theirs + 1);
    delete[] text;
    text = buffer;
    return *this;
}

int String::length() const { return static_cast<int>(std::strlen(text)); }

// n is clamped to 0..strlen(s): assign("hello", 3) keeps "hel", assign("hi", 9) keeps "hi", and a
// negative n empties the text.
void String::assign(const char* s, int n) {
    if (s == nullptr) {
        erase();
        return;
    }
    std::size_t available = std::strlen(s);
    std::size_t m = n < 0 ? 0 : (static_cast<std::size_t>(n) < available ? static_cast<std::size_t>(n) : available);
    if (available > std::strlen(text)) {
        // s may lie inside the old buffer, so it is copied out before that goes.
        char* buffer = CopyOf(s, m);
        delete[] text;
        text = buffer;
    } else {
        // memmove, not memcpy, because s may point into this buffer.
        std::memmove(text, s, m);
        text[m] = '\0';
    }
}

// Only the length is written for an empty text; Load treats that zero as keep-current.
void String::Save(File& file) const {
    int n = length();
    file.Write(n);
    if (n > 0) file.Write(text, n);
}

void String::Load(File& file) {
    int n = 0;
    file.Read(n);
    if (n == 0) return;
    // The length is tested against the bytes left before any allocation, so a corrupt count never
    // sizes a buffer beyond the file.
    if (n < 0 || n > file.BytesLeft()) {
        file.SetError();
        return;
    }
    std::size_t wanted = static_cast<std::size_t>(n);
    // The current buffer is reused when its text is at least n long.
    if (std::strlen(text) < wanted) {
        delete[] text;
        text = new char[wanted + 1];
    }
    file.Read(text, n);
    text[wanted] = '\0';
}

String operator+(const String& a, const String& b) {
    String sum(a);
    sum += b;
    return sum;
}

// The conversion to const char* hands strcmp the buffers themselves, and a String's buffer is
// never null.
bool operator==(const String& a, const String& b) { return std::strcmp(a, b) == 0; }

bool operator!=(const String& a, const String& b) { return !(a == b); }

// A null C text compares unequal instead of reaching strcmp; the reversed and != forms all go
// through this one.
bool operator==(const String& a, const char* b) { return b != nullptr && std::strcmp(a, b) == 0; }

bool operator==(const char* a, const String& b) { return b == a; }

bool operator!=(const String& a, const char* b) { return !(a == b); }

bool operator!=(const char* a, const String& b) { return !(b == a); }
