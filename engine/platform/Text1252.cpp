// SPDX-License-Identifier: Zlib
#include "platform/Text1252.h"

namespace qel {

namespace {
// 0x80-0x9F: the code page's own characters; unassigned bytes keep their value.
constexpr char16_t high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Writes one, two or three bytes; four-byte forms are never needed, because every value
// Cp1252ToUnicode gives is below 0x10000. For example, 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}
}  // namespace

char32_t Cp1252ToUnicode(std::uint8_t byte) {
    // Bytes below 0x80 and from 0xA0 to 0xFF are equal to their code points, so only this range
    // needs the table.
    if (byte >= 0x80 && byte <= 0x9F) return high[byte - 0x80];
    return byte;
}

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    // The input size is only a lower bound: each byte from 0x80 up grows to two or three bytes.
    out.reserve(text.size());
    for (char c : text) AppendUtf8(out, Cp1252ToUnicode(std::uint8_t(c)));
    return out;
}

std::u16string Cp1252ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    // Each code point is below 0x10000, so narrowing it to one char16_t loses nothing.
    for (char c : text) out += char16_t(Cp1252ToUnicode(std::uint8_t(c)));
    return out;
}

}  // namespace qel
