/*
 * Compares the conversions between UTF-8 and UTF-16, and the hex dump, with expected values built
 * here. Table-driven tests cover well-formed and ill-formed text, while two sweeps cover each
 * scalar value and a sequence at each offset of a long text. Hex and HexUnits only format the
 * actual value for a failure message. The fixture-based tests install a fault that makes a
 * conversion throw, then check the returned fallback and the reports collected by a listener on
 * the table A channel. That fault is shared state outside the fixture, so it must be cleared after
 * each test.
 */
#include <portway/Strings.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/DiagnosticChannel.h"
#include "foundation/TextEncoding.h"

namespace {

using ::testing::IsEmpty;

// Stores one element per value and never joins surrogates, so a pair stays two elements even where
// wchar_t has 32 bits. Where it has 16 bits the cast would cut a value above 0xFFFF, so such
// values belong behind a sizeof check.
std::wstring Units(std::initializer_list<uint32_t> units) {
    std::wstring text;
    for (uint32_t u : units) text.push_back(static_cast<wchar_t>(u));
    return text;
}

std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: as a signed char, 0xC3 would be negative and the shift would
    // index before the table. Here it gives 12 and 3, hence "c3 ".
    for (unsigned char b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
        out += ' ';
    }
    return out;
}

std::string HexUnits(const std::wstring& text) {
    std::string out;
    // A 32-bit element prints as up to eight digits; with the space and the terminator that is 10
    // chars.
    char buffer[16];
    for (wchar_t c : text) {
        std::snprintf(buffer, sizeof buffer, "%04x ", static_cast<unsigned>(c));
        out += buffer;
    }
    return out;
}

TEST(StringsTest, WellFormedTextRoundTrips) {
    struct Case {
        const char* name;
        std::string utf8;
        std::wstring utf16;
    };
    const std::string longAscii(1000, 'a');
    std::string longMixed8;
    std::wstring longMixed16;
    for (int i = 0; i < 400; ++i) {  // past the stack buffer in both directions
        // Each turn adds 2 + 2 + 3 + 4 = 11 bytes here and 6 units below, so the texts end at 4400
        // bytes and 2400 units.
        longMixed8 += "ab\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80";
        longMixed16 += Units({'a', 'b', 0xE9, 0x65E5, 0xD83D, 0xDE00});
    }
    // The edge cases hold the first and last code point of each encoded length, such as U+0080 and
    // U+07FF for two bytes, plus U+D7FF and U+E000 on either side of the surrogates. The text with
    // a NUL needs an explicit length, since construction from a bare literal would stop at the
    // NUL.
    const Case cases[] = {
        {"empty", "", L""},
        {"ascii", "hello", L"hello"},
        {"ascii 8", "01234567", L"01234567"},
        {"ascii 17", "0123456789abcdefg", L"0123456789abcdefg"},
        {"nul inside", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
        {"latin", "caf\xC3\xA9", Units({'c', 'a', 'f', 0xE9})},
        {"two-byte edges", "\xC2\x80\xDF\xBF", Units({0x80, 0x7FF})},
        {"cjk", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", Units({0x65E5, 0x672C, 0x8A9E})},
        {"three-byte edges", "\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF",
         Units({0x800, 0xD7FF, 0xE000, 0xFFFF})},
        {"supplementary", "\xF0\x9F\x98\x80", Units({0xD83D, 0xDE00})},
        {"four-byte edges", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
         Units({0xD800, 0xDC00, 0xDBFF, 0xDFFF})},
        {"ascii then other",
         "abcdefgh\xC3\xA9"
         "abcdefgh",
         Units({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0xE9, 'a', 'b', 'c', 'd', 'e', 'f', 'g',
                'h'})},
        {"long ascii", longAscii, std::wstring(1000, L'a')},
        {"long mixed", longMixed8, longMixed16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring wide = BM::UTF8StringToUTF16String(c.utf8);
        EXPECT_EQ(wide, c.utf16) << HexUnits(wide);
        // Starts from the table's text, not from the result above, so that two errors that cancel
        // each other cannot pass.
        const std::string narrow = BM::UTF16StringToUTF8String(c.utf16);
        EXPECT_EQ(narrow, c.utf8) << Hex(narrow);
    }
}

TEST(StringsTest, EveryScalarValueSurvivesUtf8ToUtf16AndBack) {
    // Built by hand from the encoding rules, independent of the codec under test.
    std::string all;
    size_t expectedUnits = 0;
    for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
        // Surrogates are not scalar values and have no well-formed UTF-8, so they would come back
        // as replacements and break the round trip.
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        if (cp < 0x80) {
            all += static_cast<char>(cp);
        } else if (cp < 0x800) {
            all += static_cast<char>(0xC0 | (cp >> 6));
            all += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            all += static_cast<char>(0xE0 | (cp >> 12));
            all += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            all += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            // The lead byte takes the top three bits and each continuation byte six more: U+1F600
            // gives F0, then 0x1F, 0x18 and 0 under 0x80, which is F0 9F 98 80.
            all += static_cast<char>(0xF0 | (cp >> 18));
            all += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            all += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            all += static_cast<char>(0x80 | (cp & 0x3F));
        }
        // Code points from U+10000 up need a surrogate pair. The total is 63488 + 2 * 1048576 =
        // 2160640 units.
        expectedUnits += cp < 0x10000 ? 1 : 2;
    }
    const std::wstring wide = BM::UTF8StringToUTF16String(all);
    EXPECT_EQ(wide.size(), expectedUnits);
    // The only U+FFFD is the character itself, after the 0x800 surrogates that were left out.
    EXPECT_EQ(wide.find(static_cast<wchar_t>(0xFFFD)), 0xFFFDu - 0x800u);
    // A second hit would be a valid sequence that the decoder had rejected.
    EXPECT_EQ(wide.find(static_cast<wchar_t>(0xFFFD), 0xFFFDu - 0x800u + 1), std::wstring::npos);
    // A plain comparison, because EXPECT_EQ would print both strings on a mismatch, and they hold
    // over four million bytes.
    EXPECT_TRUE(BM::UTF16StringToUTF8String(wide) == all);
}

TEST(StringsTest, LongTextsConvertAlikeWhereverASequenceFalls) {
    // Long texts are converted piecewise: a sequence or pair at any offset must come out whole,
    // and a broken one must not swallow its neighbours.
    for (size_t offset = 0; offset < 2100; ++offset) {
        const std::string pad(offset, 'a');
        const std::wstring widePad(offset, L'a');
        const std::string emoji = "\xF0\x9F\x98\x80";
        const std::wstring pair = Units({0xD83D, 0xDE00});
        // Padding and tail always add up to 2100, so only the position of the sequence changes.
        // The tail keeps at least one 'b', so the cut sequence is always followed by a byte that
        // must survive.
        const std::string tail(2100 - offset, 'b');
        const std::wstring wideTail(2100 - offset, L'b');
        if (BM::UTF8StringToUTF16String(pad + emoji + tail) != widePad + pair + wideTail ||
            BM::UTF16StringToUTF8String(widePad + pair + wideTail) != pad + emoji + tail ||
            BM::UTF8StringToUTF16String(pad + "\xF0\x9F\x98" + tail) !=
                widePad + Units({0xFFFD}) + wideTail) {
            // Stops at the first bad offset, as one defect could otherwise report up to 2100
            // failures.
            ADD_FAILURE() << "at offset " << offset;
            break;
        }
    }
}

TEST(StringsTest, IllFormedUtf8BecomesOneReplacementPerMaximalSubpart) {
    constexpr uint32_t R = 0xFFFD;
    struct Case {
        const char* name;
        std::string utf8;
        std::wstring utf16;
    };
    // Bytes that begin a valid sequence are replaced together, so E2 82 gives one U+FFFD. A byte
    // that cannot follow its lead is judged anew: 80 is not allowed after E0, so E0 80 AF gives
    // three. Some literals are split because a hex escape swallows all hex digits behind it, and
    // "\x82A" would be a single escape.
    const Case cases[] = {
        {"lone continuation", "\x80", Units({R})},
        {"C0 overlong", "\xC0\xAF", Units({R, R})},
        {"C1 overlong", "\xC1\xBF", Units({R, R})},
        {"E0 overlong", "\xE0\x80\xAF", Units({R, R, R})},
        {"F0 overlong", "\xF0\x8F\xBF\xBF", Units({R, R, R, R})},
        {"encoded surrogate", "\xED\xA0\x80", Units({R, R, R})},
        {"above U+10FFFF", "\xF4\x90\x80\x80", Units({R, R, R, R})},
        {"F5 lead", "\xF5\x80", Units({R, R})},
        {"FE FF", "\xFE\xFF", Units({R, R})},
        {"two-byte cut at end", "a\xC3", Units({'a', R})},
        {"three-byte cut at end", "\xE2\x82", Units({R})},
        {"three-byte cut by ascii",
         "\xE2\x82"
         "A",
         Units({R, 'A'})},
        {"four-byte cut by ascii", "\xF0\x9F\x98x", Units({R, 'x'})},
        {"four-byte cut by a lead", "\xF0\x9F\xC3\xA9", Units({R, 0xE9})},
        {"bad byte after an ascii run", "abcdefgh\x80ijklmnop",
         Units(
             {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', R, 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p'})},
        // The example of the Unicode standard for maximal subparts.
        {"unicode example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         Units({0x61, R, R, R, 0x62, R, 0x63, R, R, 0x64})},
    };
    // Checked in one direction only, since a replacement no longer tells which bytes it stood for.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring wide = BM::UTF8StringToUTF16String(c.utf8);
        EXPECT_EQ(wide, c.utf16) << HexUnits(wide);
    }
}

TEST(StringsTest, IllFormedUtf16AndWideElementsEncodeByCodePoint) {
    const std::string kR = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::wstring utf16;
        std::string utf8;
    };
    // Each unpaired surrogate gives its own U+FFFD. In high, high, low only the first is unpaired;
    // the second must still join the low one. A vector, unlike the arrays of the other tests, can
    // grow by the cases below.
    std::vector<Case> cases = {
        {"lone high", Units({0xD800}), kR},
        {"lone low", Units({0xDC00}), kR},
        {"high at end", Units({'a', 0xD83D}), "a" + kR},
        {"high then ascii", Units({0xD83D, 'a'}), kR + "a"},
        {"high then high then low", Units({0xD83D, 0xD83D, 0xDE00}), kR + "\xF0\x9F\x98\x80"},
        {"reversed pair", Units({0xDE00, 0xD83D}), kR + kR},
        {"surrogate inside an ascii run",
         Units({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0xDC00, 'i'}), "abcdefgh" + kR + "i"},
    };
    // Only a 32-bit element can hold these values; with 16 bits 0x1F600 would be cut to 0xF600 and
    // test something else.
    if constexpr (sizeof(wchar_t) == 4) {
        cases.push_back({"UTF-32 element", Units({0x1F600}), "\xF0\x9F\x98\x80"});
        cases.push_back({"largest element", Units({0x10FFFF}), "\xF4\x8F\xBF\xBF"});
        cases.push_back({"beyond U+10FFFF", Units({0x110000, 'z'}), kR + "z"});
        // Becomes -1 where wchar_t is signed, so an upper bound checked on the signed value alone
        // would let it through.
        cases.push_back({"negative element", Units({0xFFFFFFFF}), kR});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string narrow = BM::UTF16StringToUTF8String(c.utf16);
        EXPECT_EQ(narrow, c.utf8) << Hex(narrow);
    }
}

TEST(StringsTest, HexDumpWritesTwoLowerCaseDigitsPerByte) {
    // The 0x0A shows that a leading zero is kept, and the counts below show that the length
    // argument, not the array, sets the end.
    const uint8_t bytes[] = {0x00, 0x0A, 0xFF, 0x7B};
    EXPECT_EQ(BM::HexDump(bytes, 3), L"000aff");
    EXPECT_EQ(BM::HexDump(bytes, 4), L"000aff7b");
    EXPECT_EQ(BM::HexDump(bytes, 0), L"");
}

// An allocation failure with a text of its own: the reports carry the exception's text, and each
// standard library spells std::bad_alloc's differently.
struct AllocationFault : std::bad_alloc {
    const char* what() const noexcept override { return "allocation fault"; }
};

// Records the table A channel's reports while a fault makes the conversions fail.
class ConversionFailureTest : public ::testing::Test {
protected:
    class Listener final : public BM::IDiagnostic {
    public:
        // Owns copies of the strings, so a report can be checked after the call that delivered it
        // has returned.
        struct Report {
            std::string file, function;
            unsigned id;
            std::wstring text;
        };
        std::vector<Report> reports;
        // Errors are the only level switched on, as conversion failures arrive through
        // OutputError.
        bool IsErrorEnabled() override { return true; }
        void OutputError(const char* file, const char* function, unsigned, unsigned id,
                         const wchar_t* text) override {
            reports.push_back(Report{file, function, id, text});
        }
        bool IsWarningEnabled() override { return false; }
        void OutputWarning(const char*, const char*, unsigned, unsigned, const wchar_t*) override {}
        bool IsInfoEnabled() override { return false; }
        void OutputInfo(const char*, const char*, unsigned, unsigned, const wchar_t*) override {}
        bool IsTraceEnabled() override { return false; }
        void OutputTrace(const char*, const char*, unsigned, unsigned, const wchar_t*) override {}
        bool IsDebugEnabled() override { return false; }
        void OutputDebug(const char*, const char*, unsigned, unsigned, const wchar_t*) override {}
        BM::ITranslator* GetTranslator() override { return nullptr; }
    };

    void SetUp() override { BM::TableAChannel().AttachListener(listener_); }
    void TearDown() override {
        // Runs even when an ASSERT has ended the test early. A fault left in place would make
        // conversions in later tests fail.
        BM::SetConversionFaultForTest(nullptr);
        // The last test has already detached the listener itself, so detaching twice must be
        // harmless.
        BM::TableAChannel().DetachListener(listener_);
    }

    // GoogleTest builds a new fixture for each test, so the reports start empty.
    Listener listener_;
};

TEST_F(ConversionFailureTest, Utf16ToUtf8FallsBackAndReportsTheCause) {
    BM::SetConversionFaultForTest([] { throw AllocationFault(); });
    EXPECT_EQ(BM::UTF16StringToUTF8String(L"AB"), "(?\?\?)");
    // ASSERT rather than EXPECT, because the element is read next.
    ASSERT_EQ(listener_.reports.size(), 1u);
    const Listener::Report& report = listener_.reports[0];
    EXPECT_EQ(report.file, "BMSysLayer/WinOnly/StringsWin");
    EXPECT_EQ(report.function, "BM::UTF16StringToUTF8String");
    EXPECT_EQ(report.id, 4096u);
    // As many bytes of the input's storage as it has code units.
    EXPECT_EQ(report.text,
              L"UTF16 to UTF8 conversion failure - cause: allocation fault ([AB] - 4100)");
}

// Writers that place the bytes themselves meet the fault in the encoder, not in their own code.
TEST_F(ConversionFailureTest, TheWritersEncoderMeetsTheFaultToo) {
    // A plain std::bad_alloc will do here, as this test does not compare the report's text.
    BM::SetConversionFaultForTest([] { throw std::bad_alloc(); });
    const std::wstring text = L"\u00e9x";
    char out[2 * BM::kUtf8BytesPerElement];
    const size_t written = BM::EncodeUtf8Text(text.data(), text.size(), out);
    EXPECT_EQ(std::string(out, written), "\xEF\xBF\xBD\xEF\xBF\xBD");
    ASSERT_EQ(listener_.reports.size(), 1u);
    EXPECT_EQ(listener_.reports[0].function, "BM::UTF16StringToUTF8String");
    EXPECT_EQ(listener_.reports[0].id, 4096u);
}

TEST_F(ConversionFailureTest, Utf8ToUtf16UsesItsOwnMessageForEveryCause) {
    BM::SetConversionFaultForTest([] { throw std::runtime_error("boom"); });
    EXPECT_EQ(BM::UTF8StringToUTF16String("abc"), L"(?\?\?)");
    // Replaces the previous fault. An int is not a std::exception and has no text, so the cause is
    // reported as "unknown".
    BM::SetConversionFaultForTest([] { throw 7; });
    EXPECT_EQ(BM::UTF8StringToUTF16String("\xC3\xA9"), L"(?\?\?)");
    ASSERT_EQ(listener_.reports.size(), 2u);
    EXPECT_EQ(listener_.reports[0].function, "BM::UTF8StringToUTF16String");
    EXPECT_EQ(listener_.reports[0].id, 4097u);
    EXPECT_EQ(listener_.reports[0].text,
              L"UTF8 to UTF16 conversion failure - cause: boom ([abc] - 616263)");
    EXPECT_EQ(listener_.reports[1].id, 4097u);
    // The brackets show each input byte widened to one element, not decoded, so C3 A9 appears as
    // two characters.
    EXPECT_EQ(listener_.reports[1].text,
              std::wstring(L"UTF8 to UTF16 conversion failure - cause: unknown ([") +
                  wchar_t{0xC3} + wchar_t{0xA9} + L"] - c3a9)");
}

TEST_F(ConversionFailureTest, TheDumpStopsAtSixtyBytes) {
    BM::SetConversionFaultForTest([] { throw AllocationFault(); });
    const std::string input(100, 'z');
    EXPECT_EQ(BM::UTF8StringToUTF16String(input), L"(?\?\?)");
    const std::wstring wideInput(100, L'z');
    EXPECT_EQ(BM::UTF16StringToUTF8String(wideInput), "(?\?\?)");
    ASSERT_EQ(listener_.reports.size(), 2u);
    std::wstring narrowDump;
    for (int i = 0; i < 60; ++i) narrowDump += L"7a";
    // Only the dump is cut, to 60 bytes or 120 digits; the text in brackets keeps all 100
    // characters.
    EXPECT_EQ(listener_.reports[0].text,
              L"UTF8 to UTF16 conversion failure - cause: "
              L"allocation fault ([" +
                  std::wstring(100, L'z') + L"] - " + narrowDump + L")");
    // 60 bytes of wide storage: the first 60 / sizeof(wchar_t) elements, little-endian.
    std::wstring wideDump;
    for (size_t i = 0; i < 60 / sizeof(wchar_t); ++i) {
        // Each element is 7a followed by zero bytes: 15 times 7a000000 with a 32-bit wchar_t, 30
        // times 7a00 with a 16-bit one, 120 digits either way.
        wideDump += L"7a" + std::wstring(2 * (sizeof(wchar_t) - 1), L'0');
    }
    const std::wstring& text = listener_.reports[1].text;
    // Without this check a shorter text would make the unsigned subtraction below wrap, and substr
    // would throw.
    ASSERT_GE(text.size(), wideDump.size() + 1);
    EXPECT_EQ(text.substr(text.size() - wideDump.size() - 1), wideDump + L")");
}

TEST_F(ConversionFailureTest, WithoutAWillingListenerTheFallbackIsSilent) {
    BM::TableAChannel().DetachListener(listener_);
    BM::SetConversionFaultForTest([] { throw std::bad_alloc(); });
    EXPECT_EQ(BM::UTF16StringToUTF8String(L"x"), "(?\?\?)");
    EXPECT_EQ(BM::UTF8StringToUTF16String("x"), L"(?\?\?)");
    EXPECT_THAT(listener_.reports, IsEmpty());
    // Clearing the fault must bring back normal conversion at once; a failure leaves nothing
    // behind.
    BM::SetConversionFaultForTest(nullptr);
    EXPECT_EQ(BM::UTF16StringToUTF8String(L"x"), "x");
}

}  // namespace
