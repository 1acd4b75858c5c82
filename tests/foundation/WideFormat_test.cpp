/*
 * Pins the printf-style output of FormatWideArgs and the length cut of FormatWideLimited. Most
 * tests fill a table of Case rows, so the formatting has already run when the table exists, and
 * Check then compares the rows one by one. Fixed-point output of doubles is also compared with
 * ExpectedFixed, a second implementation on top of std::to_chars, over a grid of flags, widths,
 * precisions and values. The last tests cover directives the formatter does not understand, output
 * longer than its first buffer, and cuts next to a surrogate pair.
 */
#include "foundation/WideFormat.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "foundation/Diagnostics.h"

namespace {

using BM::Diag::FormatWideArgs;

// The result is computed where the table is built; each case names its format.
struct Case {
    // Only a label for the failure trace. It may differ from the format really used, as in "%d
    // min", where the formatter got "%d".
    const char* format;
    std::wstring actual;
    std::wstring expected;
};

std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) {
        out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
    }
    return out;
}

// Uses EXPECT and not ASSERT, so one wrong row does not hide the rows after it.
void Check(const Case* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(cases[i].format);
        EXPECT_EQ(cases[i].actual, cases[i].expected) << Narrow(cases[i].actual);
    }
}

// Turns a variadic call into the va_list that FormatWideLimited takes. The format has to be the
// last named parameter because va_start begins behind it, which is why max comes first.
std::wstring Limited(size_t max, const wchar_t* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::wstring text = BM::Diag::FormatWideLimited(format, arguments, max);
    va_end(arguments);
    return text;
}

TEST(WideFormatTest, Integers) {
    // Some rows follow from narrowing: 70000 - 65536 = 4464 for 'h', and for 'hh' 200 - 256 = -56
    // and 300 - 256 = 44. A precision switches the '0' flag off, so "%08.3d" of 7 pads "007" with
    // five spaces. '+' has no effect on unsigned values, and '#' adds no prefix to zero. A
    // negative '*' width means left alignment, and a negative '*' precision counts as none given.
    const Case cases[] = {
        {"%d", FormatWideArgs(L"%d", -42), L"-42"},
        {"%i", FormatWideArgs(L"%i", 7), L"7"},
        {"%d min", FormatWideArgs(L"%d", INT_MIN), L"-2147483648"},
        {"%u", FormatWideArgs(L"%u", 4294967295u), L"4294967295"},
        {"%5d", FormatWideArgs(L"[%5d]", 42), L"[   42]"},
        {"%-5d", FormatWideArgs(L"[%-5d]", 42), L"[42   ]"},
        {"%05d", FormatWideArgs(L"[%05d]", -42), L"[-0042]"},
        {"%-05d", FormatWideArgs(L"[%-05d]", 5), L"[5    ]"},
        {"%+d", FormatWideArgs(L"%+d %+d", 42, -1), L"+42 -1"},
        {"% d", FormatWideArgs(L"% d", 42), L" 42"},
        {"%+u", FormatWideArgs(L"%+u", 3u), L"3"},
        {"%.3d", FormatWideArgs(L"%.3d", 7), L"007"},
        {"%.0d of 0", FormatWideArgs(L"[%.0d]", 0), L"[]"},
        {"%8.3d", FormatWideArgs(L"[%8.3d]", -7), L"[    -007]"},
        {"%08.3d", FormatWideArgs(L"[%08.3d]", 7), L"[     007]"},
        {"%x", FormatWideArgs(L"%x %X", 0xBEEFu, 0xBEEFu), L"beef BEEF"},
        {"%#x", FormatWideArgs(L"%#x %#X %#x", 255u, 255u, 0u), L"0xff 0XFF 0"},
        {"%#06x", FormatWideArgs(L"%#06x", 10u), L"0x000a"},
        {"%02.2x", FormatWideArgs(L"%02.2x%02.2x%02.2x", 0u, 10u, 255u), L"000aff"},
        {"%I64d", FormatWideArgs(L"%I64d", std::numeric_limits<int64_t>::min()),
         L"-9223372036854775808"},
        {"%I64u", FormatWideArgs(L"%I64u", std::numeric_limits<uint64_t>::max()),
         L"18446744073709551615"},
        {"%I64x", FormatWideArgs(L"%I64x", uint64_t{0x123456789ABCDEF0}), L"123456789abcdef0"},
        {"%lld", FormatWideArgs(L"%lld", -5000000000LL), L"-5000000000"},
        // 'l' is 32 bits wide whatever the compiler's long is; 'll' and 'I64' are 64.
        {"%ld", FormatWideArgs(L"%ld %lu", int32_t{-3}, uint32_t{3}), L"-3 3"},
        {"%ld of -1", FormatWideArgs(L"%ld", int32_t{-1}), L"-1"},
        {"%ld min", FormatWideArgs(L"%ld", std::numeric_limits<int32_t>::min()), L"-2147483648"},
        {"%lu max", FormatWideArgs(L"%lu", std::numeric_limits<uint32_t>::max()), L"4294967295"},
        {"%lx", FormatWideArgs(L"%lx %lX", uint32_t{0xFFFFFFFF}, uint32_t{0xBEEF}), L"ffffffff BEEF"},
        {"%lld of -1", FormatWideArgs(L"%lld %llu", int64_t{-1}, uint64_t{1} << 40),
         L"-1 1099511627776"},
        {"%hd", FormatWideArgs(L"%hd %hu", 70000, 70000), L"4464 4464"},
        {"%hhd", FormatWideArgs(L"%hhd %hhu", 200, 300), L"-56 44"},
        {"%*d", FormatWideArgs(L"[%*d]", 5, 42), L"[   42]"},
        {"%*d negative", FormatWideArgs(L"[%*d]", -5, 42), L"[42   ]"},
        {"%.*d", FormatWideArgs(L"%.*d", 3, 7), L"007"},
        {"%.*d negative", FormatWideArgs(L"%.*d", -1, 7), L"7"},
        {"%*.*d", FormatWideArgs(L"[%*.*d]", 6, 3, -7), L"[  -007]"},
    };
    Check(cases, std::size(cases));
}

TEST(WideFormatTest, TextsAndCharacters) {
    // Has no terminator, so "%.3hs" has to stop after three bytes; looking for a zero first would
    // read past the array.
    const char unterminated[3] = {'a', 'b', 'c'};
    // One character outside the 16-bit range, written as its two surrogate units whatever the
    // width of wchar_t.
    const wchar_t pair[] = {0xD83D, 0xDE00, 0};
    // 's' without a size takes a wide text here. "%hs" widens byte by byte and decodes nothing:
    // the two UTF-8 bytes 0xC3 0xA9 stay two units. With "%*.*ls" and 4, 1 the precision first
    // cuts "xyz" to "x", then the width adds three spaces.
    const Case cases[] = {
        {"%ls", FormatWideArgs(L"[%ls]", L"wide"), L"[wide]"},
        {"%s is wide", FormatWideArgs(L"[%s]", L"wide"), L"[wide]"},
        {"%hs", FormatWideArgs(L"[%hs]", "narrow"), L"[narrow]"},
        {"%hs widens bytes", FormatWideArgs(L"%hs", "\xC3\xA9"), std::wstring{0xC3, 0xA9}},
        {"%ls keeps units", FormatWideArgs(L"%ls", pair), std::wstring{0xD83D, 0xDE00}},
        {"%10ls", FormatWideArgs(L"[%10ls]", L"wide"), L"[      wide]"},
        {"%-6hs", FormatWideArgs(L"[%-6hs]", "ab"), L"[ab    ]"},
        {"%.2ls", FormatWideArgs(L"[%.2ls]", L"wide"), L"[wi]"},
        {"%.3hs unterminated", FormatWideArgs(L"[%.3hs]", unterminated), L"[abc]"},
        {"%*.*ls", FormatWideArgs(L"[%*.*ls]", 4, 1, L"xyz"), L"[   x]"},
        {"%ls null", FormatWideArgs(L"[%ls]", static_cast<const wchar_t*>(nullptr)), L"[(null)]"},
        {"%hs null", FormatWideArgs(L"[%hs]", static_cast<const char*>(nullptr)), L"[(null)]"},
        {"%c", FormatWideArgs(L"[%c]", 'A'), L"[A]"},
        {"%3c", FormatWideArgs(L"[%3c][%-3c]", 'x', 'y'), L"[  x][y  ]"},
        {"%c wide unit", FormatWideArgs(L"%c", 0x20AC), std::wstring{0x20AC}},
        {"%lc", FormatWideArgs(L"%lc", 0x20AC), std::wstring{0x20AC}},
        {"%hc byte", FormatWideArgs(L"%hc", 0xE9), std::wstring{0xE9}},
        {"%%", FormatWideArgs(L"100%% of %u%%", 5u), L"100% of 5%"},
        {"plain", FormatWideArgs(L"no directive"), L"no directive"},
    };
    Check(cases, std::size(cases));
}

TEST(WideFormatTest, Doubles) {
    // Infinity has no digits to fill up, so the '0' flag falls back to spaces: "%08f" of -inf is
    // four spaces and "-inf".
    const double inf = std::numeric_limits<double>::infinity();
    // 2.25, 2.5, 3.5 and 0.25 are exact in binary, so rounding them is a true tie and goes to the
    // even digit: 2.2, 2, 4 and 0.2. Minus zero keeps its sign.
    const Case cases[] = {
        {"%lf", FormatWideArgs(L"%lf", 1.5), L"1.500000"},
        {"%f", FormatWideArgs(L"%f", -0.0), L"-0.000000"},
        {"%.2f", FormatWideArgs(L"%.2f", 3.14159), L"3.14"},
        {"%8.2lf", FormatWideArgs(L"[%8.2lf]", -3.14159), L"[   -3.14]"},
        {"%-8.1f", FormatWideArgs(L"[%-8.1f]", 2.25), L"[2.2     ]"},
        {"%08.2f", FormatWideArgs(L"[%08.2f]", -3.14159), L"[-0003.14]"},
        {"%+.1f", FormatWideArgs(L"%+.1f % .1f", 2.0, 2.0), L"+2.0  2.0"},
        {"%.0f", FormatWideArgs(L"%.0f %.0f", 2.5, 3.5), L"2 4"},
        {"%#.0f", FormatWideArgs(L"%#.0f", 3.0), L"3."},
        {"%.*f", FormatWideArgs(L"%.*f", 1, 0.25), L"0.2"},
        {"%f inf", FormatWideArgs(L"%f %f", inf, -inf), L"inf -inf"},
        {"%08f -inf", FormatWideArgs(L"[%08f]", -inf), L"[    -inf]"},
        {"%lf big", FormatWideArgs(L"%.0lf", 1e22), L"10000000000000000000000"},
        {"mixed", FormatWideArgs(L"Value [%lf] of [%ls] (%lf to %lf)", 7.5, L"p", 0.0, 1.0),
         L"Value [7.500000] of [p] (0.000000 to 1.000000)"},
    };
    Check(cases, std::size(cases));
}

// What %f prints, built without the C library: the digits from std::to_chars, then the sign and
// the padding placed as printf places them ('-' beats '0', '+' beats ' ').
std::wstring ExpectedFixed(const std::string& flags, int width, int precision, double value) {
    // The largest finite double has 309 digits before the point, so 400 leaves room for the point
    // and about 90 decimals. The grid below needs far less: 1e10 with nine decimals takes 21
    // characters. Only result.ptr is used, so callers must stay within this size.
    char digits[400];
    // The sign is taken off here because zero padding goes between it and the digits. A negative
    // precision stands for "not given", where printf uses 6.
    const auto result = std::to_chars(digits, digits + sizeof digits, std::fabs(value),
                                      std::chars_format::fixed, precision < 0 ? 6 : precision);
    const std::string body(digits, result.ptr);
    const auto has = [&flags](char flag) { return flags.find(flag) != std::string::npos; };
    // signbit also catches -0.0, for which value < 0 would be false.
    const std::string sign = std::signbit(value) ? "-" : has('+') ? "+" : has(' ') ? " " : "";
    const size_t length = sign.size() + body.size();
    // The comparison comes before the subtraction because size_t would wrap: width 1 with the 8
    // characters of "1.500000" has to give 0. A negative width means that none was given.
    const size_t padding =
        width > 0 && static_cast<size_t>(width) > length ? static_cast<size_t>(width) - length : 0;
    std::string text;
    if (has('-')) {
        text = sign + body + std::string(padding, ' ');
    } else if (has('0')) {
        // For -3.14159 with width 8 and precision 2 the body is "3.14" and the length 5, so three
        // zeros follow the sign: "-0003.14".
        text = sign + std::string(padding, '0') + body;
    } else {
        text = std::string(padding, ' ') + sign + body;
    }
    // The text holds only ASCII characters, so widening each char gives the right unit.
    return std::wstring(text.begin(), text.end());
}

TEST(WideFormatTest, DoubleFlagCombinationsMatchTheHandBuiltReference) {
    // A few written out, so that the reference itself is pinned.
    const Case anchors[] = {
        {"%-08.2f", FormatWideArgs(L"[%-08.2f]", -3.14159), L"[-3.14   ]"},
        {"%0-9.3lf", FormatWideArgs(L"[%0-9.3lf]", 0.5), L"[0.500    ]"},
        {"%+ 08.1lf", FormatWideArgs(L"[%+ 08.1lf]", 2.0), L"[+00002.0]"},
        {"% +.1f", FormatWideArgs(L"[% +.1f]", 2.0), L"[+2.0]"},
        {"% 08.1f", FormatWideArgs(L"[% 08.1f]", 2.0), L"[ 00002.0]"},
        {"%- 8.1f", FormatWideArgs(L"[%- 8.1f]", -2.0), L"[-2.0    ]"},
        {"% f of -0", FormatWideArgs(L"[% f]", -0.0), L"[-0.000000]"},
    };
    Check(anchors, std::size(anchors));

    // Several sets hold the same flags in another order, such as "-0" and "0-", because the order
    // must not change the result.
    const char* const flagSets[] = {"",   "-",  "0",  "+",   " ",   "-0",   "0-",    "+ ",
                                    " +", "-+", "- ", "0+",  "0 ",  "-+0",  "+ 0-",  "0 +"};
    // -1 leaves the width out of the format. Width 1 never pads, since a result has at least one
    // character.
    const int widths[] = {-1, 1, 9, 16};
    const int precisions[] = {-1, 0, 2, 9};
    // -0.004 with two decimals rounds to zero but keeps its sign, "-0.00". 1.5 with no decimals is
    // a tie and becomes "2".
    const double values[] = {0.0, -0.0, 1.5, -2.25, 123.456, -0.004, 9.995, 1e10, -987654.3125};
    // The loops make 2 * 16 * 4 * 4 * 9 = 4608 comparisons, so mismatches are collected and
    // reported by a single expectation.
    std::vector<std::string> mismatches;
    // 'l' must make no difference for a double, so ExpectedFixed is not told about it.
    for (const char* size : {"", "l"}) {
        for (const char* flags : flagSets) {
            for (int width : widths) {
                for (int precision : precisions) {
                    // Puts the parts in the order printf requires. Flags "-0", width 16, precision
                    // 2 and size "l" give "%-016.2lf".
                    std::string format = std::string("%") + flags;
                    if (width >= 0) format += std::to_string(width);
                    if (precision >= 0) format += "." + std::to_string(precision);
                    format += std::string(size) + "f";
                    const std::wstring wide(format.begin(), format.end());
                    for (double value : values) {
                        const std::wstring actual = FormatWideArgs(wide.c_str(), value);
                        if (actual != ExpectedFixed(flags, width, precision, value)) {
                            mismatches.push_back(format + " of " + std::to_string(value) +
                                                 " gave [" + Narrow(actual) + "]");
                        }
                    }
                }
            }
        }
    }
    EXPECT_THAT(mismatches, ::testing::IsEmpty());
}

TEST(WideFormatTest, HugePrecisionKeepsExactDigitsThenZeros) {
    // 2^-1074 has exactly 1074 decimals; further ones are zeros.
    const std::wstring text = FormatWideArgs(L"%.1500f", 0x1p-1074);
    // Two characters for "0." and 1500 decimals. This is an ASSERT because the fixed positions
    // below rely on the length.
    ASSERT_EQ(text.size(), 2u + 1500u);
    // The value is about 4.94e-324, so its first digit other than zero is the 324th decimal and
    // 323 zeros come before it.
    EXPECT_EQ(text.substr(0, 2 + 323), L"0." + std::wstring(323, L'0'));
    EXPECT_EQ(text.substr(2 + 323, 5), L"49406");  // 4.9406564584124654e-324
    // 2^-1074 equals 5^1074 / 10^1074, so the 1074th decimal, at index 2 + 1073, is the last one
    // that is not zero.
    EXPECT_EQ(text[2 + 1073], L'5');               // the last digit of 5^1074 is 5
    EXPECT_EQ(text.substr(2 + 1074), std::wstring(1500 - 1074, L'0'));
}

TEST(WideFormatTest, UnknownDirectivesAreCopiedAndStopArgumentReading) {
    // The size of an unknown directive's argument is not known, so the position of the following
    // arguments is lost and reading on would print garbage. "%%" needs no argument and still
    // becomes '%'. Directives in front of the unknown one are formatted: "%u %q %u" with 1 and 2
    // gives "1 %q %u".
    const Case cases[] = {
        // After a directive it cannot read, no later directive reads an argument.
        {"%e", FormatWideArgs(L"%e|%d|%%|%ls", 1.0, 5, L"x"), L"%e|%d|%|%ls"},
        {"%n", FormatWideArgs(L"a%nb"), L"a%nb"},
        {"%Lf", FormatWideArgs(L"%Lf", 1.0L), L"%Lf"},
        {"%p", FormatWideArgs(L"%p %u", nullptr, 1u), L"%p %u"},
        {"%lls", FormatWideArgs(L"%lls", L"x"), L"%lls"},
        {"known before unknown", FormatWideArgs(L"%u %q %u", 1u, 2u), L"1 %q %u"},
        {"trailing %", FormatWideArgs(L"abc%"), L"abc%"},
        {"cut directive", FormatWideArgs(L"abc%-5"), L"abc%-5"},
    };
    Check(cases, std::size(cases));
}

TEST(WideFormatTest, EmptyFormatsAndLengthsAroundTheFirstBuffer) {
    // A null format counts as an empty one.
    EXPECT_EQ(FormatWideArgs(nullptr), L"");
    EXPECT_EQ(FormatWideArgs(L""), L"");
    // 255 characters fit the first buffer with its terminator, 256 do not; both come out whole.
    for (size_t length : {1u, 254u, 255u, 256u, 257u, 5000u}) {
        SCOPED_TRACE(length);
        // One shorter than the wanted length, because "%u" adds the final "7". Length 255 is 254
        // times 'x' and the digit; length 1 has an empty filler.
        const std::wstring filler(length - 1, L'x');
        const std::wstring text = FormatWideArgs(L"%ls%u", filler.c_str(), 7u);
        EXPECT_EQ(text, filler + L"7");
    }
    // Here the padding alone outgrows the first buffer: 299 spaces and one digit.
    EXPECT_EQ(FormatWideArgs(L"%300d", 1), std::wstring(299, L' ') + L"1");
}

TEST(WideFormatTest, LimitedFormattingCutsWithoutSplittingAPair) {
    // The limit counts characters without the terminator, so 5 keeps five of them.
    EXPECT_EQ(Limited(5, L"%ls", L"abcdefgh"), L"abcde");
    // The whole text would have 12 characters, "ab", nine spaces and "3"; the cut falls into the
    // padding.
    EXPECT_EQ(Limited(5, L"ab%10u", 3u), L"ab   ");
    EXPECT_EQ(Limited(100, L"ab%u", 3u), L"ab3");
    const wchar_t pairAtCut[] = {L'a', L'b', 0xD83D, 0xDE00, 0};
    // Three units would end with 0xD83D, the first half of the pair. That half is dropped too, so
    // the result can be one shorter than the limit. With a limit of 4 the pair fits.
    EXPECT_EQ(Limited(3, L"%ls", pairAtCut), L"ab");
    EXPECT_EQ(Limited(4, L"%ls", pairAtCut), std::wstring(pairAtCut));
    EXPECT_EQ(Limited(0, L"abc"), L"");
}

}  // namespace
