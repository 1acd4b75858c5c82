/*
 * Feeds scripted and random calls to CJsonOutputStream and compares the bytes in its buffer with
 * expected JSON text. The fixed cases spell the text out, while the bulk cases build it from
 * testsupport::FixedText, from BM::UTF16StringToUTF8String or next to the input. Several tests
 * send the same calls to two streams, one on its own buffer and one on a COutputStreamBuffer
 * handed over with SetBuffer, since the two routes must agree. Random inputs come from fixed
 * seeds, so a failing case comes up again on the next run.
 */
#include "serializer/JsonOutputStream.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <portway/Strings.h>

#include "serializer/JsonInputStream.h"
#include "support/FixedText.h"

namespace {

// Reads through GetBuffer, so it follows SetBuffer and works for a stream on a caller's buffer as
// well as for one on its own.
std::string TextOf(CJsonOutputStream& out) {
    const std::vector<uint8_t>& bytes = *out.GetBuffer()->GetTarget();
    return std::string(bytes.begin(), bytes.end());
}

// Callers pass bare upper-case digits as well as lower-case ones in braces; both are expected to
// come out bare and in lower case.
BM::CGuid GuidOf(const wchar_t* text) {
    BM::CGuid guid;
    guid.Parse(text);
    return guid;
}

// One row of the structure table: run gets a fresh stream, expected is the whole text left in the
// buffer, and what names the row in a failure.
struct Script {
    const char* what;
    std::function<void(CJsonOutputStream&)> run;
    const char* expected;
};

TEST(JsonOutputStream, WritesTheStructureOfObjectsAndArrays) {
    const Script scripts[] = {
        {"empty object, name ignored at the top",
         [](CJsonOutputStream& out) {
             out.BeginObject("any", 0);
             out.End(0);
         },
         "{}"},
        {"version member first",
         [](CJsonOutputStream& out) {
             // A version other than 0 becomes the "Version" member ahead of the caller's own
             // members; with 0 the member is left out.
             out.BeginObject(nullptr, 3);
             out.Write("a", uint32_t{1});
             out.End(0);
         },
         R"({"Version":3,"a":1})"},
        {"objects in an array, one with a version only",
         [](CJsonOutputStream& out) {
             out.BeginObject(nullptr, 0);
             out.BeginCollection("items", 2);
             out.BeginObject(nullptr, 0);
             out.Write("n", std::string("x"));
             out.End(0);
             // Inside an array the name is dropped. The version alone fills this object, so no
             // comma may follow it.
             out.BeginObject("any", 2);
             out.End(0);
             out.End(0);
             out.End(0);
         },
         R"({"items":[{"n":"x"},{"Version":2}]})"},
        {"values in an array have no names",
         [](CJsonOutputStream& out) {
             out.BeginObject(nullptr, 0);
             out.BeginCollection("ids", 1);
             out.Write("ignored", GuidOf(L"0123ABCD-4567-89EF-0123-456789ABCDEF"));
             out.End(0);
             out.End(0);
         },
         R"({"ids":["0123abcd-4567-89ef-0123-456789abcdef"]})"},
        {"named nested object and arrays after members",
         [](CJsonOutputStream& out) {
             out.BeginObject(nullptr, 1);
             out.BeginObject("o", 0);
             out.Write("p", true);
             out.End(0);
             // Closing "o" must bring back the comma state of the outer object: it already has
             // members, so "e", "n" and "z" each need a comma before them, even after an empty
             // array.
             out.BeginCollection("e", 0);
             out.End(0);
             out.BeginCollection("n", 2);
             out.Write(nullptr, int32_t{1});
             out.BeginObject(nullptr, 0);
             out.End(0);
             out.End(0);
             out.Write("z", false);
             out.End(0);
         },
         R"({"Version":1,"o":{"p":true},"e":[],"n":[1,{}],"z":false})"},
        {"a second top-level object follows directly",
         [](CJsonOutputStream& out) {
             out.BeginObject(nullptr, 0);
             out.End(0);
             out.BeginObject(nullptr, 4);
             out.End(0);
         },
         R"({}{"Version":4})"},
        {"End without an open level writes nothing",
         [](CJsonOutputStream& out) {
             // End with nothing open returns true whatever its argument, and must not upset the
             // object opened next.
             EXPECT_TRUE(out.End(0));
             out.BeginObject(nullptr, 0);
             out.End(0);
             EXPECT_TRUE(out.End(3));
         },
         "{}"},
        {"writes without an open level are dropped",
         [](CJsonOutputStream& out) {
             out.Write("b", true);
             out.Write("s", std::string("x"));
             out.Write("t", BM::CDateTime(true));
             out.Write("n", 1.5);
         },
         ""},
        {"a collection with no open level stands alone",
         [](CJsonOutputStream& out) {
             // Unlike the values in the row above, a collection opens a level even at the top, so
             // the two numbers after it are kept, without their names.
             EXPECT_TRUE(out.BeginCollection("ignored", 2));
             out.Write("a", uint8_t{1});
             out.Write("b", uint8_t{2});
             out.End(0);
         },
         "[1,2]"},
        {"a missing name is written as the empty name",
         [](CJsonOutputStream& out) {
             out.BeginObject(nullptr, 0);
             // Within an object a null name cannot just be left out, as the value would have no
             // key; it becomes "".
             out.Write(nullptr, uint8_t{1});
             out.BeginCollection(nullptr, 0);
             out.End(0);
             out.End(0);
         },
         R"({"":1,"":[]})"},
        {"undefined date/time and empty GUID leave no member",
         [](CJsonOutputStream& out) {
             out.BeginObject(nullptr, 0);
             // A skipped value must not count as a member. "t" and "g" come before the first
             // written member and "t2" between two, so a comma set too early would show as a
             // leading or a doubled one.
             out.Write("t", BM::CDateTime());
             out.Write("g", BM::CGuid());
             out.Write("a", uint8_t{1});
             out.Write("t2", BM::CDateTime());
             out.Write("b", uint8_t{2});
             out.End(0);
         },
         R"({"a":1,"b":2})"},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.what);
        CJsonOutputStream out;
        script.run(out);
        EXPECT_EQ(TextOf(out), script.expected);
    }
}

TEST(JsonOutputStream, StructureCallsAlwaysSucceed) {
    CJsonOutputStream out;
    EXPECT_TRUE(out.BeginObject(nullptr, 0));
    // The levels close in reverse order: End(0) ends "x", End(5) ends "c" and the last End(0) ends
    // the outer object.
    EXPECT_TRUE(out.BeginCollection("c", 5));
    EXPECT_TRUE(out.BeginObject("x", 1));
    EXPECT_TRUE(out.End(0));
    EXPECT_TRUE(out.End(5));
    EXPECT_TRUE(out.End(0));
}

TEST(JsonOutputStream, WritesNumberAndValueTexts) {
    BM::CDateTime time;
    // Seven fractional digits, all of which must come back out, along with the Z.
    time.Parse(L"2024-02-29T12:34:56.1234567Z");
    CJsonOutputStream out;
    out.BeginObject(nullptr, 0);
    // The float nearest to 0.1 is about 0.1000000015; six decimals cut that back to 0.100000.
    out.Write("f", 0.1f);
    out.Write("d", -2.5);
    out.Write("i16", int16_t{-1});
    out.Write("u64", std::numeric_limits<uint64_t>::max());
    // The magnitude of this value, 9223372036854775808, does not fit in int64_t, so its digits
    // cannot be had by simply negating it.
    out.Write("i64", std::numeric_limits<int64_t>::min());
    out.Write("u32", std::numeric_limits<uint32_t>::max());
    // 2147483648 does not fit in a 32-bit int, so the minimum is reached by a subtraction that
    // stays within int.
    out.Write("i32", int32_t{-2147483647 - 1});
    out.Write("u16", uint16_t{0});
    // uint8_t is a character type in C++; it must come out as the number 255 and not as one raw
    // byte.
    out.Write("u8", uint8_t{255});
    // 1e20 is above the largest uint64_t, about 1.8e19, so its 21 integer digits cannot come from
    // a 64-bit integer.
    out.Write("big", 1e20);
    out.Write("t", time);
    out.Write("g", GuidOf(L"{0123abcd-4567-89ef-0123-456789abcdef}"));
    out.End(0);
    EXPECT_EQ(TextOf(out),
              R"({"f":0.100000,"d":-2.500000,"i16":-1,"u64":18446744073709551615,)"
              R"("i64":-9223372036854775808,"u32":4294967295,"i32":-2147483648,"u16":0,)"
              R"("u8":255,"big":100000000000000000000.000000,)"
              R"("t":"2024-02-29T12:34:56.1234567Z",)"
              R"("g":"0123abcd-4567-89ef-0123-456789abcdef"})");
}

// The eight are backspace, tab, newline, form feed, carriage return, quote, slash and backslash.
// Other bytes, among them 0x01, 0x1F and those from 0x7F up, are expected to pass through as they
// are.
TEST(JsonOutputStream, EscapesOnlyTheEightListedBytes) {
    CJsonOutputStream out;
    out.BeginObject(nullptr, 0);
    out.Write("s", std::string("\"/\t\x01"));
    out.Write("all", std::string("\b\t\n\f\r\"/\\\x1f\x7f\x80\xff"));
    // The explicit length 5 puts the NUL and "cd" into the string; without it the constructor
    // would stop at the NUL itself and the case would show nothing about Write.
    out.Write("nul", std::string("ab\0cd", 5));         // up to the first NUL
    out.Write("plain", std::string(5000, 'p') + "\\");  // a long run, then one escape
    out.End(0);
    EXPECT_EQ(TextOf(out),
              "{\"s\":\"\\\"\\/\\t\x01\","
              "\"all\":\"\\b\\t\\n\\f\\r\\\"\\/\\\\\x1f\x7f\x80\xff\","
              "\"nul\":\"ab\","
              "\"plain\":\"" +
                  std::string(5000, 'p') + "\\\\\"}");
}

TEST(JsonOutputStream, WritesWideTextAsUnescapedUtf8) {
    std::wstring text = L"\u00e9\u2603/";
    // Two elements are pushed even where wchar_t has 32 bits, so the writer has to join surrogates
    // there too.
    text.push_back(static_cast<wchar_t>(0xD83C));  // a surrogate pair: U+1F3ED
    text.push_back(static_cast<wchar_t>(0xDFED));
    CJsonOutputStream out;
    out.BeginObject(nullptr, 0);
    out.Write("w", text);
    out.End(0);
    EXPECT_EQ(TextOf(out), "{\"w\":\"\xc3\xa9\xe2\x98\x83\\/\xf0\x9f\x8f\xad\"}");
}

// Texts beyond the direct limit of 4,096 elements go through a converted copy: every element of
// them must still arrive, escaped, and read back as it was.
TEST(JsonOutputStream, LongWideTextsTakeTheConvertedCopyWhole) {
    // Each row gives a piece of wide text and the bytes it must become, escapes included, so text
    // and expectation can grow side by side.
    const struct {
        std::wstring units;
        const char* utf8;
    } pieces[] = {
        {L"a", "a"},
        {L"\"", "\\\""},
        {L"/", "\\/"},
        {L"\\", "\\\\"},
        {L"\n", "\\n"},
        {L"\u00e9", "\xc3\xa9"},
        {L"\u4e2d", "\xe4\xb8\xad"},
        {std::wstring{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)},
         "\xf0\x9f\x98\x80"},
        {L"Z", "Z"},
    };
    // 4097 is the first length past the direct limit. The loop below adds whole pieces, so a text
    // that ends in a surrogate pair may be one element longer than asked.
    for (size_t elements : {4097u, 4100u, 9000u, 30001u}) {
        SCOPED_TRACE(elements);
        std::wstring text;
        std::string escaped;
        // Pieces in an order that does not repeat with a short period, so that a lost or doubled
        // stretch changes the text.
        for (size_t i = 0; text.size() < elements; ++i) {
            // 7 and 9 share no factor, so nine steps in a row visit all nine pieces: 0, 7, 5, 3,
            // 1, 8, 6, 4, 2. i / 9 then shifts the next round by one, and the order repeats only
            // after 81 steps.
            const auto& piece = pieces[(i * 7 + i / 9) % std::size(pieces)];
            text += piece.units;
            escaped += piece.utf8;
        }
        ASSERT_GT(text.size(), 4096u);
        // The short member after the long text shows that the stream carries on properly once the
        // long text is done.
        const std::string expected = "{\"w\":\"" + escaped + "\",\"n\":1}";

        CJsonOutputStream embedded;
        CJsonOutputStream through;
        COutputStreamBuffer callers;
        through.SetBuffer(&callers);
        for (CJsonOutputStream* out : {&embedded, &through}) {
            out->BeginObject(nullptr, 0);
            out->Write("w", text);
            out->Write("n", uint8_t{1});
            out->End(0);
        }
        const std::string written = TextOf(embedded);
        EXPECT_EQ(written, expected);
        EXPECT_EQ(std::string(callers.GetTarget()->begin(), callers.GetTarget()->end()), expected);

        CJsonInputStream in;
        // The span points into written, which therefore has to stay alive and unchanged while in
        // is reading.
        in.SetData(DataSpan{reinterpret_cast<const uint8_t*>(written.data()), written.size()});
        uint32_t version = 0;
        ASSERT_TRUE(in.BeginObject(nullptr, version));
        std::wstring back;
        ASSERT_TRUE(in.Read("w", back));
        // Compared inside EXPECT_TRUE so that a mismatch reports two lengths and not thousands of
        // characters.
        EXPECT_TRUE(back == text) << "read back " << back.size() << " of " << text.size();
    }
}

// The writer's "%f" text of every value must be the C library's, byte for byte.
TEST(JsonOutputStream, FixedTextEqualsPrintfForManyValues) {
    // Signed zeros, extremes and non-finite values come first. Decimals such as 1.5e-6 look like
    // ties at the sixth decimal but have no exact double, so the stored value decides the
    // rounding. 4503599627370495.5 is the largest double that still has a fraction.
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1e20,
                                  1e300,
                                  -1e300,
                                  std::numeric_limits<double>::max(),
                                  -std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(),
                                  std::numeric_limits<double>::denorm_min(),
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::quiet_NaN(),
                                  0.5e-6,
                                  1.5e-6,
                                  2.5e-6,
                                  0.0000005,
                                  -0.0000004,
                                  1.0000005,
                                  0.1,
                                  123456789.1234565,
                                  9007199254740993.0,
                                  4503599627370495.5};
    std::mt19937_64 random(20240229);
    for (int i = 0; i < 4000; ++i) {
        // Random bit patterns spread over the whole exponent range, subnormals and NaNs included,
        // but seldom hit everyday sizes; the values within ten million drawn below fill that gap.
        values.push_back(std::bit_cast<double>(random()));
    }
    std::uniform_real_distribution<double> moderate(-1e7, 1e7);
    for (int i = 0; i < 2000; ++i) values.push_back(moderate(random));
    // 1e-45f becomes the smallest subnormal float, and 16777217 is 2^24 + 1, which a float cannot
    // hold and rounds to 16777216.
    std::vector<float> floats = {0.1f,   -0.0f,       3.4e38f,
                                 1e-45f, 16777217.0f, std::numeric_limits<float>::infinity()};
    for (int i = 0; i < 2000; ++i) {
        floats.push_back(std::bit_cast<float>(static_cast<uint32_t>(random())));
    }

    CJsonOutputStream out;
    out.BeginObject(nullptr, 0);
    out.BeginCollection("d", values.size());
    for (const double value : values) out.Write(nullptr, value);
    out.End(0);
    out.BeginCollection("f", floats.size());
    for (const float value : floats) out.Write(nullptr, value);
    out.End(0);
    out.End(0);

    // printf's %f: six decimals, correctly rounded, and NaN spelled one way on every platform.
    const auto fixed = [](double value) { return testsupport::FixedText(value, 6); };
    std::string expected = "{\"d\":[";
    for (size_t i = 0; i < values.size(); ++i) {
        expected += (i == 0 ? "" : ",") + fixed(values[i]);
    }
    expected += "],\"f\":[";
    for (size_t i = 0; i < floats.size(); ++i) {
        // Widening a float to double is exact, so the text of the double is also the right text
        // for the float.
        expected += (i == 0 ? "" : ",") + fixed(static_cast<double>(floats[i]));
    }
    expected += "]}";
    const std::string written = TextOf(out);
    // Equal sizes are asserted first because the loop below indexes both strings by the length of
    // one.
    ASSERT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected);  // not EXPECT_EQ: a mismatch would print megabytes
    // Reports the first difference alone, with up to 40 characters before it, then stops.
    for (size_t i = 0; i < written.size(); ++i) {
        if (written[i] != expected[i]) {
            ADD_FAILURE() << "first difference at " << i << ": "
                          << written.substr(i > 40 ? i - 40 : 0, 80) << " vs "
                          << expected.substr(i > 40 ? i - 40 : 0, 80);
            break;
        }
    }
}

TEST(JsonOutputStream, SerializedDataIsEmbeddedUnchanged) {
    // The escaped slash would change if the stream escaped or rewrote the embedded bytes again.
    static const char kJson[] = R"({"x":[1,"\/"]})";
    // One is taken off sizeof to leave out the terminating NUL.
    const DataSpan span{reinterpret_cast<const uint8_t*>(kJson), sizeof kJson - 1};
    auto token = std::make_shared<int>(0);
    int calls = 0;
    // The return type must be spelled out: a deduced one would return the DataSpan by value, and
    // the reference that std::function hands on would then refer to a dead temporary. The copied
    // token counts the living copies of this lambda.
    auto producer = [&span, &calls, token]() -> const DataSpan& {
        ++calls;
        return span;
    };

    CJsonOutputStream out;
    out.Write("early", producer);  // no level: not called
    EXPECT_EQ(calls, 0);
    out.BeginObject(nullptr, 0);
    out.Write("a", producer);
    // Calling an empty std::function throws, so the stream has to test it first; neither the name
    // nor a comma may be left behind.
    out.Write("none", std::function<const DataSpan&()>());  // not set: nothing, no throw
    out.BeginCollection("c", 1);
    out.Write(nullptr, producer);
    out.End(0);
    out.End(0);
    // One call for "a" and one for the array element; "early" and "none" add nothing.
    EXPECT_EQ(calls, 2);
    // token itself and the copy inside producer make two. A std::function kept by the stream would
    // raise the count.
    EXPECT_EQ(token.use_count(), 2);  // only the local lambda holds it now
    EXPECT_EQ(TextOf(out), R"({"a":{"x":[1,"\/"]},"c":[{"x":[1,"\/"]}]})");
}

// The stream writes into its embedded buffer directly, member by member, and into a caller's
// buffer piece by piece through the interface: both must give the same text, for random calls
// with names missing, texts to escape, NUL bytes, surrogates and texts of a few thousand units.
TEST(JsonOutputStream, TheEmbeddedAndACallersBufferGetTheSameText) {
    // The generator is made inside from the seed, so two runs with one seed issue the same calls
    // in the same order.
    auto script = [](CJsonOutputStream& out, uint64_t seed) {
        std::mt19937_64 random(seed);
        const char* const names[] = {"a", "Name", nullptr, "", "a_longer_member_name"};
        // Mixes characters to escape, NUL, lone and pairable surrogates and 0x110000, which is
        // past the end of Unicode. With a 16-bit wchar_t the mask below turns 0x1F600 into 0xF600
        // and 0x110000 into 0.
        const uint32_t wide[] = {'a',    '"',    '/',    '\\',    '\n', 0,        0xE9, 0x4E2D,
                                 0xD83D, 0xDE00, 0xD800, 0x1F600, 0x8,  0x110000, 0x7F};
        const char narrow[] = {'a', '"', '/', '\\', '\n', '\0', '\xC3', '\t', '\b', '\f', '\r'};
        auto length = [&random] {
            // One text in four has 4090 to 4101 units, on both sides of the 4,096 limit; the
            // others have 0 to 39.
            return random() % 4 == 0 ? 4090 + random() % 12 : random() % 40;
        };
        // Levels open and close at random, so there are also calls with nothing open, surplus End
        // calls and objects left unclosed at the end.
        for (int step = 0; step < 60; ++step) {
            const char* name = names[random() % std::size(names)];
            switch (random() % 10) {
                case 0:
                    out.BeginObject(name,
                                    random() % 3 == 0 ? static_cast<uint32_t>(random() % 5) : 0);
                    break;
                case 1:
                    out.BeginCollection(name, 2);
                    break;
                case 2:
                    out.End(0);
                    break;
                case 3: {
                    std::wstring text(length(), L'x');
                    for (wchar_t& c : text) {
                        c = static_cast<wchar_t>(wide[random() % std::size(wide)] &
                                                 (sizeof(wchar_t) == 2 ? 0xFFFF : 0xFFFFFFFF));
                    }
                    out.Write(name, text);
                    break;
                }
                case 4: {
                    std::string text(length(), 'x');
                    for (char& c : text) c = narrow[random() % std::size(narrow)];
                    out.Write(name, text);
                    break;
                }
                case 5: {
                    BM::CGuid guid;
                    std::vector<uint8_t> bytes(16);
                    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
                    // One GUID in four stays empty, which must leave no member in either buffer.
                    if (random() % 4 != 0) guid.SetBytes(bytes);
                    out.Write(name, guid);
                    break;
                }
                case 6:
                    out.Write(name, static_cast<int64_t>(random()));
                    break;
                case 7:
                    // Dividing by 64 is exact in a double and needs at most six decimals (1/64 is
                    // 0.015625), so these values are written without rounding.
                    out.Write(name, static_cast<double>(static_cast<int32_t>(random())) / 64);
                    break;
                case 8:
                    out.Write(name, random() % 2 == 0);
                    break;
                default:
                    out.Write(name, static_cast<uint8_t>(random()));
                    break;
            }
        }
    };
    for (uint64_t seed = 0; seed < 400; ++seed) {
        CJsonOutputStream embedded;
        script(embedded, seed);
        CJsonOutputStream through;
        COutputStreamBuffer callers;
        through.SetBuffer(&callers);
        script(through, seed);
        // The two outputs are held against each other, not against a known text; what the text
        // should be is up to the other tests.
        ASSERT_EQ(TextOf(embedded),
                  std::string(callers.GetTarget()->begin(), callers.GetTarget()->end()))
            << "seed " << seed;
    }
}

// Long texts go out in pieces: an escape, a multi-byte character or a surrogate pair on a piece
// boundary must come out whole, and both buffers must see the same text.
TEST(JsonOutputStream, LongTextsComeOutWholeThroughEitherBuffer) {
    // One character in the native form of wchar_t: two elements at 16 bits, a single one at 32.
    const std::wstring pair = sizeof(wchar_t) == 2 ? std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)}
                                                   : std::wstring{wchar_t(0x1F600)};
    for (size_t length : {size_t{60}, size_t{61}, size_t{62}, size_t{63}, size_t{125}, size_t{2045},
                          size_t{2046}, size_t{2047}, size_t{5000}}) {
        // at never reaches length - 1, so the newline set there cannot overwrite the quote. With
        // length - 2 the two escapes stand side by side at the end.
        for (size_t at : {length - 2, length / 2, size_t{0}}) {
            SCOPED_TRACE("length " + std::to_string(length) + ", special at " + std::to_string(at));
            std::wstring wide(length, L'a');
            // One element gives way to the pair, so with a 16-bit wchar_t the text grows to length
            // + 1 elements.
            wide.replace(at, 1, pair);
            std::string expectedWide;
            for (size_t i = 0; i < length; ++i) expectedWide += i == at ? "\xF0\x9F\x98\x80" : "a";
            std::string narrow(length, 'b');
            narrow[at] = '"';
            narrow[length - 1] = '\n';
            std::string expectedNarrow(length, 'b');
            // Replaced from back to front: each replacement makes the string one byte longer, so
            // doing the quote first would move the newline away from length - 1.
            expectedNarrow.replace(length - 1, 1, "\\n");
            expectedNarrow.replace(at, 1, "\\\"");
            const std::string expected =
                "{\"w\":\"" + expectedWide + "\",\"n\":\"" + expectedNarrow + "\"}";
            CJsonOutputStream embedded;
            CJsonOutputStream through;
            COutputStreamBuffer callers;
            through.SetBuffer(&callers);
            for (CJsonOutputStream* out : {&embedded, &through}) {
                out->BeginObject(nullptr, 0);
                out->Write("w", wide);
                out->Write("n", narrow);
                out->End(0);
            }
            EXPECT_EQ(TextOf(embedded), expected);
            EXPECT_EQ(std::string(callers.GetTarget()->begin(), callers.GetTarget()->end()),
                      expected);
        }
    }
}

// The JSON text of one wide member, written by a stream over its embedded buffer or over a
// caller's; both are kept from one text to the next.
class WideMemberWriter {
public:
    // Bound in the constructor body, when callers_, the last member declared, has been
    // constructed.
    WideMemberWriter() { through_.SetBuffer(&callers_); }

    // Each call closes the object it opens, so the stream is back at the top level for the next
    // text and clearing the buffer is enough to start over.
    std::string Write(bool embedded, const std::wstring& text) {
        CJsonOutputStream& out = embedded ? embedded_ : through_;
        out.GetBuffer()->Clear();
        out.BeginObject(nullptr, 0);
        out.Write("t", text);
        out.End(0);
        return TextOf(out);
    }

private:
    CJsonOutputStream embedded_;
    CJsonOutputStream through_;
    COutputStreamBuffer callers_;
};

std::wstring Units(std::initializer_list<uint32_t> codes) {
    std::wstring units;
    for (const uint32_t code : codes) units.push_back(static_cast<wchar_t>(code));
    return units;
}

// Where two texts part, for a failure message that does not print kilobytes.
std::string WhereTheyPart(const std::string& written, const std::string& expected) {
    // If one text is the start of the other, this ends at the length of the shorter one.
    size_t at = 0;
    while (at < written.size() && at < expected.size() && written[at] == expected[at]) ++at;
    // Shows 16 bytes from up to 8 before the difference: a difference at 20 prints bytes 12 to 27
    // of both texts.
    const size_t from = at > 8 ? at - 8 : 0;
    std::string hex;
    for (const std::string* text : {&written, &expected}) {
        hex += hex.empty() ? "written" : " where expected";
        for (size_t i = from; i < from + 16 && i < text->size(); ++i) {
            // Room for a space, two hex digits and the NUL. The cast to unsigned char keeps a byte
            // such as 0xC3 from being sign-extended to FFFFFFC3, which would not fit.
            char digits[4];
            std::snprintf(digits, sizeof digits, " %02X", static_cast<unsigned char>((*text)[i]));
            hex += digits;
        }
    }
    return "bytes part at " + std::to_string(at) + ": " + hex;
}

// Wide text goes out in pieces. Surrogates, paired or lone, must come out as the whole text
// converted at once wherever a piece ends: each probe follows every length of filler up to
// 4,200 elements, which puts it across every boundary of a caller's buffer's pieces and the
// first two of the embedded buffer's.
TEST(JsonOutputStream, SurrogatesComeOutAsTheWholeConversionWhereverAPieceEnds) {
    // U+FFFD in UTF-8, expected once for each surrogate that has no partner.
    const std::string kReplacement = "\xEF\xBF\xBD";
    // The order of units matters: DBFF DFFF is a pair and gives U+10FFFF, whereas DFFF D800 is a
    // low before a high and gives two replacements. A lone high right before a pair must not take
    // the pair's first half as its partner.
    const struct {
        const char* what;
        std::wstring units;
        std::string utf8;
    } probes[] = {
        {"a lone high surrogate, then a pair", Units({0xD800, 0xD83D, 0xDE00}),
         kReplacement + "\xF0\x9F\x98\x80"},
        {"a pair", Units({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80"},
        {"a lone high surrogate", Units({0xDBFF}), kReplacement},
        {"a lone low surrogate", Units({0xDC00}), kReplacement},
        {"a lone low, then a lone high surrogate", Units({0xDFFF, 0xD800}),
         kReplacement + kReplacement},
        {"two pairs, then a lone low surrogate", Units({0xDBFF, 0xDFFF, 0xD800, 0xDC00, 0xDC00}),
         "\xF4\x8F\xBF\xBF\xF0\x90\x80\x80" + kReplacement},
        {"two lone high surrogates, then a pair", Units({0xD800, 0xDBFF, 0xD83D, 0xDE00}),
         kReplacement + kReplacement + "\xF0\x9F\x98\x80"},
    };
    // Before a two-byte filler the probe is inside a stretch that the encoder takes whole.
    const struct {
        wchar_t element;
        const char* utf8;
    } fillers[] = {{L'a', "a"}, {static_cast<wchar_t>(0xE9), "\xC3\xA9"}};
    WideMemberWriter writer;
    for (const auto& probe : probes) {
        SCOPED_TRACE(probe.what);
        // Checks the library's conversion against the bytes written out by hand before it serves
        // as the reference below.
        ASSERT_EQ(BM::UTF16StringToUTF8String(probe.units), probe.utf8);
        for (const auto& filler : fillers) {
            SCOPED_TRACE(filler.utf8);
            std::string expectedFiller;
            for (size_t n = 0; n <= 4200; ++n) {
                // The closing "b" puts an ordinary character after the probe, so a lone high
                // surrogate is not simply the end of the text.
                const std::wstring text = std::wstring(n, filler.element) + probe.units + L"b";
                const std::string expected = "{\"t\":\"" + expectedFiller + probe.utf8 + "b\"}";
                // Neither fillers nor probes hold anything to escape, so the plain conversion
                // between the quotes is the full expected member.
                ASSERT_EQ(expected, "{\"t\":\"" + BM::UTF16StringToUTF8String(text) + "\"}");
                for (const bool embedded : {true, false}) {
                    const std::string written = writer.Write(embedded, text);
                    ASSERT_TRUE(written == expected)
                        << n << " filler elements, " << (embedded ? "embedded" : "caller's")
                        << " buffer: " << WhereTheyPart(written, expected);
                }
                // Grown after the comparisons, so that at the top of the loop it holds the bytes
                // of exactly n filler elements.
                expectedFiller += filler.utf8;
            }
        }
    }
}

// Texts thick with surrogates: a pair taken whole into one piece moves every later boundary,
// which the probes above, each alone in a text, never do.
TEST(JsonOutputStream, TextsThickWithSurrogatesComeOutAsTheWholeConversion) {
    // None of these codes needs an escape, which lets the expected text come straight from the
    // conversion.
    const uint32_t codes[] = {'a', 0xE9, 0x4E2D, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xD83D, 0xDE00};
    std::mt19937_64 random(28);
    WideMemberWriter writer;
    for (int round = 0; round < 300; ++round) {
        std::wstring text(1 + random() % 9000, L'x');
        // Mostly surrogates, with runs of one kind now and then.
        for (size_t i = 0; i < text.size(); ++i) {
            // One draw in eight repeats the element before it, which makes the runs; i != 0 keeps
            // the first element from reading in front of the text.
            text[i] = static_cast<wchar_t>(
                random() % 8 == 0 && i != 0 ? text[i - 1] : codes[random() % std::size(codes)]);
        }
        const std::string expected = "{\"t\":\"" + BM::UTF16StringToUTF8String(text) + "\"}";
        for (const bool embedded : {true, false}) {
            const std::string written = writer.Write(embedded, text);
            ASSERT_TRUE(written == expected)
                << "round " << round << ", " << text.size() << " elements, "
                << (embedded ? "embedded" : "caller's")
                << " buffer: " << WhereTheyPart(written, expected);
        }
    }
}

TEST(JsonOutputStream, NewTargetOrBufferStartsAtTheTopLevel) {
    CJsonOutputStream out;
    out.BeginObject(nullptr, 0);
    // Two levels are left open on purpose: SetTarget must forget them, or "dropped" would be
    // written as a member.
    out.BeginObject("inner", 0);
    // The byte already in the target must survive, which shows that the stream appends and does
    // not clear.
    std::vector<uint8_t> target = {'>'};
    out.SetTarget(&target);
    out.Write("dropped", true);
    out.BeginObject("ignored", 0);
    out.Write("a", true);
    out.End(0);
    EXPECT_EQ(std::string(target.begin(), target.end()), R"(>{"a":true})");

    // Left open again, this time to show that SetBuffer resets the levels too: the next object has
    // to come out as a bare "{}".
    out.BeginObject(nullptr, 0);
    COutputStreamBuffer other;
    out.SetBuffer(&other);
    EXPECT_EQ(out.GetBuffer(), &other);
    out.BeginObject(nullptr, 0);
    out.End(0);
    EXPECT_EQ(std::string(other.GetTarget()->begin(), other.GetTarget()->end()), "{}");
    // Passing null must leave the stream with some buffer, never with a null one.
    out.SetBuffer(nullptr);
    EXPECT_NE(out.GetBuffer(), nullptr);
}

}  // namespace
