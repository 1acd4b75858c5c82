// Locale-independent number texts: printf "%f" output and the C runtime's text-to-number
// grammar (strtod, strtof, strtoll, strtoull in the C locale), without touching the locale.
#pragma once

#include <cstddef>
#include <cstdint>

namespace BM::Number {

// Enough room for "%f" of any double (-1.8e308 has 309 integer digits) plus precision.
inline constexpr size_t kFixedBufferSize = 400;

// Writes value as printf("%.*f", precision, value) would in the C locale, including "inf",
// "-inf", "nan", "-nan" and "-0.000000"; returns the number of characters (no terminator).
// A negative precision means 6, as in printf. out must hold kFixedBufferSize characters;
// precisions above kFixedBufferSize - 312 may not fit and then give 0.
size_t FormatFixed(double value, int precision, char* out);

// Enough room for any 64-bit integer in decimal, sign included.
inline constexpr size_t kIntegerBufferSize = 20;

// Decimal digits of value (with "-" when negative), no terminator; returns the count.
size_t FormatInt64(int64_t value, char* out);
size_t FormatUInt64(uint64_t value, char* out);

// Each parse takes the text [begin, end) as the C runtime function would (leading white space,
// sign, and for doubles hexadecimal floats, inf/infinity, nan). consumed: bytes taken (0 when
// nothing converts). Returns false on a range error (overflow; for doubles also underflow),
// with the value the C function would give.
bool ParseDouble(const char* begin, const char* end, double& value, size_t& consumed);
bool ParseFloat(const char* begin, const char* end, float& value, size_t& consumed);
// ParseDouble taking the whole text: true when it is all consumed without a range error; false
// with value 0 otherwise.
bool ParseWholeDouble(const char* begin, const char* end, double& value);
bool ParseInt64(const char* begin, const char* end, int64_t& value, size_t& consumed);
bool ParseUInt64(const char* begin, const char* end, uint64_t& value, size_t& consumed);

}  // namespace BM::Number
