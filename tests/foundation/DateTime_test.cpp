/*
 * Holds a 64-bit count of nanoseconds since 1970 to its text form, its calendar fields and the
 * system clock. Two references supply expected values: the chrono calendar for date arithmetic and
 * a written-out scanf model for the scanning of text. Tables pin the edge cases with known
 * results, then long loops compare code and reference on many more inputs. The random generators
 * have fixed seeds, so a failing input comes back on the next run.
 */
#include <portway/DateTime.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/Calendar.h"
#include "support/WideScanfReference.h"

namespace {

using BM::CDateTime;

constexpr int64_t kSecond = 1000000000;
// The count left by SetNull and by refused input. Parse and SetComponents accept no year before
// 1970, so it cannot collide with a result of theirs.
constexpr int64_t kUndefined = -1;

// The standard library's calendar, as an independent reference for the calendar arithmetic
// that is the same on every platform. A day past the month's end runs on into the next month.
int64_t ReferenceSeconds(int year, int month, int day, int hour = 0, int minute = 0,
                         int second = 0) {
    using namespace std::chrono;
    // The month must be 1 to 12, but the day need not exist in it: chrono then counts from the
    // first of the month, so 2023-02-31 is February 1 plus 30 days, March 3.
    const sys_days date = std::chrono::year{year} / static_cast<unsigned>(month) /
                          std::chrono::day{static_cast<unsigned>(day)};
    // The day count is widened before the multiplication, since seconds from 2038 on no longer fit
    // a 32-bit int.
    return int64_t{date.time_since_epoch().count()} * 86400 + hour * 3600 + minute * 60 + second;
}

// Cuts each wide character to one char, which keeps ASCII alone intact. The result goes into
// failure messages, never into a comparison.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// The object may hold one vtable pointer and the count. Another data member fails the build here
// before it can upset code compiled against the header.
static_assert(std::is_polymorphic_v<CDateTime>);
static_assert(sizeof(CDateTime) == sizeof(void*) + sizeof(int64_t), "host layout: vptr, count");

TEST(DateTime, DefaultIsUndefinedAndPrintsAsTheEpoch) {
    CDateTime value;
    EXPECT_TRUE(value.IsNull());
    EXPECT_EQ(value.GetNanoseconds(), kUndefined);
    EXPECT_EQ(value.ToString(), L"1970-01-01T00:00:00.0000000Z");

    // Five differs from the undefined count, so the copy must really carry the value, and emptying
    // the copy must leave its source at five.
    value.SetNanoseconds(5);
    CDateTime copy(value);
    EXPECT_EQ(copy.GetNanoseconds(), 5);
    copy.SetNull();
    EXPECT_EQ(copy.GetNanoseconds(), kUndefined);
    EXPECT_EQ(value.GetNanoseconds(), 5);
    copy = value;
    EXPECT_EQ(copy, value);
}

// One text with the count it must give. A null third member demands a round trip: ToString has to
// return the text exactly as it went in.
struct ParseCase {
    const wchar_t* text;
    int64_t expected;        // nanoseconds, or kUndefined
    const wchar_t* printed;  // ToString of the result; null: the text itself
};

std::ostream& operator<<(std::ostream& out, const ParseCase& c) {
    return out << '"' << Narrow(c.text) << '"';
}

TEST(DateTime, ParsesTheTextFormsUnderScanfRules) {
    // Whole seconds of the sample instant, in nanoseconds. Rows add the fraction, read as a number
    // of hundreds of nanoseconds: 1234567 gives 123456700, while "12" followed by Z is the number
    // 12 and gives 1200, not 120 milliseconds.
    const int64_t leapDay = ReferenceSeconds(2024, 2, 29, 12, 34, 56) * kSecond;
    const ParseCase cases[] = {
        {L"2024-02-29T12:34:56.1234567Z", leapDay + 123456700, nullptr},
        {L"\"2024-02-29T12:34:56.1234567Z\"", leapDay + 123456700, L"2024-02-29T12:34:56.1234567Z"},
        {L"1970-01-01T00:00:00.0000000Z", 0, nullptr},
        {L"2262-04-11T23:47:16.8547758Z", 9223372036854775800, nullptr},
        // a day past the month's end runs on into the next month
        {L"2023-04-31T00:00:00.0000000Z", ReferenceSeconds(2023, 5, 1) * kSecond,
         L"2023-05-01T00:00:00.0000000Z"},
        {L"2023-02-31T00:00:00.0000000Z", ReferenceSeconds(2023, 3, 3) * kSecond,
         L"2023-03-03T00:00:00.0000000Z"},
        // the trailing "Z" and the closing quote are never compared
        {L"2024-02-29T12:34:56.1234567X", leapDay + 123456700, L"2024-02-29T12:34:56.1234567Z"},
        {L"\"2024-02-29T12:34:56.1234567Z!", leapDay + 123456700, L"2024-02-29T12:34:56.1234567Z"},
        // fewer digits, white space and a plus sign inside a field's width
        {L"2024-2-29T12:34:56.12345678Z", leapDay + 123456700, L"2024-02-29T12:34:56.1234567Z"},
        {L"2024-02-29T12:34: 6.1234567Z", leapDay - 50 * kSecond + 123456700,
         L"2024-02-29T12:34:06.1234567Z"},
        {L"2024-+2-29T12:34:56.1234567Z", leapDay + 123456700, L"2024-02-29T12:34:56.1234567Z"},
        {L"2024-+12-9T12:34:56.1234567Z", kUndefined, L"1970-01-01T00:00:00.0000000Z"},  // "+1"
        {L"2024-02-29T12:34:56.12Z     ", leapDay + 1200, L"2024-02-29T12:34:56.0000012Z"},
        // lengths other than 28 and 30
        {L"2024-02-29T12:34:56.123456Z", kUndefined, L"1970-01-01T00:00:00.0000000Z"},
        {L"2024-02-29T12:34:56.1234567Z ", kUndefined, L"1970-01-01T00:00:00.0000000Z"},
        {L"", kUndefined, L"1970-01-01T00:00:00.0000000Z"},
        // out of range fields
        {L"1969-12-31T23:59:59.9999999Z", kUndefined, L"1970-01-01T00:00:00.0000000Z"},
        {L"2024-13-01T00:00:00.0000000Z", kUndefined, L"1970-01-01T00:00:00.0000000Z"},
        {L"2024-00-01T00:00:00.0000000Z", kUndefined, L"1970-01-01T00:00:00.0000000Z"},
        {L"2024-01-00T00:00:00.0000000Z", kUndefined, L"1970-01-01T00:00:00.0000000Z"},
        {L"2024-01-32T00:00:00.0000000Z", kUndefined, L"1970-01-01T00:00:00.0000000Z"},
        {L"2024-02-29T24:00:00.0000000Z", kUndefined, L"1970-01-01T00:00:00.0000000Z"},
        {L"2024-02-29T23:60:00.0000000Z", kUndefined, L"1970-01-01T00:00:00.0000000Z"},
        {L"2024-02-29T23:59:60.0000000Z", kUndefined, L"1970-01-01T00:00:00.0000000Z"},
        // within the checked range, but past the end of 64-bit nanoseconds
        {L"2262-04-11T23:47:16.8547759Z", kUndefined, L"1970-01-01T00:00:00.0000000Z"},
        {L"2845-12-31T23:59:59.9999999Z", kUndefined, L"1970-01-01T00:00:00.0000000Z"},
        {L"2846-01-01T00:00:00.0000000Z", kUndefined, L"1970-01-01T00:00:00.0000000Z"},
        // a minus sign wraps around and fails the range check, also in the fraction
        {L"2024--2-29T12:34:56.1234567Z", kUndefined, L"1970-01-01T00:00:00.0000000Z"},
        {L"2024-02-29T12:34:56.-123456Z", kUndefined, L"1970-01-01T00:00:00.0000000Z"},
        // literals must match, fields need a digit
        {L"2024/02/29T12:34:56.1234567Z", kUndefined, L"1970-01-01T00:00:00.0000000Z"},
        {L"2024-02-29 12:34:56.1234567Z", kUndefined, L"1970-01-01T00:00:00.0000000Z"},
        {L"2024-0a-29T12:34:56.1234567Z", kUndefined, L"1970-01-01T00:00:00.0000000Z"},
        {L"2024-02-29T12:34:56.Z1234567", kUndefined, L"1970-01-01T00:00:00.0000000Z"},
        {L"'2024-02-29T12:34:56.1234567Z'", kUndefined, L"1970-01-01T00:00:00.0000000Z"},
        {L"\uff12\uff10\uff12\uff14-02-29T12:34:56.1234567Z", kUndefined,
         L"1970-01-01T00:00:00.0000000Z"},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c);
        CDateTime value;
        // A stale count to be overwritten: if a refused text left it alone, the next check would
        // see 42 instead of -1.
        value.SetNanoseconds(42);
        value.Parse(c.text);
        EXPECT_EQ(value.GetNanoseconds(), c.expected);
        EXPECT_EQ(value.ToString(), c.printed != nullptr ? c.printed : c.text);
    }
}

TEST(DateTime, ParseAgreesWithWideScanfOnMutatedTexts) {
    // The wide scanf rules are the reference for the scanning: each text is a valid one with a
    // few characters replaced by ones that matter to scanf. The rules are written out in the
    // test support, since C runtimes do not agree at the edges; a few written here pin them.
    std::vector<uint32_t> f;
    // The two blanks do not use up the width, or the field would end after "-1". The sign does
    // count, and -12 wraps to 2^32 - 12, which is 0xFFFFFFF4.
    EXPECT_EQ(testsupport::ScanLikeWideScanf(L" \t-12x", L"%04u", f), 1);
    EXPECT_EQ(f, std::vector<uint32_t>{0xFFFFFFF4u});  // the sign counts towards the width
    EXPECT_EQ(testsupport::ScanLikeWideScanf(L"+12345", L"%04u", f), 1);
    EXPECT_EQ(f, std::vector<uint32_t>{123});
    // A lone sign is no number: the second field fails and the result stays at the one field
    // already read.
    EXPECT_EQ(testsupport::ScanLikeWideScanf(L"12-+", L"%02u-%02u", f), 1);
    EXPECT_EQ(testsupport::ScanLikeWideScanf(L"12 -3", L"%02u-%02u", f),
              1);  // literals match exactly
    EXPECT_EQ(testsupport::ScanLikeWideScanf(L"12-3Y", L"%02u-%02uZ", f),
              2);  // the end is not looked at
    EXPECT_EQ(f, (std::vector<uint32_t>{12, 3}));
    const std::wstring seeds[] = {L"2024-02-29T12:34:56.1234567Z",
                                  L"\"1999-12-31T23:59:59.9999999Z\""};
    const wchar_t alphabet[] = L"0123456789+- \t-T:.Z\"x";
    std::mt19937 random(2845);
    for (int i = 0; i < 50000; ++i) {
        std::wstring text = seeds[i % 2];
        // One to three replacements. Two may hit the same place, and a character may be replaced
        // by itself, so a text can also stay unchanged.
        for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n) {
            text[random() % text.size()] = alphabet[random() % (std::size(alphabet) - 1)];
        }
        // Replacing never changes the length, so 30 characters mean the quoted seed even when a
        // quote was overwritten. A lost opening quote then fails as a literal, while a lost
        // closing one goes unnoticed.
        const bool quoted = text.size() == 30;
        const int read =
            testsupport::ScanLikeWideScanf(text,
                                           quoted ? L"\"%04u-%02u-%02uT%02u:%02u:%02u.%07uZ\""
                                                  : L"%04u-%02u-%02uT%02u:%02u:%02u.%07uZ",
                                           f);
        CDateTime expected;
        // Fewer than seven fields leave the expected value undefined. The factor 100 makes at most
        // 999999900 of seven digits. A negative fraction stays refused after the 32-bit wrap: at
        // most six digits follow the sign, and -999999 times 100 becomes 4194967396, above the
        // limit of 1000000000.
        if (read == 7) expected.SetComponents(f[0], f[1], f[2], f[3], f[4], f[5], f[6] * 100);
        CDateTime actual;
        actual.Parse(text);
        ASSERT_EQ(actual.GetNanoseconds(), expected.GetNanoseconds()) << Narrow(text);
    }
}

// Digits past the seventh are dropped, not rounded: 999999999 ns prints as .9999999, where
// rounding would carry into the next second.
TEST(DateTime, PrintsTruncatedToHundredNanoseconds) {
    const struct {
        int64_t nanoseconds;
        const wchar_t* text;
    } cases[] = {
        {0, L"1970-01-01T00:00:00.0000000Z"},
        {999, L"1970-01-01T00:00:00.0000009Z"},
        {99, L"1970-01-01T00:00:00.0000000Z"},
        {kSecond - 1, L"1970-01-01T00:00:00.9999999Z"},
        {ReferenceSeconds(2000, 2, 29, 23, 59, 59) * kSecond + 100, L"2000-02-29T23:59:59.0000001Z"},
        {ReferenceSeconds(2100, 3, 1) * kSecond, L"2100-03-01T00:00:00.0000000Z"},
        {std::numeric_limits<int64_t>::max(), L"2262-04-11T23:47:16.8547758Z"},
        // every undefined value prints as the epoch, not only -1
        {kUndefined, L"1970-01-01T00:00:00.0000000Z"},
        {-kSecond - 5, L"1970-01-01T00:00:00.0000000Z"},
        {std::numeric_limits<int64_t>::min(), L"1970-01-01T00:00:00.0000000Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nanoseconds);
        CDateTime value;
        value.SetNanoseconds(c.nanoseconds);
        EXPECT_EQ(value.ToString(), c.text);
    }
}

// The largest 64-bit count is 9223372036 seconds, or 2262-04-11T23:47:16, plus 854775807 ns. The
// table also goes one nanosecond and one second past it, where each field is in range but the sum
// no longer fits and must come out undefined.
TEST(DateTime, SetComponentsChecksRangesAndFit) {
    const struct {
        // With unsigned fields a negative number can arrive only as a huge one, like the year in
        // the last row, and must fail the upper bound.
        uint32_t year, month, day, hour, minute, second, nanoseconds;
        // A nanosecond part of exactly 1000000000 is accepted and carries: the last second of 2024
        // becomes midnight of 2025-01-01.
        int64_t expected;
    } cases[] = {
        {1970, 1, 1, 0, 0, 0, 0, 0},
        {2024, 2, 29, 12, 34, 56, 123456789, ReferenceSeconds(2024, 2, 29, 12, 34, 56) * kSecond + 123456789},
        {2023, 2, 29, 0, 0, 0, 0, ReferenceSeconds(2023, 3, 1) * kSecond},
        {2024, 12, 31, 23, 59, 59, 1000000000, ReferenceSeconds(2025, 1, 1) * kSecond},  // inclusive bound
        {2024, 12, 31, 23, 59, 59, 1000000001, kUndefined},
        {2262, 4, 11, 23, 47, 16, 854775807, std::numeric_limits<int64_t>::max()},
        {2262, 4, 11, 23, 47, 16, 854775808, kUndefined},
        {2262, 4, 11, 23, 47, 17, 0, kUndefined},
        {2845, 1, 1, 0, 0, 0, 0, kUndefined},
        {1969, 12, 31, 23, 59, 59, 0, kUndefined},
        {2846, 1, 1, 0, 0, 0, 0, kUndefined},
        {2024, 0, 1, 0, 0, 0, 0, kUndefined},
        {2024, 13, 1, 0, 0, 0, 0, kUndefined},
        {2024, 1, 0, 0, 0, 0, 0, kUndefined},
        {2024, 1, 32, 0, 0, 0, 0, kUndefined},
        {2024, 1, 1, 24, 0, 0, 0, kUndefined},
        {2024, 1, 1, 0, 60, 0, 0, kUndefined},
        {2024, 1, 1, 0, 0, 60, 0, kUndefined},
        {0xffffffff, 1, 1, 0, 0, 0, 0, kUndefined},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.year << '-' << c.month << '-' << c.day << ' ' << c.hour << ':' << c.minute
                     << ':' << c.second << " +" << c.nanoseconds << "ns");
        CDateTime value;
        value.SetNanoseconds(42);
        value.SetComponents(c.year, c.month, c.day, c.hour, c.minute, c.second, c.nanoseconds);
        EXPECT_EQ(value.GetNanoseconds(), c.expected);
    }
}

TEST(DateTime, CalendarAgreesWithTheStandardLibrary) {
    // Every day of every month in the accepted years, days 29 to 31 included where the month is
    // shorter (they run on into the next month).
    for (int year = 1970; year <= 2845; ++year) {
        for (unsigned month = 1; month <= 12; ++month) {
            for (unsigned day = 1; day <= 31; ++day) {
                const int64_t days = BM::Calendar::DaysFromCivil(year, month, day);
                // The loops make 325872 dates, so an ASSERT that stops at the first mismatch keeps
                // the output readable.
                ASSERT_EQ(days * 86400,
                          ReferenceSeconds(year, static_cast<int>(month), static_cast<int>(day)))
                    << year << '-' << month << '-' << day;
            }
        }
    }
    // Breakdown of random instants, before 1970 as well, against the standard calendar.
    std::mt19937_64 random(1601);
    for (int i = 0; i < 100000; ++i) {
        // The remainder is made signed before the subtraction, so that the result can be negative.
        // Every fourth instant moves back by 30000000000 seconds, about 950 years, which puts
        // roughly half of those before 1970.
        const int64_t seconds =
            static_cast<int64_t>(random() % 60000000000) - (i % 4 == 0 ? 30000000000 : 0);
        using namespace std::chrono;
        const sys_seconds instant{std::chrono::seconds{seconds}};
        // floor matters before 1970: one second before the epoch is day -1 at 23:59:59, while a
        // truncating cast would give day 0 and a negative time.
        const sys_days date = floor<days>(instant);
        const year_month_day fields{date};
        const hh_mm_ss<std::chrono::seconds> time{instant - date};
        const BM::Calendar::CivilTime civil = BM::Calendar::CivilFromSeconds(seconds);
        ASSERT_EQ(civil.year, int{fields.year()}) << seconds;
        ASSERT_EQ(civil.month, unsigned{fields.month()}) << seconds;
        ASSERT_EQ(civil.day, unsigned{fields.day()}) << seconds;
        ASSERT_EQ(civil.hour, static_cast<unsigned>(time.hours().count())) << seconds;
        ASSERT_EQ(civil.minute, static_cast<unsigned>(time.minutes().count())) << seconds;
        ASSERT_EQ(civil.second, static_cast<unsigned>(time.seconds().count())) << seconds;
        ASSERT_EQ(BM::Calendar::SecondsFromCivil(civil), seconds);
    }
}

TEST(DateTime, NowIsTheSystemClockInWholeMicroseconds) {
    const auto before = std::chrono::system_clock::now().time_since_epoch();
    const CDateTime now(true);
    const auto after = std::chrono::system_clock::now().time_since_epoch();
    ASSERT_FALSE(now.IsNull());
    EXPECT_EQ(now.GetNanoseconds() % 1000, 0);
    using std::chrono::duration_cast;
    using std::chrono::nanoseconds;
    // The value has lost its digits below a microsecond and may lie up to 999 ns before the first
    // reading: 5000999 becomes 5000000. The upper bound needs no such allowance, as cutting only
    // lowers the count.
    EXPECT_GE(now.GetNanoseconds() + 1000, duration_cast<nanoseconds>(before).count());
    EXPECT_LE(now.GetNanoseconds(), duration_cast<nanoseconds>(after).count());
}

}  // namespace
