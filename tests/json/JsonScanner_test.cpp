#include "json/JsonScanner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "json/JsonValue.h"
#include "json/Reports.h"
#include "support/RecordingOutput.h"

namespace {

using Lines = std::vector<std::string>;

// Each prefix ends in a space, because Line() joins it directly to the routine name: kScanner plus
// "CJsonScanner::Scan 12: ..." gives "~/Helpers/JsonScanner CJsonScanner::Scan 12: ...". The
// prefix names the source that reports, so a case also pins which class noticed the error.
constexpr char kScanner[] = "~/Helpers/JsonScanner ";
constexpr char kNumber[] = "~/Helpers/JsonNumber ";
constexpr char kConst[] = "~/Helpers/JsonConst ";
constexpr char kObject[] = "~/Helpers/JsonObject ";
constexpr char kArray[] = "~/Helpers/JsonArray ";

std::string Line(const char* file, const char* rest) {
    return std::string(file) + rest;
}

class JsonScannerTest : public ::testing::Test {
protected:
    // The scanner is local and is destroyed on return, so every test that reads the returned root
    // also relies on the tree living on without its scanner. The size is passed explicitly, which
    // lets a text contain NUL bytes.
    std::unique_ptr<CJsonObject> Scan(const std::string& text) {
        CJsonScanner scanner;
        return scanner.Scan(text.data(), text.size());
    }
    Lines Reports() const { return test::Render(diagnostics_.output.calls); }

    test::ScopedDiagnostics diagnostics_;
};

// One refused text with the full list of lines it must leave, in order. Comparing whole lists
// means that an extra report from an enclosing routine fails the case just as a missing one does.
struct RejectCase {
    const char* label;
    std::string text;
    Lines reports;
};

TEST_F(JsonScannerTest, RejectsWithOneReportFromTheDetectingRoutine) {
    // Many texts are raw strings cut short on purpose: the delimiter )" is not part of the text,
    // so R"({"a":"abc)" stands for {"a":"abc with no closing quote. The NUL case passes a length
    // of 3, since a plain literal would end at its first byte. Two cases expect two lines,
    // "version runs into end" and "version missing": the number reader reports first, then the
    // object adds that it has no version.
    const RejectCase cases[] = {
        {"empty",
         "",
         {Line(kScanner, "CJsonScanner::Scan 12: Can't process an empty JSON string!")}},
        {"first byte NUL",
         std::string("\0{}", 3),
         {Line(kScanner, "CJsonScanner::Scan 12: Can't process an empty JSON string!")}},
        {"value starts with full stop",
         R"({"a":.5})",
         {Line(kScanner, "CJsonScanner::GetValue 13: [.] is not a valid JSON token")}},
        {"value starts with bracket",
         R"({"a":]})",
         {Line(kScanner, "CJsonScanner::GetValue 13: []] is not a valid JSON token")}},
        {"trailing comma in array",
         R"({"a":[1,]})",
         {Line(kScanner, "CJsonScanner::GetValue 13: []] is not a valid JSON token")}},
        {"unterminated string",
         R"({"a":"abc)",
         {Line(kScanner,
               "CJsonScanner::GetString 14: reached end of input stream while scanning a string")}},
        {"text ends on backslash",
         R"({"a":"ab\)",
         {Line(kScanner,
               "CJsonScanner::ProcessEscapeCharacter 15: reached end of input string while "
               "scanning an escaped character")}},
        {"text ends right after an escape",
         R"({"a":"ab\n)",
         {Line(kScanner,
               "CJsonScanner::ProcessEscapeCharacter 15: reached end of input string while "
               "scanning an escaped character")}},
        {"u with two digits",
         R"({"a":"\u00"})",
         {Line(kScanner,
               "CJsonScanner::ProcessEscapeCharacter 16: escape character [u] not followed by a 4 "
               "digit hex value")}},
        {"u with a non-hex digit",
         R"({"a":"\u00g0"})",
         {Line(kScanner,
               "CJsonScanner::ProcessEscapeCharacter 16: escape character [u] not followed by a 4 "
               "digit hex value")}},
        {"unknown escape",
         R"({"a":"\q"})",
         {Line(
             kScanner,
             "CJsonScanner::ProcessEscapeCharacter 17: unrecognized escape character [q] found")}},
        {"root is an array",
         "[1]",
         {Line(kScanner, "CJsonScanner::GetCharacter 18: awaiting character [{]")}},
        {"missing colon",
         R"({"a" 1})",
         {Line(kScanner, "CJsonScanner::GetCharacter 18: awaiting character [:]")}},
        {"name not quoted",
         "{a:1}",
         {Line(kScanner, "CJsonScanner::GetCharacter 18: awaiting character [\"]")}},
        {"trailing comma in object",
         R"({"a":1,})",
         {Line(kScanner, "CJsonScanner::GetCharacter 18: awaiting character [\"]")}},
        {"only an opening brace",
         "{",
         {Line(kScanner,
               "CJsonScanner::GetCharacter 19: reached end of input string while awaiting "
               "character [{]")}},
        {"colon is the last byte",
         R"({"a":)",
         {Line(kScanner,
               "CJsonScanner::GetCharacter 19: reached end of input string while awaiting "
               "character [:]")}},
        {"opening quote is the last byte",
         R"({")",
         {Line(kScanner,
               "CJsonScanner::GetCharacter 19: reached end of input string while awaiting "
               "character [\"]")}},
        {"brace then spaces",
         "{  \t ",
         {Line(kScanner,
               "CJsonScanner::SkipSpaces 20: reached end of input string while skipping spaces")}},
        {"only whitespace",
         " \n ",
         {Line(kScanner,
               "CJsonScanner::SkipSpaces 20: reached end of input string while skipping spaces")}},
        {"number runs into end",
         R"({"a":12)",
         {Line(kNumber,
               "CJsonNumber::ReadFrom 21: reached end of input string while scanning a numeric "
               "value")}},
        {"number is the last byte",
         R"({"a":1)",
         {Line(kNumber,
               "CJsonNumber::ReadFrom 21: reached end of input string while scanning a numeric "
               "value")}},
        {"t that is not true",
         R"({"a":tru})",
         {Line(kConst, "CJsonConst::ReadFrom 6: awaiting constant input value [true]")}},
        {"false cut by end",
         R"({"a":fal)",
         {Line(kConst, "CJsonConst::ReadFrom 6: awaiting constant input value [false]")}},
        {"n that is not null",
         R"({"a":nil})",
         {Line(kConst, "CJsonConst::ReadFrom 6: awaiting constant input value [null]")}},
        {"constant is the last thing",
         R"({"a":null)",
         {Line(
             kConst,
             "CJsonConst::ReadFrom 7: reached end of input while scanning constant input value")}},
        {"array item followed by another",
         R"({"a":[1 2]})",
         {Line(kArray,
               "CJsonArray::ReadFrom 4: [2] is not a valid character following a value in an "
               "array")}},
        {"text ends after array comma",
         R"({"a":[1,)",
         {Line(kArray,
               "CJsonArray::ReadFrom 5: reached end of input string while scanning an array")}},
        {"member followed by another",
         R"({"a":1 "b":2})",
         {Line(kObject,
               "CJsonObject::ReadFrom 10: [\"] is not a valid character following a name/value "
               "pair in an object")}},
        {"null directly followed by a letter",
         R"({"a":nullx})",
         {Line(kObject,
               "CJsonObject::ReadFrom 10: [x] is not a valid character following a name/value "
               "pair in an object")}},
        {"text ends after object comma",
         R"({"a":1,)",
         {Line(kObject,
               "CJsonObject::ReadFrom 11: reached end of input string while scanning an object")}},
        {"quoted version",
         R"({"Version":"3"})",
         {Line(kObject, "CJsonObject::ReadFrom 9: Can't get version number")}},
        {"negative version",
         R"({"Version":-1})",
         {Line(kObject, "CJsonObject::ReadFrom 9: Can't get version number")}},
        {"version above 32 bits",
         R"({"Version":4294967296})",
         {Line(kObject, "CJsonObject::ReadFrom 9: Can't get version number")}},
        {"version runs into end",
         R"({"Version":12)",
         {Line(kNumber,
               "CJsonNumber::ReadFrom 21: reached end of input string while scanning a numeric "
               "value"),
          Line(kObject, "CJsonObject::ReadFrom 9: Can't get version number")}},
        {"version missing",
         "{\"Version\": \n",
         {Line(kNumber,
               "CJsonNumber::ReadFrom 21: reached end of input string while scanning a numeric "
               "value"),
          Line(kObject, "CJsonObject::ReadFrom 9: Can't get version number")}},
    };
    for (const RejectCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Without this, lines from earlier cases would still be in the recording and the
        // comparison below would fail from the second case on.
        diagnostics_.output.Clear();
        EXPECT_EQ(Scan(c.text), nullptr);
        EXPECT_EQ(Reports(), c.reports);
    }
}

// Covers a null pointer with a nonzero length and a valid pointer with length zero. Both calls go
// to the same scanner, so this also shows that one refused call does not stop the next from
// reporting.
TEST_F(JsonScannerTest, AbsentTextAndZeroLengthAreEmpty) {
    CJsonScanner scanner;
    EXPECT_EQ(scanner.Scan(nullptr, 5), nullptr);
    EXPECT_EQ(scanner.Scan("{}", 0), nullptr);
    // Lines(2, ...) is the vector constructor taking a count and a value, so the expected list is
    // the same line twice, one for each call.
    EXPECT_EQ(
        test::Render(diagnostics_.output.calls),
        Lines(2, Line(kScanner, "CJsonScanner::Scan 12: Can't process an empty JSON string!")));
}

// Calls the constant reader without going through Scan, to reach report 8, which none of the texts
// in the table of refused cases produces.
TEST_F(JsonScannerTest, ConstantReaderCalledDirectlyRejectsAnotherFirstByte) {
    CJsonScanner scanner;  // nothing to read: the position is at end
    CJsonConst constant;
    EXPECT_FALSE(constant.ReadFrom(scanner));
    EXPECT_EQ(Reports(),
              Lines{Line(kConst, "CJsonConst::ReadFrom 8: unrecognized constant input value")});
}

TEST_F(JsonScannerTest, AcceptsWhatTheGrammarAllows) {
    // These cover whitespace before and between tokens, including vertical tab and form feed, text
    // after the root's closing brace, constants in any letter case, and empty containers inside
    // each other. In the third text from the start, whitespace alone stands between the braces,
    // which counts as an empty object, not as a missing name.
    const char* const texts[] = {
        "{}",
        " \t\n\v\f\r{}",
        "{ \r\n\t}",
        "{}{",  // trailing text is never looked at
        "{} garbage \"",
        R"({"a":1}{"b":)",
        "{\"a\" \n: \n 1 \n , \"b\":[ 1 , 2 ] }",
        R"({"a":TRUE,"b":False,"c":nULL,"d":[true,FALSE,Null]})",
        R"({"a":--1,"b":+1,"c":1.2.3,"d":12ab})",  // number tokens are not validated
        R"({"a":{},"b":[],"c":[{}],"d":[[]]})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_NE(Scan(text), nullptr);
    }
    EXPECT_EQ(Reports(), Lines{});
}

// Pairs a string as written in JSON with the bytes it must become. The json field includes its own
// quotation marks, because the test pastes it directly behind "s": to build the document.
struct StringCase {
    const char* label;
    std::string json;  // the quoted string as it stands in the text
    std::string bytes;
};

TEST_F(JsonScannerTest, StringsHoldTheirUnescapedBytes) {
    // The expected bytes are UTF-8. U+07FF is the last two-byte character (DF BF) and U+0800 the
    // first three-byte one (E0 A0 80). The pair D83D DE00 joins to 0x10000 + (0x3D << 10) + 0x200
    // = 0x1F600, four bytes. A surrogate without its partner is kept as three bytes, so D83D alone
    // becomes ED A0 BD. There the literal is split before "A", since A is a hex digit and would be
    // read as part of \xBD.
    const StringCase cases[] = {
        {"plain", R"("abc")", "abc"},
        {"empty", R"("")", ""},
        {"short escapes", R"("\"\/\\\b\f\n\r\t")", "\"/\\\b\f\n\r\t"},
        {"u escape of e acute", R"("\u00e9")", "\xC3\xA9"},
        {"u escape of A", R"("x\u0041y")", "xAy"},
        {"u escape of NUL", R"("\u0000")", std::string(1, '\0')},
        {"u escape upper-case digits", R"("\u20AC")", "\xE2\x82\xAC"},
        {"two-byte boundary", R"("\u07FF\u0800")", "\xDF\xBF\xE0\xA0\x80"},
        {"surrogate pair is one character", R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {"lone high surrogate", R"("\ud83dx")", "\xED\xA0\xBDx"},
        {"high surrogate then a non-surrogate", R"("\ud83d\u0041")",
         "\xED\xA0\xBD"
         "A"},
        {"lone low surrogate", R"("\ude00")", "\xED\xB8\x80"},
        {"control and high bytes unchanged", std::string("\"\x01\x1F\x7F\x80\xFF\"", 7),
         "\x01\x1F\x7F\x80\xFF"},
        {"raw NUL unchanged", std::string("\"a\0b\"", 5), std::string("a\0b", 3)},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.label);
        const auto root = Scan("{\"s\":" + c.json + "}");
        ASSERT_NE(root, nullptr);
        std::string value;
        EXPECT_TRUE(root->GetItem("s", value));
        // Both sides are std::string, so the length counts too: the cases with a NUL inside would
        // not match if the value were cut at that byte.
        EXPECT_EQ(value, c.bytes);
    }
    EXPECT_EQ(Reports(), Lines{});
}

TEST_F(JsonScannerTest, EscapedStringsKeepTheirBytesAtEveryFillOfTheArena) {
    // A document of many chunks: escaped strings of many lengths meet the chunks at every fill
    // level, some larger than the room left, than a chunk, or than the rest of a small one.
    const size_t lengths[] = {1, 6, 7, 8, 15, 16, 17, 40, 300, 5000, 20000, 70000};
    // The document is built next to its expected bytes. With 300 strings and 12 lengths each
    // length comes up 25 times, which makes 2,385,250 characters in total. The length counts
    // characters after unescaping; in the text and in the UTF-8 result a string can be longer.
    std::string text = "{\"a\":[";
    std::vector<std::string> expected;
    for (size_t i = 0; i < 300; ++i) {
        const size_t length = lengths[i % std::size(lengths)];
        std::string bytes;
        text += i == 0 ? "\"" : ",\"";
        for (size_t k = 0; k < length; ++k) {
            if (k == 0 || (k + i) % 13 == 0) {
                text += "\\/";
                bytes += '/';
            } else if ((k * 7 + i) % 29 == 0) {
                text += "\\u00e9";
                bytes += "\xC3\xA9";
            } else {
                text += static_cast<char>('a' + (k + i) % 26);
                bytes += text.back();
            }
        }
        text += '"';
        expected.push_back(bytes);
    }
    text += "]}";
    CJsonScanner scanner;
    const auto root = scanner.Scan(text.data(), text.size());
    ASSERT_NE(root, nullptr);
    auto* array = dynamic_cast<CJsonArray*>(root->FindItem("a"));
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(array->GetItemCount(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // Each FindItem call on an array hands out the next item, whatever name is given, so the
        // i-th pass sees the i-th string. Calling it twice in one pass would put value and
        // expected[i] out of step.
        const auto* value = dynamic_cast<const CJsonString*>(array->FindItem(nullptr));
        ASSERT_NE(value, nullptr) << i;
        EXPECT_EQ(value->Text(), expected[i]) << i;
        // The byte right after the text must be NUL, so that CText() can be used as a C string.
        // The index is the expected length in bytes, not in characters.
        EXPECT_EQ(value->CText()[expected[i].size()], '\0') << i;
    }
    EXPECT_EQ(Reports(), Lines{});
}

// The text is {"a" and nothing more. The report comes from the search for the colon, unlike the
// table's unterminated string, where GetString itself reports.
TEST_F(JsonScannerTest, ClosingQuoteMayBeTheLastByteOfAName) {
    // GetString itself accepts it; the object then needs its colon.
    const auto root = Scan(R"({"a")");
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(
        Reports(),
        Lines{Line(
            kScanner,
            "CJsonScanner::SkipSpaces 20: reached end of input string while skipping spaces")});
}

// The first closing brace ends the number and also the root, so everything from the comma on is
// trailing text. That is why "b" must not be found, and why the token must stop right before the
// brace.
TEST_F(JsonScannerTest, NumberTokenIsExactlyItsOwnBytes) {
    const auto root = Scan(R"({"a":-12.5e3},"b":7])");
    ASSERT_NE(root, nullptr);
    const auto* number = dynamic_cast<const CJsonNumber*>(root->FindItem("a"));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->GetText(), "-12.5e3");
    EXPECT_EQ(root->FindItem("b"), nullptr);
}

// Wraps the number 1 in depth - 2 openers inside the root object, which makes depth - 1 levels:
// Nested(4, "[", "]") gives {"a":[[1]]}, three levels. The depth must be at least 1, since depth -
// 1 is unsigned and would wrap around for 0.
std::string Nested(size_t depth, const std::string& open, const std::string& close) {
    std::string text = "{\"a\":";
    for (size_t i = 1; i < depth - 1; ++i) text += open;
    text += "1";
    for (size_t i = 1; i < depth - 1; ++i) text += close;
    return text + "}";
}

TEST_F(JsonScannerTest, NestingIsBoundedAtTheLimit) {
    // With a limit of 1000, as the report text says, Nested(1001) has the root plus 999 openers
    // and just fits, while Nested(1002) has one level too many. Arrays and objects are tried
    // separately, because each has its own ReadFrom that reports the excess.
    const size_t limit = CJsonScanner::kMaxNestingDepth;
    // The root counts as one level; the 1 in the middle is not a level.
    EXPECT_NE(Scan(Nested(limit + 1, "[", "]")), nullptr);
    EXPECT_NE(Scan(Nested(limit + 1, "{\"b\":", "}")), nullptr);
    EXPECT_EQ(Reports(), Lines{});

    EXPECT_EQ(Scan(Nested(limit + 2, "[", "]")), nullptr);
    EXPECT_EQ(Scan(Nested(limit + 2, "{\"b\":", "}")), nullptr);
    // The list stands in extra parentheses because the preprocessor does not treat braces as
    // grouping: the comma between the two lines would otherwise split the macro's argument. One
    // line for each text also means that the enclosing levels add no reports of their own.
    EXPECT_EQ(
        Reports(),
        (Lines{
            Line(kArray,
                 "CJsonArray::ReadFrom 24: JSON nesting is too deep (more than 1000 levels)"),
            Line(kObject,
                 "CJsonObject::ReadFrom 24: JSON nesting is too deep (more than 1000 levels)")}));
}

// Every level holds a value before the next level and one after it, and objects repeat a name
// after it, so that a level left for a deeper one and taken up again must go on where it
// stopped; deep levels are kept apart from the machine's stack, shallow ones not.
TEST_F(JsonScannerTest, ADeepTreeKeepsEveryLevelWhole) {
    const size_t levels = CJsonScanner::kMaxNestingDepth;
    std::vector<size_t> starts(levels), ends(levels);  // each level's text
    std::string text;
    for (size_t level = 0; level < levels; ++level) {
        const bool object = level % 2 == 0;
        starts[level] = text.size();
        text += object ? "{\"a\":" : "[";
        text += std::to_string(level);
        text += object ? ",\"n\":" : ",";
    }
    text += "true";
    for (size_t level = levels; level-- > 0;) {
        if (level % 2 == 0) {
            text += ",\"z\":\"end\",\"a\":";
            text += std::to_string(level);
            text += "}";
        } else {
            text += ",\"end\"]";
        }
        ends[level] = text.size();
    }
    const std::unique_ptr<CJsonObject> root = Scan(text);
    ASSERT_NE(root, nullptr);
    CJsonValue* container = root.get();
    CJsonValue* parent = nullptr;
    for (size_t level = 0; level < levels; ++level) {
        SCOPED_TRACE(level);
        CJsonValue* nested = nullptr;
        int64_t number = -1;
        std::string last;
        if (level % 2 == 0) {
            auto* object = dynamic_cast<CJsonObject*>(container);
            ASSERT_NE(object, nullptr);
            EXPECT_EQ(object->GetParent(), parent);
            EXPECT_EQ(object->GetMemberCount(), 3u);
            EXPECT_TRUE(object->GetItem("a", number));
            EXPECT_TRUE(object->GetItem("z", last));
            nested = object->FindItem("n");
            // The object's own text, braces included.
            std::string source;
            object->GetSerializedData([&source](const DataSpan& span) {
                source.assign(reinterpret_cast<const char*>(span.data), span.size);
            });
            EXPECT_EQ(source, text.substr(starts[level], ends[level] - starts[level]));
        } else {
            auto* array = dynamic_cast<CJsonArray*>(container);
            ASSERT_NE(array, nullptr);
            EXPECT_EQ(array->GetParent(), parent);
            ASSERT_EQ(array->GetItemCount(), 3u);
            EXPECT_TRUE(array->GetItem(nullptr, number));
            nested = array->FindItem(nullptr);
            EXPECT_TRUE(array->GetItem(nullptr, last));
        }
        EXPECT_EQ(number, static_cast<int64_t>(level));
        EXPECT_EQ(last, "end");
        ASSERT_NE(nested, nullptr);
        parent = container;
        container = nested;
    }
    bool innermost = false;
    EXPECT_TRUE(container->Get(innermost));
    EXPECT_TRUE(innermost);
    EXPECT_EQ(Reports(), Lines{});
}

TEST_F(JsonScannerTest, AFailureDeepInsideLeavesTheScannerReadyForTheNextText) {
    const std::string open(CJsonScanner::kMaxNestingDepth - 1, '[');
    const std::string close(CJsonScanner::kMaxNestingDepth - 1, ']');
    const std::string good = "{\"a\":" + open + "1" + close + "}";
    std::string broken = good;
    broken[broken.size() - 300] = ';';  // a closing bracket some 700 levels down
    CJsonScanner scanner;
    EXPECT_EQ(scanner.Scan(broken.data(), broken.size()), nullptr);
    EXPECT_EQ(Reports(),
              Lines{Line(kArray,
                         "CJsonArray::ReadFrom 4: [;] is not a valid character following a value "
                         "in an array")});
    for (const std::string& text : {good, std::string("{\"b\":[2]}")}) {
        SCOPED_TRACE(text.substr(0, 8));
        const std::unique_ptr<CJsonObject> root = scanner.Scan(text.data(), text.size());
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->GetMemberCount(), 1u);
    }
    EXPECT_EQ(Reports().size(), 1u);
}

// Neither text ever closes a bracket, so both are also cut short. The expected report is still the
// one about depth, which shows that reading stops at the limit instead of descending a million
// levels to the end of the text.
TEST_F(JsonScannerTest, AMillionOpeningBracketsFailCleanly) {
    const std::string brackets = "{\"a\":" + std::string(1000000, '[');
    const std::string braces = [] {
        std::string text;
        for (int i = 0; i < 1000000; ++i) text += "{\"a\":";
        return text;
    }();
    EXPECT_EQ(Scan(brackets), nullptr);
    EXPECT_EQ(Scan(braces), nullptr);
    EXPECT_EQ(
        Reports(),
        (Lines{
            Line(kArray,
                 "CJsonArray::ReadFrom 24: JSON nesting is too deep (more than 1000 levels)"),
            Line(kObject,
                 "CJsonObject::ReadFrom 24: JSON nesting is too deep (more than 1000 levels)")}));
}

TEST_F(JsonScannerTest, EveryTruncationOfAPayloadFailsWithAReport) {
    const std::string payload =
        "{\"Version\":2, \"name\":\"a\\u00e9\\\"b\", \"n\":[1,-2.5e3,true,null,{\"x\":false}],"
        " \"o\":{\"p\":\"q\"}}";
    // The whole payload has to scan first; otherwise the failures below could come from an error
    // in the payload and not from the cut.
    ASSERT_NE(Scan(payload), nullptr);
    // Every proper prefix lacks the root's closing brace, so every one must fail. Length 0 is left
    // to the tests for empty text. Only the presence of a report is checked, since the number
    // varies: a cut inside the Version value leaves two lines.
    for (size_t length = 1; length < payload.size(); ++length) {
        SCOPED_TRACE(payload.substr(0, length));
        diagnostics_.output.Clear();
        CJsonScanner scanner;
        // A copy of exactly that many bytes, so reading past the cut would be seen by ASan.
        const std::vector<char> cut(payload.begin(), payload.begin() + static_cast<long>(length));
        EXPECT_EQ(scanner.Scan(cut.data(), cut.size()), nullptr);
        EXPECT_FALSE(diagnostics_.output.calls.empty());
    }
}

TEST_F(JsonScannerTest, ReportsAreSkippedWhenLevelTwoIsNotWanted) {
    // Switches off the level the scanner reports at. The scan must still fail, no message may be
    // delivered, and the recorded queries show that the output was asked first.
    diagnostics_.output.messageEnabled = false;
    EXPECT_EQ(Scan("[1]"), nullptr);
    EXPECT_TRUE(diagnostics_.output.calls.empty());
    EXPECT_FALSE(diagnostics_.output.messageQueries.empty());
}

}  // namespace
