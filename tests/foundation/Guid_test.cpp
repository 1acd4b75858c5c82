/*
 * Holds the 16-byte GUID to its text forms in both directions. Expected bytes come from tables and
 * from a written-out scanf model whose field widths the parser has to follow. The plain form in
 * narrow characters has its own readers, which are compared with the wide reading of the same
 * text. Two states must stay apart throughout: the empty GUID without 16 bytes and the GUID of
 * sixteen zero bytes print alike, but only the first is null.
 */
#include <portway/Guid.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/GuidText.h"
#include "support/WideScanfReference.h"

namespace {

using BM::CGuid;
using Bytes = std::vector<uint8_t>;

// The first three fields are stored lowest byte first, the last eight bytes in text order:
// 0123abcd becomes cd ab 23 01 and 4567 becomes 67 45, while 0123 in the fourth group stays 01 23.
const Bytes kSample = {0xcd, 0xab, 0x23, 0x01, 0x67, 0x45, 0xef, 0x89,
                       0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
constexpr const wchar_t* kSampleText = L"0123abcd-4567-89ef-0123-456789abcdef";

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// The byte vector is the sole data beside the vtable pointer, and its own size depends on the
// standard library in use.
static_assert(std::is_polymorphic_v<CGuid>);
static_assert(sizeof(CGuid) == sizeof(void*) + sizeof(Bytes), "host layout: vptr, bytes");

TEST(Guid, EmptyGuidPrintsAsAllZeros) {
    const CGuid empty;
    EXPECT_TRUE(empty.IsNull());
    EXPECT_TRUE(empty.GetBytes().empty());
    // Zeros have no letter case, so the second flag must make no difference here; the first still
    // adds braces.
    const wchar_t* plain = L"00000000-0000-0000-0000-000000000000";
    const wchar_t* braced = L"{00000000-0000-0000-0000-000000000000}";
    EXPECT_EQ(empty.ToString(false, false), plain);
    EXPECT_EQ(empty.ToString(false, true), plain);
    EXPECT_EQ(empty.ToString(true, false), braced);
    EXPECT_EQ(empty.ToString(true, true), braced);

    CGuid odd;  // any byte count but 16 is empty
    // The bytes are nonzero, so printing what is stored would show up against the expected zeros.
    odd.SetBytes(Bytes(15, 0x11));
    EXPECT_TRUE(odd.IsNull());
    EXPECT_EQ(odd.ToString(), plain);
}

TEST(Guid, PrintsTheFourForms) {
    CGuid guid;
    guid.SetBytes(kSample);
    EXPECT_FALSE(guid.IsNull());
    EXPECT_EQ(guid.ToString(false, false), L"0123abcd-4567-89ef-0123-456789abcdef");
    EXPECT_EQ(guid.ToString(true, false), L"{0123abcd-4567-89ef-0123-456789abcdef}");
    EXPECT_EQ(guid.ToString(true, true), L"{0123ABCD-4567-89EF-0123-456789ABCDEF}");
    EXPECT_EQ(guid.ToString(false, true), L"0123ABCD-4567-89EF-0123-456789ABCDEF");
}

struct ParseCase {
    const wchar_t* text;
    Bytes expected;  // empty: the empty GUID
};

std::ostream& operator<<(std::ostream& out, const ParseCase& c) {
    return out << '"' << Narrow(c.text) << '"';
}

TEST(Guid, ParsesUnderScanfRules) {
    const Bytes zeros(16, 0);
    const ParseCase cases[] = {
        {kSampleText, kSample},
        {L"0123ABCD-4567-89EF-0123-456789ABCDEF", kSample},
        {L"{0123abcd-4567-89ef-0123-456789abcdef}", kSample},
        {L"{0123AbCd-4567-89eF-0123-456789aBcDeF}", kSample},
        {L"00000000-0000-0000-0000-000000000000", zeros},
        // a "0x" prefix, white space and a sign count towards a field's width
        {L"0x23abcd-4567-89ef-0123-456789abcdef",
         {0xcd, 0xab, 0x23, 0, 0x67, 0x45, 0xef, 0x89, 1, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd,
          0xef}},
        {L" 123abcd-4567-89ef-0123-456789abcdef",
         {0xcd, 0xab, 0x23, 1, 0x67, 0x45, 0xef, 0x89, 1, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd,
          0xef}},
        {L"-0000001-4567-89ef-0123-456789abcdef",
         {0xff, 0xff, 0xff, 0xff, 0x67, 0x45, 0xef, 0x89, 1, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd,
          0xef}},
        {L"0123abcd--001-89ef-0123-456789abcdef",
         {0xcd, 0xab, 0x23, 1, 0xff, 0xff, 0xef, 0x89, 1, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd,
          0xef}},
        // nothing after the last field is examined, and a field may end early
        {L"0123abcd-4567-89ef-0123-456789abcdeX",
         {0xcd, 0xab, 0x23, 1, 0x67, 0x45, 0xef, 0x89, 1, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xe}},
        {L"+0123abcd-4567-89ef-0123-456789abcde", {}},   // "+0123abc", then "d" for "-"
        {L"{0123abcd-4567-89ef-0123-456789abcdef", {}},  // 37 characters
        {L"0123abcd-4567-89ef-0123-456789abcdef0", {}},
        {L"0123abcd-4567-89ef-0123-456789abcde", {}},
        {L"{0123abcd-4567-89ef-0123-456789abcdef)", {}},
        {L"(0123abcd-4567-89ef-0123-456789abcdef}", {}},
        {L"0123abcd-4567-89ef-0123-456789abcdef}}", {}},
        {L"0123abcg-4567-89ef-0123-456789abcdef", {}},
        {L"0123abcd-4567-89ef-0123-4567g9abcdef", {}},
        {L"0123abcd_4567-89ef-0123-456789abcdef", {}},
        {L"0123abcd-4567-89ef-0123+456789abcdef", {}},
        {L"", {}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c);
        CGuid guid;
        guid.SetBytes(kSample);  // a failed parse must not keep the old value
        guid.Parse(c.text);
        EXPECT_EQ(guid.GetBytes(), c.expected);
        // IsNull must go by the number of bytes and not by their content, or the row of sixteen
        // zeros would fail here.
        EXPECT_EQ(guid.IsNull(), c.expected.empty());
    }
}

TEST(Guid, ParseAgreesWithWideScanfOnMutatedTexts) {
    // The wide scanf rules (written out in the test support, since C runtimes do not agree at
    // the edges) are the reference for the scanning: each text is a valid one with a few
    // characters replaced by ones that matter to scanf.
    std::vector<uint32_t> f;
    EXPECT_EQ(testsupport::ScanLikeWideScanf(L"0x", L"%02hhx", f), 1);
    EXPECT_EQ(f, std::vector<uint32_t>{0});  // a prefix without digits reads as 0
    // Minus one in an 8-bit field is 0xFF. The next hyphen matches the literal, and the prefix is
    // taken with a capital X too.
    EXPECT_EQ(testsupport::ScanLikeWideScanf(L"-1-0Xf", L"%02hhx-%04hx", f), 2);
    EXPECT_EQ(f, (std::vector<uint32_t>{0xFF, 0xF}));  // negated in the unsigned type
    EXPECT_EQ(testsupport::ScanLikeWideScanf(L"0x12345", L"%04hx", f), 1);
    EXPECT_EQ(f, std::vector<uint32_t>{0x12});  // the prefix counts towards the width
    EXPECT_EQ(testsupport::ScanLikeWideScanf(L"g", L"%02hhx", f), 0);
    const std::wstring seeds[] = {L"0123abcd-4567-89ef-0123-456789abcdef",
                                  L"{0123ABCD-4567-89EF-0123-456789ABCDEF}"};
    const wchar_t alphabet[] = L"0123456789abcdefABCDEF+- \txXg{}";
    std::mt19937 random(4122);
    for (int i = 0; i < 50000; ++i) {
        std::wstring text = seeds[i % 2];
        for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n) {
            text[random() % text.size()] = alphabet[random() % (std::size(alphabet) - 1)];
        }
        // Stays empty unless all eleven fields are read, and then demands that the parser refuse
        // the text.
        Bytes expected;
        const bool braced = text.front() == L'{';
        // A 36-character text is scanned whatever it ends in, a longer one needs both braces. So
        // {123abcd-4567-89ef-0123-456789abcdef, 36 characters long, reads in full: its first field
        // ends early at the hyphen, and the missing closing brace is never compared.
        if (text.size() == 36 || (braced && text.back() == L'}')) {
            const int read = testsupport::ScanLikeWideScanf(
                text,
                braced ? L"{%08x-%04hx-%04hx-%02hhx%02hhx-%02hhx%02hhx%02hhx%02hhx%02hhx%02hhx}"
                       : L"%08x-%04hx-%04hx-%02hhx%02hhx-%02hhx%02hhx%02hhx%02hhx%02hhx%02hhx",
                f);
            if (read == 11) {
                // Shifts split each number from its lowest byte up, whatever the byte order of the
                // machine: 0x0123abcd gives cd, ab, 23, 01. The eight fields after these are
                // single bytes, already in storage order.
                expected = {static_cast<uint8_t>(f[0]),       static_cast<uint8_t>(f[0] >> 8),
                            static_cast<uint8_t>(f[0] >> 16), static_cast<uint8_t>(f[0] >> 24),
                            static_cast<uint8_t>(f[1]),       static_cast<uint8_t>(f[1] >> 8),
                            static_cast<uint8_t>(f[2]),       static_cast<uint8_t>(f[2] >> 8)};
                for (size_t k = 3; k < 11; ++k) expected.push_back(static_cast<uint8_t>(f[k]));
            }
        }
        CGuid actual;
        actual.Parse(text);
        ASSERT_EQ(actual.GetBytes(), expected) << Narrow(text);
    }
}

// The plain form read from bytes, as the JSON reader reads it, against the same read of the
// wide text: every byte value at every position of valid texts, then a few bytes at a time.
TEST(Guid, PlainFormOfBytesReadsAsItsWideText) {
    // Lower, upper and mixed case, each exactly 36 characters long; the narrow reader is handed a
    // pointer without a length, so shorter texts must not reach it.
    const std::string seeds[] = {"0123abcd-4567-89ef-0123-456789abcdef",
                                 "0123ABCD-4567-89EF-0123-456789ABCDEF",
                                 "9aF0bE1d-C2a3-D4b5-e6F7-08192a3B4c5D"};
    const auto agree = [](const std::string& text) {
        std::wstring wide;  // each byte as the unit of its value
        // The step through unsigned char matters where char is signed: byte 0xE6 would otherwise
        // be sign-extended and no longer be the unit 0xE6.
        for (const char c : text) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
        uint8_t fromBytes[16] = {};
        uint8_t fromWide[16] = {};
        const bool bytesRead = BM::ParsePlainGuidText(text.data(), fromBytes);
        // Acceptance has to match first. The arrays are compared after success only, so what a
        // refused text leaves in them is left open.
        ASSERT_EQ(bytesRead, BM::ParsePlainGuidText<wchar_t>(wide.data(), fromWide));
        if (bytesRead) {
            ASSERT_EQ(Bytes(fromBytes, fromBytes + 16), Bytes(fromWide, fromWide + 16));
        }
        // Both ways of reading the digits, whichever the machine takes.
        if (text[8] == '-' && text[13] == '-' && text[18] == '-' && text[23] == '-') {
            // The digit readers are called only with the four hyphens in place. What remains to be
            // refused is a wrong digit, so their answer must equal that of the whole reader.
            uint8_t byWords[16] = {};
            ASSERT_EQ(BM::Detail::GuidDigitsWords(text.data(), byWords), bytesRead);
            if (bytesRead) {
                ASSERT_EQ(Bytes(byWords, byWords + 16), Bytes(fromWide, fromWide + 16));
            }
#if PORTWAY_HAVE_SSE2
            uint8_t byBlocks[16] = {};
            ASSERT_EQ(BM::Detail::GuidDigitsSse2(text.data(), byBlocks), bytesRead);
            if (bytesRead) {
                ASSERT_EQ(Bytes(byBlocks, byBlocks + 16), Bytes(fromWide, fromWide + 16));
            }
#endif
        }
    };
    for (const std::string& seed : seeds) {
        for (size_t at = 0; at < seed.size(); ++at) {
            for (int byte = 0; byte < 256; ++byte) {
                std::string text = seed;
                text[at] = static_cast<char>(byte);
                SCOPED_TRACE(testing::Message() << seed << " with " << byte << " at " << at);
                agree(text);
                // A failed ASSERT inside the lambda returns from the lambda alone, so the loop has
                // to look for the failure and stop.
                if (testing::Test::HasFatalFailure()) return;
            }
        }
    }
    // The edges of the digit ranges, either case, and bytes whose low seven bits are a digit.
    const char alphabet[] = "/09:@AFG`afg-\x80\xB0\xC1\xE6\xFF";
    // Three of the high bytes turn into digits when the top bit is lost: 0xB0 into 0, 0xC1 into A
    // and 0xE6 into f. A reader that dropped that bit unchecked would accept them.
    std::mt19937 random(36);
    for (int i = 0; i < 20000; ++i) {
        std::string text = seeds[i % 3];
        for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n)
            text[random() % text.size()] = alphabet[random() % (std::size(alphabet) - 1)];
        SCOPED_TRACE(text);
        agree(text);
        if (testing::Test::HasFatalFailure()) return;
    }
    // Agreement would also hold if all readers erred in the same way, so one text is pinned to
    // known bytes.
    uint8_t bytes[16] = {};
    ASSERT_TRUE(BM::ParsePlainGuidText(seeds[0].data(), bytes));
    EXPECT_EQ(Bytes(bytes, bytes + 16), kSample);
}

TEST(Guid, RoundTripsThroughEveryForm) {
    CGuid original;
    original.SetBytes(kSample);
    for (const bool braces : {false, true}) {
        for (const bool uppercase : {false, true}) {
            CGuid copy;
            // Parse is not told which form it gets and has to find out from the text itself.
            copy.Parse(original.ToString(braces, uppercase));
            EXPECT_EQ(copy, original) << braces << uppercase;
        }
    }
    // Zeros survive as a value. The empty GUID does not make the same trip: it prints this very
    // text, which parses to sixteen zero bytes and is no longer null.
    CGuid zeros;
    zeros.Parse(L"00000000-0000-0000-0000-000000000000");
    EXPECT_FALSE(zeros.IsNull());
    EXPECT_EQ(zeros.ToString(), L"00000000-0000-0000-0000-000000000000");
}

TEST(Guid, CopiesAndEmptiesKeepingCapacity) {
    CGuid guid;
    guid.SetBytes(kSample);
    CGuid copy(guid);
    EXPECT_EQ(copy, guid);
    CGuid& self = copy;
    // An assignment that cleared its target before copying would lose the bytes here.
    copy = self;
    EXPECT_EQ(copy.GetBytes(), kSample);
    // Emptying has to clear the vector in place; swapping in a new one would give up the storage
    // and fail the capacity check.
    const size_t capacity = copy.GetBytes().capacity();
    copy.SetNull();
    EXPECT_TRUE(copy.IsNull());
    EXPECT_EQ(copy.GetBytes().capacity(), capacity);
    EXPECT_EQ(guid.GetBytes(), kSample);
    guid = copy;
    EXPECT_TRUE(guid.IsNull());
}

TEST(Guid, GeneratesDistinctVersionFourGuids) {
    std::set<Bytes> seen;
    for (int i = 0; i < 100; ++i) {
        const CGuid guid(true);
        ASSERT_FALSE(guid.IsNull());
        const std::wstring text = guid.ToString();
        // Position 14 opens the third group, after eight digits, a hyphen, four digits and a
        // hyphen. This relies on the default form having no braces.
        EXPECT_EQ(text[14], L'4') << Narrow(text);  // version
        // The top two bits of this digit are 10, which leaves binary 1000 to 1011, or 8 to b. The
        // default form prints lowercase, so capitals are not listed.
        EXPECT_NE(std::wstring(L"89ab").find(text[19]), std::wstring::npos)
            << Narrow(text);  // variant
        EXPECT_TRUE(seen.insert(guid.GetBytes()).second) << Narrow(text);
    }
}

}  // namespace
