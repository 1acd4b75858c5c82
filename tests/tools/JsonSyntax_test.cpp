// The tool's own check of a JSON description: it must accept exactly what the JSON library
// accepts (else encode refuses good descriptions or hands the library's quoting error through),
// and say where a fault is without any byte of the text around it.
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "JsonSyntax.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

TEST(JsonSyntaxTest, AcceptsExactlyWhatTheJsonLibraryAccepts) {
    const std::string texts[] = {
        // accepted
        R"({"a":1})",
        " \t\r\n[1, -0, 0.5, -1.25e+10, 2E-3, 1e5]\n",
        "\xEF\xBB\xBF{}",
        "\"x\"",
        "true",
        "null",
        R"({"a":{"b":[[],{}]},"c":false})",
        R"(["\"\\\/\b\f\n\r\t\u00e4"])",
        R"(["\ud83d\ude00"])",
        "[\"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\"]",
        "[\"\x7F\"]",
        R"({"":0,"a b":1})",
        // refused
        "",
        "   ",
        "{",
        R"({"a":1,})",
        "[1,]",
        R"({"a" 1})",
        R"({a:1})",
        "{} {}",
        "[1] x",
        "'a'",
        "[01]",
        "[1.]",
        "[.5]",
        "[1e]",
        "[-]",
        "[+1]",
        "[tru]",
        "[nul]",
        "[True]",
        "[\"a\x01\"]",
        "[\"a\tb\"]",
        R"(["\q"])",
        R"(["\u12"])",
        R"(["\ud800"])",
        R"(["\udc00\ud800"])",
        R"(["\ud800\u0041"])",
        "[\"\xC0\x80\"]",
        "[\"\xE0\x80\x80\"]",
        "[\"\xED\xA0\x80\"]",
        "[\"\xF4\x90\x80\x80\"]",
        "[\"\xC3\"]",
        "[\"\xC3(\"]",
        "[\"\xFF\"]",
        "[\"abc",
        "\xEF\xBB",
        "[1 2]",
        "[1e308, -1.7e308, 1e-400, 123456789012345678901234567890]",
        "[1e309]",
        "[-2e400]",
        R"({"a":1 "b":2})",
        "[NaN]",
        "[1]\x00",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(::testing::PrintToString(text));
        const bool accepted = nlohmann::json::accept(text);
        host::SyntaxFault fault;
        EXPECT_EQ(host::FindSyntaxFault(Bytes(text), fault), !accepted) << fault.reason;
    }
}

// Texts a few edits away from valid ones, where the two checks are most likely to part.
TEST(JsonSyntaxTest, AgreesWithTheJsonLibraryOnMutatedDocuments) {
    const std::string seeds[] = {
        R"({"kind":7,"Name":"j\u00e4","OldPassword":"a\"b","List":[1,-2.5e3,true,null,{}]})",
        "[\"\xC3\xA4\xF0\x9F\x98\x80\", \"\\ud83d\\ude00\", 0, 1E+2, false]",
    };
    const char alphabet[] = "{}[]:,\"\\/ \t\n0123456789+-.eEtrufalsn\x01\x7F\xC3\xA4\xED\xF4\xFF";
    std::mt19937 random(20270105);
    for (const std::string& seed : seeds) {
        for (int round = 0; round < 20000; ++round) {
            std::string text = seed;
            for (unsigned edits = 1 + random() % 3; edits > 0; --edits) {
                const size_t at = random() % (text.size() + 1);
                const char byte = alphabet[random() % (sizeof alphabet - 1)];
                switch (random() % 3) {
                    case 0:
                        text.insert(at, 1, byte);
                        break;
                    case 1:
                        if (at < text.size()) text.erase(at, 1);
                        break;
                    default:
                        if (at < text.size()) text[at] = byte;
                        break;
                }
            }
            host::SyntaxFault fault;
            ASSERT_EQ(host::FindSyntaxFault(Bytes(text), fault), !nlohmann::json::accept(text))
                << ::testing::PrintToString(text) << ": " << fault.reason;
        }
    }
}

TEST(JsonSyntaxTest, FaultsGiveLineColumnAndMemberButNoTextBytes) {
    struct Case {
        std::string text;
        std::string place;
        std::string reason;
    } const cases[] = {
        {"{\"OldPassword\":\"Ge\x01heim\"}", "line 1, column 19, in $.OldPassword",
         "a control character inside a text"},
        {"{\n  \"A\": [1,\n  {\"OldPassword\": \"G\xC3(heim\"}]}",
         "line 3, column 21, in $.A[1].OldPassword", "bytes that are not UTF-8 inside a text"},
        {R"({"OldPassword":"Geheim" "NewPassword":"x"})", "line 1, column 25, in $.OldPassword",
         "expected ',' or '}' after the member, got a text"},
        {R"({"OldPassword":Geheim})", "line 1, column 16, in $.OldPassword",
         "expected a value, got a word"},
        {R"({"OldPassword":"Geh\qeim"})", "line 1, column 20, in $.OldPassword",
         "a backslash that starts no escape"},
        {R"({"OldPassword":"Geh\udc00eim"})", "line 1, column 20, in $.OldPassword",
         "half a surrogate pair"},
        {R"({"NewPassword":"Geheim)", "line 1, column 23, in $.NewPassword",
         "the input ended inside a text"},
        // A text that lost its member name is no member: it does not become the path.
        {R"({"OldPassword":"a","Geheim"})", "line 1, column 28, in $",
         "expected ':' after a member name, got '}'"},
        {R"({"Extra key":[7,)", "line 1, column 17, in $[\"Extra key\"][1]",
         "expected a value, got the end of the input"},
        {"{} Geheim", "line 1, column 4", "expected the end of the document"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        host::SyntaxFault fault;
        ASSERT_TRUE(host::FindSyntaxFault(Bytes(c.text), fault));
        EXPECT_EQ(host::FaultPlace(Bytes(c.text), fault), c.place);
        EXPECT_THAT(fault.reason, HasSubstr(c.reason));
        EXPECT_THAT(fault.reason, Not(HasSubstr("Ge")));
    }
}

TEST(JsonSyntaxTest, DeepNestingStopsWithAFaultInsteadOfRecursing) {
    const std::string deep(100000, '[');
    host::SyntaxFault fault;
    ASSERT_TRUE(host::FindSyntaxFault(Bytes(deep), fault));
    EXPECT_THAT(fault.reason, HasSubstr("nested deeper than 512 levels"));
    EXPECT_EQ(fault.offset, 512u);
}

}  // namespace
