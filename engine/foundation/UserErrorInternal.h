// SPDX-License-Identifier: Zlib
// Misuse reports that keep the message table's sentence as it is and add, after
// it, which object was misused and how to mend it.
#pragma once
#include <string>

namespace usererror {

// Reports (UserError::Report) the formatted sentence followed by the detail.
void ReportWithDetail(const char* targetFunction, const std::string& detail, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The formatted text as a std::string (cut at UserError::MessageSize).
std::string Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// "the sprite \"name\"", or "an unnamed sprite" for an empty name.
std::string Named(const char* kind, const char* name);

}  // namespace usererror
