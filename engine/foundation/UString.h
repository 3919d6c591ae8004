// SPDX-License-Identifier: Zlib
/// \file
/// A wide copy of a text in the system's ANSI code page (Windows-1252), for
/// interfaces that take wide file names.
#pragma once
#include "../QelExport.h"

/// A wide copy of a Windows-1252 text, for interfaces that take wide file names.
class QEL_API UString {
public:
    /// Converts a Windows-1252 text (null is the empty text).
    UString(const char* s);
    /// Copies the wide text.
    ///@{
    UString(const UString& other);
    UString& operator=(const UString& other);
    ///@}
    ~UString();

    /// The wide text, NUL-terminated, owned by this object.
    operator const wchar_t*() const { return text; }

private:
    wchar_t* text;
};
