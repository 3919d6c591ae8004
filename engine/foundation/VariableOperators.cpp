// SPDX-License-Identifier: Zlib
// The value half of Variable: assignment, arithmetic, comparisons, conversions
// and the display text rebuilt from the value.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include "foundation/Variable.h"

namespace {

// Truncation toward zero as the x86 converts: a number outside the int32 range
// (or NaN) gives the most negative int32, never undefined behaviour.
std::int32_t TruncInt32(double x) {
    // The negated range test also catches NaN, since every comparison with NaN is false. For
    // example, 3e9 and NaN both give INT32_MIN, -2.7 gives -2, and -2147483648.5 passes the test
    // and gives -2147483648.
    if (!(x > -2147483649.0 && x < 2147483648.0)) return INT32_MIN;
    return static_cast<std::int32_t>(x);
}

// Negative numbers wrap as they do through a 64-bit conversion.
std::uint32_t TruncUint32(double x) {
    // Values inside ±9.2e18 fit an int64, and the unsigned conversion from there is modular. For
    // example, -1.0 gives 4294967295 and 5e9 gives 705032704 (5000000000 - 4294967296). NaN and
    // anything outside that range give 0.
    if (!(x > -9.2e18 && x < 9.2e18)) return 0;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(x));
}

// Both go through TruncInt32 first and then keep the low byte. For example, TruncUChar(300.9) is
// 300, then 44, and TruncUChar(-1.0) is 255.
char TruncChar(double x) { return static_cast<char>(TruncInt32(x)); }
unsigned char TruncUChar(double x) { return static_cast<unsigned char>(TruncInt32(x)); }

// int(a) % int(b); false when that has no defined result (b is 0, or the
// most negative int32 divided by -1), and the value then stays.
bool Modulo(double a, double b, double& result) {
    // Both operands are truncated before the remainder, so Modulo(7.9, 3.2) computes 7 % 3 = 1,
    // and the C++ result takes the dividend's sign: -7 % 3 is -1. An out-of-range operand becomes
    // INT32_MIN first.
    std::int32_t x = TruncInt32(a);
    std::int32_t y = TruncInt32(b);
    if (y == 0 || (x == INT32_MIN && y == -1)) return false;
    // result is written only on success, so a caller that passes its own value as result keeps it
    // on failure.
    result = static_cast<double>(x % y);
    return true;
}

// Lets every string path below treat a null text or argument as "".
const char* OrEmpty(const char* s) { return s ? s : ""; }

}  // namespace

// --- value and display text ---

char* Variable::CopyText(const char* s) {
    // s must not be null; callers pass it through OrEmpty first. The copy includes the terminator,
    // and the caller owns it and must release it with delete[].
    std::size_t n = std::strlen(s);
    char* copy = new char[n + 1];
    std::memcpy(copy, s, n + 1);
    return copy;
}

void Variable::FreeTextValue() {
    // Only a Text tag owns the buffer. The pointer is nulled so a second call cannot delete it
    // again. The caller must set the new tag afterwards.
    if (m_Tag == Text) {
        delete[] m_Value.text;
        m_Value.text = nullptr;
    }
}

// Because of OrEmpty, a text set through here is never null: a null argument stores "".
void Variable::SetText(const char* s) {
    char* copy = CopyText(OrEmpty(s));  // s may be this value's own text
    FreeTextValue();
    m_Tag = Text;
    m_Value.text = copy;
}

// Tag and value; a text is duplicated.
void Variable::CopyValue(const Variable& src) {
    if (src.m_Tag == Text) {
        SetText(src.m_Value.text);
    } else {
        // The text must be freed before m_Tag is overwritten, because FreeTextValue decides by the
        // current tag and would otherwise leak the buffer.
        FreeTextValue();
        m_Tag = src.m_Tag;
        m_Value = src.m_Value;
    }
}

void Variable::SetNumber(double x) {
    // Frees any owned text first, for the same tag-ordering reason as CopyValue.
    FreeTextValue();
    m_Tag = Number;
    m_Value.number = x;
}

const char* Variable::AsciiValue() {
    switch (m_Tag) {
        case Number:
            // %.0f rounds rather than truncates. For example, 3.75 shows as "4" when
            // m_OnlyIntegerPart is set, and "3.750000" otherwise. snprintf cuts output to the
            // buffer's size.
            std::snprintf(m_ValueText, sizeof m_ValueText, m_OnlyIntegerPart ? "%.0f" : "%f", m_Value.number);
            // Number and Pointer results live in m_ValueText, so the next call overwrites them. A
            // Text result is the stored text itself, not a copy.
            return m_ValueText;
        case Pointer: std::snprintf(m_ValueText, sizeof m_ValueText, "%p", m_Value.pointer); return m_ValueText;
        case Text: return OrEmpty(m_Value.text);
        default: m_ValueText[0] = '\0'; return m_ValueText;
    }
}

void Variable::Rebuild() {
    // The value is read first. It points at m_Value.text or m_ValueText, never at m_DisplayedText,
    // so deleting the display text next does not invalidate it.
    const char* value = AsciiValue();
    delete[] m_DisplayedText;
    m_DisplayedText = nullptr;
    m_TextLength = static_cast<std::uint32_t>(std::strlen(value));
    // An empty value leaves m_DisplayedText null and m_TextLength 0. Otherwise the length excludes
    // the terminator.
    if (m_TextLength != 0) m_DisplayedText = CopyText(value);
}

void Variable::DisplayReset() {
    // A variable with no display skips all of this. Scroll offsets go back to the start, and
    // effects are re-initialised only while they are not finished.
    if (m_DisplayType == NoDisplay) return;
    m_HScrollOffset = 0;
    m_VScrollOffset = 0;
    if (!m_EffectFinished) InitEffects();
}

void Variable::Changed() {
    // This is the common tail of every mutating operator: first the display text is regenerated
    // from the value, then the display state is reset.
    Rebuild();
    DisplayReset();
}

// --- assignment ---

Variable& Variable::operator=(const Variable& o) {
    if (&o == this) return *this;
    CopyValue(o);
    delete[] m_DisplayedText;
    // The source's display text is copied as it stands rather than rebuilt from the value, so a
    // null display text stays null.
    m_DisplayedText = o.m_DisplayedText ? CopyText(o.m_DisplayedText) : nullptr;
    m_TextLength = o.m_TextLength;
    DisplayReset();
    return *this;
}

Variable& Variable::operator=(double x) {
    SetNumber(x);
    Changed();
    // Only the number and text assignments clear m_EffectStarted, and only after Changed has run.
    // Copy and pointer assignment leave it as it was.
    m_EffectStarted = false;
    return *this;
}
// All three funnel into the double overload. Every int and unsigned int value is exact as a
// double, for example 4294967295.
Variable& Variable::operator=(float x) { return *this = static_cast<double>(x); }
Variable& Variable::operator=(const int x) { return *this = static_cast<double>(x); }
Variable& Variable::operator=(unsigned int x) { return *this = static_cast<double>(x); }

Variable& Variable::operator=(const char* s) {
    SetText(s);
    Changed();
    m_EffectStarted = false;
    return *this;
}

Variable& Variable::operator=(void* p) {
    // Rebuild is skipped, so the display is emptied directly. A later call that does rebuild, such
    // as += on this pointer, formats it with %p.
    FreeTextValue();
    m_Tag = Pointer;
    m_Value.pointer = p;
    delete[] m_DisplayedText;
    m_DisplayedText = nullptr;  // a pointer shows nothing
    m_TextLength = 0;
    DisplayReset();
    return *this;
}

// --- arithmetic ---

Variable& Variable::operator+=(double x) {
    // This only changes a Number value, but Changed runs for every tag, so a text or pointer is
    // still rebuilt and reset.
    if (m_Tag == Number) m_Value.number += x;
    Changed();
    return *this;
}
Variable& Variable::operator-=(double x) {
    if (m_Tag == Number) m_Value.number -= x;
    Changed();
    return *this;
}
Variable& Variable::operator*=(double x) {
    if (m_Tag == Number) m_Value.number *= x;
    Changed();
    return *this;
}
Variable& Variable::operator/=(double x) {
    // Dividing by zero leaves the value as it was, but still rebuilds the display.
    if (m_Tag == Number && x != 0) m_Value.number /= x;
    Changed();
    return *this;
}
Variable& Variable::operator%=(double x) {
    // Both sides are truncated, so 7.9 %= 3.2 stores 1. A zero divisor, or INT32_MIN % -1, leaves
    // the value unchanged.
    if (m_Tag == Number) Modulo(m_Value.number, x, m_Value.number);
    Changed();
    return *this;
}

// Each int and float overload converts to double and reuses the double version above.
Variable& Variable::operator+=(int x) { return *this += static_cast<double>(x); }
Variable& Variable::operator+=(float x) { return *this += static_cast<double>(x); }
Variable& Variable::operator-=(int x) { return *this -= static_cast<double>(x); }
Variable& Variable::operator-=(float x) { return *this -= static_cast<double>(x); }
Variable& Variable::operator*=(int x) { return *this *= static_cast<double>(x); }
Variable& Variable::operator*=(float x) { return *this *= static_cast<double>(x); }
Variable& Variable::operator/=(int x) { return *this /= static_cast<double>(x); }
Variable& Variable::operator/=(float x) { return *this /= static_cast<double>(x); }
Variable& Variable::operator%=(int x) { return *this %= static_cast<double>(x); }
Variable& Variable::operator%=(float x) { return *this %= static_cast<double>(x); }

Variable& Variable::operator+=(const char* s) {
    // This appends only to a Text value. For other tags nothing is appended but the display is
    // still rebuilt.
    if (m_Tag == Text) {
        const char* old = OrEmpty(m_Value.text);
        const char* tail = OrEmpty(s);
        std::size_t a = std::strlen(old), b = std::strlen(tail);
        // For example, "ab" += "cd" gives a = 2 and b = 2 and allocates 5 bytes. The second memcpy
        // copies b + 1 bytes, which brings the terminator. Because the old buffer is deleted only
        // after the join, s may point into this value's own text.
        char* joined = new char[a + b + 1];
        std::memcpy(joined, old, a);
        std::memcpy(joined + a, tail, b + 1);
        delete[] m_Value.text;
        m_Value.text = joined;
    }
    Changed();
    return *this;
}

Variable& Variable::operator+=(const Variable& o) {
    // When the tags do not match, or are neither Number nor Text, nothing happens, not even
    // Changed, so the display is not rebuilt.
    if (m_Tag == Number && o.m_Tag == Number) return *this += o.m_Value.number;
    if (m_Tag == Text && o.m_Tag == Text) return *this += o.m_Value.text;
    return *this;
}
Variable& Variable::operator-=(const Variable& o) {
    // Only Number with Number does anything. Unlike +=, text operands are ignored.
    if (m_Tag == Number && o.m_Tag == Number) *this -= o.m_Value.number;
    return *this;
}
Variable& Variable::operator*=(const Variable& o) {
    if (m_Tag == Number && o.m_Tag == Number) *this *= o.m_Value.number;
    return *this;
}
Variable& Variable::operator/=(const Variable& o) {
    if (m_Tag == Number && o.m_Tag == Number) *this /= o.m_Value.number;
    return *this;
}
Variable& Variable::operator%=(const Variable& o) {
    // Mixed tags do nothing. Two equal non-Number tags only rebuild the display text, without the
    // reset that Changed would also do.
    if (m_Tag == Number && o.m_Tag == Number) {
        *this %= o.m_Value.number;
    } else if (m_Tag == o.m_Tag) {
        Rebuild();
    }
    return *this;
}

Variable Variable::operator++() {
    // A non-Number value is rebuilt and reset, and the result is a default-constructed Variable.
    if (m_Tag != Number) {
        Changed();
        return Variable();
    }
    *this += 1.0;
    // The prefix forms return a new Variable holding the updated number, not a reference to *this.
    return Variable(m_Value.number);
}
Variable Variable::operator--() {
    if (m_Tag != Number) {
        Changed();
        return Variable();
    }
    *this -= 1.0;
    return Variable(m_Value.number);
}
Variable Variable::operator++(int) {
    if (m_Tag != Number) {
        Changed();
        return Variable();
    }
    // The postfix forms save the number before the step and return it, so for 5, v++ returns 5 and
    // leaves 6.
    double old = m_Value.number;
    *this += 1.0;
    return Variable(old);
}
Variable Variable::operator--(int) {
    if (m_Tag != Number) {
        Changed();
        return Variable();
    }
    double old = m_Value.number;
    *this -= 1.0;
    return Variable(old);
}

// --- free arithmetic ---

#define QEL_VARIABLE_FREE_ARITHMETIC(T)                                                                              \
    Variable operator+(const Variable& v, T x) {                                                                     \
        Variable r(v);                                                                                               \
        r += x;                                                                                                      \
        return r;                                                                                                    \
    }                                                                                                                \
    Variable operator+(T x, const Variable& v) {                                                                     \
        Variable r(v);                                                                                               \
        r += x;                                                                                                      \
        return r;                                                                                                    \
    }                                                                                                                \
    Variable operator*(const Variable& v, T x) {                                                                     \
        Variable r(v);                                                                                               \
        r *= x;                                                                                                      \
        return r;                                                                                                    \
    }                                                                                                                \
    Variable operator*(T x, const Variable& v) {                                                                     \
        Variable r(v);                                                                                               \
        r *= x;                                                                                                      \
        return r;                                                                                                    \
    }                                                                                                                \
    Variable operator-(const Variable& v, T x) {                                                                     \
        Variable r(v);                                                                                               \
        r -= x;                                                                                                      \
        return r;                                                                                                    \
    }                                                                                                                \
    Variable operator/(const Variable& v, T x) {                                                                     \
        Variable r(v);                                                                                               \
        r /= x;                                                                                                      \
        return r;                                                                                                    \
    }                                                                                                                \
    Variable operator%(const Variable& v, T x) {                                                                     \
        Variable r(v);                                                                                               \
        r %= x;                                                                                                      \
        return r;                                                                                                    \
    }                                                                                                                \
    Variable operator-(T x, const Variable& v) { return Variable(static_cast<double>(x) - static_cast<double>(v)); } \
    Variable operator/(T x, const Variable& v) {                                                                     \
        double d = static_cast<double>(v);                                                                           \
        if (d == 0) return Variable();                                                                               \
        return Variable(static_cast<double>(x) / d);                                                                 \
    }                                                                                                                \
    Variable operator%(T x, const Variable& v) {                                                                     \
        double result;                                                                                               \
        if (!Modulo(static_cast<double>(x), static_cast<double>(v), result)) return Variable();                      \
        return Variable(result);                                                                                     \
    }
// Each operator copies v and applies the compound operator. The T-on-the-left + and * reuse it
// because they commute. The left-hand -, / and % go through operator double instead. A zero
// divisor, or a remainder Modulo rejects, gives a default Variable; for example, 7 % Variable(3.5)
// is 7 % 3 = 1.
QEL_VARIABLE_FREE_ARITHMETIC(double)
QEL_VARIABLE_FREE_ARITHMETIC(int)
QEL_VARIABLE_FREE_ARITHMETIC(float)
#undef QEL_VARIABLE_FREE_ARITHMETIC

Variable operator+(const Variable& a, const Variable& b) {
    // All five copy a and apply the compound operator, so mismatched tags give an unchanged copy
    // of a.
    Variable r(a);
    r += b;
    return r;
}
Variable operator-(const Variable& a, const Variable& b) {
    Variable r(a);
    r -= b;
    return r;
}
Variable operator*(const Variable& a, const Variable& b) {
    Variable r(a);
    r *= b;
    return r;
}
Variable operator/(const Variable& a, const Variable& b) {
    Variable r(a);
    r /= b;
    return r;
}
Variable operator%(const Variable& a, const Variable& b) {
    Variable r(a);
    r %= b;
    return r;
}

// --- comparisons ---

bool Variable::operator==(const Variable& o) const {
    // Different tags never compare equal, even Number 0 against a null pointer. Any tag other than
    // the three listed is unequal even to itself.
    if (m_Tag != o.m_Tag) return false;
    switch (m_Tag) {
        case Number: return m_Value.number == o.m_Value.number;
        case Pointer: return m_Value.pointer == o.m_Value.pointer;
        case Text: return std::strcmp(OrEmpty(m_Value.text), OrEmpty(o.m_Value.text)) == 0;
        default: return false;
    }
}
bool Variable::operator==(char x) const { return m_Tag == Number && TruncChar(m_Value.number) == x; }
bool Variable::operator==(unsigned char x) const { return m_Tag == Number && TruncUChar(m_Value.number) == x; }
// The stored number is truncated before comparing, so Variable(3.9) == 3 is true.
bool Variable::operator==(int x) const { return m_Tag == Number && TruncInt32(m_Value.number) == x; }
bool Variable::operator==(unsigned int x) const { return m_Tag == Number && TruncUint32(m_Value.number) == x; }
// This is an exact double comparison. Variable(0.1) == 0.1f is false, because 0.1f widens to
// 0.100000001490116….
bool Variable::operator==(float x) const { return m_Tag == Number && m_Value.number == static_cast<double>(x); }
bool Variable::operator==(const char* s) const {
    // A null text and "" compare equal, because both pass through OrEmpty.
    return m_Tag == Text && std::strcmp(OrEmpty(m_Value.text), OrEmpty(s)) == 0;
}
bool Variable::operator==(void* p) const { return m_Tag == Pointer && m_Value.pointer == p; }

// strcmp orders by unsigned bytes.
bool Variable::operator<(const Variable& o) const {
    // Values of different tags are unordered, so a < b and b < a are both false. Pointers are
    // never ordered.
    if (m_Tag != o.m_Tag) return false;
    if (m_Tag == Number) return m_Value.number < o.m_Value.number;
    if (m_Tag == Text) return std::strcmp(OrEmpty(m_Value.text), OrEmpty(o.m_Value.text)) < 0;
    return false;
}
bool Variable::operator<(char x) const { return m_Tag == Number && TruncChar(m_Value.number) < x; }
bool Variable::operator<(unsigned char x) const { return m_Tag == Number && TruncUChar(m_Value.number) < x; }
// The comparison uses the truncated number, so Variable(3.9) < 3 is false and Variable(-0.5) < 0
// is false, because -0.5 truncates to 0.
bool Variable::operator<(int x) const { return m_Tag == Number && TruncInt32(m_Value.number) < x; }
bool Variable::operator<(unsigned int x) const { return m_Tag == Number && TruncUint32(m_Value.number) < x; }
bool Variable::operator<(float x) const { return m_Tag == Number && m_Value.number < static_cast<double>(x); }
bool Variable::operator<(const char* s) const {
    return m_Tag == Text && std::strcmp(OrEmpty(m_Value.text), OrEmpty(s)) < 0;
}

bool Variable::operator!() const {
    switch (m_Tag) {
        case Number: return m_Value.number == 0;
        case Pointer: return m_Value.pointer == nullptr;
        // Assignment through SetText never stores null, so an empty text still gives false here.
        case Text: return m_Value.text == nullptr;
        default: return false;
    }
}

// --- conversions ---

Variable::operator double() const { return NumberOrZero(); }
Variable::operator float() const { return static_cast<float>(NumberOrZero()); }
// long gets the int32 truncation as well, so values beyond the int32 range become INT32_MIN even
// where long is wider.
Variable::operator long() const { return m_Tag == Number ? TruncInt32(m_Value.number) : 0; }
Variable::operator int() const { return m_Tag == Number ? TruncInt32(m_Value.number) : 0; }
// This uses the wrapping conversion, so -1.0 becomes 4294967295.
Variable::operator unsigned int() const { return m_Tag == Number ? TruncUint32(m_Value.number) : 0; }
Variable::operator char() const { return m_Tag == Number ? TruncChar(m_Value.number) : 0; }
Variable::operator unsigned char() const { return m_Tag == Number ? TruncUChar(m_Value.number) : 0; }
// Only a nonzero Number is true. A non-null pointer or any text gives false, so this is not always
// the inverse of operator!.
Variable::operator bool() const { return m_Tag == Number && m_Value.number != 0; }
// This returns the owned buffer itself. It stays valid only until the value is next changed or
// freed. Other tags give null.
Variable::operator const char*() const { return m_Tag == Text ? m_Value.text : nullptr; }
Variable::operator void*() const { return m_Tag == Pointer ? m_Value.pointer : nullptr; }
// Each of these casts casts the stored void* without any check of what object was assigned. A
// non-Pointer tag gives null.
Variable::operator Sprite*() const { return m_Tag == Pointer ? static_cast<Sprite*>(m_Value.pointer) : nullptr; }
Variable::operator Map*() const { return m_Tag == Pointer ? static_cast<Map*>(m_Value.pointer) : nullptr; }
Variable::operator Alarm*() const { return m_Tag == Pointer ? static_cast<Alarm*>(m_Value.pointer) : nullptr; }
Variable::operator Variable*() const { return m_Tag == Pointer ? static_cast<Variable*>(m_Value.pointer) : nullptr; }
