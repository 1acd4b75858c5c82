#include "foundation/TextEncoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <portway/Strings.h>

namespace {

// Both forms give the same units, the assigning one whatever its string held before, for short
// texts of every length with a multi-byte character (or a broken one) at every place: the ASCII
// runs around it are converted in blocks.
TEST(TextEncoding, AssigningConversionMatchesTheReturningOne) {
    struct Insert {
        std::string bytes;
        std::wstring units;
    };
    const Insert inserts[] = {{"", L""},
                              {"\xC3\xA9", {wchar_t(0xE9)}},
                              {"\xE6\x97\xA5", {wchar_t(0x65E5)}},
                              {"\xF0\x9F\x98\x80", {wchar_t(0xD83D), wchar_t(0xDE00)}},
                              {"\xE6\x97", {wchar_t(0xFFFD)}},
                              {"\x80", {wchar_t(0xFFFD)}}};
    std::wstring kept = L"previous content, longer than some of the results below";
    for (const Insert& insert : inserts) {
        for (size_t length = 0; length <= 48; ++length) {
            for (size_t at = 0; at <= length; ++at) {
                std::string text;
                std::wstring expected;
                for (size_t i = 0; i < length; ++i) {
                    text += static_cast<char>('a' + i % 26);
                    expected += static_cast<wchar_t>('a' + i % 26);
                }
                text.insert(at, insert.bytes);
                expected.insert(at, insert.units);
                // An exact-size copy, so that a read past the end shows under AddressSanitizer.
                const std::vector<char> bytes(text.begin(), text.end());
                BM::UTF8ToUTF16(bytes.data(), bytes.size(), kept);
                ASSERT_EQ(kept, expected)
                    << "length " << length << ", insert of " << insert.bytes.size() << " at " << at;
                ASSERT_EQ(BM::UTF8ToUTF16(bytes.data(), bytes.size()), expected);
                ASSERT_EQ(BM::UTF8StringToUTF16String(text), expected);
            }
        }
    }
}

}  // namespace
