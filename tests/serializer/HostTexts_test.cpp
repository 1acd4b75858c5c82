// A host's own texts for the serializer codes: a code reported without arguments must arrive as
// its text stands, whatever '%' the host wrote into it; a code with arguments is formatted.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/SerializerCodes.h"
#include "json/JsonScanner.h"
#include "json/JsonValue.h"
#include "serializer/JsonInputStream.h"
#include "serializer/URLEncoded.h"
#include "support/RecordingOutput.h"

namespace {

namespace Code = SerializerCode;

// Directives that read no pointer, so that a wrongly formatted text shows as a changed text
// rather than a crash.
std::wstring VerbatimText(uint32_t code) {
    // Formatting would turn "100%%" into "100%", so a text that went through it cannot equal this
    // one. The number in front keeps the texts apart, so a report carrying another code's text
    // shows up too.
    return L"code " + std::to_wstring(code) + L": 100%% [%d] [%c] %u%";
}

class HostTextsTest : public ::testing::Test {
protected:
    // The order of the passes matters: the three codes that take arguments are overwritten after
    // the general fill, and the pointers are taken last, because assigning to a string may move
    // its characters.
    HostTextsTest() : diagnostics_(false) {
        for (uint32_t code = 0; code <= Code::kLast; ++code) storage_[code] = VerbatimText(code);
        storage_[Code::kBadToken] = L"token [%c] 100%%";
        storage_[Code::kCannotGetValue] = L"[%ls] of [%ls] 100%%";
        storage_[Code::kNestingTooDeep] = L"deeper than %u, 100%%";
        for (uint32_t code = 0; code <= Code::kLast; ++code) texts_[code] = storage_[code].c_str();
        BM::Diag::AddTextSource(BM::Diag::MessageSource{0, Code::kLast, texts_.data(), nullptr});
    }

    // Reads text with the JSON input stream as far as the first member "a".
    bool ReadJson(const std::string& text) {
        CJsonInputStream stream;
        stream.SetData(DataSpan{reinterpret_cast<const uint8_t*>(text.data()), text.size()});
        uint32_t version = 0;
        // A text that does not parse fails here with the scanner's report. Returning at once keeps
        // Read from adding a second report about a missing container.
        if (!stream.BeginObject("root", version)) return false;
        int32_t value = 0;
        return stream.Read("a", value);
    }

    // Declared first, so that the recorder is in place before the constructor body adds the text
    // source.
    test::ScopedDiagnostics diagnostics_;
    // Owns the characters that texts_ points to, so no element may change once the constructor has
    // run. Codes run from 0 to kLast inclusive, hence the extra element.
    std::array<std::wstring, Code::kLast + 1> storage_;
    std::array<const wchar_t*, Code::kLast + 1> texts_{};
};

TEST_F(HostTextsTest, CodesWithoutArgumentsArriveAsTheTextStands) {
    const struct {
        uint32_t code;
        std::function<bool()> fail;
    } cases[] = {
        {Code::kNoContainer,
         [] {
             CJsonInputStream stream;
             int32_t value = 0;
             return stream.Read("a", value);
         }},
        {Code::kArrayEnd, [&] { return ReadJson(R"({"a":[1,)"); }},
        {Code::kConstEnd, [&] { return ReadJson(R"({"a":null)"); }},
        {Code::kConstUnrecognized,
         [] {
             CJsonScanner scanner;
             CJsonConst constant;
             return constant.ReadFrom(scanner);
         }},
        {Code::kVersion, [&] { return ReadJson(R"({"Version":"3"})"); }},
        {Code::kObjectEnd, [&] { return ReadJson(R"({"a":1,)"); }},
        {Code::kEmptyText, [&] { return ReadJson(""); }},
        {Code::kStringEnd, [&] { return ReadJson(R"({"a":"abc)"); }},
        {Code::kEscapeEnd, [&] { return ReadJson(R"({"a":"ab\)"); }},
        {Code::kEscapeHex, [&] { return ReadJson(R"({"a":"\u00"})"); }},
        {Code::kSpacesEnd, [&] { return ReadJson("{  \t "); }},
        {Code::kNumberEnd, [&] { return ReadJson(R"({"a":12)"); }},
        {Code::kUrlEncodedObject,
         [] {
             CURLEncodedOutput out;
             // The write comes first so that BeginObject is not the first call on this output.
             out.Write(nullptr, uint8_t{1});
             return out.BeginObject("nested", 0);
         }},
        {Code::kUrlEncodedCollection,
         [] {
             CURLEncodedInput in;
             size_t count = 0;
             return in.BeginCollection("c", count);
         }},
    };
    // Clearing before each case makes calls[0] belong to that case alone. The size check is an
    // ASSERT because the lines after it index the first call.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        diagnostics_.output.Clear();
        EXPECT_FALSE(c.fail());
        ASSERT_EQ(diagnostics_.output.calls.size(), 1u);
        EXPECT_EQ(diagnostics_.output.calls[0].id, c.code);
        EXPECT_EQ(diagnostics_.output.calls[0].text, VerbatimText(c.code));
    }
}

TEST_F(HostTextsTest, CodesWithArgumentsAreFormatted) {
    EXPECT_FALSE(ReadJson(R"({"a":.5})"));
    EXPECT_FALSE(ReadJson(R"({"b":1})"));
    // The 1001 brackets go past the nesting limit, and the report gives the limit itself, 1000,
    // rather than the depth reached.
    EXPECT_FALSE(ReadJson(R"({"a":)" + std::string(1001, '[')));
    std::vector<std::wstring> texts;
    for (const auto& call : diagnostics_.output.calls) texts.push_back(call.text);
    // The recorder is not cleared between the three reads, so their texts stand in call order.
    // Here "%%" does become "%", the opposite of the test above.
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"token [.] 100%", L"[std::int32_t] of [a] 100%",
                                                L"deeper than 1000, 100%"}));
}

}  // namespace
