/*
 * Checks the number module's formatting and parsing against answers obtained another way: tables
 * of expected bits, a reference built on std::from_chars, integer rules written out by hand, and
 * the processor's own long double conversion. For parsing, ByModule runs the module on a text, one
 * of the other sources supplies the expected Outcome, and Agreement compares the two and counts
 * the differences. An Agreement reports its total in its destructor, so it has to live inside the
 * test body it belongs to. The whole-text conversion and the end-of-range test compare directly
 * instead, and the formatting tests compare strings, mainly with FixedText. The random tests seed
 * their generators with constants.
 */
#include "foundation/NumberText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cfenv>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "support/FixedText.h"

namespace {

using BM::Number::FormatFixed;
using BM::Number::kFixedBufferSize;

// What a conversion says about a text: the value's bits, whether it was a range error (errno
// ERANGE), and how many bytes it took.
template <typename T>
struct Outcome {
    T value;
    bool rangeError;
    // Counted from the start of the text, so white space, a sign and a "0x" are included: " 1.5"
    // takes 4. Zero means that no number was found, which is not a range error.
    size_t consumed;
};

template <typename T>
bool SameBits(T a, T b) {
    // Bits are compared because == is both too loose and too strict here: it takes -0.0 and 0.0 as
    // equal, and a NaN as different from itself, which would leave signs of zero and NaN payloads
    // unchecked.
    if constexpr (sizeof(T) == 8) {
        return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
    } else {
        return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
    }
}

// strtoll and strtoull in the C locale, written out because C runtimes differ at the edges: white
// space, a sign and decimal digits; a value beyond the type is its limit with a range error, and
// strtoull negates, in the unsigned type, a magnitude that fits it.
template <typename T>
Outcome<T> ByIntegerRules(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
    const bool negative = at < text.size() && text[at] == '-';
    // One sign at most is skipped, and it must touch the digits. For "+-1" or "- 1" the digit loop
    // then finds nothing at its start, and the text counts as having no number.
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    const size_t first = at;
    uint64_t magnitude = 0;
    bool beyond = false;  // beyond 2^64 - 1
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const auto digit = static_cast<uint64_t>(text[at] - '0');
        // Asks whether magnitude * 10 + digit would pass UINT64_MAX without computing it, since
        // the unsigned product would wrap silently. With magnitude 1844674407370955161, a digit 5
        // gives the bound 1844674407370955161 and is accepted, making exactly UINT64_MAX; a digit
        // 6 gives the bound 1844674407370955160 and is beyond. The loop goes on after that so that
        // the remaining digits still count as taken; magnitude no longer means anything then,
        // which is why the code below looks at beyond first.
        if (magnitude > (UINT64_MAX - digit) / 10) {
            beyond = true;
        } else {
            magnitude = magnitude * 10 + digit;
        }
    }
    // White space and a sign are given back when no digit follows, so " " and "-" take 0 bytes,
    // not 1.
    if (at == first) return {T{}, false, 0};  // no digits: nothing taken
    if constexpr (std::is_signed_v<T>) {
        // The negative side reaches one further than the positive one: 9223372036854775808 is
        // within the limit after a minus and out of range without it.
        const uint64_t limit = negative ? uint64_t{1} << 63 : INT64_MAX;
        if (beyond || magnitude > limit) return {negative ? INT64_MIN : INT64_MAX, true, at};
        // The negation is done in the unsigned type, where it is defined for every magnitude. For
        // 2^63 it gives 2^63 again, and the cast turns that into INT64_MIN; negating after the
        // cast would overflow.
        return {static_cast<int64_t>(negative ? 0 - magnitude : magnitude), false, at};
    } else {
        if (beyond) return {UINT64_MAX, true, at};
        // A minus wraps modulo 2^64 and is no error by itself: "-1" gives UINT64_MAX and
        // "-18446744073709551615" gives 1. A magnitude beyond the type has already returned
        // UINT64_MAX above, without being negated.
        return {negative ? 0 - magnitude : magnitude, false, at};
    }
}

// A number text as its significant digits (bits for a hexadecimal text) and the exponent of the
// last one, so that two texts of one value compare equal.
struct Significant {
    std::string digits;
    // The power of ten, or of two for a hexadecimal text, by which digits is multiplied when read
    // as an integer.
    int64_t exponent = 0;
    bool operator==(const Significant&) const = default;
};

// Collects the digits while ignoring the point, lets scale record how far the point shifts them,
// then adds the written exponent and strips zeros at both ends. "1.50e3" gives digits "150", scale
// -2 and exponent 3, hence 150 * 10^1, which is reduced to "15" with exponent 2; "1500" ends at
// the same pair. Expects p behind any sign and "0x"; an infinity or NaN yields no digits.
Significant SignificantOf(const char* p, const char* end, bool hex) {
    Significant s;
    int64_t scale = 0;
    bool fraction = false;
    for (; p != end; ++p) {
        if (*p == '.') {
            fraction = true;
        } else if (hex && std::isxdigit(static_cast<unsigned char>(*p))) {
            const int nibble = std::isdigit(static_cast<unsigned char>(*p)) ? *p - '0'
                                                                            : (*p | 0x20) - 'a' + 10;
            // Four bits per digit, highest first, put hexadecimal texts on a base-two exponent, so
            // that different alignments of one value meet. "1.8" becomes 00011000 with scale -4;
            // stripping leaves "11" with exponent -1, which is 3 / 2 = 1.5.
            for (int bit = 3; bit >= 0; --bit) s.digits += static_cast<char>('0' + (nibble >> bit & 1));
            if (fraction) scale -= 4;
        } else if (!hex && std::isdigit(static_cast<unsigned char>(*p))) {
            s.digits += *p;
            if (fraction) --scale;
        } else {
            break;
        }
    }
    int64_t exponent = 0;
    // An 'e' ends the mantissa of a decimal text but is a digit in a hexadecimal one, where the
    // exponent starts with 'p'. The expression | 0x20 folds both letter cases together.
    if (p != end && (*p | 0x20) == (hex ? 'p' : 'e')) {
        ++p;
        const bool negative = p != end && *p == '-';
        if (p != end && (*p == '-' || *p == '+')) ++p;
        for (; p != end && std::isdigit(static_cast<unsigned char>(*p)); ++p) {
            // Held at 2^40 so that an exponent such as 99999999999999999999 can't overflow the
            // int64. The cap still dwarfs the shift that the longest text here causes through
            // scale, so the direction of an overflow or underflow stays visible.
            exponent = std::min<int64_t>(exponent * 10 + (*p - '0'), int64_t{1} << 40);
        }
        if (negative) exponent = -exponent;
    }
    s.exponent = exponent + scale;
    // Dropping a zero at the end divides the digits by the base, so the exponent rises by one to
    // keep the value.
    while (!s.digits.empty() && s.digits.back() == '0') {
        s.digits.pop_back();
        ++s.exponent;
    }
    // Zeros in front can go without touching the exponent, because it belongs to the last digit.
    // If nothing is left, find_first_not_of gives npos and the erase leaves the string empty.
    s.digits.erase(0, s.digits.find_first_not_of('0'));
    return s;
}

// The standard library's conversion, the same on every platform, under strtod's grammar (white
// space, a sign, "0x" before a hexadecimal number) and its range errors: a result out of range,
// or below the smallest normal value and not exact.
template <typename T>
Outcome<T> ByReference(const std::string& text) {
    // c_str() ends in a zero byte, which the scans below rely on: they look at *p without
    // comparing it with end, and the terminator matches none of the characters they look for.
    const char* const begin = text.c_str();
    const char* const end = begin + text.size();
    const char* p = begin;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    const auto isHexDigit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    // "0x" counts as a prefix just when a hexadecimal digit follows, directly or after a point.
    // Otherwise the text is read as decimal, so "0x" and "0x.p1" give zero and take the single
    // byte "0". The && chain stops at the first mismatch, so the look ahead doesn't pass the
    // terminator.
    const bool hex = p[0] == '0' && (p[1] | 0x20) == 'x' &&
                     (isHexDigit(p[2]) || (p[2] == '.' && isHexDigit(p[3])));
    if (hex) p += 2;
    T value{};
    const std::chars_format format = hex ? std::chars_format::hex : std::chars_format::general;
    // std::from_chars accepts a minus of its own, but the sign has been taken already. Without
    // this check "--1" would be read as a number; treating a second minus as invalid makes it take
    // nothing.
    const auto [last, error] =
        *p == '-' ? std::from_chars_result{p, std::errc::invalid_argument}
                  : std::from_chars(p, end, value, format);
    // Returns a positive zero with nothing taken, whatever sign was skipped: the result for "-."
    // is 0.0, not -0.0.
    if (error == std::errc::invalid_argument) return {T{}, false, 0};
    bool rangeError = false;
    // The text's own digits are needed twice: to tell overflow from underflow, and to tell whether
    // a subnormal result is exact.
    const Significant significant = SignificantOf(p, last, hex);
    if (error == std::errc::result_out_of_range) {
        // strtod's HUGE_VAL for an overflow, zero for an underflow
        const bool overflow =
            significant.exponent + static_cast<int64_t>(significant.digits.size()) > 0;
        // std::from_chars reports both directions with one error code and leaves value alone, so
        // the size of the number decides. The exponent plus the digit count places the leading
        // digit: "1e309" gives 309 + 1 = 310, an overflow, while "1e-400" gives -400 + 1 = -399,
        // an underflow.
        value = overflow ? std::numeric_limits<T>::infinity() : T{0};
        rangeError = true;
    } else if (std::fpclassify(value) == FP_SUBNORMAL) {
        // A subnormal is a range error just when it had to be rounded, which from_chars doesn't
        // tell. The result is therefore printed exactly and compared with the text: "0x1p-1074"
        // matches and is no error, while "4.9406564584124654e-324" rounds to the same double but
        // differs from its full expansion. 1100 decimals are more than any double needs, and with
        // the point and the exponent they fit in 1200 characters. A float converts to double
        // without loss.
        char exact[1200];
        const auto written =
            hex ? std::to_chars(exact, std::end(exact), static_cast<double>(value),
                                std::chars_format::hex)
                : std::to_chars(exact, std::end(exact), static_cast<double>(value),
                                std::chars_format::scientific, 1100);
        rangeError = !(SignificantOf(exact, written.ptr, hex) == significant);
    }
    // The sign is applied last because everything above works on the magnitude. Negation also
    // gives -0.0 for "-0" and for a negative underflow, and sets the sign bit of a NaN.
    return {negative ? -value : value, rangeError, static_cast<size_t>(last - begin)};
}

template <typename T>
Outcome<T> ByModule(const std::string& text) {
    // A copy without terminator proves that nothing past end is read.
    std::vector<char> bytes(text.begin(), text.end());
    // For an empty text data() may be null, so the module can be handed an empty range made of two
    // null pointers.
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    T value{};
    // A start value other than zero, so that a call which leaves consumed unwritten can't pass as
    // one that took nothing.
    size_t consumed = 99;
    bool ok = false;
    if constexpr (std::is_same_v<T, double>) {
        ok = BM::Number::ParseDouble(begin, end, value, consumed);
    } else if constexpr (std::is_same_v<T, float>) {
        ok = BM::Number::ParseFloat(begin, end, value, consumed);
    } else if constexpr (std::is_same_v<T, int64_t>) {
        ok = BM::Number::ParseInt64(begin, end, value, consumed);
    } else {
        // The last branch takes whatever type is left, here uint64_t. A new type for Outcome needs
        // its own branch above it.
        ok = BM::Number::ParseUInt64(begin, end, value, consumed);
    }
    // The module returns false for a range error. A text without a number is expected to return
    // true with consumed 0, so the two cases stay apart.
    return {value, !ok, consumed};
}

// Counts texts that disagree and reports the first few, so that one random run names its
// failures without drowning the log.
template <typename T>
class Agreement {
public:
    explicit Agreement(const char* kind) : kind_(kind) {}
    // The total is checked here, once the test body is done with the object, so mismatches past
    // the ten that were printed still show up in the count.
    ~Agreement() { EXPECT_EQ(mismatches_, 0) << kind_ << " texts disagreeing with the reference"; }

    void Check(const std::string& text) {
        // Picks the reference by type. Edge texts with a result known in advance go through
        // CheckAgainst instead, which keeps the reference out of the comparison.
        if constexpr (std::is_floating_point_v<T>) {
            CheckAgainst(text, ByReference<T>(text));
        } else {
            CheckAgainst(text, ByIntegerRules<T>(text));
        }
    }

    void CheckAgainst(const std::string& text, const Outcome<T>& expected) {
        Compare(text, expected, ByModule<T>(text));
    }

    // Takes both outcomes ready-made, so that it can also hold a reference against a table, as the
    // integer edge test does. All three parts must agree: a right value with a wrong byte count is
    // a mismatch.
    void Compare(const std::string& text, const Outcome<T>& expected, const Outcome<T>& actual) {
        bool same =
            expected.rangeError == actual.rangeError && expected.consumed == actual.consumed;
        if constexpr (std::is_floating_point_v<T>) {
            same = same && SameBits(expected.value, actual.value);
        } else {
            same = same && expected.value == actual.value;
        }
        if (same) return;
        // The increment comes before the test, so counting goes on when reporting stops after the
        // tenth.
        if (++mismatches_ <= 10) {
            ADD_FAILURE() << kind_ << " \"" << text << "\": expected " << Describe(expected)
                          << ", got " << Describe(actual);
        }
    }

private:
    static std::string Describe(const Outcome<T>& o) {
        char buffer[128];
        if constexpr (std::is_floating_point_v<T>) {
            // %a shows the exact value, so two neighbouring doubles don't print alike; the cast
            // from float loses nothing.
            std::snprintf(buffer, sizeof buffer, "%a", static_cast<double>(o.value));
        } else if constexpr (std::is_signed_v<T>) {
            std::snprintf(buffer, sizeof buffer, "%" PRId64, static_cast<int64_t>(o.value));
        } else {
            std::snprintf(buffer, sizeof buffer, "%" PRIu64, static_cast<uint64_t>(o.value));
        }
        return std::string(buffer) + (o.rangeError ? " ERANGE" : "") + " consumed " +
               std::to_string(o.consumed);
    }

    // Kept as a plain pointer, so the text must outlive the object; the tests pass string
    // literals.
    const char* kind_;
    int mismatches_ = 0;
};

// MinGW's printf is the C99 one of its own runtime (long double included), hence gnu_printf.
#if defined(__MINGW32__)
#define PORTWAY_TEST_PRINTF(f, a) __attribute__((format(gnu_printf, f, a)))
#elif defined(__GNUC__)
// Has the compiler check the arguments against the format. The numbers count from one: the format
// is parameter 1 and the values start at 2.
#define PORTWAY_TEST_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define PORTWAY_TEST_PRINTF(f, a)
#endif
// Declared apart from its definition because GCC doesn't accept an attribute in this position on a
// function definition.
std::string Printf(const char* format, ...) PORTWAY_TEST_PRINTF(1, 2);
std::string Printf(const char* format, ...) {
    // Large enough for the longest output asked for, "%.1100Le" at a little over 1100 characters.
    // vsnprintf returns the full length even if it had to cut the text, and the string below is
    // built from that length, so a format with longer output needs a bigger buffer first.
    std::vector<char> buffer(1600);
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    return std::string(buffer.data(), static_cast<size_t>(n));
}

// The string is delimited by what FormatFixed returns, not by a terminator, so a wrong result
// shows up as missing or extra characters.
std::string Fixed(double value, int precision) {
    char out[kFixedBufferSize];
    return std::string(out, FormatFixed(value, precision, out));
}

using testsupport::FixedText;

// A printed value to read back. C runtimes print a value without digits each their own way
// ("-nan(ind)", "nan(snan)"); it is given the one spelling that every reader takes alike.
std::string Printed(const char* format, double value) {
    // The format must hold exactly one conversion, and one that takes a double. As it arrives in a
    // variable, the compiler's format check doesn't cover it.
    return std::isfinite(value) ? Printf(format, value) : FixedText(value, 0);
}

TEST(NumberTextFormatFixed, MatchesTheFixedFormOnEdgeValues) {
    // Both zeros; 0.5, 1.5 and 2.5, which are exact ties at precision 0; values such as 0.0000015
    // close to a tie at precision 6; 9.9999995 and 999999.9999995, where a carry could run through
    // every digit; and the extremes, from DBL_MAX with 309 digits before the point to
    // DBL_TRUE_MIN, which shows nothing but zeros at these precisions.
    const double values[] = {0.0,
                             -0.0,
                             1.5,
                             -1.5,
                             0.5,
                             2.5,
                             0.0000005,
                             0.0000015,
                             0.0000025,
                             1e20,
                             1e300,
                             -1e300,
                             DBL_MAX,
                             -DBL_MAX,
                             DBL_MIN,
                             DBL_TRUE_MIN,
                             -DBL_TRUE_MIN,
                             123456789.123456789,
                             9.9999995,
                             999999.9999995,
                             static_cast<double>(FLT_MAX),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::nan(""),
                             -std::nan("")};
    for (const double value : values) {
        for (const int precision : {0, 1, 6, 17, 40}) {
            SCOPED_TRACE(Printf("%a precision %d", value, precision));
            EXPECT_EQ(Fixed(value, precision), FixedText(value, precision));
        }
    }
    // Spelled out so that the basic rules don't rest on FixedText alone: a zero and a NaN keep
    // their sign, and an integer beyond 2^64 is written with all its digits.
    EXPECT_EQ(Fixed(-0.0, 6), "-0.000000");
    EXPECT_EQ(Fixed(1e20, 6), "100000000000000000000.000000");
    EXPECT_EQ(Fixed(std::nan(""), 6), "nan");
    EXPECT_EQ(Fixed(-std::nan(""), 6), "-nan");
    EXPECT_EQ(Fixed(2.5, -1), "2.500000");  // negative precision: the default six
}

TEST(NumberTextFormatFixed, MatchesTheFixedFormOnRandomBitPatterns) {
    // A fixed seed with a generator whose output the standard defines, so a failing value comes up
    // again on the next run.
    std::mt19937_64 random(20240229);
    int mismatches = 0;
    for (int i = 0; i < 200000; ++i) {
        // Uniform bits mostly give huge or tiny numbers, so two rounds in four are steered. For i
        // % 4 == 1 the exponent field is replaced by 1001 to 1097, which less the bias of 1023 is
        // 2^-22 to 2^74, the sizes where digits appear on both sides of the point. For i % 4 == 2
        // the field is cleared. The mask keeps the sign and the 52 mantissa bits in both cases.
        uint64_t bits = random();
        if (i % 4 == 1)
            bits = (bits & 0x800fffffffffffff) | (static_cast<uint64_t>(1000 + i % 100) << 52);
        if (i % 4 == 2) bits &= 0x800fffffffffffff;  // subnormals
        const double value = std::bit_cast<double>(bits);
        // Other precisions, 0 to 29, are drawn for i % 8 == 0, which falls on the unsteered
        // patterns; the steered ones are checked at six digits.
        const int precision = i % 8 == 0 ? static_cast<int>(random() % 30) : 6;
        const std::string expected = FixedText(value, precision);
        // && evaluates the increment just for a mismatch, so the counter holds the true total
        // although ten are printed.
        if (Fixed(value, precision) != expected && ++mismatches <= 10) {
            ADD_FAILURE() << Printf("%a", value) << " precision " << precision << ": expected "
                          << expected << ", module " << Fixed(value, precision);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(NumberTextFormatInteger, WritesDecimalDigits) {
    char out[BM::Number::kIntegerBufferSize];
    // INT64_MIN matters most: its magnitude doesn't fit in int64_t, so negating it before writing
    // digits would overflow. Its text and that of UINT64_MAX are the longest ones, 20 characters
    // each.
    const struct {
        int64_t value;
        const char* text;
    } signedValues[] = {{0, "0"},
                        {7, "7"},
                        {-7, "-7"},
                        {INT64_MAX, "9223372036854775807"},
                        {INT64_MIN, "-9223372036854775808"}};
    for (const auto& c : signedValues) {
        EXPECT_EQ(std::string(out, BM::Number::FormatInt64(c.value, out)), c.text);
    }
    EXPECT_EQ(std::string(out, BM::Number::FormatUInt64(UINT64_MAX, out)), "18446744073709551615");
}

// What strtod and strtof of a C99 C library give for each text, written out because C runtimes
// differ on a few of them (the sign of "-.", a range error for an inexact subnormal, the bits of
// a NaN with a payload): double bits, range error, bytes taken, then the same for float.
struct FloatingEdge {
    const char* text;
    // Held as bits because a literal can't state a NaN payload, and a negative zero would be easy
    // to misread.
    uint64_t doubleBits;
    bool doubleRange;
    size_t doubleConsumed;
    // Listed apart from the double because float must be rounded from the text, not from the
    // double. "1.0000000596046447753906250000000001" is just above halfway between 1 and the next
    // float, so the float is 0x3f800001; its double falls exactly on the halfway point, and
    // rounding that once more would give 0x3f800000.
    uint32_t floatBits;
    bool floatRange;
    size_t floatConsumed;
};

// The byte count often carries the point of a row: "1e+" takes 1 because an exponent needs a
// digit, "infinit" falls back to the 3 of "inf", and "nan(1 2)" takes 3 because a space can't be
// in the parentheses, while "nan(08)" takes all 7 with an empty payload. For ties,
// 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes to the even 2^53. Among
// subnormals the range flag follows exactness: "0x1p-1074" has it clear, "0x3p-1076" has it set.
const FloatingEdge kFloatingEdgeTexts[] = {
    // plain decimal forms and what stops them
    {"0", 0x0000000000000000, false, 1, 0x00000000, false, 1},
    {"-0", 0x8000000000000000, false, 2, 0x80000000, false, 2},
    {"+0", 0x0000000000000000, false, 2, 0x00000000, false, 2},
    {"1.5", 0x3ff8000000000000, false, 3, 0x3fc00000, false, 3},
    {"  \t\n\v\f\r-2.25", 0xc002000000000000, false, 12, 0xc0100000, false, 12},
    {".5", 0x3fe0000000000000, false, 2, 0x3f000000, false, 2},
    {"5.", 0x4014000000000000, false, 2, 0x40a00000, false, 2},
    {".", 0x0000000000000000, false, 0, 0x00000000, false, 0},
    {"-.", 0x0000000000000000, false, 0, 0x00000000, false, 0},
    {"+", 0x0000000000000000, false, 0, 0x00000000, false, 0},
    {"-", 0x0000000000000000, false, 0, 0x00000000, false, 0},
    {"", 0x0000000000000000, false, 0, 0x00000000, false, 0},
    {"e5", 0x0000000000000000, false, 0, 0x00000000, false, 0},
    {"1e", 0x3ff0000000000000, false, 1, 0x3f800000, false, 1},
    {"1e+", 0x3ff0000000000000, false, 1, 0x3f800000, false, 1},
    {"1e-", 0x3ff0000000000000, false, 1, 0x3f800000, false, 1},
    {"1e+5", 0x40f86a0000000000, false, 4, 0x47c35000, false, 4},
    {"1E-5", 0x3ee4f8b588e368f1, false, 4, 0x3727c5ac, false, 4},
    {"5.e3", 0x40b3880000000000, false, 4, 0x459c4000, false, 4},
    {".5e-3", 0x3f40624dd2f1a9fc, false, 5, 0x3a03126f, false, 5},
    {"00.00e5", 0x0000000000000000, false, 7, 0x00000000, false, 7},
    {"-.0e-0", 0x8000000000000000, false, 6, 0x80000000, false, 6},
    {"1.5e3x", 0x4097700000000000, false, 5, 0x44bb8000, false, 5},
    {"12abc", 0x4028000000000000, false, 2, 0x41400000, false, 2},
    {" \x85\x31", 0x0000000000000000, false, 0, 0x00000000, false, 0},
    {"\xa0\x31", 0x0000000000000000, false, 0, 0x00000000, false, 0},
    {"1,5", 0x3ff0000000000000, false, 1, 0x3f800000, false, 1},
    {"0.000", 0x0000000000000000, false, 5, 0x00000000, false, 5},
    {"00000000000000000000000000000001.5", 0x3ff8000000000000, false, 34, 0x3fc00000, false, 34},
    {"1.0000000000000000000000000000000000000000001",
     0x3ff0000000000000, false, 45, 0x3f800000, false, 45},
    {"123456789012345678901234567890", 0x45f8ee90ff6c373e, false, 30, 0x6fc77488, false, 30},
    {"0.1", 0x3fb999999999999a, false, 3, 0x3dcccccd, false, 3},
    {"0.2", 0x3fc999999999999a, false, 3, 0x3e4ccccd, false, 3},
    {"0.3", 0x3fd3333333333333, false, 3, 0x3e99999a, false, 3},
    // round-to-nearest-even ties
    {"9007199254740993", 0x4340000000000000, false, 16, 0x5a000000, false, 16},
    {"9007199254740995", 0x4340000000000002, false, 16, 0x5a000000, false, 16},
    {"16777217", 0x4170000010000000, false, 8, 0x4b800000, false, 8},
    {"16777219", 0x4170000030000000, false, 8, 0x4b800002, false, 8},
    {"1.00000011920928955078125", 0x3ff0000020000000, false, 25, 0x3f800001, false, 25},
    {"1.000000059604644775390625", 0x3ff0000010000000, false, 26, 0x3f800000, false, 26},
    {"1.0000000596046447753906250000000001", 0x3ff0000010000000, false, 36, 0x3f800001, false, 36},
    // overflow and the largest values
    {"1.7976931348623157e308", 0x7fefffffffffffff, false, 22, 0x7f800000, true, 22},
    {"1.7976931348623158e308", 0x7fefffffffffffff, false, 22, 0x7f800000, true, 22},
    {"1.7976931348623159e308", 0x7ff0000000000000, true, 22, 0x7f800000, true, 22},
    {"1e309", 0x7ff0000000000000, true, 5, 0x7f800000, true, 5},
    {"-1e309", 0xfff0000000000000, true, 6, 0xff800000, true, 6},
    {"3.4028234663852886e38", 0x47efffffe0000000, false, 21, 0x7f7fffff, false, 21},
    {"3.4028235677973366e38", 0x47effffff0000000, false, 21, 0x7f7fffff, false, 21},
    {"3.4028236e38", 0x47effffff514a7bc, false, 12, 0x7f800000, true, 12},
    {"1e39", 0x48078287f49c4a1d, false, 4, 0x7f800000, true, 4},
    {"1e99999999999999999999", 0x7ff0000000000000, true, 22, 0x7f800000, true, 22},
    {"0e99999999999999999999", 0x0000000000000000, false, 22, 0x00000000, false, 22},
    {"0.0000000001e99999999999999999", 0x7ff0000000000000, true, 30, 0x7f800000, true, 30},
    // underflow: subnormals, inexact and exact, and the smallest normal
    {"2.2250738585072014e-308", 0x0010000000000000, false, 23, 0x00000000, true, 23},
    {"2.2250738585072011e-308", 0x000fffffffffffff, true, 23, 0x00000000, true, 23},
    {"2.2250738585072012e-308", 0x0010000000000000, true, 23, 0x00000000, true, 23},
    {"2.2250738585072013e-308", 0x0010000000000000, false, 23, 0x00000000, true, 23},
    {"4.9406564584124654e-324", 0x0000000000000001, true, 23, 0x00000000, true, 23},
    {"2.4703282292062328e-324", 0x0000000000000001, true, 23, 0x00000000, true, 23},
    {"2.4703282292062327e-324", 0x0000000000000000, true, 23, 0x00000000, true, 23},
    {"7.4109846876186982e-324", 0x0000000000000002, true, 23, 0x00000000, true, 23},
    {"1e-310", 0x000012688b70e62b, true, 6, 0x00000000, true, 6},
    {"-1e-310", 0x800012688b70e62b, true, 7, 0x80000000, true, 7},
    {"1e-320", 0x00000000000007e8, true, 6, 0x00000000, true, 6},
    {"1e-400", 0x0000000000000000, true, 6, 0x00000000, true, 6},
    {"-1e-400", 0x8000000000000000, true, 7, 0x80000000, true, 7},
    {"1e-99999999999999999999", 0x0000000000000000, true, 23, 0x00000000, true, 23},
    {"4.940656458412465441765687928682213723650598026143247644255856825006755072702087518652998"
     "3639474016564784873245e-324",
     0x0000000000000001, true, 116, 0x00000000, true, 116},
    {"1.17549435e-38", 0x380fffffff9fdba8, false, 14, 0x00800000, false, 14},
    {"1.1754942e-38", 0x380fffffbb1dd6a1, false, 13, 0x007fffff, true, 13},
    {"1.17549421e-38", 0x380fffffbfaf0a2a, false, 14, 0x007fffff, true, 14},
    {"1.4e-45", 0x369ff868bf4d956a, false, 7, 0x00000001, true, 7},
    {"1.4012984643e-45", 0x369ffffffffd90e2, false, 16, 0x00000001, true, 16},
    {"7e-46", 0x368ff868bf4d956a, false, 5, 0x00000000, true, 5},
    {"7.006492321624085354618647916449580656401309709382578858785341419448955413429303e-46",
     0x3690000000000000, false, 84, 0x00000000, true, 84},
    {"1e-46", 0x366244ce242c5561, false, 5, 0x00000000, true, 5},
    {"1.5e-45", 0x36a1208141e9900b, false, 7, 0x00000001, true, 7},
    // hexadecimal floats
    {"0x1p0", 0x3ff0000000000000, false, 5, 0x3f800000, false, 5},
    {"0X1P0", 0x3ff0000000000000, false, 5, 0x3f800000, false, 5},
    {"0x1.8", 0x3ff8000000000000, false, 5, 0x3fc00000, false, 5},
    {"0x.8", 0x3fe0000000000000, false, 4, 0x3f000000, false, 4},
    {"0x1.", 0x3ff0000000000000, false, 4, 0x3f800000, false, 4},
    {"0x", 0x0000000000000000, false, 1, 0x00000000, false, 1},
    {"0X", 0x0000000000000000, false, 1, 0x00000000, false, 1},
    {"0xg", 0x0000000000000000, false, 1, 0x00000000, false, 1},
    {"0x.", 0x0000000000000000, false, 1, 0x00000000, false, 1},
    {"0x.p1", 0x0000000000000000, false, 1, 0x00000000, false, 1},
    {"0x1p", 0x3ff0000000000000, false, 3, 0x3f800000, false, 3},
    {"0x1p+", 0x3ff0000000000000, false, 3, 0x3f800000, false, 3},
    {"0x1p-", 0x3ff0000000000000, false, 3, 0x3f800000, false, 3},
    {"0x1P+3", 0x4020000000000000, false, 6, 0x41000000, false, 6},
    {"-0x1.fffffffffffffp1023", 0xffefffffffffffff, false, 23, 0xff800000, true, 23},
    {"0x1.fffffffffffff8p1023", 0x7ff0000000000000, true, 23, 0x7f800000, true, 23},
    {"0x1p1024", 0x7ff0000000000000, true, 8, 0x7f800000, true, 8},
    {"0x1p-1022", 0x0010000000000000, false, 9, 0x00000000, true, 9},
    {"0x1p-1074", 0x0000000000000001, false, 9, 0x00000000, true, 9},
    {"0x1p-1075", 0x0000000000000000, true, 9, 0x00000000, true, 9},
    {"0x1.8p-1075", 0x0000000000000001, true, 11, 0x00000000, true, 11},
    {"0x1.0000000000001p-1075", 0x0000000000000001, true, 23, 0x00000000, true, 23},
    {"0x3p-1076", 0x0000000000000001, true, 9, 0x00000000, true, 9},
    {"0x0.fffffffffffff8p-1022", 0x0010000000000000, true, 24, 0x00000000, true, 24},
    {"0x0.fffffffffffffcp-1022", 0x0010000000000000, false, 24, 0x00000000, true, 24},
    {"0x0.fffffffffffffbp-1022", 0x0010000000000000, true, 24, 0x00000000, true, 24},
    {"0x0.fffffffffffff7p-1022", 0x000fffffffffffff, true, 24, 0x00000000, true, 24},
    {"0x1.fffffep127", 0x47efffffe0000000, false, 14, 0x7f7fffff, false, 14},
    {"0x1.ffffffp127", 0x47effffff0000000, false, 14, 0x7f800000, true, 14},
    {"0x1p-126", 0x3810000000000000, false, 8, 0x00800000, false, 8},
    {"0x1p-149", 0x36a0000000000000, false, 8, 0x00000001, false, 8},
    {"0x1p-150", 0x3690000000000000, false, 8, 0x00000000, true, 8},
    {"0x1.000002p-150", 0x3690000020000000, false, 15, 0x00000001, true, 15},
    {"0x0.ffffffp-126", 0x380fffffe0000000, false, 15, 0x00800000, true, 15},
    {"0x0.fffffep-126", 0x380fffffc0000000, false, 15, 0x007fffff, false, 15},
    {"0x0.ffffff8p-126", 0x380ffffff0000000, false, 16, 0x00800000, false, 16},
    {"0x0.ffffff7p-126", 0x380fffffee000000, false, 16, 0x00800000, true, 16},
    {"0x123456789abcdef0123456789p-50", 0x42d23456789abcdf, false, 31, 0x5691a2b4, false, 31},
    {"0x10000000000000000000000000001p-100", 0x40b0000000000000, false, 36, 0x45800000, false, 36},
    {"0x0000000000000000000000001.8p0", 0x3ff8000000000000, false, 31, 0x3fc00000, false, 31},
    {"0x0.0000000000000000000000001p0", 0x39b0000000000000, false, 31, 0x0d800000, false, 31},
    {"0x1p99999999999999999999", 0x7ff0000000000000, true, 24, 0x7f800000, true, 24},
    {"0x1p-99999999999999999999", 0x0000000000000000, true, 25, 0x00000000, true, 25},
    {"0x1.8e3", 0x3ff8e30000000000, false, 7, 0x3fc71800, false, 7},
    {"0xAbCp-2", 0x4085780000000000, false, 8, 0x442bc000, false, 8},
    // infinities and NaNs
    {"inf", 0x7ff0000000000000, false, 3, 0x7f800000, false, 3},
    {"INF", 0x7ff0000000000000, false, 3, 0x7f800000, false, 3},
    {"-inf", 0xfff0000000000000, false, 4, 0xff800000, false, 4},
    {"+Inf", 0x7ff0000000000000, false, 4, 0x7f800000, false, 4},
    {"infinity", 0x7ff0000000000000, false, 8, 0x7f800000, false, 8},
    {"INFINITY", 0x7ff0000000000000, false, 8, 0x7f800000, false, 8},
    {"-InFiNiTy", 0xfff0000000000000, false, 9, 0xff800000, false, 9},
    {"infinit", 0x7ff0000000000000, false, 3, 0x7f800000, false, 3},
    {"infx", 0x7ff0000000000000, false, 3, 0x7f800000, false, 3},
    {"in", 0x0000000000000000, false, 0, 0x00000000, false, 0},
    {"nan", 0x7ff8000000000000, false, 3, 0x7fc00000, false, 3},
    {"NAN", 0x7ff8000000000000, false, 3, 0x7fc00000, false, 3},
    {"-nan", 0xfff8000000000000, false, 4, 0xffc00000, false, 4},
    {"+NaN", 0x7ff8000000000000, false, 4, 0x7fc00000, false, 4},
    {"nan()", 0x7ff8000000000000, false, 5, 0x7fc00000, false, 5},
    {"nan(123)", 0x7ff800000000007b, false, 8, 0x7fc0007b, false, 8},
    {"nan(0x7)", 0x7ff8000000000007, false, 8, 0x7fc00007, false, 8},
    {"nan(0X7ffffffffffff)", 0x7fffffffffffffff, false, 20, 0x7fffffff, false, 20},
    {"nan(077)", 0x7ff800000000003f, false, 8, 0x7fc0003f, false, 8},
    {"nan(08)", 0x7ff8000000000000, false, 7, 0x7fc00000, false, 7},
    {"nan(abc)", 0x7ff8000000000000, false, 8, 0x7fc00000, false, 8},
    {"nan(_)", 0x7ff8000000000000, false, 6, 0x7fc00000, false, 6},
    {"nan(1_2)", 0x7ff8000000000000, false, 8, 0x7fc00000, false, 8},
    {"nan(0x)", 0x7ff8000000000000, false, 7, 0x7fc00000, false, 7},
    {"nan(", 0x7ff8000000000000, false, 3, 0x7fc00000, false, 3},
    {"nan(12", 0x7ff8000000000000, false, 3, 0x7fc00000, false, 3},
    {"nan(1 2)", 0x7ff8000000000000, false, 3, 0x7fc00000, false, 3},
    {"-nan(5)", 0xfff8000000000005, false, 7, 0xffc00005, false, 7},
    {"na", 0x0000000000000000, false, 0, 0x00000000, false, 0},
    {"nanx", 0x7ff8000000000000, false, 3, 0x7fc00000, false, 3},
};

TEST(NumberTextParseFloating, AgreesWithTheCLibraryResultsOnEdgeTexts) {
    Agreement<double> doubles("strtod");
    Agreement<float> floats("strtof");
    for (const FloatingEdge& c : kFloatingEdgeTexts) {
        // The expected outcome comes from the table, not from ByReference, so these rows hold
        // whatever the platform's own conversions do.
        doubles.CheckAgainst(c.text, {std::bit_cast<double>(c.doubleBits), c.doubleRange,
                                      c.doubleConsumed});
        floats.CheckAgainst(c.text, {std::bit_cast<float>(c.floatBits), c.floatRange,
                                     c.floatConsumed});
    }
}

// The processor's own conversion of an exact long double: correctly rounded, and its underflow
// flag is raised exactly for inexact results that are tiny after rounding (x86 detects tininess
// after rounding, as the C library does).
template <typename T>
Outcome<T> ByHardware(long double exact, size_t consumed) {
    // volatile makes the conversion happen at run time, between clearing and reading the flags.
    // Otherwise the compiler could fold it or move it, and the underflow flag would say nothing
    // about it.
    volatile long double source = exact;
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile T value = static_cast<T>(source);
    const bool underflow = std::fetestexcept(FE_UNDERFLOW) != 0;
    // The conversion sees no text, so the caller supplies the byte count. The underflow flag
    // stands in for the range error; an overflow isn't looked at, so values must stay below the
    // largest T.
    return {value, underflow, consumed};
}

TEST(NumberTextParseFloating, RoundsCorrectlyAroundTheSmallestNormalValues) {
    // Exact decimal and hexadecimal texts of values a few half-units around DBL_MIN and
    // FLT_MIN. The C library is not the reference here: in the binade just below the smallest
    // normal value it drops the round bit of a value that lies exactly halfway at full
    // precision, which misrounds (FLT_MIN - 10 * 2^-152 gives FLT_MIN - 2 * 2^-149) and loses the
    // underflow report (DBL_MIN - 3 * 2^-1076). The processor's conversion rounds correctly.
    Agreement<double> doubles("double");
    Agreement<float> floats("float");
    // The steps are finer than the spacing of the results. Subnormal doubles are 2^-1074 apart, so
    // 2^-1078 is a sixteenth and k covers two and a half units on each side; for float 2^-152 is
    // an eighth of 2^-149 and k covers five. k = -8 puts the double exactly halfway between the
    // largest subnormal and DBL_MIN. This needs a long double with more precision and a wider
    // exponent range than double.
    for (int k = -40; k <= 40; ++k) {
        const long double nearDouble = std::ldexp(1.0L, -1022) + std::ldexp(k * 1.0L, -1078);
        const long double nearFloat = std::ldexp(1.0L, -126) + std::ldexp(k * 1.0L, -152);
        for (const long double value : {nearDouble, nearFloat, -nearDouble, -nearFloat}) {
            // Both texts are exact, as ByHardware assumes: a multiple of 2^-1078 ends by the
            // 1078th decimal place, and 1100 digits after the leading one reach well past that.
            for (const std::string& text : {Printf("%.1100Le", value), Printf("%La", value)}) {
                // The number fills the whole text, so its length is the expected count. Each value
                // is read as both types; those near DBL_MIN are far too small for a float and
                // expect a signed zero with a range error.
                doubles.CheckAgainst(text, ByHardware<double>(value, text.size()));
                floats.CheckAgainst(text, ByHardware<float>(value, text.size()));
            }
        }
    }
}

TEST(NumberTextParseFloating, ReadsAnOverlongNanPayloadWithoutRangeError) {
    // The C library lets the overflow of its payload conversion leak out as ERANGE; a NaN is
    // never out of range, so the module accepts it (payload saturated, as the C library does).
    const std::string text = "nan(0xfffffffffffffffffffffff)";
    Agreement<double> doubles("double");
    Agreement<float> floats("float");
    // All mantissa bits are set: a payload far wider than the 51 bits below a double's quiet bit,
    // or the 22 of a float, is expected to saturate, not to keep its low bits or become zero.
    doubles.CheckAgainst(text, {std::bit_cast<double>(uint64_t{0x7fffffffffffffff}), false, 30});
    floats.CheckAgainst(text, {std::bit_cast<float>(uint32_t{0x7fffffff}), false, 30});
}

TEST(NumberTextParseFloating, AgreesWithTheReferenceOnRandomTexts) {
    std::mt19937_64 random(4122);
    Agreement<double> doubles("strtod");
    Agreement<float> floats("strtof");
    for (int i = 0; i < 60000; ++i) {
        const uint64_t bits = random();
        const double value = std::bit_cast<double>(bits);
        const float single = std::bit_cast<float>(static_cast<uint32_t>(bits));
        // 17 significant digits identify a double and 9 a float, so those texts should read back
        // to the value itself. "%a" is exact, "%.3e" is a coarse rounding, and "%.25e" carries
        // more digits than either type needs.
        const std::string texts[] = {Printed("%.17g", value),
                                     Printed("%.9g", static_cast<double>(single)),
                                     Printed("%a", value), Printed("%.3e", value),
                                     Printed("%.25e", static_cast<double>(single))};
        for (const std::string& text : texts) {
            // Every text is read as both types, so the text of a random double is often out of
            // range for a float and exercises that side as well.
            doubles.Check(text);
            floats.Check(text);
        }
    }
    // Random digit strings with exponents near both ends of both ranges.
    const int exponents[] = {-345, -330, -320, -310, -300, -60, -50,
                             -45,  -40,  -38,  30,   38,   300, 308};
    for (int i = 0; i < 60000; ++i) {
        std::string digits;
        const int length = 1 + static_cast<int>(random() % 40);
        for (int d = 0; d < length; ++d) digits += static_cast<char>('0' + random() % 10);
        // The position is below the size, so the point may lead but a digit always follows it.
        // There is at least one digit, so the modulus isn't zero.
        if (random() % 3 == 0) digits.insert(random() % digits.size(), ".");
        // Adds 0 to 11 to the base, so -345 stands for -345 to -334. Up to 40 digits in front
        // raise the value further, which carries many texts across the limit of the range.
        const int exponent =
            exponents[random() % std::size(exponents)] + static_cast<int>(random() % 12);
        const std::string text =
            (random() % 2 ? "-" : "") + digits + "e" + std::to_string(exponent);
        doubles.Check(text);
        floats.Check(text);
    }
}

TEST(NumberTextParseFloating, AgreesWithTheReferenceOnVeryLongTexts) {
    Agreement<double> doubles("strtod");
    Agreement<float> floats("strtof");
    // A subnormal printed to its last digit, so reading it back is exact and no range error is
    // expected, in spite of more than a thousand digits.
    const std::string exactSubnormal = Printf("%.1100e", 3 * DBL_TRUE_MIN);  // ends in zeros
    const std::string exactFloatSubnormal =
        Printf("%.200e", static_cast<double>(std::bit_cast<float>(uint32_t{5})));
    // The written exponent and the digit count are each enormous but cancel out, so a parser that
    // gives up on either goes wrong. "0." with 200000 zeros and "1e200000" is 0.1; "1" with 200000
    // zeros and "e-200300" is 1e-300; "0x0." with 100000 zeros and "1p400000" is 2^-400004 *
    // 2^400000 = 0.0625. In "0x1" with 100000 zeros and "1p-400000" the last digit lies far below
    // the precision, and the result is 16.
    const std::string texts[] = {
        std::string(200000, '9'),
        "0." + std::string(200000, '0') + "1e200000",
        "1" + std::string(200000, '0') + "e-200300",
        exactSubnormal,
        // one non-zero digit far past the exact value turns it inexact
        exactSubnormal.substr(0, exactSubnormal.find('e')) + std::string(100000, '0') + "1" +
            exactSubnormal.substr(exactSubnormal.find('e')),
        exactFloatSubnormal,
        exactFloatSubnormal.substr(0, exactFloatSubnormal.find('e')) + std::string(100000, '0') +
            "1" + exactFloatSubnormal.substr(exactFloatSubnormal.find('e')),
        "0x" + std::string(100000, 'f') + "p-400000",
        "0x1" + std::string(100000, '0') + "1p-400000",
        "0x0." + std::string(100000, '0') + "1p400000",
        "1e" + std::string(100, '9'),
        "1e-" + std::string(100, '9'),
    };
    for (const std::string& text : texts) {
        doubles.Check(text);
        floats.Check(text);
    }
}

// The whole-text conversion: the reference's answer when it takes every byte without a range
// error, else false and 0.
void CheckWholeDouble(const std::string& text, int& mismatches) {
    const Outcome<double> reference = ByReference<double>(text);
    // An empty text meets both conditions, as 0 bytes taken is its whole size, so the expected
    // answer for it is true with 0. Trailing bytes, as in "1.5e3x", make the answer false even
    // though a number was read.
    const bool expectedOk = !reference.rangeError && reference.consumed == text.size();
    const double expected = expectedOk ? reference.value : 0.0;
    const std::vector<char> bytes(text.begin(), text.end());  // no terminator to lean on
    // Starts at -1 so that a failing call has to write the 0 itself; a value left untouched is a
    // mismatch.
    double value = -1;
    const bool ok =
        BM::Number::ParseWholeDouble(bytes.data(), bytes.data() + bytes.size(), value);
    // A match returns before the increment is reached. A mismatch is counted first and then
    // reported while the count is at most ten; the caller checks the total.
    if ((ok == expectedOk && SameBits(value, expected)) || ++mismatches > 10) return;
    ADD_FAILURE() << "whole \"" << text << "\": expected " << expectedOk << " "
                  << Printf("%a", expected) << ", module " << ok << " " << Printf("%a", value);
}

// Texts of at most 19 digits and moderate exponents are rounded without the general
// conversion; these are the cases where a shortcut would go wrong first: around 2^53 and
// 10^22, the ends of its exponent range, 19 and 20 digits, values just off a halfway point,
// exact values, and the eight-byte steps of the digit walk.
const char* const kFastPathEdgeTexts[] = {
    "9007199254740992", "9007199254740993", "9007199254740994", "9007199254740995",
    "9007199254740992e22", "9007199254740993e-22", "9007199254740992e-22", "1e22", "1e23",
    "1e-22", "1e-23", "123456789012345678e-22", "4503599627370497.5", "4503599627370496.5",
    "9999999999999999999", "18446744073709551615", "1844674407370955161.5", "0.1", "0.3",
    "1e-307", "9999999999999999999e-307", "1e-308", "1e-306", "1e289", "9999999999999999999e289",
    "1e290", "1.7976931348623157e308", "2.2250738585072014e-308",
    // 1 + 2^-53, the halfway point above 1, cut to 19 digits: just below and just above it
    "1.000000000000000111", "1.000000000000000112", "1.0000000000000001110223",
    "1.0000000000000000", "100000000000000000000", "10000000000000000000e-19",
    "0.50000000000000000", "2.5000000000000000e-1", "-57.125807999999999", "2.182657e+05",
    "-0", "-0.0", "0e5", "0e400", "0.000", "5.", ".5", "-.5", "1E+2", "1e", "1e+", "-", "", "--1",
    "1.5e3x", " 1.5", "+1.5", "1e-400", "1e400", "0000000000000000000001", "0.0000000000000000001",
    "7", "12345678", "123456789", "1234567.8", "12345678.12345678", "1234567812345678",
    "1.23456781234567812", "12345678.", ".12345678", "1.2345678e-8", "1234x5678", "123456789x",
    "1.5\x80", "\xff\x31"};

TEST(NumberTextParseFloating, DecimalFastPathsAgreeWithTheReference) {
    Agreement<double> doubles("strtod");
    int wholeMismatches = 0;
    // Sends a text through both entry points, since the whole-text conversion has its own rule for
    // bytes left over.
    const auto check = [&](const std::string& text) {
        doubles.Check(text);
        CheckWholeDouble(text, wholeMismatches);
    };
    for (const char* text : kFastPathEdgeTexts) check(text);
    std::mt19937_64 random(53);
    char buffer[64];
    for (int i = 0; i < 40000; ++i) {
        // Doubles of every size and their texts to 1..19 digits, and in fixed form.
        const double value = std::bit_cast<double>(random());
        // Infinities and NaNs, about one pattern in 2048, have no digits to vary, and the rest of
        // the round is skipped with them.
        if (!std::isfinite(value)) continue;
        // 0 to 18 digits after the point make 1 to 19 significant digits, the longest text with a
        // short exponent that the fast path is meant for.
        const int precision = static_cast<int>(random() % 19);
        check(std::string(buffer, std::to_chars(std::begin(buffer), std::end(buffer), value,
                                                std::chars_format::scientific, precision)
                                      .ptr));
        // The shift leaves 53 bits, which a double holds exactly, and the scaling brings them into
        // 0 to just under 2. The product stays below 200000, so the 15 decimals give up to 21
        // digits, on both sides of the limit of 19.
        const double moderate = std::ldexp(static_cast<double>(random() >> 11), -52) *
                                static_cast<double>(random() % 100000);
        check(std::string(buffer, std::to_chars(std::begin(buffer), std::end(buffer), moderate,
                                                std::chars_format::fixed, 15)
                                      .ptr));
        // Just off the halfway point between a double and the next, to 17 to 19 digits.
        const double next = std::nextafter(value, std::numeric_limits<double>::infinity());
        // The double after the largest finite one is infinity and has no midpoint with it.
        if (std::isfinite(next)) {
            // The cast comes before the addition: the midpoint of two neighbours needs one bit
            // more than a double has, and the sum of two very large ones would overflow. Printing
            // it to 17 to 19 digits then moves the text slightly to one side, where a shortcut
            // that takes it for a tie rounds wrongly.
            const long double halfway = (static_cast<long double>(value) + next) / 2;
            check(Printf("%.*Le", 16 + static_cast<int>(random() % 3), halfway));
        }
        // Random digits, a point anywhere, exponents across the whole range.
        std::string digits;
        const int length = 1 + static_cast<int>(random() % 20);
        for (int d = 0; d < length; ++d) digits += static_cast<char>('0' + random() % 10);
        // The modulus is size + 1, so the point can also come last, as in "12.".
        if (random() % 2 == 0) digits.insert(random() % (digits.size() + 1), ".");
        const int exponent = static_cast<int>(random() % 700) - 350;
        // Exponents run from -350 to 349, past both ends of the double range; about a quarter of
        // the texts go without one.
        check((random() % 2 ? "-" : "") + digits +
              (random() % 4 == 0 ? "" : "e" + std::to_string(exponent)));
    }
    EXPECT_EQ(wholeMismatches, 0);
}

TEST(NumberTextParseFloating, StopsAtEndOfRange) {
    const char text[] = "12345e10";
    double value = 0;
    size_t consumed = 0;
    // More digits and an exponent follow in the array, so the result 123 shows that the end
    // pointer decides, not the character found there.
    EXPECT_TRUE(BM::Number::ParseDouble(text, text + 3, value, consumed));
    EXPECT_EQ(value, 123.0);
    EXPECT_EQ(consumed, 3u);
    EXPECT_TRUE(BM::Number::ParseDouble(text, text + 6, value, consumed));  // "12345e": no exponent
    EXPECT_EQ(value, 12345.0);
    EXPECT_EQ(consumed, 5u);
    float single = 0;
    // An empty range is no failure: the call returns true and reports through consumed that there
    // was no number.
    EXPECT_TRUE(BM::Number::ParseFloat(text, text, single, consumed));
    EXPECT_EQ(consumed, 0u);
}

// What strtoll and strtoull of a C99 C library give for each text: value, range error, bytes
// taken, for int64 and then for uint64.
struct IntegerEdge {
    const char* text;
    int64_t signedValue;
    bool signedRange;
    size_t signedConsumed;
    // Not derived from signedValue, because the two types part ways: "9223372036854775808" is
    // clamped with a range error as signed but fits as unsigned, and "-9223372036854775809" is
    // clamped as signed but wraps to 0x7FFFFFFFFFFFFFFF without an error as unsigned.
    uint64_t unsignedValue;
    bool unsignedRange;
    size_t unsignedConsumed;
};

// Reading is in base ten, so "0x10" stops after the "0" and "1e5" after the "1". A minus wraps the
// unsigned result: "-42" is 2^64 - 42, written as UINT64_MAX - 41. Past 2^64 - 1 the result stays
// at UINT64_MAX, with or without a minus. In the last row the literal is split because a
// hexadecimal escape runs on over every digit behind it and would swallow the "1".
const IntegerEdge kIntegerEdgeTexts[] = {
    {"0", 0, false, 1, 0, false, 1},
    {"-0", 0, false, 2, 0, false, 2},
    {"+0", 0, false, 2, 0, false, 2},
    {"42", 42, false, 2, 42, false, 2},
    {"  \t\n\v\f\r-42", -42, false, 10, UINT64_MAX - 41, false, 10},
    {"+", 0, false, 0, 0, false, 0},
    {"-", 0, false, 0, 0, false, 0},
    {"", 0, false, 0, 0, false, 0},
    {" ", 0, false, 0, 0, false, 0},
    {"x1", 0, false, 0, 0, false, 0},
    {"12x", 12, false, 2, 12, false, 2},
    {"0x10", 0, false, 1, 0, false, 1},
    {"1e5", 1, false, 1, 1, false, 1},
    {"007", 7, false, 3, 7, false, 3},
    {"9223372036854775807", INT64_MAX, false, 19, 0x7FFFFFFFFFFFFFFF, false, 19},
    {"9223372036854775808", INT64_MAX, true, 19, 0x8000000000000000, false, 19},
    {"-9223372036854775808", INT64_MIN, false, 20, 0x8000000000000000, false, 20},
    {"-9223372036854775809", INT64_MIN, true, 20, 0x7FFFFFFFFFFFFFFF, false, 20},
    {"99999999999999999999999999", INT64_MAX, true, 26, UINT64_MAX, true, 26},
    {"-99999999999999999999999999", INT64_MIN, true, 27, UINT64_MAX, true, 27},
    {"18446744073709551615", INT64_MAX, true, 20, UINT64_MAX, false, 20},
    {"18446744073709551616", INT64_MAX, true, 20, UINT64_MAX, true, 20},
    {"-18446744073709551615", INT64_MIN, true, 21, 1, false, 21},
    {"-18446744073709551616", INT64_MIN, true, 21, UINT64_MAX, true, 21},
    {"-1", -1, false, 2, UINT64_MAX, false, 2},
    {"+18446744073709551615", INT64_MAX, true, 21, UINT64_MAX, false, 21},
    {"00000000000000000000000000042", 42, false, 29, 42, false, 29},
    {"- 1", 0, false, 0, 0, false, 0},
    {"+-1", 0, false, 0, 0, false, 0},
    {"\xa0"
     "1",
     0, false, 0, 0, false, 0},
};

TEST(NumberTextParseInteger, AgreesWithTheCLibraryResultsOnEdgeTexts) {
    Agreement<int64_t> signedTexts("strtoll");
    Agreement<uint64_t> unsignedTexts("strtoull");
    // These two compare the table with ByIntegerRules, not with the module. The random test trusts
    // those rules as its reference, so an error in them shows up here first.
    Agreement<int64_t> signedReference("strtoll reference");
    Agreement<uint64_t> unsignedReference("strtoull reference");
    for (const IntegerEdge& c : kIntegerEdgeTexts) {
        const Outcome<int64_t> signedExpected{c.signedValue, c.signedRange, c.signedConsumed};
        const Outcome<uint64_t> unsignedExpected{c.unsignedValue, c.unsignedRange,
                                                 c.unsignedConsumed};
        signedTexts.CheckAgainst(c.text, signedExpected);
        unsignedTexts.CheckAgainst(c.text, unsignedExpected);
        // The random texts' reference gives these results too.
        signedReference.Compare(c.text, signedExpected, ByIntegerRules<int64_t>(c.text));
        unsignedReference.Compare(c.text, unsignedExpected, ByIntegerRules<uint64_t>(c.text));
    }
}

TEST(NumberTextParseInteger, AgreesWithTheCLibraryRulesOnRandomTexts) {
    std::mt19937_64 random(1970);
    Agreement<int64_t> signedTexts("strtoll");
    Agreement<uint64_t> unsignedTexts("strtoull");
    for (int i = 0; i < 50000; ++i) {
        // The second draw shifts by 0 to 63 bits, so that numbers of every length occur; unshifted
        // ones would nearly all have 19 or 20 digits.
        const uint64_t bits = random() >> (random() % 64);
        // The same bits in four forms: read as signed, as unsigned, as unsigned behind a minus,
        // which can pass INT64_MIN or wrap, and with a space, a plus and a 9 appended. The last
        // one is bits * 10 + 9, which for large bits passes 2^64 - 1 and tests the unsigned limit.
        const std::string texts[] = {Printf("%" PRId64, static_cast<int64_t>(bits)),
                                     Printf("%" PRIu64, bits), Printf("-%" PRIu64, bits),
                                     Printf(" +%" PRIu64 "9", bits)};
        for (const std::string& text : texts) {
            signedTexts.Check(text);
            unsignedTexts.Check(text);
        }
    }
}

}  // namespace
