// SPDX-License-Identifier: Zlib
/// \file
/// The engine's own text: an owned, never-null, NUL-terminated char buffer,
/// stored in files as an int32 length and the bytes.
#pragma once
#include "../QelExport.h"

class File;

/// The engine's own text: an owned, never-null, NUL-terminated char buffer.
class QEL_API String {
public:
    /// A copy of s; null is the empty text.
    String(const char* s = nullptr);
    /// A copy of the other text.
    String(const String& other);
    ~String();

    /// Reuses the buffer unless the other text is longer.
    String& operator=(const String& other);
    /// Appends the other text.
    String& operator+=(const String& other);

    /// Length in bytes, without the NUL.
    int length() const;
    /// The text, NUL-terminated; valid until the String changes.
    operator const char*() const { return text; }
    /// True when the text is empty.
    bool empty() const { return text[0] == '\0'; }
    /// Empties the text; the buffer stays.
    void erase() { text[0] = '\0'; }
    /// The first n characters of s (fewer when s is shorter); null empties.
    void assign(const char* s, int n);

    /// Writes an int32 length and the bytes.
    void Save(File& file) const;
    /// A stored empty text keeps the current one; a length that the file
    /// cannot hold marks the file in error and keeps the current text.
    void Load(File& file);

private:
    char* text;
};

/// The two texts joined.
QEL_API String operator+(const String& a, const String& b);
/// Byte-wise comparison of two texts.
///@{
QEL_API bool operator==(const String& a, const String& b);
QEL_API bool operator!=(const String& a, const String& b);
///@}
/// A null text is never equal to a String.
QEL_API bool operator==(const String& a, const char* b);
/// Byte-wise comparison with a C text; a null text is never equal.
///@{
QEL_API bool operator==(const char* a, const String& b);
QEL_API bool operator!=(const String& a, const char* b);
QEL_API bool operator!=(const char* a, const String& b);
///@}
