#include "foundation/NumberText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <cfenv>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using BM::Number::FormatFixed;
using BM::Number::kFixedBufferSize;

// What the C library says about a text: the value's bits, whether errno was ERANGE, and how
// many bytes it took.
template <typename T>
struct Outcome {
    T value;
    bool rangeError;
    size_t consumed;
};

template <typename T>
bool SameBits(T a, T b) {
    if constexpr (sizeof(T) == 8) {
        return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
    } else {
        return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
    }
}

template <typename T>
Outcome<T> ByCLibrary(const std::string& text) {
    char* end = nullptr;
    errno = 0;
    T value{};
    if constexpr (std::is_same_v<T, double>) {
        value = std::strtod(text.c_str(), &end);
    } else if constexpr (std::is_same_v<T, float>) {
        value = std::strtof(text.c_str(), &end);
    } else if constexpr (std::is_same_v<T, int64_t>) {
        value = std::strtoll(text.c_str(), &end, 10);
    } else {
        value = std::strtoull(text.c_str(), &end, 10);
    }
    const bool rangeError = errno == ERANGE;
    return {value, rangeError, static_cast<size_t>(end - text.c_str())};
}

template <typename T>
Outcome<T> ByModule(const std::string& text) {
    // A copy without terminator proves that nothing past end is read.
    std::vector<char> bytes(text.begin(), text.end());
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    T value{};
    size_t consumed = 99;
    bool ok = false;
    if constexpr (std::is_same_v<T, double>) {
        ok = BM::Number::ParseDouble(begin, end, value, consumed);
    } else if constexpr (std::is_same_v<T, float>) {
        ok = BM::Number::ParseFloat(begin, end, value, consumed);
    } else if constexpr (std::is_same_v<T, int64_t>) {
        ok = BM::Number::ParseInt64(begin, end, value, consumed);
    } else {
        ok = BM::Number::ParseUInt64(begin, end, value, consumed);
    }
    return {value, !ok, consumed};
}

// Counts texts that disagree and reports the first few, so that one random run names its
// failures without drowning the log.
template <typename T>
class Agreement {
public:
    explicit Agreement(const char* kind) : kind_(kind) {}
    ~Agreement() { EXPECT_EQ(mismatches_, 0) << kind_ << " texts disagreeing with the C library"; }

    void Check(const std::string& text) { CheckAgainst(text, ByCLibrary<T>(text)); }

    void CheckAgainst(const std::string& text, const Outcome<T>& expected) {
        const Outcome<T> actual = ByModule<T>(text);
        bool same =
            expected.rangeError == actual.rangeError && expected.consumed == actual.consumed;
        if constexpr (std::is_floating_point_v<T>) {
            same = same && SameBits(expected.value, actual.value);
        } else {
            same = same && expected.value == actual.value;
        }
        if (same) return;
        if (++mismatches_ <= 10) {
            ADD_FAILURE() << kind_ << " \"" << text << "\": expected " << Describe(expected)
                          << ", module " << Describe(actual);
        }
    }

private:
    static std::string Describe(const Outcome<T>& o) {
        char buffer[128];
        if constexpr (std::is_floating_point_v<T>) {
            std::snprintf(buffer, sizeof buffer, "%a", static_cast<double>(o.value));
        } else if constexpr (std::is_signed_v<T>) {
            std::snprintf(buffer, sizeof buffer, "%" PRId64, static_cast<int64_t>(o.value));
        } else {
            std::snprintf(buffer, sizeof buffer, "%" PRIu64, static_cast<uint64_t>(o.value));
        }
        return std::string(buffer) + (o.rangeError ? " ERANGE" : "") + " consumed " +
               std::to_string(o.consumed);
    }

    const char* kind_;
    int mismatches_ = 0;
};

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Printf(const char* format, ...) {
    std::vector<char> buffer(1600);
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    return std::string(buffer.data(), static_cast<size_t>(n));
}

std::string Fixed(double value, int precision) {
    char out[kFixedBufferSize];
    return std::string(out, FormatFixed(value, precision, out));
}

TEST(NumberTextFormatFixed, MatchesPrintfOnEdgeValues) {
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
            EXPECT_EQ(Fixed(value, precision), Printf("%.*f", precision, value));
        }
    }
    EXPECT_EQ(Fixed(-0.0, 6), "-0.000000");
    EXPECT_EQ(Fixed(1e20, 6), "100000000000000000000.000000");
    EXPECT_EQ(Fixed(std::nan(""), 6), "nan");
    EXPECT_EQ(Fixed(-std::nan(""), 6), "-nan");
    EXPECT_EQ(Fixed(2.5, -1), "2.500000");  // negative precision: the default six
}

TEST(NumberTextFormatFixed, MatchesPrintfOnRandomBitPatterns) {
    std::mt19937_64 random(20240229);
    int mismatches = 0;
    for (int i = 0; i < 200000; ++i) {
        uint64_t bits = random();
        if (i % 4 == 1)
            bits = (bits & 0x800fffffffffffff) | (static_cast<uint64_t>(1000 + i % 100) << 52);
        if (i % 4 == 2) bits &= 0x800fffffffffffff;  // subnormals
        const double value = std::bit_cast<double>(bits);
        const int precision = i % 8 == 0 ? static_cast<int>(random() % 30) : 6;
        const std::string expected = Printf("%.*f", precision, value);
        if (Fixed(value, precision) != expected && ++mismatches <= 10) {
            ADD_FAILURE() << Printf("%a", value) << " precision " << precision << ": printf "
                          << expected << ", module " << Fixed(value, precision);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(NumberTextFormatInteger, WritesDecimalDigits) {
    char out[BM::Number::kIntegerBufferSize];
    const int64_t signedValues[] = {0, 7, -7, INT64_MAX, INT64_MIN};
    for (const int64_t value : signedValues) {
        EXPECT_EQ(std::string(out, BM::Number::FormatInt64(value, out)), Printf("%" PRId64, value));
    }
    EXPECT_EQ(std::string(out, BM::Number::FormatUInt64(UINT64_MAX, out)), "18446744073709551615");
}

const char* const kFloatingEdgeTexts[] = {
    // plain decimal forms and what stops them
    "0", "-0", "+0", "1.5", "  \t\n\v\f\r-2.25", ".5", "5.", ".", "-.", "+", "-", "", "e5", "1e",
    "1e+", "1e-", "1e+5", "1E-5", "5.e3", ".5e-3", "00.00e5", "-.0e-0", "1.5e3x", "12abc",
    " \x85\x31", "\xa0\x31", "1,5", "0.000", "00000000000000000000000000000001.5",
    "1.0000000000000000000000000000000000000000001", "123456789012345678901234567890", "0.1", "0.2",
    "0.3",
    // round-to-nearest-even ties
    "9007199254740993", "9007199254740995", "16777217", "16777219", "1.00000011920928955078125",
    "1.000000059604644775390625", "1.0000000596046447753906250000000001",
    // overflow and the largest values
    "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308", "1e309", "-1e309",
    "3.4028234663852886e38", "3.4028235677973366e38", "3.4028236e38", "1e39",
    "1e99999999999999999999", "0e99999999999999999999", "0.0000000001e99999999999999999",
    // underflow: subnormals, inexact and exact, and the smallest normal
    "2.2250738585072014e-308", "2.2250738585072011e-308", "2.2250738585072012e-308",
    "2.2250738585072013e-308", "4.9406564584124654e-324", "2.4703282292062328e-324",
    "2.4703282292062327e-324", "7.4109846876186982e-324", "1e-310", "-1e-310", "1e-320", "1e-400",
    "-1e-400", "1e-99999999999999999999",
    ("4.940656458412465441765687928682213723650598026143247644255856825006755072702087518652998"
     "3639474016564784873245e-324"),
    "1.17549435e-38", "1.1754942e-38", "1.17549421e-38", "1.4e-45", "1.4012984643e-45", "7e-46",
    "7.006492321624085354618647916449580656401309709382578858785341419448955413429303e-46", "1e-46",
    "1.5e-45",
    // hexadecimal floats
    "0x1p0", "0X1P0", "0x1.8", "0x.8", "0x1.", "0x", "0X", "0xg", "0x.", "0x.p1", "0x1p", "0x1p+",
    "0x1p-", "0x1P+3", "-0x1.fffffffffffffp1023", "0x1.fffffffffffff8p1023", "0x1p1024",
    "0x1p-1022", "0x1p-1074", "0x1p-1075", "0x1.8p-1075", "0x1.0000000000001p-1075", "0x3p-1076",
    "0x0.fffffffffffff8p-1022", "0x0.fffffffffffffcp-1022", "0x0.fffffffffffffbp-1022",
    "0x0.fffffffffffff7p-1022", "0x1.fffffep127", "0x1.ffffffp127", "0x1p-126", "0x1p-149",
    "0x1p-150", "0x1.000002p-150", "0x0.ffffffp-126", "0x0.fffffep-126", "0x0.ffffff8p-126",
    "0x0.ffffff7p-126", "0x123456789abcdef0123456789p-50", "0x10000000000000000000000000001p-100",
    "0x0000000000000000000000001.8p0", "0x0.0000000000000000000000001p0",
    "0x1p99999999999999999999", "0x1p-99999999999999999999", "0x1.8e3", "0xAbCp-2",
    // infinities and NaNs
    "inf", "INF", "-inf", "+Inf", "infinity", "INFINITY", "-InFiNiTy", "infinit", "infx", "in",
    "nan", "NAN", "-nan", "+NaN", "nan()", "nan(123)", "nan(0x7)", "nan(0X7ffffffffffff)",
    "nan(077)", "nan(08)", "nan(abc)", "nan(_)", "nan(1_2)", "nan(0x)", "nan(", "nan(12",
    "nan(1 2)", "-nan(5)", "na", "nanx"};

TEST(NumberTextParseFloating, AgreesWithCLibraryOnEdgeTexts) {
    Agreement<double> doubles("strtod");
    Agreement<float> floats("strtof");
    for (const char* text : kFloatingEdgeTexts) {
        doubles.Check(text);
        floats.Check(text);
    }
}

// The processor's own conversion of an exact long double: correctly rounded, and its underflow
// flag is raised exactly for inexact results that are tiny after rounding (x86 detects tininess
// after rounding, as the C library does).
template <typename T>
Outcome<T> ByHardware(long double exact, size_t consumed) {
    volatile long double source = exact;
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile T value = static_cast<T>(source);
    const bool underflow = std::fetestexcept(FE_UNDERFLOW) != 0;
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
    for (int k = -40; k <= 40; ++k) {
        const long double nearDouble = std::ldexp(1.0L, -1022) + std::ldexp(k * 1.0L, -1078);
        const long double nearFloat = std::ldexp(1.0L, -126) + std::ldexp(k * 1.0L, -152);
        for (const long double value : {nearDouble, nearFloat, -nearDouble, -nearFloat}) {
            for (const std::string& text : {Printf("%.1100Le", value), Printf("%La", value)}) {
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
    doubles.CheckAgainst(text, {std::bit_cast<double>(uint64_t{0x7fffffffffffffff}), false, 30});
    floats.CheckAgainst(text, {std::bit_cast<float>(uint32_t{0x7fffffff}), false, 30});
}

TEST(NumberTextParseFloating, AgreesWithCLibraryOnRandomTexts) {
    std::mt19937_64 random(4122);
    Agreement<double> doubles("strtod");
    Agreement<float> floats("strtof");
    for (int i = 0; i < 60000; ++i) {
        const uint64_t bits = random();
        const double value = std::bit_cast<double>(bits);
        const float single = std::bit_cast<float>(static_cast<uint32_t>(bits));
        const std::string texts[] = {Printf("%.17g", value),
                                     Printf("%.9g", static_cast<double>(single)),
                                     Printf("%a", value), Printf("%.3e", value),
                                     Printf("%.25e", static_cast<double>(single))};
        for (const std::string& text : texts) {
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
        if (random() % 3 == 0) digits.insert(random() % digits.size(), ".");
        const int exponent =
            exponents[random() % std::size(exponents)] + static_cast<int>(random() % 12);
        const std::string text =
            (random() % 2 ? "-" : "") + digits + "e" + std::to_string(exponent);
        doubles.Check(text);
        floats.Check(text);
    }
}

TEST(NumberTextParseFloating, AgreesWithCLibraryOnVeryLongTexts) {
    Agreement<double> doubles("strtod");
    Agreement<float> floats("strtof");
    const std::string exactSubnormal = Printf("%.1100e", 3 * DBL_TRUE_MIN);  // ends in zeros
    const std::string exactFloatSubnormal =
        Printf("%.200e", static_cast<double>(std::bit_cast<float>(uint32_t{5})));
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

TEST(NumberTextParseFloating, StopsAtEndOfRange) {
    const char text[] = "12345e10";
    double value = 0;
    size_t consumed = 0;
    EXPECT_TRUE(BM::Number::ParseDouble(text, text + 3, value, consumed));
    EXPECT_EQ(value, 123.0);
    EXPECT_EQ(consumed, 3u);
    EXPECT_TRUE(BM::Number::ParseDouble(text, text + 6, value, consumed));  // "12345e": no exponent
    EXPECT_EQ(value, 12345.0);
    EXPECT_EQ(consumed, 5u);
    float single = 0;
    EXPECT_TRUE(BM::Number::ParseFloat(text, text, single, consumed));
    EXPECT_EQ(consumed, 0u);
}

const char* const kIntegerEdgeTexts[] = {"0",
                                         "-0",
                                         "+0",
                                         "42",
                                         "  \t\n\v\f\r-42",
                                         "+",
                                         "-",
                                         "",
                                         " ",
                                         "x1",
                                         "12x",
                                         "0x10",
                                         "1e5",
                                         "007",
                                         "9223372036854775807",
                                         "9223372036854775808",
                                         "-9223372036854775808",
                                         "-9223372036854775809",
                                         "99999999999999999999999999",
                                         "-99999999999999999999999999",
                                         "18446744073709551615",
                                         "18446744073709551616",
                                         "-18446744073709551615",
                                         "-18446744073709551616",
                                         "-1",
                                         "+18446744073709551615",
                                         "00000000000000000000000000042",
                                         "- 1",
                                         "+-1",
                                         "\xa0\x31"};

TEST(NumberTextParseInteger, AgreesWithCLibraryOnEdgeTexts) {
    Agreement<int64_t> signedTexts("strtoll");
    Agreement<uint64_t> unsignedTexts("strtoull");
    for (const char* text : kIntegerEdgeTexts) {
        signedTexts.Check(text);
        unsignedTexts.Check(text);
    }
}

TEST(NumberTextParseInteger, AgreesWithCLibraryOnRandomTexts) {
    std::mt19937_64 random(1970);
    Agreement<int64_t> signedTexts("strtoll");
    Agreement<uint64_t> unsignedTexts("strtoull");
    for (int i = 0; i < 50000; ++i) {
        const uint64_t bits = random() >> (random() % 64);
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
