// The document's storage: values and texts in its arena, short texts inline, large objects with
// an index, and a root whose storage serves the next document of the same scanner.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "json/JsonScanner.h"
#include "json/JsonValue.h"
#include "json/Reports.h"
#include "support/RecordingOutput.h"

namespace {

using Lines = std::vector<std::string>;

class JsonDocumentTest : public ::testing::Test {
protected:
    Lines Reports() const { return test::Render(diagnostics_.output.calls); }

    test::ScopedDiagnostics diagnostics_;
};

std::string Text(CJsonValue* value) {
    std::string text = "(none)";
    if (value != nullptr && !value->Get(text)) text = "(no text)";
    return text;
}

// Texts of every length around the inline limits, plain and escaped, next to each other in one
// object: each keeps exactly its bytes, NUL-terminated for the const char* getter.
TEST_F(JsonDocumentTest, TextsOfEveryLengthKeepTheirBytes) {
    std::string json = "{";
    std::vector<std::string> strings;
    std::vector<std::string> numbers;
    for (size_t length = 0; length <= 40; ++length) {
        std::string plain;
        for (size_t i = 0; i < length; ++i) plain += static_cast<char>('a' + (length + i) % 26);
        strings.push_back(plain);
        json += "\"s" + std::to_string(length) + "\":\"" + plain + "\",";
        // The same with one escape in front: it is shrunk to its unescaped size.
        strings.push_back("/" + plain);
        json += "\"e" + std::to_string(length) + "\":\"\\/" + plain + "\",";
        if (length >= 1 && length <= 24) {
            const std::string digits = std::string(length - 1, '1') + "7";
            numbers.push_back(digits);
            json += "\"n" + std::to_string(length) + "\":" + digits + ",";
        }
    }
    json += "\"end\":0}";
    CJsonScanner scanner;
    const auto root = scanner.Scan(json.data(), json.size());
    ASSERT_NE(root, nullptr);
    for (size_t length = 0; length <= 40; ++length) {
        SCOPED_TRACE(length);
        for (const char* prefix : {"s", "e"}) {
            const std::string name = prefix + std::to_string(length);
            const std::string& expected = strings[2 * length + (prefix[0] == 'e' ? 1 : 0)];
            CJsonValue* value = root->FindItem(name.c_str());
            EXPECT_EQ(Text(value), expected);
            const char* pointer = nullptr;
            ASSERT_TRUE(root->GetItem(name.c_str(), pointer));
            EXPECT_EQ(std::strlen(pointer), expected.size());
            EXPECT_EQ(std::string(pointer), expected);
            const auto* string = dynamic_cast<const CJsonString*>(value);
            ASSERT_NE(string, nullptr);
            EXPECT_EQ(string->GetText(), expected);
            EXPECT_EQ(&string->GetText(), &string->GetText());
        }
        if (length >= 1 && length <= 24) {
            const std::string name = "n" + std::to_string(length);
            const auto* number = dynamic_cast<const CJsonNumber*>(root->FindItem(name.c_str()));
            ASSERT_NE(number, nullptr);
            EXPECT_EQ(number->GetText(), numbers[length - 1]);
        }
    }
    EXPECT_EQ(Reports(), Lines{});
}

// A short text is taken inline in one load where the text has the bytes for it, else byte by
// byte: both ways at the very end of a text held in a buffer of exactly its size (the sanitizer
// build sees a read past it), with the NUL behind the bytes.
TEST_F(JsonDocumentTest, ShortTextsAtTheEndOfTheTextStayWithinIt) {
    for (size_t length = 0; length <= 9; ++length) {
        for (size_t spaces = 0; spaces <= 8; ++spaces) {
            SCOPED_TRACE(testing::Message() << length << " bytes, " << spaces << " spaces");
            const std::string expected = std::string("abcdefghij").substr(0, length);
            const std::string json = "{\"a\":\"" + expected + "\"" + std::string(spaces, ' ') + "}";
            const auto buffer = std::make_unique<char[]>(json.size());
            std::memcpy(buffer.get(), json.data(), json.size());
            CJsonScanner scanner;
            const auto root = scanner.Scan(buffer.get(), json.size());
            ASSERT_NE(root, nullptr);
            const auto* string = dynamic_cast<const CJsonString*>(root->FindItem("a"));
            ASSERT_NE(string, nullptr);
            EXPECT_EQ(string->Text(), expected);
            EXPECT_EQ(std::string(string->CText()), expected);
        }
    }
    EXPECT_EQ(Reports(), Lines{});
}

// Past a dozen members an object is found through an index; repeated names anywhere leave the
// last value and count once.
TEST_F(JsonDocumentTest, LargeObjectsFindEveryMemberAndTheLastRepeatWins) {
    struct Case {
        int members;
        std::vector<int> repeated;  // member numbers written once more at the end
    };
    const Case cases[] = {
        {12, {0, 11}}, {13, {}}, {13, {0, 5}}, {40, {0, 3, 20, 39}}, {300, {150}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.members);
        std::string json = "{";
        for (int i = 0; i < c.members; ++i)
            json += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        for (int i : c.repeated)
            json += "\"k" + std::to_string(i) + "\":" + std::to_string(-i) + ",";
        json += "\"Version\":4}";
        CJsonScanner scanner;
        const auto root = scanner.Scan(json.data(), json.size());
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->GetMemberCount(), static_cast<size_t>(c.members));
        EXPECT_EQ(root->GetVersion(), 4u);
        for (int i = 0; i < c.members; ++i) {
            bool repeated = false;
            for (int r : c.repeated) repeated = repeated || r == i;
            int32_t value = 12345;
            const std::string name = "k" + std::to_string(i);
            ASSERT_TRUE(root->GetItem(name.c_str(), value)) << name;
            EXPECT_EQ(value, repeated ? -i : i) << name;
        }
        for (const char* missing : {"", "k", "k-1", "Version", "K0", "k0 "})
            EXPECT_EQ(root->FindItem(missing), nullptr) << missing;
    }
    EXPECT_EQ(Reports(), Lines{});
}

// Small objects are searched from the member after the one found last and sort out repeats as
// they are read, by a filter of name numbers: lookups in any order, repeated or missing names in
// between, and repeats of names whose numbers share the filter's bit all find the right value.
TEST_F(JsonDocumentTest, SmallObjectsFindEveryMemberInAnyOrder) {
    CJsonScanner scanner;
    // 64 names read first: the object's names then share filter bits with these and each other.
    std::string filler = "{";
    for (int i = 0; i < 64; ++i) filler += "\"f" + std::to_string(i) + "\":0,";
    filler += "\"f64\":0}";
    std::unique_ptr<CJsonObject> root = scanner.Scan(filler.data(), filler.size());
    ASSERT_NE(root, nullptr);
    for (int members = 2; members <= 12; ++members) {
        SCOPED_TRACE(members);
        // f64 shares its bit with f0, which repeats around the others.
        std::string json = "{\"f64\":64,\"f0\":-1,";
        for (int i = 0; i < members - 2; ++i)
            json += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",\"f0\":-1,";
        json += "\"f0\":" + std::to_string(100 + members) + "}";
        root = scanner.Scan(json.data(), json.size(), std::move(root));
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->GetMemberCount(), static_cast<size_t>(members));
        std::vector<std::string> order;
        for (int i = members - 3; i >= 0; --i) order.push_back("k" + std::to_string(i));
        for (int i = 0; i < members - 2; ++i) {
            order.push_back("k" + std::to_string(i));
            order.push_back(i % 2 == 0 ? "k" + std::to_string(i) : "missing");
        }
        for (const char* name : {"f0", "f64", "f1", "f0", "k0"}) order.push_back(name);
        for (const std::string& name : order) {
            int32_t value = 12345;
            const bool found = root->GetItem(name.c_str(), value);
            if (name == "missing" || name == "f1" || (name == "k0" && members == 2)) {
                EXPECT_FALSE(found) << name;
            } else {
                EXPECT_TRUE(found) << name;
                EXPECT_EQ(value, name == "f0"    ? 100 + members
                                 : name == "f64" ? 64
                                                 : std::stoi(name.substr(1)))
                    << name;
            }
        }
    }
    EXPECT_EQ(Reports(), Lines{});
}

// Named and ordered wide reads widen ASCII texts themselves: every value gives what its own Get
// gives, ASCII of every length around the sixteen-byte blocks, other bytes at the start, in a
// block and in the tail, bytes that are no UTF-8 at all, and values that are no strings.
TEST_F(JsonDocumentTest, WideReadsGiveWhatTheValueGives) {
    std::vector<std::string> values;
    for (size_t length = 0; length <= 40; ++length) {
        std::string ascii;
        for (size_t i = 0; i < length; ++i) ascii += static_cast<char>(0x20 + (7 * i) % 0x5F);
        std::string escaped;
        for (char c : ascii) {
            if (c == '"' || c == '\\') escaped += '\\';
            escaped += c;
        }
        values.push_back("\"" + escaped + "\"");
        for (size_t at : {size_t{0}, escaped.size() / 2, escaped.size()}) {
            if (at > 0 && escaped[at - 1] == '\\') --at;  // not inside an escape
            for (const char* other : {"\xC3\xA9", "\xF0\x9F\x98\x80", "\xFF", "\x7F\x80"})
                values.push_back("\"" + escaped.substr(0, at) + other + escaped.substr(at) + "\"");
        }
    }
    for (const char* other : {"17", "true", "false", "null", "{}", "[]"}) values.push_back(other);
    std::string json = "{\"all\":[";
    for (size_t i = 0; i < values.size(); ++i) json += (i == 0 ? "" : ",") + values[i];
    json += "]";
    for (size_t i = 0; i < values.size(); ++i)
        json += ",\"v" + std::to_string(i) + "\":" + values[i];
    json += "}";
    CJsonScanner scanner;
    const auto root = scanner.Scan(json.data(), json.size());
    ASSERT_NE(root, nullptr);
    auto* all = dynamic_cast<CJsonArray*>(root->FindItem("all"));
    ASSERT_NE(all, nullptr);
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i]);
        const std::string name = "v" + std::to_string(i);
        const CJsonValue* value = root->FindItem(name.c_str());
        ASSERT_NE(value, nullptr);
        std::wstring expected = L"old";
        const bool converts = value->Get(expected);
        std::wstring named = L"a text longer than most of the others, which is replaced";
        EXPECT_EQ(root->GetItem(name.c_str(), named), converts);
        EXPECT_EQ(named, expected);
        std::wstring ordered = L"x";
        EXPECT_EQ(all->GetItem(nullptr, ordered), converts);
        EXPECT_EQ(ordered, expected);
    }
    std::wstring past = L"x";
    EXPECT_FALSE(all->GetItem(nullptr, past));
    EXPECT_EQ(past, L"");
    std::wstring missing = L"x";
    EXPECT_FALSE(root->GetItem("missing", missing));
    EXPECT_EQ(missing, L"");
    EXPECT_EQ(Reports(), Lines{});
}

// A document handed back to Scan is destroyed and its storage serves the next text: each
// document reads its own text, from a large one to a small one and back.
TEST_F(JsonDocumentTest, ALargeDocumentsNumbersKeepTheirOwnTexts) {
    // Short numbers of a large document may share one value per spelling; each item must still
    // read as its own token, whatever shares a table entry with it, in every size and in texts
    // of both sizes (a small one shares nothing).
    using namespace std::string_literals;
    const std::vector<std::string> tokens = {
        "0",   "1",        "7",        "10",        "01",
        "-0",  "1e5",      "12345678", "123456789", "-1234567",
        "1.5", "99999999", "12x",      "0"s + '\0', "0"s + '\0' + '\0',
        "3",   "4",        "5",        "6",         "8",
        "9",   "11",       "12",       "13",        "14",
        "15",  "16",       "17",       "18",        "19",
        "20",  "21",       "22",       "23",        "24",
        "25"};
    // With distinct, the text starts with that many numbers that never repeat, after which
    // the rest is read unshared.
    for (const size_t distinct : {size_t{0}, size_t{1000}}) {
        for (const size_t repeats : {size_t{1}, size_t{2000}}) {
            SCOPED_TRACE(repeats);
            SCOPED_TRACE(distinct);
            std::string json = "{\"a\":[";
            std::vector<std::string> expected;
            for (size_t d = 0; d < distinct; ++d) {
                expected.push_back(std::to_string(d * 7919));
                json += (d == 0 ? "" : ",") + expected.back();
            }
            for (size_t r = 0; r < repeats; ++r) {
                for (size_t i = 0; i < tokens.size(); ++i) {
                    const std::string& token = tokens[(i * 7 + r) % tokens.size()];
                    json += (expected.empty() ? "" : ",") + token;
                    expected.push_back(token);
                }
            }
            json += "]}";
            CJsonScanner scanner;
            const auto root = scanner.Scan(json.data(), json.size());
            ASSERT_NE(root, nullptr);
            auto* items = static_cast<CJsonArray*>(root->FindItem("a"));
            ASSERT_NE(items, nullptr);
            ASSERT_EQ(items->GetItemCount(), expected.size());
            for (const std::string& token : expected) {
                const auto* number = dynamic_cast<const CJsonNumber*>(items->FindItem(nullptr));
                ASSERT_NE(number, nullptr);
                ASSERT_EQ(number->GetText(), token);
            }
        }
    }
    // A number cut off by the end of a large text fails as in a small one.
    std::string cut = "{\"a\":[" + std::string(70000, ' ') + "1,2";
    CJsonScanner scanner;
    EXPECT_EQ(scanner.Scan(cut.data(), cut.size()), nullptr);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_NE(Reports()[0].find("CJsonNumber::ReadFrom"), std::string::npos) << Reports()[0];
}

TEST_F(JsonDocumentTest, AReusedDocumentReadsOnlyItsOwnText) {
    auto make = [](int tag, int items) {
        std::string json = "{\"tag\":" + std::to_string(tag) + ",\"items\":[";
        for (int i = 0; i < items; ++i) {
            json += std::string(i == 0 ? "" : ",") + "{\"name\":\"item " + std::to_string(tag) +
                    "/" + std::to_string(i) + "\",\"n\":" + std::to_string(i) + "}";
        }
        return json + "]}";
    };
    const std::string texts[] = {make(1, 20000), make(2, 3), make(3, 9000), make(4, 0)};
    CJsonScanner scanner;
    std::unique_ptr<CJsonObject> root;
    for (const std::string& text : texts) {
        root = scanner.Scan(text.data(), text.size(), std::move(root));
        ASSERT_NE(root, nullptr);
        int32_t tag = 0;
        ASSERT_TRUE(root->GetItem("tag", tag));
        SCOPED_TRACE(tag);
        auto* items = static_cast<CJsonArray*>(root->FindItem("items"));
        ASSERT_NE(items, nullptr);
        // Each string's std::string copy is kept by its own document, wherever in the arena
        // the string lies, until the document goes.
        std::vector<const std::string*> kept;
        for (size_t i = 0; i < items->GetItemCount(); ++i) {
            CJsonValue* item = items->FindItem(nullptr);
            ASSERT_EQ(Text(item->FindItem("name")),
                      "item " + std::to_string(tag) + "/" + std::to_string(i));
            const auto* name = dynamic_cast<const CJsonString*>(item->FindItem("name"));
            ASSERT_NE(name, nullptr);
            kept.push_back(&name->GetText());
        }
        for (size_t i = 0; i < kept.size(); ++i)
            ASSERT_EQ(*kept[i], "item " + std::to_string(tag) + "/" + std::to_string(i));
        size_t span = 0;
        EXPECT_TRUE(root->GetSerializedData([&span](const DataSpan& data) { span = data.size; }));
        EXPECT_EQ(span, text.size());
    }
    // An empty text still takes the earlier document with it.
    EXPECT_EQ(scanner.Scan("", 0, std::move(root)), nullptr);
    EXPECT_EQ(
        Reports(),
        Lines{"~/Helpers/JsonScanner CJsonScanner::Scan 12: Can't process an empty JSON string!"});
}

}  // namespace
