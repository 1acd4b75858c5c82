/*
 * Checks a JSON reader from the outside: what its calls return, what they leave in the output
 * variables and which reports they raise, in order. A text is handed over first and stays in the
 * caller's memory; the first BeginObject parses it and enters the root, later Begin calls go down
 * a level, End climbs back, and Read takes a member by name or an array item by position. The
 * fixture shares one stream, the loaded texts and a recorder whose list grows during a test. Two
 * tests build streams of their own and clear the recorder for every round.
 */
#include "serializer/JsonInputStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <portway/Strings.h>

#include "json/Reports.h"
#include "support/NewBytes.h"
#include "support/RecordingOutput.h"
#include "support/VtableSlot.h"

namespace {

using Lines = std::vector<std::string>;
using test::InterfaceSlot;

// Location prefix of the reports the stream itself raises. The trailing space belongs to it, since
// Line appends the function name directly. Reports from the scanner have a different prefix, so
// tests that expect them write the whole line out.
constexpr char kStream[] = "~/JSonInputStream ";

std::string Line(const std::string& rest) {
    return kStream + rest;
}

// Callers that hold the interface reach an override by its position in the virtual table, so
// moving, adding or removing a virtual method shifts the numbers checked here. The overloads of
// Read take slots 7 to 21, from the consumer form down to bool.
TEST(JsonInputStreamSlots, OverridesSitInTheInterfaceSlots) {
    using S = CJsonInputStream;
    EXPECT_EQ(InterfaceSlot(&S::SetBuffer), 1);
    EXPECT_EQ(InterfaceSlot(&S::GetBuffer), 2);
    EXPECT_EQ(InterfaceSlot(&S::SetData), 3);
    EXPECT_EQ(InterfaceSlot(&S::BeginObject), 4);
    EXPECT_EQ(InterfaceSlot(&S::BeginCollection), 5);
    EXPECT_EQ(InterfaceSlot(&S::End), 6);
    // Read is overloaded, so &S::Read alone is ambiguous; the cast to one exact signature picks
    // the overload whose slot is looked up.
    EXPECT_EQ(
        InterfaceSlot(
            static_cast<bool (S::*)(const char*, std::function<void(const DataSpan&)>)>(&S::Read)),
        7);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (S::*)(const char*, BM::CDateTime&)>(&S::Read)), 8);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (S::*)(const char*, BM::CGuid&)>(&S::Read)), 9);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (S::*)(const char*, std::wstring&)>(&S::Read)), 10);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (S::*)(const char*, std::string&)>(&S::Read)), 11);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (S::*)(const char*, double&)>(&S::Read)), 12);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (S::*)(const char*, float&)>(&S::Read)), 13);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (S::*)(const char*, uint64_t&)>(&S::Read)), 14);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (S::*)(const char*, int64_t&)>(&S::Read)), 15);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (S::*)(const char*, uint32_t&)>(&S::Read)), 16);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (S::*)(const char*, int32_t&)>(&S::Read)), 17);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (S::*)(const char*, uint16_t&)>(&S::Read)), 18);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (S::*)(const char*, int16_t&)>(&S::Read)), 19);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (S::*)(const char*, uint8_t&)>(&S::Read)), 20);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (S::*)(const char*, bool&)>(&S::Read)), 21);
}

// Holds one stream together with the texts it reads and the recorder of its reports. Tests may
// call Load more than once; earlier texts stay alive until the fixture goes, so a second Load does
// not free bytes the stream may still refer to.
class JsonInputStreamTest : public ::testing::Test {
protected:
    // The stream reads the text in place, so the fixture keeps it alive.
    void Load(std::string text) {
        // The unique_ptr keeps each string at a fixed address. With plain strings in the vector,
        // growth would move them, and a short text stored inside the string object would leave the
        // stream's span dangling.
        texts_.push_back(std::make_unique<std::string>(std::move(text)));
        const std::string& kept = *texts_.back();
        stream_.SetData(DataSpan{reinterpret_cast<const uint8_t*>(kept.data()), kept.size()});
    }
    // Load does not clear the recorder, so the list covers the test from its start, or from the
    // last explicit Clear. Comparing it with an empty list at the end proves that no earlier call
    // reported anything.
    Lines Reports() const { return test::Render(diagnostics_.output.calls); }

    // Declared before the stream, so it is in place when the stream is constructed and is
    // destroyed after it.
    test::ScopedDiagnostics diagnostics_;
    CJsonInputStream stream_;
    std::vector<std::unique_ptr<std::string>> texts_;
};

// Each plain read of a missing member fails with code 3 naming its type, and clears its output.
TEST_F(JsonInputStreamTest, FailedReadsNameTheirTypeAndClearTheOutput) {
    Load(R"({"n":1})");
    uint32_t version = 0;
    ASSERT_TRUE(stream_.BeginObject("root", version));

    // The strings, numbers and flag start non-empty or non-zero, so the checks at the end can tell
    // an output that was cleared from one that was left alone.
    std::wstring wide = L"x";
    std::string narrow = "x";
    double d = 1;
    float f = 1;
    uint64_t u64 = 1;
    int64_t i64 = 1;
    uint32_t u32 = 1;
    int32_t i32 = 1;
    uint16_t u16 = 1;
    int16_t i16 = 1;
    uint8_t u8 = 1;
    bool b = true;
    BM::CGuid guid(true);
    BM::CDateTime time(true);
    // The consumer form has no output to clear, so its failure shows in the result and the report
    // alone.
    EXPECT_FALSE(stream_.Read("m", [](const DataSpan&) {}));
    EXPECT_FALSE(stream_.Read("m", time));
    EXPECT_FALSE(stream_.Read("m", guid));
    EXPECT_FALSE(stream_.Read("m", wide));
    EXPECT_FALSE(stream_.Read("n", narrow));  // present, but a number is no string
    EXPECT_FALSE(stream_.Read("m", d));
    EXPECT_FALSE(stream_.Read("m", f));
    EXPECT_FALSE(stream_.Read("m", u64));
    EXPECT_FALSE(stream_.Read("m", i64));
    EXPECT_FALSE(stream_.Read("m", u32));
    EXPECT_FALSE(stream_.Read("m", i32));
    EXPECT_FALSE(stream_.Read("m", u16));
    EXPECT_FALSE(stream_.Read("m", i16));
    EXPECT_FALSE(stream_.Read("m", u8));
    EXPECT_FALSE(stream_.Read("m", b));
    // Reports are compared in call order. Both string types are named [string], so position and
    // item name are what tell the wide read of m from the narrow read of n.
    EXPECT_EQ(Reports(),
              (Lines{
                  Line("CJsonInputStream::Read 3: Can't get [serialized data] value for item [m]"),
                  Line("CJsonInputStream::Read 3: Can't get [BM::CDateTime] value for item [m]"),
                  Line("CJsonInputStream::Read 3: Can't get [GUID] value for item [m]"),
                  Line("CJsonInputStream::Read 3: Can't get [string] value for item [m]"),
                  Line("CJsonInputStream::Read 3: Can't get [string] value for item [n]"),
                  Line("CJsonInputStream::Read 3: Can't get [double] value for item [m]"),
                  Line("CJsonInputStream::Read 3: Can't get [float] value for item [m]"),
                  Line("CJsonInputStream::Read 3: Can't get [std::uint64_t] value for item [m]"),
                  Line("CJsonInputStream::Read 3: Can't get [std::int64_t] value for item [m]"),
                  Line("CJsonInputStream::Read 3: Can't get [std::uint32_t] value for item [m]"),
                  Line("CJsonInputStream::Read 3: Can't get [std::int32_t] value for item [m]"),
                  Line("CJsonInputStream::Read 3: Can't get [std::uint16_t] value for item [m]"),
                  Line("CJsonInputStream::Read 3: Can't get [std::int16_t] value for item [m]"),
                  Line("CJsonInputStream::Read 3: Can't get [std::uint8_t] value for item [m]"),
                  Line("CJsonInputStream::Read 3: Can't get [boolean] value for item [m]"),
              }));
    EXPECT_EQ(wide, L"");
    EXPECT_EQ(narrow, "");
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(f, 0.0f);
    // One check covers seven integers. Each started at 1, so outputs left untouched would add up
    // to between 1 and 7; the casts to unsigned keep the sum from mixing signs.
    EXPECT_EQ(u64 + static_cast<uint64_t>(i64) + u32 + static_cast<uint32_t>(i32) + u16 +
                  static_cast<uint16_t>(i16) + u8,
              0u);
    EXPECT_FALSE(b);
    EXPECT_TRUE(guid.IsNull());
    EXPECT_TRUE(time.IsNull());
}

// Handing over a text selects no container. Member a exists in it, yet reads fail with code 2
// (nothing open) rather than code 3 (member not readable), and they still clear their outputs.
TEST_F(JsonInputStreamTest, ReadsBeforeTheFirstBeginObjectFailWithCode2) {
    Load(R"({"a":1})");
    uint32_t number = 5;
    std::string text = "x";
    BM::CGuid guid(true);
    BM::CDateTime time(true);
    // The consumer captures a copy of this pointer, so the count is above 1 while the consumer
    // lives. A count back at 1 after the failed read shows that no copy of the function was kept.
    auto token = std::make_shared<int>(0);
    bool called = false;
    EXPECT_FALSE(stream_.Read("a", number));
    EXPECT_FALSE(stream_.Read("a", text));
    EXPECT_FALSE(stream_.Read("a", guid));
    EXPECT_FALSE(stream_.Read("a", time));
    EXPECT_FALSE(stream_.Read("a", [&called, token](const DataSpan&) { called = true; }));
    EXPECT_EQ(number, 0u);
    EXPECT_EQ(text, "");
    EXPECT_TRUE(guid.IsNull());
    EXPECT_TRUE(time.IsNull());
    EXPECT_FALSE(called);
    EXPECT_EQ(token.use_count(), 1) << "the consumer is released";
    // The parentheses select the vector constructor that makes five equal lines, one per read.
    // They can be equal because the code 2 report names neither the type nor the member.
    EXPECT_EQ(
        Reports(),
        Lines(5, Line("CJsonInputStream::Read 2: No JSON object or JSON container selected!")));
}

TEST_F(JsonInputStreamTest, FirstBeginObjectEntersTheRootWhateverItsName) {
    Load(R"({"a":1})");
    uint32_t version = 0;
    EXPECT_TRUE(stream_.BeginObject("not in the document", version));
    // Without a Version member the version comes out as 1. The second text has "Version":7 and
    // gives 7.
    EXPECT_EQ(version, 1u);
    int32_t a = 0;
    EXPECT_TRUE(stream_.Read("a", a));
    EXPECT_EQ(a, 1);
    // This leaves the root, so the next BeginObject is a top-level entry again and reads the newly
    // loaded text. Its name is null, which is accepted as readily as a name that matches nothing.
    EXPECT_TRUE(stream_.End(0));

    Load(R"({"Version":7,"b":2})");
    EXPECT_TRUE(stream_.BeginObject(nullptr, version));
    EXPECT_EQ(version, 7u);
    EXPECT_EQ(Reports(), Lines{});
}

TEST_F(JsonInputStreamTest, CollectionAsTheFirstCallParsesAndFails) {
    Load(R"({"items":[1]})");
    size_t count = 9;
    // The text does hold an array called items, but the lookup needs an open level and there is
    // none yet. The failure also sets the count from 9 to 0.
    EXPECT_FALSE(stream_.BeginCollection("items", count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Reports(),
              Lines{Line("CJsonInputStream::BeginCollection 1: [items] does not specifiy a known "
                         "array in the current JSON level")});
    // Nothing was entered: reads still see no container.
    uint32_t value = 0;
    EXPECT_FALSE(stream_.Read("items", value));
}

TEST_F(JsonInputStreamTest, TypedReadsConvertMembers) {
    Load(R"({"w":"caf\u00e9","s":"x","d":-2.5,"f":0.5,"u64":18446744073709551615,)"
         R"("i64":-9223372036854775808,"u32":4294967295,"i32":-5,"u16":65535,"i16":-32768,)"
         R"("u8":255,"b":TRUE,"n":null,)"
         R"("g":"0123ABCD-4567-89EF-0123-456789ABCDEF","t":"2024-02-29T12:34:56.1234567Z",)"
         R"("tq":"\"2024-02-29T12:34:56.1234567Z\"","tbad":"yesterday","gempty":""})");
    uint32_t version = 0;
    ASSERT_TRUE(stream_.BeginObject("x", version));
    std::wstring wide;
    std::string narrow;
    double d = 0;
    float f = 0;
    uint64_t u64 = 0;
    int64_t i64 = 0;
    uint32_t u32 = 0;
    int32_t i32 = 0;
    uint16_t u16 = 0;
    int16_t i16 = 0;
    uint8_t u8 = 0;
    bool b = false;
    EXPECT_TRUE(stream_.Read("w", wide));
    EXPECT_EQ(wide, L"caf\u00e9");
    EXPECT_TRUE(stream_.Read("s", narrow));
    EXPECT_EQ(narrow, "x");
    EXPECT_TRUE(stream_.Read("n", narrow));  // null reads as the empty string
    EXPECT_EQ(narrow, "");
    EXPECT_TRUE(stream_.Read("d", d));
    EXPECT_EQ(d, -2.5);
    EXPECT_TRUE(stream_.Read("f", f));
    EXPECT_EQ(f, 0.5f);
    EXPECT_TRUE(stream_.Read("u64", u64));
    EXPECT_EQ(u64, UINT64_MAX);
    EXPECT_TRUE(stream_.Read("i64", i64));
    EXPECT_EQ(i64, INT64_MIN);
    EXPECT_TRUE(stream_.Read("u32", u32));
    EXPECT_EQ(u32, UINT32_MAX);
    EXPECT_TRUE(stream_.Read("i32", i32));
    EXPECT_EQ(i32, -5);
    EXPECT_TRUE(stream_.Read("u16", u16));
    EXPECT_EQ(u16, 65535);
    EXPECT_TRUE(stream_.Read("i16", i16));
    EXPECT_EQ(i16, -32768);
    EXPECT_TRUE(stream_.Read("u8", u8));
    EXPECT_EQ(u8, 255);
    EXPECT_TRUE(stream_.Read("b", b));
    EXPECT_TRUE(b);

    BM::CGuid guid;
    EXPECT_TRUE(stream_.Read("g", guid));
    // The member is written in capitals, while ToString gives lower case, so the comparison does
    // not depend on the case of the input.
    EXPECT_EQ(guid.ToString(), L"0123abcd-4567-89ef-0123-456789abcdef");
    // For GUIDs and dates a true result means that text was found, not that it parsed. Code that
    // needs a usable value has to look at IsNull as well. The variable still holds the previous
    // GUID here, so a read that left it alone would be noticed.
    EXPECT_TRUE(stream_.Read("gempty", guid));
    EXPECT_TRUE(guid.IsNull());
    EXPECT_TRUE(stream_.Read("tbad", guid));  // found, but not a GUID
    EXPECT_TRUE(guid.IsNull());

    BM::CDateTime time;
    EXPECT_TRUE(stream_.Read("t", time));
    EXPECT_EQ(time.ToString(), L"2024-02-29T12:34:56.1234567Z");
    BM::CDateTime quoted;
    // The value itself contains quotation marks around the date. They are accepted, and the result
    // equals the unquoted one.
    EXPECT_TRUE(stream_.Read("tq", quoted));
    EXPECT_EQ(quoted, time);
    // The variable holds a valid time from the read of t, so this also shows that text that is no
    // date replaces the old value with null, without a report.
    EXPECT_TRUE(stream_.Read("tbad", time));
    EXPECT_TRUE(time.IsNull());
    EXPECT_EQ(Reports(), Lines{});
}

// A date/time member in the plain form is read from its bytes, any other text through its wide
// form: each gives what CDateTime::Parse makes of the wide text, in an object and in an array.
TEST_F(JsonInputStreamTest, DateTimesReadAsParseReadsTheirWideText) {
    // A signed 64-bit count of nanoseconds from 1970 ends at .854775807 of that last second. With
    // seven fraction digits .8547758 still fits, while .8547759 is 93 nanoseconds too far.
    const std::vector<std::string> texts = {
        "2024-02-29T12:34:56.1234567Z", "1970-01-01T00:00:00.0000000Z",
        "2262-04-11T23:47:16.8547758Z", "2262-04-11T23:47:16.8547759Z",  // the last that fits
        "1969-12-31T23:59:59.9999999Z", "2024-13-01T00:00:00.0000000Z",  // out of range
        "2024-02-30T00:00:00.0000000Z", "2024-02-29T12:34:56.1234567X",  // last byte unchecked
        "2024-02-29T12:34:56.1234567\xC3", "2024-02-29 12:34:56.1234567Z",
        "2024-02-29T12:34:56.123456aZ", "2024-02-29T12:34:56.1234567",  // 27 bytes
        "2024-02-29T12:34:56.1234567Z ", "\\\"2024-02-29T12:34:56.1234567Z\\\"",
        "2024-02-29T12:34:5\xC3\xA9.1234567Z", "\xEF\xBC\x92" "024-02-29T12:34:56.1234567Z",
        "2024-02-29T12:34:56.1234567\xC3\xA9", ""};  // 28 units from more bytes, no text
    std::string json = "{\"all\":[";
    // The texts go between the quotes unchanged, so an entry has to be valid inside a JSON string
    // already; that is why the quoted date carries its own backslashes. The same list is written
    // twice, as items of the array all and as members t0, t1 and so on.
    for (size_t i = 0; i < texts.size(); ++i) json += (i == 0 ? "\"" : ",\"") + texts[i] + "\"";
    json += "]";
    for (size_t i = 0; i < texts.size(); ++i)
        json += ",\"t" + std::to_string(i) + "\":\"" + texts[i] + "\"";
    Load(json + "}");
    uint32_t version = 0;
    ASSERT_TRUE(stream_.BeginObject(nullptr, version));
    std::vector<BM::CDateTime> named(texts.size());
    // The named reads come first, while the root is the open level. Once BeginCollection has
    // entered the array, a read goes by position and its name no longer selects anything.
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_TRUE(stream_.Read(("t" + std::to_string(i)).c_str(), named[i]));
    size_t count = 0;
    ASSERT_TRUE(stream_.BeginCollection("all", count));
    ASSERT_EQ(count, texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        std::string unescaped = texts[i];
        // Takes the JSON escapes out again to get the text the stream should see: \"2024...\"
        // becomes "2024...". Dropping every backslash works because in this list they only stand
        // before quotation marks.
        for (size_t at; (at = unescaped.find('\\')) != std::string::npos;) unescaped.erase(at, 1);
        BM::CDateTime expected(true);
        expected.Parse(BM::UTF8StringToUTF16String(unescaped));
        EXPECT_EQ(named[i].GetNanoseconds(), expected.GetNanoseconds());
        BM::CDateTime ordered(true);
        EXPECT_TRUE(stream_.Read(nullptr, ordered));
        EXPECT_EQ(ordered.GetNanoseconds(), expected.GetNanoseconds());
    }
    EXPECT_EQ(Reports(), Lines{});
}

// Every byte value at every position of a plain date/time, and a few bytes at a time: each
// member reads as CDateTime::Parse reads its wide text.
TEST_F(JsonInputStreamTest, DateTimeMutationsReadAsParseReadsThem) {
    // Three seeds of 28 bytes with 256 values at each position give 21504 texts, and the random
    // changes below add 5000, so the document has 26504 members. Among them are unchanged seeds,
    // since each position also gets its own original byte.
    const std::string seeds[] = {"2024-02-29T12:34:56.1234567Z", "1999-12-31T23:59:59.9999999Z",
                                 "2262-04-11T23:47:16.8547758Z"};
    std::vector<std::string> texts;
    for (const std::string& seed : seeds) {
        for (size_t at = 0; at < seed.size(); ++at) {
            for (int byte = 0; byte < 256; ++byte) {
                texts.push_back(seed);
                texts.back()[at] = static_cast<char>(byte);
            }
        }
    }
    // Holds bytes at the edges of what counts as a digit: / and : are the neighbours of 0 and 9 in
    // ASCII, and 0xB0 and 0xB9 are 0 and 9 with the top bit set, which a check that drops that bit
    // would let through.
    const char alphabet[] = "/09:-T.Z \x80\xB0\xB9\xF9\xFA\xFF";
    // The fixed seed and the direct use of the generator's output give the same texts on every
    // run, so the index printed with a failure finds the same text again.
    std::mt19937 random(28);
    for (int i = 0; i < 5000; ++i) {
        std::string text = seeds[i % 3];
        // Overwrites one to four bytes. Positions may repeat, so fewer may really change. The -1
        // in the pick keeps the array's terminating null out of the choice.
        for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n)
            text[random() % text.size()] = alphabet[random() % (std::size(alphabet) - 1)];
        texts.push_back(text);
    }
    std::string json = "{";
    for (size_t i = 0; i < texts.size(); ++i) {
        std::string quoted;
        for (const char c : texts[i]) {
            // Quotation mark and backslash are the two bytes that would end or alter the string,
            // so they alone are escaped. Control bytes, zero bytes and broken UTF-8 go in raw, and
            // the reader has to take them as they are; the text's length comes from the string's
            // size, so a zero byte does not cut it short.
            if (c == '"' || c == '\\') quoted += '\\';
            quoted += c;
        }
        json += (i == 0 ? "\"m" : ",\"m") + std::to_string(i) + "\":\"" + quoted + "\"";
    }
    Load(json + "}");
    uint32_t version = 0;
    ASSERT_TRUE(stream_.BeginObject(nullptr, version));
    for (size_t i = 0; i < texts.size(); ++i) {
        BM::CDateTime read(true);
        // ASSERT ends the test at the first mismatch; with this many members one wrong rule could
        // otherwise print thousands of messages.
        ASSERT_TRUE(stream_.Read(("m" + std::to_string(i)).c_str(), read)) << i;
        BM::CDateTime expected(true);
        // The unescaped original is parsed here, because the reader has already undone the added
        // backslashes by the time it reads the date. Broken UTF-8 must therefore come out the same
        // on both ways.
        expected.Parse(BM::UTF8StringToUTF16String(texts[i]));
        ASSERT_EQ(read.GetNanoseconds(), expected.GetNanoseconds()) << i << " " << texts[i];
        ASSERT_EQ(read.IsNull(), expected.IsNull()) << i;
    }
    EXPECT_EQ(Reports(), Lines{});
}

// A GUID in a plain form is read from its bytes, any other text through its wide form: each
// read, named or in order, gives what CGuid::Parse makes of the wide text, and a read that
// finds no text fails as before, using up its item.
TEST_F(JsonInputStreamTest, GuidsReadAsParseReadsTheirWideText) {
    // The plain forms are 36 characters, or 38 with braces around them. Many of the other entries
    // differ from a plain form in a single place, so an input that is wrongly taken as plain
    // points to the check that let it through.
    const std::vector<std::string> texts = {
        "0123abcd-4567-89ef-0123-456789abcdef", "0123ABCD-4567-89EF-0123-456789ABCDEF",
        "{0123AbCd-4567-89eF-0123-456789aBcDeF}", "00000000-0000-0000-0000-000000000000",
        "ffffffff-ffff-ffff-ffff-ffffffffffff", "9999aaaa-FFFF-0000-afAF-09afAF09afAF",
        // the long way's scan rules: a prefix, white space or a sign in a field, an early end
        "0x23abcd-4567-89ef-0123-456789abcdef", " 123abcd-4567-89ef-0123-456789abcdef",
        "-0000001-4567-89ef-0123-456789abcdef", "0123abcd-4567-89ef-0123-456789abcdeX",
        "{0123abcd-4567-89ef-0123-456789abcde", "0123abcd--001-89ef-0123-456789abcdef",
        // one byte that is no digit, at the edges of every group and next to the hyphens
        "/123abcd-4567-89ef-0123-456789abcdef", "0123abc:-4567-89ef-0123-456789abcdef",
        "0123abcd-@567-89ef-0123-456789abcdef", "0123abcd-456G-89ef-0123-456789abcdef",
        "0123abcd-4567-`9ef-0123-456789abcdef", "0123abcd-4567-89eg-0123-456789abcdef",
        "0123abcd-4567-89ef-/123-456789abcdef", "0123abcd-4567-89ef-012:-456789abcdef",
        "0123abcd-4567-89ef-0123-G56789abcdef", "0123abcd-4567-89ef-0123-456789abcde`",
        "0123abcd_4567-89ef-0123-456789abcdef", "0123abcd-4567-89ef-0123+456789abcdef",
        "0123abcd-4567 89ef-0123-456789abcdef", "0123abcd-4567-89ef.0123-456789abcdef",
        // other sizes and brackets
        "0123abcd-4567-89ef-0123-456789abcde", "0123abcd-4567-89ef-0123-456789abcdef0",
        "{0123abcd-4567-89ef-0123-456789abcdef", "0123abcd-4567-89ef-0123-456789abcdef}",
        "(0123abcd-4567-89ef-0123-456789abcdef)", "{0123abcd-4567-89ef-0123-456789abcdef)",
        "0123abcd-4567-89ef-0123-456789abcdef}}", "{{0123abcd-4567-89ef-0123-456789abcdef}}",
        "{0123abcd-4567-89ef-0123-456789abcdef} ", "",
        // bytes from 0x80: 36 bytes of fewer units, 36 units of more bytes, digits' look-alikes
        "0123abcd-4567-89ef-0123-456789abcd\xC3\xA9",
        "0123abcd-4567-89ef-0123-456789abcde\xC3\xA9", "0123abcd-4567-89ef-0123-456789abcde\xB0",
        "\xEF\xBC\x90" "123abcd-4567-89ef-0123-456789abcdef", "0123abcd-4567-89ef-0123-456789abcd\xE6",
        // escaped: the text read is the unescaped one
        "\\u0030123abcd-4567-89ef-0123-456789abcdef", "\\\"0123abcd-4567-89ef-0123-456789abcdef\\\""};
    std::string json = "{\"all\":[";
    for (size_t i = 0; i < texts.size(); ++i) json += (i == 0 ? "\"" : ",\"") + texts[i] + "\"";
    // Three more items follow the texts, which is why the count is checked against size plus 3.
    // They cover what is not a string: a number, a null and an object.
    json += ",7,null,{}]";
    for (size_t i = 0; i < texts.size(); ++i)
        json += ",\"g" + std::to_string(i) + "\":\"" + texts[i] + "\"";
    Load(json + ",\"number\":7}");
    const std::vector<uint8_t> kept(16, 0x5A);  // a read must not leave what was there
    uint32_t version = 0;
    ASSERT_TRUE(stream_.BeginObject(nullptr, version));
    std::vector<BM::CGuid> named(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        named[i].SetBytes(kept);
        EXPECT_TRUE(stream_.Read(("g" + std::to_string(i)).c_str(), named[i]));
    }
    BM::CGuid guid;
    guid.SetBytes(kept);
    EXPECT_FALSE(stream_.Read("number", guid));  // found, but a number has no wide text
    EXPECT_TRUE(guid.IsNull());
    guid.SetBytes(kept);
    EXPECT_FALSE(stream_.Read("missing", guid));
    EXPECT_TRUE(guid.IsNull());
    guid.SetBytes(kept);
    // The empty name is looked up like any other, and the document has no member of that name. Its
    // report ends in item [], the same text a read with a null name gives.
    EXPECT_FALSE(stream_.Read("", guid));
    EXPECT_TRUE(guid.IsNull());
    size_t count = 0;
    ASSERT_TRUE(stream_.BeginCollection("all", count));
    ASSERT_EQ(count, texts.size() + 3);
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i]);
        std::string unescaped = texts[i];
        // Removes a backslash and then steps over the character behind it, so an escaped backslash
        // would survive as one. The search goes on from there rather than from the start.
        for (size_t at = 0; (at = unescaped.find('\\', at)) != std::string::npos; ++at)
            unescaped.erase(at, 1);
        if (unescaped.rfind("u0030", 0) == 0) unescaped.replace(0, 5, "0");
        BM::CGuid expected;
        expected.Parse(BM::UTF8StringToUTF16String(unescaped));
        EXPECT_EQ(named[i].GetBytes(), expected.GetBytes());
        BM::CGuid ordered;
        ordered.SetBytes(kept);
        EXPECT_TRUE(stream_.Read(nullptr, ordered));
        EXPECT_EQ(ordered.GetBytes(), expected.GetBytes());
    }
    guid.SetBytes(kept);
    EXPECT_FALSE(stream_.Read(nullptr, guid));  // 7
    EXPECT_TRUE(guid.IsNull());
    guid.SetBytes(kept);
    EXPECT_TRUE(stream_.Read(nullptr, guid));  // null, whose text is no GUID
    EXPECT_TRUE(guid.IsNull());
    EXPECT_FALSE(stream_.Read(nullptr, guid));  // {}
    EXPECT_FALSE(stream_.Read(nullptr, guid));  // past the end
    // Six failures in order: number, missing, the empty name, then the items 7 and {} and the read
    // past the end. The null item adds no line, because it counts as text that is merely no GUID.
    EXPECT_EQ(Reports(),
              (Lines{Line("CJsonInputStream::Read 3: Can't get [GUID] value for item [number]"),
                     Line("CJsonInputStream::Read 3: Can't get [GUID] value for item [missing]"),
                     Line("CJsonInputStream::Read 3: Can't get [GUID] value for item []"),
                     Line("CJsonInputStream::Read 3: Can't get [GUID] value for item []"),
                     Line("CJsonInputStream::Read 3: Can't get [GUID] value for item []"),
                     Line("CJsonInputStream::Read 3: Can't get [GUID] value for item []")}));
}

TEST_F(JsonInputStreamTest, CollectionsReadItemsInOrderAndRestart) {
    Load(R"({"names":["a","b"],"objects":[{"k":1},{"k":2}],"mixed":[1,"two",3]})");
    uint32_t version = 0;
    ASSERT_TRUE(stream_.BeginObject(nullptr, version));
    size_t count = 0;
    std::wstring name;
    // The second pass enters the same array again and must start at its first item, so the
    // position is not kept once the array has been left.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(stream_.BeginCollection("names", count));
        EXPECT_EQ(count, 2u);
        // Inside an array the name does not choose the item: "ignored" gets the first one, and
        // null the next.
        EXPECT_TRUE(stream_.Read("ignored", name));
        EXPECT_EQ(name, L"a");
        EXPECT_TRUE(stream_.Read(nullptr, name));
        EXPECT_EQ(name, L"b");
        EXPECT_TRUE(stream_.End(count));
    }
    ASSERT_TRUE(stream_.BeginCollection("names", count));
    stream_.Read(nullptr, name);
    stream_.Read(nullptr, name);
    // The array has two items and both are used up. The name has no part in finding an item, but
    // it does appear in the report, which makes it useful for telling failures apart.
    EXPECT_FALSE(stream_.Read("third", name));
    EXPECT_TRUE(stream_.End(0));

    ASSERT_TRUE(stream_.BeginCollection("objects", count));
    // BeginObject on an array takes the next item, whatever name is given, and End comes back to
    // the array with its position kept. The second round therefore gets the object with k equal to
    // 2.
    for (int32_t expected : {1, 2}) {
        int32_t k = 0;
        ASSERT_TRUE(stream_.BeginObject("any", version));
        EXPECT_TRUE(stream_.Read("k", k));
        EXPECT_EQ(k, expected);
        EXPECT_TRUE(stream_.End(0));
    }
    // This fails without leaving the array, so the End below closes the array itself.
    EXPECT_FALSE(stream_.BeginObject("past the end", version));
    EXPECT_TRUE(stream_.End(0));

    // A failed read inside an array still uses up its item.
    ASSERT_TRUE(stream_.BeginCollection("mixed", count));
    int32_t number = 0;
    EXPECT_TRUE(stream_.Read(nullptr, number));
    EXPECT_FALSE(stream_.Read(nullptr, number));
    EXPECT_TRUE(stream_.Read(nullptr, number));
    EXPECT_EQ(number, 3);
    EXPECT_TRUE(stream_.End(0));
    // The End before this closed the array; this one closes the root.
    EXPECT_TRUE(stream_.End(0));

    EXPECT_EQ(
        Reports(),
        (Lines{Line("CJsonInputStream::Read 3: Can't get [string] value for item [third]"),
               Line("CJsonInputStream::Read 3: Can't get [std::int32_t] value for item []")}));
}

// The field loops' reads, whose names' lengths are known (at run time or as a constant), give
// what the named reads give: results, outputs (each read starts from a leftover value), every
// report with its location, and the items an array hands out.
constexpr const char* kFieldNames[] = {"w", "s",       "n", "b",      "big", "t", "o",
                                       "",  "missing", "e", "caf\xc3\xa9"};

// Replays the same reads on a fresh stream in three ways and takes the named way as the reference.
// A run makes 44 reads: eleven names, each as wide string, narrow string, unsigned number and
// boolean.
TEST_F(JsonInputStreamTest, FieldReadsOfKnownLengthMatchTheNamedReads) {
    struct Case {
        const char* text;
        const char* collection;  // entered after the root, or null; "-" enters nothing
    };
    // In the list case the names select nothing. The first six of the 44 reads use up the six
    // items, whether or not the type fits, and the rest run past the end. All three ways must
    // therefore agree on how far each read moves the array on.
    const Case cases[] = {
        {R"({"w":"caf\u00e9","s":"x\"y","n":7,"b":true,"big":4294967296,"t":"TRUE","o":{},)"
         R"("":"unnamed","e":"","caf\u00e9":1})",
         nullptr},
        // Numbers around the short plain-digit read: eight digits, nine, a sign, an exponent,
        // a fraction and zero.
        {R"({"n":99999999,"big":100000000,"e":-1,"t":1e2,"s":1.5,"b":0,"w":00})", nullptr},
        {R"({"list":["a",1,true,"b",{},2]})", "list"},
        {R"({"n":1})", "-"},
    };
    // kSized passes the name's length as a function argument, kConstant as a template argument.
    enum class Mode { kNamed, kSized, kConstant };

    struct Outcome {
        std::vector<std::string> results;
        std::vector<test::RecordingOutput::Call> calls;
    };
    // Runs one case in one mode. The stream is local because the open level and the array position
    // would otherwise carry over from one run to the next.
    auto run = [&](const Case& c, Mode mode) {
        CJsonInputStream stream;
        const std::string text = c.text;
        stream.SetData(DataSpan{reinterpret_cast<const uint8_t*>(text.data()), text.size()});
        uint32_t version = 0;
        size_t count = 0;
        // A null collection is turned into an empty string first, since a string_view must not be
        // made from a null pointer. With "-" the root is not entered, so the reads that follow
        // fail with code 2.
        if (std::string_view(c.collection ? c.collection : "") != "-") {
            EXPECT_TRUE(stream.BeginObject(nullptr, version));
            if (c.collection != nullptr) {
                EXPECT_TRUE(stream.BeginCollection(c.collection, count));
            }
        }
        // The recorder is shared by all runs. Clearing it here leaves only the reports of this
        // run's reads to compare.
        diagnostics_.output.Clear();
        Outcome outcome;
        // The index is a template parameter because the name's length has to be a compile-time
        // constant to serve as the argument of ReadField<kSize>. This is also why the calls below
        // need the template operator() form.
        auto read = [&]<size_t I>(auto& value) {
            const char* name = kFieldNames[I];
            // The length is in bytes, without the terminating null: the last name has four letters
            // but counts as 5, as its final letter takes two bytes in UTF-8.
            constexpr size_t kSize = std::char_traits<char>::length(kFieldNames[I]);
            bool ok = false;
            switch (mode) {
                case Mode::kNamed:
                    ok = stream.Read(name, value);
                    break;
                case Mode::kSized:
                    ok = stream.ReadField(name, kSize, value);
                    break;
                case Mode::kConstant:
                    ok = stream.ReadField<kSize>(name, value);
                    break;
            }
            // The output is recorded after failed reads too, so the modes must agree on what a
            // failure leaves behind. In the first case, reading n as a number gives the line "n
            // true 7".
            std::string shown;
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::wstring>) {
                shown = BM::UTF16StringToUTF8String(value);
            } else if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>) {
                shown = value;
            } else {
                shown = std::to_string(value);
            }
            outcome.results.push_back(std::string(name) + (ok ? " true " : " false ") + shown);
        };
        // Sets the four leftovers anew for each name, so a failed read that does not clear its
        // output shows up as left, 9 or 1 in the recorded line.
        auto readAll = [&]<size_t I>() {
            std::wstring wide = L"left";
            std::string narrow = "left";
            uint32_t number = 9;
            bool flag = true;
            read.template operator()<I>(wide);
            read.template operator()<I>(narrow);
            read.template operator()<I>(number);
            read.template operator()<I>(flag);
        };
        // Unrolls the names at compile time. The fold over the comma operator runs from left to
        // right, so the reads happen in the order of kFieldNames, which matters where they consume
        // array items.
        [&]<size_t... I>(std::index_sequence<I...>) {
            (readAll.template operator()<I>(), ...);
        }(std::make_index_sequence<std::size(kFieldNames)>());
        outcome.calls = diagnostics_.output.calls;
        return outcome;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Outcome named = run(c, Mode::kNamed);
        // Guards the comparison itself: if the reference run reported nothing, equal report lists
        // would prove nothing.
        EXPECT_FALSE(named.calls.empty());
        for (Mode mode : {Mode::kSized, Mode::kConstant}) {
            SCOPED_TRACE(static_cast<int>(mode));
            const Outcome known = run(c, mode);
            EXPECT_EQ(known.results, named.results);
            // The loop below indexes both lists, so unequal sizes have to stop the test here.
            ASSERT_EQ(known.calls.size(), named.calls.size());
            for (size_t i = 0; i < named.calls.size(); ++i) {
                SCOPED_TRACE(i);
                EXPECT_EQ(known.calls[i].id, named.calls[i].id);
                EXPECT_EQ(known.calls[i].function, named.calls[i].function);
                // The source line is compared as well, so the reads with known lengths must report
                // the same location as the named ones.
                EXPECT_EQ(known.calls[i].line, named.calls[i].line);
                EXPECT_EQ(known.calls[i].text, named.calls[i].text);
            }
        }
    }
}

TEST_F(JsonInputStreamTest, FailedBeginLeavesTheCurrentLevel) {
    Load(R"({"scalar":1,"o":{"a":2},"arr":[],"caf\u00e9":3})");
    uint32_t version = 9;
    size_t count = 9;
    ASSERT_TRUE(stream_.BeginObject(nullptr, version));
    // The member exists but is a number. A failed entry sets the version to 0, which differs from
    // the 1 that an object without a Version member gives.
    EXPECT_FALSE(stream_.BeginObject("scalar", version));
    EXPECT_EQ(version, 0u);
    EXPECT_FALSE(stream_.BeginObject("arr", version));
    // Inside an object a null name finds nothing. Null is accepted at the top level and in arrays,
    // where the name is not used.
    EXPECT_FALSE(stream_.BeginObject(nullptr, version));
    EXPECT_FALSE(stream_.BeginCollection("o", count));
    EXPECT_EQ(count, 0u);
    // The UTF-8 name refers to the member written with an escape in the text, which exists but is
    // a number. In the rendered report its last letter appears as the four characters \xe9.
    EXPECT_FALSE(stream_.BeginCollection("caf\xC3\xA9", count));
    int32_t scalar = 0;
    EXPECT_TRUE(stream_.Read("scalar", scalar)) << "still at the root";
    ASSERT_TRUE(stream_.BeginObject("o", version));
    EXPECT_TRUE(stream_.Read("a", scalar));
    EXPECT_EQ(scalar, 2);
    // Object failures carry code 0, which the facility never delivers.
    EXPECT_EQ(Reports(),
              (Lines{Line("CJsonInputStream::BeginCollection 1: [o] does not specifiy a known "
                          "array in the current JSON level"),
                     Line("CJsonInputStream::BeginCollection 1: [caf\\xe9] does not specifiy a "
                          "known array in the current JSON level")}));
}

TEST_F(JsonInputStreamTest, EndClimbsAndIsHarmlessWhenNothingIsOpen) {
    // Nothing has been loaded or entered yet, and End still returns true.
    EXPECT_TRUE(stream_.End(0));
    Load(R"({"o":{"p":{}},"v":1})");
    uint32_t version = 0;
    ASSERT_TRUE(stream_.BeginObject(nullptr, version));
    ASSERT_TRUE(stream_.BeginObject("o", version));
    ASSERT_TRUE(stream_.BeginObject("p", version));
    // The two Ends leave p and then o. Member v belongs to the root, so reading it shows that
    // exactly two levels were climbed.
    EXPECT_TRUE(stream_.End(0));
    EXPECT_TRUE(stream_.End(0));
    int32_t v = 0;
    EXPECT_TRUE(stream_.Read("v", v));
    EXPECT_TRUE(stream_.End(0));
    // Three levels were opened and the End before this closed the last of them. This extra one has
    // nothing to close; the read after it fails because no level is open.
    EXPECT_TRUE(stream_.End(0));
    EXPECT_FALSE(stream_.Read("v", v));
}

TEST_F(JsonInputStreamTest, EndClimbsBackThroughDeepObjectsAndArrays) {
    // Level i is {"v":i,"o":{level i+1}} for even i and {"v":i,"a":[{level i+1}]} for odd i;
    // End after each array item and each array climbs one level at a time.
    constexpr int kLevels = 40;
    // With two levels the text would be {"v":0,"o":{"v":1,"a":[{"v":2}]}}. With 40 it nests 41
    // objects and 20 arrays. The closing brackets are added from the innermost level outwards.
    std::string json;
    for (int i = 0; i < kLevels; ++i)
        json += "{\"v\":" + std::to_string(i) + (i % 2 == 0 ? ",\"o\":" : ",\"a\":[");
    json += "{\"v\":" + std::to_string(kLevels) + "}";
    for (int i = kLevels - 1; i >= 0; --i) json += i % 2 == 0 ? "}" : "]}";
    Load(json);
    uint32_t version = 0;
    size_t count = 0;
    ASSERT_TRUE(stream_.BeginObject(nullptr, version));
    for (int i = 0; i < kLevels; ++i) {
        if (i % 2 == 0) {
            ASSERT_TRUE(stream_.BeginObject("o", version)) << i;
        } else {
            // An odd level takes two Begin calls, one for the array and one for its item, and so
            // needs two End calls on the way back.
            ASSERT_TRUE(stream_.BeginCollection("a", count)) << i;
            ASSERT_TRUE(stream_.BeginObject(nullptr, version)) << i;
        }
    }
    for (int i = kLevels; i >= 0; --i) {
        // No level holds -1, so a read that failed to store its value could not pass by chance.
        int32_t v = -1;
        EXPECT_TRUE(stream_.Read("v", v));
        EXPECT_EQ(v, i);
        EXPECT_TRUE(stream_.End(0));
        // Level i lies in an array when its parent, level i-1, is odd. Level 40 has parent 39 and
        // needs the second End; level 1 has parent 0 and does not.
        if (i > 0 && (i - 1) % 2 == 1) {
            EXPECT_TRUE(stream_.End(0));  // the array around it
        }
    }
    int32_t v = 0;
    EXPECT_FALSE(stream_.Read("v", v));
}

// Goes through several texts on one stream. Nothing of one text may show in the next, and a text
// that fails must not stop a later one from being read.
TEST_F(JsonInputStreamTest, EachTopLevelEntryReadsTheTextTheBufferHoldsThen) {
    uint32_t version = 0;
    std::string value;
    Load(R"({"v":"first"})");
    ASSERT_TRUE(stream_.BeginObject(nullptr, version));
    EXPECT_TRUE(stream_.Read("v", value));
    EXPECT_EQ(value, "first");
    EXPECT_TRUE(stream_.End(0));

    Load(R"({"v":"second"})");
    ASSERT_TRUE(stream_.BeginObject(nullptr, version));
    EXPECT_TRUE(stream_.Read("v", value));
    EXPECT_EQ(value, "second");
    EXPECT_TRUE(stream_.End(0));

    // A text that does not parse fails the entry with its own report, and keeps nothing.
    Load(R"({"v":"third)");
    // The string in this text has no closing quotation mark. The read after it reports code 2, not
    // code 3, which shows that the part scanned before the error was not left open.
    EXPECT_FALSE(stream_.BeginObject(nullptr, version));
    EXPECT_FALSE(stream_.Read("v", value));
    Load("");
    EXPECT_FALSE(stream_.BeginObject(nullptr, version));
    EXPECT_EQ(
        Reports(),
        (Lines{
            "~/Helpers/JsonScanner CJsonScanner::GetString 14: reached end of input "
            "stream while scanning a string",
            Line("CJsonInputStream::Read 2: No JSON object or JSON container selected!"),
            "~/Helpers/JsonScanner CJsonScanner::Scan 12: Can't process an empty JSON string!"}));

    // Two failed texts in a row leave the stream usable: a new text is parsed and entered as
    // usual.
    Load(R"({"v":"fourth"})");
    ASSERT_TRUE(stream_.BeginObject(nullptr, version));
    EXPECT_TRUE(stream_.Read("v", value));
    EXPECT_EQ(value, "fourth");
}

// Two levels and an array, with texts long enough to point into the bytes rather than be
// copied into the tree.
std::vector<uint8_t> NestedDocument(const std::string& name, const std::string& item) {
    // Both arguments go into the JSON as they are, so they must not contain characters that need
    // escaping. With item X the result is {"Name":"...","Inner":{"Items":["X one","X
    // two"],"Flag":true}}.
    const std::string text = R"({"Name":")" + name + R"(","Inner":{"Items":[")" + item +
                             R"( one",")" + item + R"( two"],"Flag":true}})";
    return std::vector<uint8_t>(text.begin(), text.end());
}

// New bytes, whichever way they come in, end the document that is open: what it held refers to
// the old bytes, which may be gone (or overwritten in place, for Assign of the same size).
TEST_F(JsonInputStreamTest, NewBytesEndTheOpenDocument) {
    // Goes through pairs of ways to hand over bytes, one for the first document and one for its
    // successor, with a new stream and an emptied recorder for each pair.
    for (const test::Handover& handover : test::kHandovers) {
        SCOPED_TRACE(handover);
        diagnostics_.output.Clear();
        CJsonInputStream stream;
        test::BytesHandler hand(stream);
        // Lives on the heap so that it can be freed below while the stream still exists.
        auto first = std::make_unique<std::vector<uint8_t>>(
            NestedDocument("the first document", "an item of the first document"));
        std::vector<uint8_t> next =
            handover.sameSize
                ? NestedDocument("the other document", "an item of the other document")
                : NestedDocument("the next, longer document", "an item of the next document");
        if (handover.sameSize) {
            // An Assign of the same size depends on equal lengths, so an edit to one of the sample
            // texts that breaks this has to fail here.
            ASSERT_EQ(next.size(), first->size());
        }
        hand.Hand(handover.first, *first);
        uint32_t version = 0;
        size_t count = 0;
        std::wstring text;
        ASSERT_TRUE(stream.BeginObject(nullptr, version));
        ASSERT_TRUE(stream.BeginObject("Inner", version));
        ASSERT_TRUE(stream.BeginCollection("Items", count));
        // Stops in the middle of the array with one item read and one left. If the old document
        // stayed open, the next read would return the item ending in two instead of failing.
        ASSERT_TRUE(stream.Read(nullptr, text));
        EXPECT_EQ(text, L"an item of the first document one");

        hand.Hand(handover.next, next);
        // The old bytes are gone from here on, so a read that still followed the old tree would
        // touch freed memory.
        first.reset();
        bool flag = true;
        EXPECT_FALSE(stream.Read(nullptr, text));
        EXPECT_EQ(text, L"");
        // 4 is the length of "Name". The reads with a known length must notice the closed document
        // just as the named ones do.
        EXPECT_FALSE(stream.ReadField<4>("Name", text));
        EXPECT_FALSE(stream.Read("Flag", flag));
        EXPECT_FALSE(flag);
        EXPECT_TRUE(stream.End(0));
        // Three failed reads give three reports. The End between them and this check adds none,
        // although nothing was open.
        EXPECT_EQ(
            Reports(),
            Lines(3, Line("CJsonInputStream::Read 2: No JSON object or JSON container selected!")));

        // Clear hands over no bytes, so the entry fails and the document still has to be supplied.
        // The other ways have already delivered it.
        if (handover.next == test::Way::kClear) {
            EXPECT_FALSE(stream.BeginObject(nullptr, version));  // nothing to read
            hand.Hand(test::Way::kBufferSetData, next);
        }
        ASSERT_TRUE(stream.BeginObject(nullptr, version));
        EXPECT_TRUE(stream.ReadField<4>("Name", text));
        EXPECT_EQ(text, handover.sameSize ? L"the other document" : L"the next, longer document");
        ASSERT_TRUE(stream.BeginObject("Inner", version));
        ASSERT_TRUE(stream.BeginCollection("Items", count));
        EXPECT_EQ(count, 2u);
        EXPECT_TRUE(stream.Read(nullptr, text));
        EXPECT_EQ(text, handover.sameSize ? L"an item of the other document one"
                                          : L"an item of the next document one");
    }
}

// A read with a consumer passes on the raw text of an object member, braces included, instead of a
// copy. The span is therefore only good as long as the caller's bytes are.
TEST_F(JsonInputStreamTest, SerializedDataPointsIntoTheCallersBytes) {
    Load(R"({"inner":{"b":[1,2]},"s":"x"})");
    const std::string& text = *texts_.back();
    uint32_t version = 0;
    ASSERT_TRUE(stream_.BeginObject(nullptr, version));
    std::vector<DataSpan> spans;
    EXPECT_TRUE(stream_.Read("inner", [&](const DataSpan& span) { spans.push_back(span); }));
    ASSERT_EQ(spans.size(), 1u);
    // The member's value starts after {"inner": which is 9 characters, so the span begins at the
    // opening brace in the very memory that was loaded.
    EXPECT_EQ(reinterpret_cast<const char*>(spans[0].data), text.data() + 9);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(spans[0].data), spans[0].size),
              R"({"b":[1,2]})");
    // The member exists but is a string, which this form does not hand out. The number of spans
    // stays at 1, so the consumer was not called.
    EXPECT_FALSE(stream_.Read("s", [&](const DataSpan& span) { spans.push_back(span); }));
    EXPECT_EQ(spans.size(), 1u);
    EXPECT_EQ(
        Reports(),
        Lines{Line("CJsonInputStream::Read 3: Can't get [serialized data] value for item [s]")});
}

TEST_F(JsonInputStreamTest, SetBufferRedirectsAndNullRestoresTheEmbeddedOne) {
    const std::string text = R"({"v":3})";
    CInputStreamBuffer other;
    other.SetData(DataSpan{reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    // Taken before the redirection, so the last check can compare with the very buffer the stream
    // began with.
    CV::IInputStreamBuffer* embedded = stream_.GetBuffer();
    // The stream keeps this pointer without owning it, since the buffer is a local of the test.
    // Going back to the embedded one below also drops the pointer before the local is destroyed;
    // the fixture's stream outlives it.
    stream_.SetBuffer(&other);
    EXPECT_EQ(stream_.GetBuffer(), &other);
    uint32_t version = 0;
    int32_t v = 0;
    ASSERT_TRUE(stream_.BeginObject(nullptr, version));
    EXPECT_TRUE(stream_.Read("v", v));
    EXPECT_EQ(v, 3);
    stream_.SetBuffer(nullptr);
    EXPECT_EQ(stream_.GetBuffer(), embedded);
}

}  // namespace
