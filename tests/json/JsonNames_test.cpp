#include "json/JsonNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "json/JsonScanner.h"
#include "json/JsonValue.h"
#include "json/Reports.h"
#include "support/RecordingOutput.h"

namespace {

using Lines = std::vector<std::string>;

TEST(JsonNameStore, SameBytesSeesADifferenceAtEveryPosition) {
    for (size_t size = 0; size <= 40; ++size) {
        // Exact-size copies, so that a read past either end shows under AddressSanitizer.
        const std::string text(size, 'n');
        const std::vector<char> a(text.begin(), text.end());
        EXPECT_TRUE(CJsonNameStore::SameBytes(a.data(), a.data(), size)) << size;
        EXPECT_EQ(CJsonNameStore::Hash(a.data(), size), CJsonNameStore::Hash(text.data(), size));
        for (size_t at = 0; at < size; ++at) {
            std::vector<char> b = a;
            b[at] = 'm';
            EXPECT_FALSE(CJsonNameStore::SameBytes(a.data(), b.data(), size))
                << "size " << size << ", difference at " << at;
        }
    }
}

TEST(JsonNameStore, EachNameIsHeldOnce) {
    CJsonNameStore store;
    const auto* a = store.Intern("alpha", 5, true);
    const auto* b = store.Intern("alphabet", 8, true);
    EXPECT_NE(a, b);
    EXPECT_EQ(store.Intern("alpha", 5, true), a);
    EXPECT_EQ(std::string(a->Bytes(), a->size), "alpha");
    EXPECT_EQ(a->Bytes()[a->size], '\0');
    // Enough names to grow the table several times; every one is still found.
    std::vector<const CJsonNameStore::Name*> names;
    for (int i = 0; i < 3000; ++i) {
        const std::string name = "n" + std::to_string(i);
        names.push_back(store.Intern(name.data(), name.size(), true));
    }
    for (int i = 0; i < 3000; ++i) {
        const std::string name = "n" + std::to_string(i);
        ASSERT_EQ(store.Intern(name.data(), name.size(), true), names[i]) << name;
    }
    EXPECT_EQ(store.Intern("alpha", 5, true), a);
}

class JsonNamesTest : public ::testing::Test {
protected:
    Lines Reports() const { return test::Render(diagnostics_.output.calls); }

    test::ScopedDiagnostics diagnostics_;
};

int64_t Number(CJsonValue* object, const char* name) {
    int64_t value = -999;
    return object != nullptr && object->GetItem(name, value) ? value : -999;
}

// The scanner guesses each member name from the objects before; what the text says decides.
TEST_F(JsonNamesTest, GuessedNamesGiveWayToWhatTheTextSays) {
    const std::string text =
        R"({"a":[{"ab":1,"abc":2},{"abc":3,"ab":4},{"ab":5,"abcd":6},{"a\u0062":7,"abc":8},)"
        R"({"ab":9,"ab":10}]})";
    CJsonScanner scanner;
    const auto root = scanner.Scan(text.data(), text.size());
    ASSERT_NE(root, nullptr);
    size_t count = 0;
    ASSERT_EQ(root->FindItem("a")->GetKind(), CJsonValue::kArray);
    auto* array = static_cast<CJsonArray*>(root->FindItem("a"));
    ASSERT_EQ(array->GetItemCount(), 5u);
    const int64_t expected[][3] = {
        {1, 2, -999}, {4, 3, -999}, {5, -999, 6}, {7, 8, -999}, {10, -999, -999}};
    for (const auto& row : expected) {
        SCOPED_TRACE(count++);
        CJsonValue* object = array->FindItem(nullptr);
        EXPECT_EQ(Number(object, "ab"), row[0]);
        EXPECT_EQ(Number(object, "abc"), row[1]);
        EXPECT_EQ(Number(object, "abcd"), row[2]);
    }
    EXPECT_EQ(static_cast<CJsonObject*>(array->FindItem(nullptr)), nullptr);
    EXPECT_EQ(Reports(), Lines{});
}

struct BrokenCase {
    const char* label;
    std::string text;
    Lines reports;
};

// After a name with an escaped quotation mark, the same bytes written plainly are not that
// name: the quotation mark ends the name there.
TEST_F(JsonNamesTest, AGuessNeverReadsPastWhereTheNameEnds) {
    const BrokenCase cases[] = {
        {"escaped quote, then the same bytes plain",
         R"({"a":[{"x\"y":1},{"x"y":2}]})",
         {"~/Helpers/JsonScanner CJsonScanner::GetCharacter 18: awaiting character [:]"}},
        {"the guessed name cut at the end of the text",
         R"({"a":[{"ab":1},{"ab)",
         {"~/Helpers/JsonScanner CJsonScanner::GetString 14: reached end of input stream while "
          "scanning a string"}},
        {"the guessed name's closing quote is the last byte",
         R"({"a":[{"ab":1},{"ab")",
         {"~/Helpers/JsonScanner CJsonScanner::SkipSpaces 20: reached end of input string while "
          "skipping spaces"}},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.label);
        diagnostics_.output.Clear();
        CJsonScanner scanner;
        // An exact-size copy, so that a guess read past the end shows under AddressSanitizer.
        const std::vector<char> cut(c.text.begin(), c.text.end());
        EXPECT_EQ(scanner.Scan(cut.data(), cut.size()), nullptr);
        EXPECT_EQ(Reports(), c.reports);
    }
}

// Documents share their scanner's names: each must stay readable after the scanner and the
// other documents are gone, also when one document brings so many names that a new store
// starts.
TEST_F(JsonNamesTest, DocumentsOutliveTheirScannerAndEachOther) {
    std::string many = "{";
    for (int i = 0; i < 5000; ++i)
        many += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    many += "\"last\":-1}";
    const std::string texts[] = {R"({"first":1,"shared":2})", many, R"({"shared":3,"third":4})",
                                 R"({"first":5})"};
    std::vector<std::unique_ptr<CJsonObject>> roots;
    {
        CJsonScanner scanner;
        for (const std::string& text : texts) {
            roots.push_back(scanner.Scan(text.data(), text.size()));
            ASSERT_NE(roots.back(), nullptr);
        }
    }
    roots[0].reset();
    EXPECT_EQ(Number(roots[1].get(), "m4999"), 4999);
    EXPECT_EQ(Number(roots[1].get(), "last"), -1);
    EXPECT_EQ(roots[1]->GetMemberCount(), 5001u);
    roots[1].reset();
    EXPECT_EQ(Number(roots[2].get(), "shared"), 3);
    EXPECT_EQ(Number(roots[2].get(), "third"), 4);
    EXPECT_EQ(Number(roots[3].get(), "first"), 5);
    EXPECT_EQ(Number(roots[3].get(), "shared"), -999);
}

// While it lives, names hash as hash says and lookups are counted; by default every name
// hashes alike.
struct TestHash {
    explicit TestHash(CJsonNameStore::TestHash hash = [](const char*, size_t) { return 0u; }) {
        CJsonNameStore::SetHashForTests(hash);
    }
    ~TestHash() { CJsonNameStore::SetHashForTests(nullptr); }
    TestHash(const TestHash&) = delete;
    TestHash& operator=(const TestHash&) = delete;
};

// n distinct names in objects of width members: {"a":[{"k0":0,...},{"k10":10,...},...],
// "big":{...}}, the last object holding every name once more, as a large object would. Each
// member's value is its number; a name repeated inside an object keeps the last value.
std::string ManyNames(size_t n, size_t width, bool repeatInBig) {
    std::string text = R"({"a":[)";
    for (size_t i = 0; i < n; ++i) {
        if (i % width == 0)
            text += i == 0 ? "{" : "},{";
        else
            text += ",";
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i);
    }
    text += R"(}],"big":{)";
    for (size_t i = 0; i < n; ++i) {
        if (i > 0) text += ",";
        text += "\"k" + std::to_string(i) + "\":" + std::to_string(i);
        if (repeatInBig && i % 3 == 0) text += ",\"k" + std::to_string(i) + "\":-1";
    }
    if (repeatInBig) text += ",\"k1\":-2";
    text += "}}";
    return text;
}

// The number of lookups a scan and a read of every name cost, whatever the hash: a slot or a
// comparison each, and a bounded number of them a name (the ordered fallback costs log n).
TEST(JsonNameStore, NamesThatHashAlikeCostBoundedLookups) {
    const size_t kWidth = 10;
    std::vector<double> perName;
    for (const size_t n : {size_t{1000}, size_t{4000}, size_t{16000}}) {
        SCOPED_TRACE(n);
        const std::string text = ManyNames(n, kWidth, false);
        TestHash alike;
        CJsonScanner scanner;
        const auto root = scanner.Scan(text.data(), text.size());
        ASSERT_NE(root, nullptr);
        auto* big = root->FindItem("big");
        ASSERT_NE(big, nullptr);
        ASSERT_EQ(static_cast<CJsonObject*>(big)->GetMemberCount(), n);
        for (size_t i = 0; i < n; i += 7) {
            const std::string name = "k" + std::to_string(i);
            ASSERT_EQ(Number(big, name.c_str()), static_cast<int64_t>(i)) << name;
        }
        EXPECT_EQ(Number(big, "k"), -999);
        EXPECT_EQ(Number(big, ("k" + std::to_string(n)).c_str()), -999);
        // Every name interned twice (small object, big one), the big object built once and
        // searched n/7 + 2 times: without a bound that is n * n / 2 slots and more.
        const double lookups = 2.0 * n + n + n / 7.0 + 2;
        const double bound = static_cast<double>(CJsonNameStore::kMostProbes) + 2 * std::log2(n);
        perName.push_back(static_cast<double>(CJsonNameStore::ProbesForTests()) / lookups);
        EXPECT_LT(perName.back(), bound) << CJsonNameStore::ProbesForTests();
    }
    // Sixteen times the names cost no more than about log 16 more a name.
    EXPECT_LT(perName.back(), perName.front() + 4 * 2 + 2);
}

// The fallbacks answer as the hash does: the same name is one name, the last of a repeated
// member wins, the members keep their order, and names that are absent stay absent.
TEST(JsonNameStore, NamesThatHashAlikeReadAsOthers) {
    const size_t n = 300;
    const std::string text = ManyNames(n, 10, true);
    const auto check = [&text, n](const char* label) {
        SCOPED_TRACE(label);
        CJsonScanner scanner;
        const auto root = scanner.Scan(text.data(), text.size());
        ASSERT_NE(root, nullptr);
        auto* big = static_cast<CJsonObject*>(root->FindItem("big"));
        ASSERT_NE(big, nullptr);
        ASSERT_EQ(big->GetMemberCount(), n);
        const CJsonObject::Member* members = big->GetMembers();
        for (size_t i = 0; i < n; ++i) {
            const std::string name = "k" + std::to_string(i);
            const int64_t expected = i == 1 ? -2 : i % 3 == 0 ? -1 : static_cast<int64_t>(i);
            ASSERT_EQ(std::string(members[i].name->Bytes(), members[i].name->size), name);
            ASSERT_EQ(Number(big, name.c_str()), expected) << name;
        }
        EXPECT_EQ(Number(big, "k01"), -999);
        EXPECT_EQ(Number(big, "kk"), -999);
        auto* array = static_cast<CJsonArray*>(root->FindItem("a"));
        ASSERT_NE(array, nullptr);
        ASSERT_EQ(array->GetItemCount(), n / 10);
        CJsonValue* object = array->FindItem(nullptr);
        EXPECT_EQ(Number(object, "k9"), 9);
        EXPECT_EQ(Number(object, "k10"), -999);
    };
    check("hashed");
    TestHash alike;
    check("every name hashing alike");
}

// Names that hash alike beside names that do not: the table grows for the others while most of
// the alike ones wait in the fallback, and each name stays one.
TEST(JsonNameStore, NamesThatHashAlikeAmongOthersStayOneEach) {
    TestHash half([](const char* name, size_t size) {
        if (name[0] == 'x') return 7u;
        uint32_t hash = 2166136261u;
        for (size_t i = 0; i < size; ++i)
            hash = (hash ^ static_cast<unsigned char>(name[i])) * 16777619u;
        return hash;
    });
    CJsonNameStore store;
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i) texts.push_back((i % 2 == 0 ? "x" : "n") + std::to_string(i));
    std::vector<const CJsonNameStore::Name*> names;
    for (const std::string& text : texts)
        names.push_back(store.Intern(text.data(), text.size(), true));
    for (size_t i = 0; i < texts.size(); ++i) {
        ASSERT_EQ(store.Intern(texts[i].data(), texts[i].size(), true), names[i]) << texts[i];
        ASSERT_EQ(std::string(names[i]->Bytes(), names[i]->size), texts[i]);
    }
    EXPECT_LT(CJsonNameStore::ProbesForTests(), uint64_t{2 * 3000} * 40);
}

}  // namespace
