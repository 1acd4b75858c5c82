// Runs the reader over a public JSON test corpus: nothing may crash, and every well-formed
// document whose root is an object must parse.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "json/JsonScanner.h"
#include "json/JsonValue.h"
#include "support/RecordingOutput.h"

namespace {

// Asks every getter of every value, walking arrays through their read index.
void Walk(CJsonValue& value) {
    std::wstring wide;
    std::string narrow;
    const char* pointer = nullptr;
    double d;
    float f;
    uint64_t u64;
    int64_t i64;
    uint32_t u32;
    int32_t i32;
    uint16_t u16;
    int16_t i16;
    uint8_t u8;
    bool b;
    value.Get(wide), value.Get(narrow), value.Get(pointer), value.Get(d), value.Get(f);
    value.Get(u64), value.Get(i64), value.Get(u32), value.Get(i32), value.Get(u16);
    value.Get(i16), value.Get(u8), value.Get(b), value.GetVersion();
    value.GetSerializedData([](const DataSpan&) {});
    if (value.GetKind() == CJsonValue::kArray) {
        auto& array = static_cast<CJsonArray&>(value);
        for (CJsonValue* item = array.FindItem(nullptr); item != nullptr;
             item = array.FindItem(nullptr))
            Walk(*item);
        array.ResetReadIndex();
        while (array.GetItem(nullptr, narrow) || array.GetItem(nullptr, d)) {
        }
    }
}

TEST(JsonCorpus, NothingCrashesAndValidObjectsParse) {
    const std::filesystem::path folder = PORTWAY_JSON_CORPUS;
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no corpus at " << folder;
    test::ScopedDiagnostics diagnostics;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::ifstream in(file, std::ios::binary);
        // An exact-size copy, so a read past the end shows under AddressSanitizer.
        const std::vector<char> text((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
        CJsonScanner scanner;
        auto root = scanner.Scan(text.data(), text.size());
        const std::string name = file.filename().string();
        const auto first = std::find_if_not(text.begin(), text.end(),
                                            [](char c) { return CJsonScanner::IsSpace(c); });
        if (name.rfind("y_", 0) == 0 && first != text.end() && *first == '{') {
            EXPECT_NE(root, nullptr);
        }
        if (root == nullptr) continue;
        Walk(*root);
        // Members are reachable by name only: try the names the corpus uses most.
        for (const char* member : {"a", "", "asd", "min", "max", "x", "foo"}) {
            if (CJsonValue* found = root->FindItem(member)) Walk(*found);
        }
    }
}

}  // namespace
