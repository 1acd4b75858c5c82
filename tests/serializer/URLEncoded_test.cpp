#include "serializer/URLEncoded.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/SerializerCodes.h"
#include "support/RecordingOutput.h"

namespace {

std::string TextOf(CURLEncodedOutput& out) {
    const std::vector<uint8_t>& bytes = *out.GetBuffer()->GetTarget();
    return std::string(bytes.begin(), bytes.end());
}

// An input stream over its own copy of text.
class Reader {
public:
    // The stream reads text_ in place, and a short string keeps its characters inside the object.
    // A Reader therefore has to stay where it was built, and the temporary passed in may go away.
    explicit Reader(std::string text) : text_(std::move(text)) {
        in.SetData({reinterpret_cast<const uint8_t*>(text_.data()), text_.size()});
    }
    // The number of bytes consumed so far, separators and escape signs included.
    size_t Position() {
        return static_cast<size_t>(in.GetBuffer()->GetCurrent() - in.GetBuffer()->GetBegin());
    }
    CURLEncodedInput in;

private:
    std::string text_;
};

TEST(URLEncodedOutput, WritesTheDocumentedExample) {
    CURLEncodedOutput out;
    // Neither the object's name and version nor the member names show up in the text below. Even
    // "-" and "." are escaped, as %2D and %2E, and a double is written with six decimals.
    EXPECT_TRUE(out.BeginObject("o", 3));
    out.Write("a", int32_t{-5});
    out.Write("b", std::string("a b&c"));
    out.Write("c", true);
    out.Write("d", 0.5);
    EXPECT_TRUE(out.End(0));
    EXPECT_EQ(TextOf(out), "%2D5&a%20b%26c&true&0%2E500000");
}

TEST(URLEncodedInput, ReadsTheDocumentedExampleBack) {
    Reader reader("%2D5&a%20b%26c&true&0%2E500000");
    uint32_t version = 77;
    EXPECT_TRUE(reader.in.BeginObject("o", version));
    EXPECT_EQ(version, 77u);  // not set
    int32_t number = 0;
    std::string text;
    bool flag = false;
    double value = 0;
    // The names have no effect here: each Read takes the next value in the row, so only the order
    // of the calls matters.
    EXPECT_TRUE(reader.in.Read("a", number));
    EXPECT_TRUE(reader.in.Read("b", text));
    EXPECT_TRUE(reader.in.Read("c", flag));
    EXPECT_TRUE(reader.in.Read("d", value));
    EXPECT_TRUE(reader.in.End(0));
    EXPECT_EQ(number, -5);
    EXPECT_EQ(text, "a b&c");
    EXPECT_TRUE(flag);
    EXPECT_EQ(value, 0.5);
}

TEST(URLEncodedOutput, EncodesEveryByteByTheTable) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
    CURLEncodedOutput out;
    // All 256 bytes go in as one value, including the zero byte and the "&" and "%" that would
    // otherwise break the format.
    out.Write(nullptr, all);
    std::string expected;
    for (int byte = 0; byte < 256; ++byte) {
        const bool plain = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= 'a' && byte <= 'z') || byte == '^' || byte == '_' ||
                           byte == '`' || byte == '}' || byte == '~';
        EXPECT_EQ(URLEncoding::IsPlain(static_cast<unsigned char>(byte)), plain) << byte;
        if (plain) {
            expected.push_back(static_cast<char>(byte));
        } else {
            // Room for the percent sign, two digits and the terminator that snprintf adds.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
            expected += escaped;
        }
    }
    EXPECT_EQ(TextOf(out), expected);

    // And every byte decodes back, upper- or lower-case digits alike.
    Reader reader(expected + "&%4a%4A");
    std::string back;
    EXPECT_TRUE(reader.in.Read(nullptr, back));
    EXPECT_EQ(back, all);
    EXPECT_TRUE(reader.in.Read(nullptr, back));
    EXPECT_EQ(back, "JJ");
}

TEST(URLEncodedOutput, WritesEveryTypesText) {
    CURLEncodedOutput out;
    // Wide text is turned into UTF-8 before it is escaped, so this one character gives the two
    // bytes C3 and A9.
    out.Write(nullptr, std::wstring(L"\u00e9"));
    out.Write(nullptr, false);
    out.Write(nullptr, std::numeric_limits<uint64_t>::max());
    out.Write(nullptr, std::numeric_limits<int64_t>::min());
    out.Write(nullptr, uint32_t{7});
    out.Write(nullptr, int16_t{-300});
    out.Write(nullptr, uint16_t{65535});
    out.Write(nullptr, uint8_t{0});
    out.Write(nullptr, 0.1f);
    // An empty value still takes its place in the row: it shows as two separators side by side,
    // and leaving it out would shift all later values for the reader.
    out.Write(nullptr, std::string());
    out.Write(nullptr, std::string("^_`}~"));
    EXPECT_EQ(TextOf(out),
              "%C3%A9&false&18446744073709551615&%2D9223372036854775808&7&%2D300&65535&0&"
              "0%2E100000&&^_`}~");
}

TEST(URLEncodedOutput, UnsupportedValuesAddNothingNotEvenASeparator) {
    // Static, because the callback returns a reference to it that has to stay valid after the
    // call.
    static const DataSpan kSpan{reinterpret_cast<const uint8_t*>("x"), 1};
    // Captured by the callback below. A use count back at 1 shows that the stream neither kept nor
    // leaked its copy of the callable.
    auto token = std::make_shared<int>(0);
    bool called = false;
    CURLEncodedOutput out;
    out.Write(nullptr, uint8_t{1});
    out.Write(nullptr, BM::CDateTime(true));
    out.Write(nullptr, BM::CGuid(true));
    out.Write(nullptr, [&called, token]() -> const DataSpan& {
        called = true;
        return kSpan;
    });
    out.Write(nullptr, uint8_t{2});
    // The separator may be written only once a value is known to be supported. Otherwise the three
    // rejected writes would leave empty places between 1 and 2.
    EXPECT_EQ(TextOf(out), "1&2");
    EXPECT_FALSE(called);
    EXPECT_EQ(token.use_count(), 1);
}

TEST(URLEncodedStreams, ObjectsAndCollectionsAreReported) {
    test::ScopedDiagnostics diagnostics;
    const std::string outputFile = "CVAbstractionLayer/NativeTools/Serializer/URLEncodedOutput";
    const std::string inputFile = "CVAbstractionLayer/NativeTools/Serializer/URLEncodedInput";

    CURLEncodedOutput out;
    EXPECT_TRUE(out.BeginObject(nullptr, 0));
    // An object counts as nested only once something has been written, so a second BeginObject on
    // an empty target still passes.
    EXPECT_TRUE(out.BeginObject(nullptr, 0));  // still nothing written
    EXPECT_TRUE(diagnostics.output.calls.empty());
    EXPECT_FALSE(out.BeginCollection("c", 2));
    out.Write(nullptr, uint8_t{1});
    // The 1 written just before makes the target non-empty, and from then on an object is refused
    // and reported. The text stays as it was.
    EXPECT_FALSE(out.BeginObject("nested", 0));
    EXPECT_EQ(TextOf(out), "1");

    Reader reader("1&2");
    uint32_t version = 0;
    size_t count = 9;
    EXPECT_TRUE(reader.in.BeginObject(nullptr, version));
    EXPECT_FALSE(reader.in.BeginCollection("c", count));
    EXPECT_EQ(count, 9u);
    uint8_t value = 0;
    // Consuming a value does for the reader what writing one does for the writer: the same
    // BeginObject that passed before now fails.
    EXPECT_TRUE(reader.in.Read(nullptr, value));
    EXPECT_FALSE(reader.in.BeginObject("nested", version));

    const auto& calls = diagnostics.output.calls;
    ASSERT_EQ(calls.size(), 4u);
    // The expected reports in the order of the four refused calls above. The writer and the reader
    // share the codes but differ in file and function.
    const struct {
        const std::string& file;
        const char* function;
        uint32_t code;
    } expected[] = {
        {outputFile, "CURLEncodedOutput::BeginCollection", SerializerCode::kUrlEncodedCollection},
        {outputFile, "CURLEncodedOutput::BeginObject", SerializerCode::kUrlEncodedObject},
        {inputFile, "CURLEncodedInput::BeginCollection", SerializerCode::kUrlEncodedCollection},
        {inputFile, "CURLEncodedInput::BeginObject", SerializerCode::kUrlEncodedObject},
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(calls[i]);
        EXPECT_EQ(calls[i].slot, test::RecordingOutput::Slot::kMessage);
        EXPECT_EQ(calls[i].level, 2u);
        EXPECT_EQ(calls[i].id, expected[i].code);
        EXPECT_EQ(calls[i].file, expected[i].file);
        EXPECT_EQ(calls[i].function, expected[i].function);
        // Only checked to be set, because the exact number changes whenever the source is edited.
        EXPECT_GT(calls[i].line, 0u);
    }
    EXPECT_EQ(calls[0].text,
              L"The URL-encoded format holds only one object of plain values: a collection is "
              L"not supported");
    EXPECT_EQ(calls[1].text,
              L"The URL-encoded format holds only one object of plain values: a nested object "
              L"is not supported");
}

TEST(URLEncodedStreams, NothingIsBuiltWhenReportsAreNotWanted) {
    test::ScopedDiagnostics diagnostics;
    diagnostics.output.messageEnabled = false;
    CURLEncodedOutput out;
    EXPECT_FALSE(out.BeginCollection("c", 0));
    EXPECT_TRUE(diagnostics.output.calls.empty());
    // The stream asks once, with level 2, whether a message is wanted, and stops at the answer no.
    // The call itself still returns false.
    EXPECT_EQ(diagnostics.output.messageQueries, (std::vector<uint32_t>{2}));
}

// One typed read of one value text: whether it succeeds and what it stores.
struct ReadCase {
    const char* type;
    const char* text;
    bool ok;
    long double expected;  // holds every tested integer and double exactly
};

// Lets SCOPED_TRACE print the type and the text of the row that failed.
std::ostream& operator<<(std::ostream& os, const ReadCase& c) {
    return os << c.type << " from \"" << c.text << "\"";
}

// Reads one value as T and compares it through long double. The start value 42 is expected by no
// row, so a stored 0 can be told from a variable left alone. NaN is tested separately because it
// does not equal itself.
template <typename T>
void CheckRead(const ReadCase& c) {
    Reader reader(c.text);
    T value = static_cast<T>(42);
    EXPECT_EQ(reader.in.Read(nullptr, value), c.ok);
    if constexpr (std::is_floating_point_v<T>) {
        if (std::isnan(static_cast<double>(c.expected))) {
            EXPECT_TRUE(std::isnan(value));
            return;
        }
    }
    EXPECT_EQ(static_cast<long double>(value), c.expected);
}

TEST(URLEncodedInput, TypedReadsConvertTheWholeText) {
    const long double kNan = std::numeric_limits<long double>::quiet_NaN();
    const long double kNegInf = -std::numeric_limits<long double>::infinity();
    // The rows fix several uneven rules. Signed types take a "+", unsigned ones do not. An empty
    // text is 0 for numbers. A double that overflows downwards becomes minus infinity, but upwards
    // it is rejected, and a leading "." is not accepted. Narrow types are checked against their
    // range rather than cut: 300 as uint8 fails instead of becoming 44.
    const ReadCase cases[] = {
        // Accepted.
        {"int64", "", true, 0},
        {"int64", "+7", true, 7},
        {"int64", "%2D42", true, -42},
        {"int64", "-9223372036854775808", true, -9223372036854775807.0L - 1},
        {"int64", "9223372036854775807", true, 9223372036854775807.0L},
        {"uint64", "18446744073709551615", true, 18446744073709551615.0L},
        {"uint64", "007", true, 7},
        {"uint8", "255", true, 255},
        {"uint8", "", true, 0},
        {"int16", "-32768", true, -32768},
        {"uint16", "65535", true, 65535},
        {"int32", "-2147483648", true, -2147483648.0L},
        {"uint32", "4294967295", true, 4294967295.0L},
        {"double", "0.5", true, 0.5},
        {"double", "", true, 0},
        {"double", "-1e400", true, kNegInf},  // negative overflow is let through
        {"double", "-inf", true, kNegInf},
        {"double", "+nan", true, kNan},
        {"double", "1e-400", true, 0},
        {"double", "0x1p4", true, 16},
        {"float", "0.25", true, 0.25},
        {"float", "-1e39", true, kNegInf},
        // Rejected: 0 is stored.
        {"int64", "12x", false, 0},
        {"int64", " 1", false, 0},
        {"int64", "-", false, 0},
        {"int64", "9223372036854775808", false, 0},
        {"int64", "-9223372036854775809", false, 0},
        {"uint64", "18446744073709551616", false, 0},
        {"uint64", "+1", false, 0},
        {"uint64", "-1", false, 0},
        {"uint8", "256", false, 0},
        {"uint8", "300", false, 0},
        {"uint8", "abc", false, 0},
        {"uint8", "-1", false, 0},
        {"int16", "32768", false, 0},
        {"int16", "1.5", false, 0},
        {"uint16", "65536", false, 0},
        {"int32", "-2147483649", false, 0},
        {"uint32", "4294967296", false, 0},
        {"uint32", "99999999999999999999", false, 0},
        {"double", "1e400", false, 0},
        {"double", "+inf", false, 0},
        {"double", "inf", false, 0},
        {"double", ".5", false, 0},
        {"double", "1.5z", false, 0},
        {"float", "1e39", false, 0},
        {"double", "%4", false, 0},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c);
        // A std::string, because == on two char pointers would compare addresses instead of the
        // names. A row whose type matches none of the lines below would check nothing, so a new
        // type name needs its own line.
        const std::string type = c.type;
        if (type == "int64") CheckRead<int64_t>(c);
        if (type == "uint64") CheckRead<uint64_t>(c);
        if (type == "int32") CheckRead<int32_t>(c);
        if (type == "uint32") CheckRead<uint32_t>(c);
        if (type == "int16") CheckRead<int16_t>(c);
        if (type == "uint16") CheckRead<uint16_t>(c);
        if (type == "uint8") CheckRead<uint8_t>(c);
        if (type == "double") CheckRead<double>(c);
        if (type == "float") CheckRead<float>(c);
    }
}

TEST(URLEncodedInput, BoolReadsTrueOrFalseInAnyCase) {
    const struct {
        const char* text;
        bool ok;
        bool value;
    } cases[] = {{"TRUE", true, true}, {"False", true, false}, {"tRuE", true, true},
                 {"1", false, false},  {"", false, false},     {"truex", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Reader reader(c.text);
        // Starts as the opposite of what is expected, so the rejected rows also prove that false
        // is stored. Unlike for numbers, an empty text is not a valid bool.
        bool value = !c.value;
        EXPECT_EQ(reader.in.Read(nullptr, value), c.ok);
        EXPECT_EQ(value, c.value);
    }
}

TEST(URLEncodedInput, EmptyValuesAndReadsPastTheEnd) {
    // Holds four values: empty, empty, 5 and empty. Reads after them also succeed with 0 or an
    // empty string, so a caller cannot tell the end of the data from an empty value.
    Reader reader("&&5&");
    int32_t a = 1, b = 1, c = 0, d = 1, e = 1;
    std::string s = "old";
    EXPECT_TRUE(reader.in.Read(nullptr, a));
    EXPECT_TRUE(reader.in.Read(nullptr, b));
    EXPECT_TRUE(reader.in.Read(nullptr, c));
    EXPECT_TRUE(reader.in.Read(nullptr, d));  // after the trailing "&"
    EXPECT_TRUE(reader.in.Read(nullptr, e));  // no data left
    EXPECT_TRUE(reader.in.Read(nullptr, s));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 5);
    EXPECT_EQ(d, 0);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(s, "");

    // A stream that was never given data behaves like one that has been read to its end.
    CURLEncodedInput empty;
    std::wstring w = L"old";
    EXPECT_TRUE(empty.Read(nullptr, w));
    EXPECT_EQ(w, L"");
}

TEST(URLEncodedInput, BadPercentEscapesFailWhereTheyStop) {
    // The position counts the bytes consumed, including the one that failed as a digit. In
    // "a%x4&b" these are "a", "%" and "x", which makes 3, so the rest of the value stays in the
    // data: a failed read does not skip ahead to the separator.
    const struct {
        const char* text;
        const char* decoded;  // what the narrow string holds afterwards
        size_t position;      // the read position afterwards
    } cases[] = {
        {"ab%4", "ab", 4},                     // one digit at the end of the data
        {"ab%", "ab", 3},                      // nothing after the percent sign
        {"a%4x&b", "a", 4},                    // the failing byte is consumed
        {"a%x4&b", "a", 3}, {"a%&b", "a", 3},  // the separator is not a digit either
        {"%41%g0", "A", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Reader reader(c.text);
        std::string narrow = "old";
        EXPECT_FALSE(reader.in.Read(nullptr, narrow));
        EXPECT_EQ(narrow, c.decoded);
        EXPECT_EQ(reader.Position(), c.position);

        Reader wideReader(c.text);
        std::wstring wide = L"old";
        // Narrow text keeps what was decoded before the bad escape, but wide text comes out empty,
        // so the old content is gone in both.
        EXPECT_FALSE(wideReader.in.Read(nullptr, wide));
        EXPECT_EQ(wide, L"");
    }
}

TEST(URLEncodedInput, PlusSignsStayAndUtf8BecomesWide) {
    // The second value holds a two-byte and a four-byte UTF-8 sequence. A "+" stands for itself
    // and is not turned into a space.
    Reader reader("a+b&%C3%A9%F0%9F%8F%AD");
    std::string narrow;
    std::wstring wide;
    EXPECT_TRUE(reader.in.Read(nullptr, narrow));
    EXPECT_TRUE(reader.in.Read(nullptr, wide));
    EXPECT_EQ(narrow, "a+b");
    std::wstring expected = L"\u00e9";
    // The four bytes F0 9F 8F AD encode U+1F3ED, which lies above U+FFFF and so becomes two UTF-16
    // units: 0xD800 + 0x3C and 0xDC00 + 0x3ED. They are appended as numbers, one wchar_t each.
    expected.push_back(static_cast<wchar_t>(0xD83C));
    expected.push_back(static_cast<wchar_t>(0xDFED));
    EXPECT_EQ(wide, expected);
}

TEST(URLEncodedInput, UnsupportedReadsFail) {
    Reader reader("1");
    BM::CDateTime time;
    BM::CGuid guid;
    auto token = std::make_shared<int>(0);
    bool called = false;
    EXPECT_FALSE(reader.in.Read(nullptr, time));
    EXPECT_FALSE(reader.in.Read(nullptr, guid));
    EXPECT_FALSE(reader.in.Read(nullptr, [&called, token](const DataSpan&) { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_EQ(token.use_count(), 1);
    // An unsupported read consumes nothing, so the value is still there for the next one.
    EXPECT_EQ(reader.Position(), 0u);
}

TEST(URLEncodedStreams, RoundTripOfEveryType) {
    CURLEncodedOutput out;
    out.Write(nullptr, std::wstring(L"K\u00fchlhaus & Co. 100%"));
    out.Write(nullptr, std::string("x=1;y=\"2\""));
    // This number and the float after it are exact both in binary and in six decimals, so they can
    // be compared for equality after the trip through text. The integers are the limits of their
    // types.
    out.Write(nullptr, -1234.5);
    out.Write(nullptr, 2.75f);
    out.Write(nullptr, std::numeric_limits<uint64_t>::max());
    out.Write(nullptr, std::numeric_limits<int64_t>::min());
    out.Write(nullptr, std::numeric_limits<uint32_t>::max());
    out.Write(nullptr, std::numeric_limits<int32_t>::min());
    out.Write(nullptr, std::numeric_limits<uint16_t>::max());
    out.Write(nullptr, std::numeric_limits<int16_t>::min());
    out.Write(nullptr, std::numeric_limits<uint8_t>::max());
    out.Write(nullptr, false);

    Reader reader(TextOf(out));
    std::wstring w;
    std::string s;
    double d = 0;
    float f = 0;
    uint64_t u64 = 0;
    int64_t i64 = 0;
    uint32_t u32 = 0;
    int32_t i32 = 0;
    uint16_t u16 = 0;
    int16_t i16 = 0;
    uint8_t u8 = 0;
    bool b = true;
    // The && chain runs strictly from left to right, and that order has to match the writes above.
    // A failure stops the chain, so later variables would keep their start values.
    EXPECT_TRUE(reader.in.Read(nullptr, w) && reader.in.Read(nullptr, s) &&
                reader.in.Read(nullptr, d) && reader.in.Read(nullptr, f) &&
                reader.in.Read(nullptr, u64) && reader.in.Read(nullptr, i64) &&
                reader.in.Read(nullptr, u32) && reader.in.Read(nullptr, i32) &&
                reader.in.Read(nullptr, u16) && reader.in.Read(nullptr, i16) &&
                reader.in.Read(nullptr, u8) && reader.in.Read(nullptr, b));
    EXPECT_EQ(w, L"K\u00fchlhaus & Co. 100%");
    EXPECT_EQ(s, "x=1;y=\"2\"");
    EXPECT_EQ(d, -1234.5);
    EXPECT_EQ(f, 2.75f);
    EXPECT_EQ(u64, std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(i64, std::numeric_limits<int64_t>::min());
    EXPECT_EQ(u32, std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(i32, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(u16, std::numeric_limits<uint16_t>::max());
    EXPECT_EQ(i16, std::numeric_limits<int16_t>::min());
    EXPECT_EQ(u8, std::numeric_limits<uint8_t>::max());
    EXPECT_FALSE(b);
}

// Values whose escaped form runs over the writer's 1 KB chunk, several times and at different
// offsets: no byte may be lost or doubled where a chunk is flushed.
struct LongValue {
    std::string text;
    std::string encoded;
};

// Builds a value and its escaped form side by side, without using the writer under test. Every
// plainEvery-th byte, starting with the first, is a plain one, and 0 means that all bytes are
// escaped. A plain byte adds one character to the encoded form, an escaped one three.
LongValue MakeLongValue(size_t length, size_t plainEvery) {
    static constexpr char kEscaped[] = {'&', '%', ' ', '/', '\x80', '\xFF', '=', '+', '\0'};
    static constexpr char kPlainBytes[] = {'a', 'Z', '7', '~'};
    static constexpr char kHex[] = "0123456789ABCDEF";
    LongValue value;
    for (size_t i = 0; i < length; ++i) {
        if (plainEvery != 0 && i % plainEvery == 0) {
            const char c = kPlainBytes[i % std::size(kPlainBytes)];
            value.text.push_back(c);
            value.encoded.push_back(c);
        } else {
            // Steps through the nine bytes in jumps of five and shifts by one more after every
            // eleven positions, so the pattern does not simply repeat: index 0 gives "&", 1 gives
            // 0xFF, 2 gives "%".
            const char c = kEscaped[(i * 5 + i / 11) % std::size(kEscaped)];
            // Made unsigned before the shift, because a negative char such as 0x80 would give an
            // index outside kHex. Here it yields the digits 8 and 0.
            const auto byte = static_cast<unsigned char>(c);
            value.text.push_back(c);
            value.encoded += {'%', kHex[byte >> 4], kHex[byte & 0x0F]};
        }
    }
    return value;
}

TEST(URLEncodedStreams, LongEscapedValuesCrossTheChunkWhole) {
    // The first three lengths encode to 1023, 1026 and 1029 bytes, on both sides of 1024. As 1024
    // is not a multiple of three, a row of escapes does not fill a chunk evenly. The rows with
    // plain bytes mixed in move the escapes to other offsets.
    const struct {
        size_t length;
        size_t plainEvery;
    } cases[] = {{341, 0}, {342, 0}, {343, 0}, {1000, 0}, {5000, 0}, {2000, 3}, {4099, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " bytes, plain every " << c.plainEvery);
        const LongValue value = MakeLongValue(c.length, c.plainEvery);
        ASSERT_GE(value.encoded.size(), 1023u);
        CURLEncodedOutput out;
        out.Write(nullptr, value.text);
        // A short value after the long one shows that the separator comes behind the last flushed
        // byte, and that the reader stops exactly there.
        out.Write(nullptr, uint8_t{9});
        const std::string written = TextOf(out);
        EXPECT_EQ(written, value.encoded + "&9");

        Reader reader(written);
        std::string back;
        uint8_t after = 0;
        EXPECT_TRUE(reader.in.Read(nullptr, back));
        EXPECT_TRUE(reader.in.Read(nullptr, after));
        EXPECT_EQ(back, value.text);
        EXPECT_EQ(after, 9);
    }
}

// Records what the writer asks of a caller's buffer.
class ReservingBuffer : public COutputStreamBuffer {
public:
    // Notes the request and passes it on, so the buffer behaves just like its base class.
    void Reserve(size_t capacity) override {
        reserved.push_back(capacity);
        COutputStreamBuffer::Reserve(capacity);
    }
    std::vector<size_t> reserved;
};

TEST(URLEncodedStreams, CallersBuffersServeBothDirections) {
    const LongValue value = MakeLongValue(600, 4);
    ReservingBuffer callers;
    CURLEncodedOutput out;
    out.SetBuffer(&callers);
    EXPECT_EQ(out.GetBuffer(), &callers);
    out.Write(nullptr, value.text);
    out.Write(nullptr, std::string("ab"));
    const std::string expected = value.encoded + "&ab";
    EXPECT_EQ(std::string(callers.GetTarget()->begin(), callers.GetTarget()->end()), expected);
    // Room for three bytes per byte of each value, asked before the value is written.
    EXPECT_EQ(callers.reserved, (std::vector<size_t>{3 * 600, 3 * 2}));

    // A null pointer switches back to the embedded buffer. The caller's buffer keeps its content,
    // and the stream does not delete it, since it lives on this test's stack.
    out.SetBuffer(nullptr);
    ASSERT_NE(out.GetBuffer(), &callers);
    EXPECT_TRUE(out.GetBuffer()->IsEmpty()) << "the embedded buffer got nothing";
    // Gets no separator, because the rule looks at the current target, and the embedded one is
    // still empty.
    out.Write(nullptr, std::string("c"));
    EXPECT_EQ(TextOf(out), "c");
    EXPECT_EQ(callers.GetTarget()->size(), expected.size());

    CInputStreamBuffer source;
    CURLEncodedInput in;
    in.SetBuffer(&source);
    EXPECT_EQ(in.GetBuffer(), &source);
    const std::vector<uint8_t>& bytes = *callers.GetTarget();
    // The data goes to the buffer that is set at this moment, so source sees it while the embedded
    // buffer stays empty, as the last check confirms.
    EXPECT_EQ(in.SetData(DataSpan{bytes.data(), bytes.size()}), bytes.size());
    EXPECT_EQ(source.GetSize(), bytes.size());
    std::string first;
    std::string second;
    EXPECT_TRUE(in.Read(nullptr, first));
    // The read consumes the separator along with the value, which explains the extra 1. The next
    // read starts directly at "ab".
    EXPECT_EQ(source.GetCurrent(), bytes.data() + value.encoded.size() + 1);
    EXPECT_TRUE(in.Read(nullptr, second));
    EXPECT_EQ(first, value.text);
    EXPECT_EQ(second, "ab");

    in.SetBuffer(nullptr);
    ASSERT_NE(in.GetBuffer(), &source);
    EXPECT_EQ(in.GetBuffer()->GetSize(), 0u);
}

TEST(URLEncodedOutput, ReserveMakesRoomForTheWholeEscapedValueAtOnce) {
    // Every byte escaped: the reserved three bytes per byte are exactly what is written, so the
    // target never grows on its own.
    const LongValue value = MakeLongValue(3000, 0);
    CURLEncodedOutput out;
    out.Write(nullptr, value.text);
    const std::vector<uint8_t>& target = *out.GetBuffer()->GetTarget();
    EXPECT_EQ(target.size(), 9000u);
    // A vector that grew step by step would normally end up with spare room, so equal size and
    // capacity point to one single allocation.
    EXPECT_EQ(target.capacity(), 9000u);
}

// Wide text must come out as the whole text converted at once, wherever the writer's pieces end:
// lone and paired surrogates after every length of filler that puts them across a piece
// boundary of either buffer, and their bytes percent-encoded.
TEST(URLEncodedOutput, SurrogatesComeOutAsTheWholeConversionWhereverAPieceEnds) {
    const auto units = [](std::initializer_list<uint32_t> codes) {
        std::wstring text;
        for (const uint32_t code : codes) text.push_back(static_cast<wchar_t>(code));
        return text;
    };
    const struct {
        const char* what;
        std::wstring units;
        const char* encoded;
    } probes[] = {
        {"a lone high surrogate, then a pair", units({0xD800, 0xD83D, 0xDE00}),
         "%EF%BF%BD%F0%9F%98%80"},
        {"a lone low surrogate", units({0xDC00}), "%EF%BF%BD"},
        {"a pair, then a lone high surrogate", units({0xDBFF, 0xDFFF, 0xD800}),
         "%F4%8F%BF%BF%EF%BF%BD"},
    };
    COutputStreamBuffer callers;
    CURLEncodedOutput through;
    through.SetBuffer(&callers);
    CURLEncodedOutput embedded;
    for (const auto& probe : probes) {
        SCOPED_TRACE(probe.what);
        // Past the first boundary of the embedded buffer's pieces, and dozens of a caller's.
        for (size_t n = 0; n <= 5600; ++n) {
            const std::wstring text = std::wstring(n, L'a') + probe.units + L"b";
            const std::string expected = "1&" + std::string(n, 'a') + probe.encoded + "b";
            for (CURLEncodedOutput* out : {&embedded, &through}) {
                out->GetBuffer()->Clear();
                out->Write(nullptr, uint8_t{1});
                out->Write(nullptr, text);
                const std::string written = TextOf(*out);
                ASSERT_TRUE(written == expected)
                    << n << " filler elements, " << (out == &embedded ? "embedded" : "caller's")
                    << " buffer";
            }
        }
    }
}

TEST(URLEncodedOutput, ASecondObjectFailsOnACallersNonEmptyTarget) {
    test::ScopedDiagnostics diagnostics;
    std::vector<uint8_t> target = {'x'};
    CURLEncodedOutput out;
    // Whether an object counts as the first one depends on the target being empty, not on what
    // this stream wrote itself. The "x" already there makes BeginObject fail, and it also gives
    // the next value a separator.
    out.SetTarget(&target);
    EXPECT_FALSE(out.BeginObject(nullptr, 0));
    out.Write(nullptr, uint8_t{1});
    EXPECT_EQ(std::string(target.begin(), target.end()), "x&1");
}

}  // namespace
