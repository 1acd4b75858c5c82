#include "json/JsonValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "json/JsonScanner.h"
#include "json/Reports.h"
#include "support/RecordingOutput.h"
#include "support/VtableSlot.h"

namespace {

using test::InterfaceSlot;

// Pins the position of each virtual function, so that adding, removing or moving one in the class
// shows up here. The typed getters come in two runs of 13 with the same order of types, which puts
// each GetItem overload 14 slots after its Get: the bool pair is at 17 and 31.
TEST(JsonValueSlots, OrderIsPinned) {
    using V = CJsonValue;
    EXPECT_EQ(InterfaceSlot(&V::GetVersion), 1);
    EXPECT_EQ(InterfaceSlot(&V::FindItem), 2);
    EXPECT_EQ(InterfaceSlot(&V::ReadFrom), 3);
    EXPECT_EQ(InterfaceSlot(&V::GetSerializedData), 4);
    // The casts pick one overload, because &V::Get alone is ambiguous. They spell out the full
    // signature, so a changed parameter type or a dropped const stops the test from compiling.
    EXPECT_EQ(InterfaceSlot(static_cast<bool (V::*)(std::wstring&) const>(&V::Get)), 5);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (V::*)(std::string&) const>(&V::Get)), 6);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (V::*)(const char*&) const>(&V::Get)), 7);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (V::*)(double&) const>(&V::Get)), 8);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (V::*)(float&) const>(&V::Get)), 9);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (V::*)(uint64_t&) const>(&V::Get)), 10);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (V::*)(int64_t&) const>(&V::Get)), 11);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (V::*)(uint32_t&) const>(&V::Get)), 12);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (V::*)(int32_t&) const>(&V::Get)), 13);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (V::*)(uint16_t&) const>(&V::Get)), 14);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (V::*)(int16_t&) const>(&V::Get)), 15);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (V::*)(uint8_t&) const>(&V::Get)), 16);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (V::*)(bool&) const>(&V::Get)), 17);
    EXPECT_EQ(InterfaceSlot(&V::GetItemSerializedData), 18);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (V::*)(const char*, std::wstring&)>(&V::GetItem)), 19);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (V::*)(const char*, std::string&)>(&V::GetItem)), 20);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (V::*)(const char*, const char*&)>(&V::GetItem)), 21);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (V::*)(const char*, double&)>(&V::GetItem)), 22);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (V::*)(const char*, float&)>(&V::GetItem)), 23);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (V::*)(const char*, uint64_t&)>(&V::GetItem)), 24);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (V::*)(const char*, int64_t&)>(&V::GetItem)), 25);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (V::*)(const char*, uint32_t&)>(&V::GetItem)), 26);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (V::*)(const char*, int32_t&)>(&V::GetItem)), 27);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (V::*)(const char*, uint16_t&)>(&V::GetItem)), 28);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (V::*)(const char*, int16_t&)>(&V::GetItem)), 29);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (V::*)(const char*, uint8_t&)>(&V::GetItem)), 30);
    EXPECT_EQ(InterfaceSlot(static_cast<bool (V::*)(const char*, bool&)>(&V::GetItem)), 31);
    // CJsonString adds GetText after everything it inherits, so its slot moves whenever the base
    // class gains or loses a virtual function.
    EXPECT_EQ(InterfaceSlot(&CJsonString::GetText), 32);
}

class JsonValueTest : public ::testing::Test {
protected:
    // Parses text; the text must outlive the returned tree (source spans point into it).
    std::unique_ptr<CJsonObject> Parse(const std::string& text) {
        // The scanner ends with this function, while the tree lives on in the caller.
        CJsonScanner scanner;
        auto root = scanner.Scan(text.data(), text.size());
        // A failed expectation does not leave the function, so a null root can still be returned.
        // The tests therefore check it again with ASSERT_NE before they use it.
        EXPECT_NE(root, nullptr) << text;
        return root;
    }

    test::ScopedDiagnostics diagnostics_;
};

// Reads member "v" as T; nullopt when the getter fails, which must also leave T() behind.
template <typename T>
std::optional<T> ItemAs(CJsonObject& root) {
    T value{};
    // Arithmetic outputs start at 77, which is true for bool, so that a getter that fails without
    // writing is caught by the comparison with T() below. Strings start out empty.
    if constexpr (std::is_arithmetic_v<T>) value = T(77);
    if (root.GetItem("v", value)) return value;
    EXPECT_EQ(value, T()) << "a failed getter clears its output";
    return std::nullopt;
}

// One number token and what each getter must make of it; nullopt means that the getter has to
// fail.
struct NumberCase {
    const char* json;
    std::optional<double> asDouble;
    std::optional<float> asFloat;
    std::optional<uint64_t> asU64;
    std::optional<int64_t> asI64;
    std::optional<uint32_t> asU32;
    std::optional<int32_t> asI32;
    std::optional<uint16_t> asU16;
    std::optional<int16_t> asI16;
    std::optional<uint8_t> asU8;
    std::optional<bool> asBool;
};

// A short name keeps the table's columns narrow, and nullopt converts to an optional of any type.
constexpr auto no = std::nullopt;
constexpr uint64_t kU64Max = std::numeric_limits<uint64_t>::max();
constexpr int64_t kI64Max = std::numeric_limits<int64_t>::max();
// The smallest value cannot be written as a plain literal: the minus sign is applied to
// 9223372036854775808, which does not fit a signed 64-bit type.
constexpr int64_t kI64Min = std::numeric_limits<int64_t>::min();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST_F(JsonValueTest, NumbersConvertOnRequestWithRangeChecksPerType) {
    // The rows sit on both sides of each type's limits, such as 65535 and 65536 for 16 bits. A
    // minus sign rules out the unsigned getters even for "-0", and a point or exponent rules out
    // every integer getter, even for "1.". In this table bool succeeds exactly where uint64_t does
    // and is true for anything but 0. Float refuses 3.5e38 as too large but takes 1e-50 as 0,
    // whereas double refuses both 1e999 and 1e-999.
    const NumberCase cases[] = {
        // json                    double    float    u64      i64      u32  i32  u16  i16  u8 bool
        {"0", 0.0, 0.0f, 0u, 0, 0u, 0, 0, 0, 0, false},
        {"255", 255.0, 255.0f, 255u, 255, 255u, 255, 255, 255, 255, true},
        {"300", 300.0, 300.0f, 300u, 300, 300u, 300, 300, 300, no, true},
        {"-1", -1.0, -1.0f, no, -1, no, -1, no, -1, no, no},
        {"+5", 5.0, 5.0f, 5u, 5, 5u, 5, 5, 5, 5, true},
        {"-0", -0.0, -0.0f, no, 0, no, 0, no, 0, no, no},
        {"65535", 65535.0, 65535.0f, 65535u, 65535, 65535u, 65535, 65535, no, no, true},
        {"32767", 32767.0, 32767.0f, 32767u, 32767, 32767u, 32767, 32767, 32767, no, true},
        {"-32768", -32768.0, -32768.0f, no, -32768, no, -32768, no, -32768, no, no},
        {"-32769", -32769.0, -32769.0f, no, -32769, no, -32769, no, no, no, no},
        {"65536", 65536.0, 65536.0f, 65536u, 65536, 65536u, 65536, no, no, no, true},
        {"2147483647", 2147483647.0, 2147483647.0f, 2147483647u, 2147483647, 2147483647u,
         2147483647, no, no, no, true},
        {"2147483648", 2147483648.0, 2147483648.0f, 2147483648u, 2147483648, 2147483648u, no, no,
         no, no, true},
        {"-2147483648", -2147483648.0, -2147483648.0f, no, -2147483648LL, no, INT32_MIN, no, no, no,
         no},
        {"-2147483649", -2147483649.0, -2147483649.0f, no, -2147483649LL, no, no, no, no, no, no},
        {"4294967295", 4294967295.0, 4294967295.0f, 4294967295u, 4294967295LL, 4294967295u, no, no,
         no, no, true},
        {"4294967296", 4294967296.0, 4294967296.0f, 4294967296u, 4294967296LL, no, no, no, no, no,
         true},
        {"9223372036854775807", 9223372036854775807.0, 9223372036854775807.0f, 9223372036854775807u,
         kI64Max, no, no, no, no, no, true},
        {"9223372036854775808", 9223372036854775808.0, 9223372036854775808.0f, 9223372036854775808u,
         no, no, no, no, no, no, true},
        {"-9223372036854775808", -9223372036854775808.0, -9223372036854775808.0f, no, kI64Min, no,
         no, no, no, no, no},
        {"18446744073709551615", 18446744073709551615.0, 18446744073709551615.0f, kU64Max, no, no,
         no, no, no, no, true},
        {"18446744073709551616", 18446744073709551616.0, 18446744073709551616.0f, no, no, no, no,
         no, no, no, no},
        {"0.5", 0.5, 0.5f, no, no, no, no, no, no, no, no},
        {"1.", 1.0, 1.0f, no, no, no, no, no, no, no, no},
        {"-2.5e3", -2500.0, -2500.0f, no, no, no, no, no, no, no, no},
        {"0x1p4", 16.0, 16.0f, no, no, no, no, no, no, no, no},
        {"3.4028234663852886e38", 3.4028234663852886e38, std::numeric_limits<float>::max(), no, no,
         no, no, no, no, no, no},
        {"3.5e38", 3.5e38, no, no, no, no, no, no, no, no, no},
        {"-3.5e38", -3.5e38, no, no, no, no, no, no, no, no, no},
        {"1e-50", 1e-50, 0.0f, no, no, no, no, no, no, no, no},
        {"-inf", -kInf, no, no, no, no, no, no, no, no, no},
        {"1e999", no, no, no, no, no, no, no, no, no, no},
        {"1e-999", no, no, no, no, no, no, no, no, no, no},
        {"12ab", no, no, no, no, no, no, no, no, no, no},
        {"--1", no, no, no, no, no, no, no, no, no, no},
        {"1.2.3", no, no, no, no, no, no, no, no, no, no},
        {"+", no, no, no, no, no, no, no, no, no, no},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE(c.json);
        const std::string text = std::string("{\"v\":") + c.json + "}";
        // Parsing must succeed for every row, even for tokens such as "--1" that no getter
        // accepts. The text is declared before the root and so is destroyed after it, as Parse()
        // requires.
        auto root = Parse(text);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(ItemAs<double>(*root), c.asDouble);
        EXPECT_EQ(ItemAs<float>(*root), c.asFloat);
        EXPECT_EQ(ItemAs<uint64_t>(*root), c.asU64);
        EXPECT_EQ(ItemAs<int64_t>(*root), c.asI64);
        EXPECT_EQ(ItemAs<uint32_t>(*root), c.asU32);
        EXPECT_EQ(ItemAs<int32_t>(*root), c.asI32);
        EXPECT_EQ(ItemAs<uint16_t>(*root), c.asU16);
        EXPECT_EQ(ItemAs<int16_t>(*root), c.asI16);
        EXPECT_EQ(ItemAs<uint8_t>(*root), c.asU8);
        EXPECT_EQ(ItemAs<bool>(*root), c.asBool);
        // Numbers are never strings.
        EXPECT_EQ(ItemAs<std::string>(*root), std::nullopt);
        EXPECT_EQ(ItemAs<std::wstring>(*root), std::nullopt);
    }
}

TEST_F(JsonValueTest, NumberTokensEndAtTheFirstEndingByteWhereverItFalls) {
    // Tokens of every length up to past two 16-byte blocks, a control byte that ends nothing
    // inside some, each ending byte behind them, near the end of the text and far from it.
    const std::string enders[] = {" ", "\t", "\n", "\v", "\f", "\r", ",", "}", "]"};
    // Lengths 1 to 40 cover tokens shorter than one 16-byte block, exactly one or two blocks long,
    // and longer than two.
    for (size_t length = 1; length <= 40; ++length) {
        for (const bool control : {false, true}) {
            std::string token(length, '7');
            // A length of 1 is left alone, as its only byte would be replaced and the value would
            // no longer start with a digit.
            if (control && length > 1) token[length / 2] = '\x01';
            for (const std::string& ender : enders) {
                for (const bool far : {false, true}) {
                    SCOPED_TRACE(std::to_string(length) + (control ? " control " : " ") + ender +
                                 (far ? " far" : ""));
                    const std::string tail = far ? std::string(40, ' ') + "}" : "}";
                    // Each ending byte needs surroundings that make a valid document: "]" needs an
                    // array around the token, "," needs another member, and whitespace only needs
                    // the tail. With three digits, a comma and the short tail this gives
                    // {"v":777,"w":0}. For "}" the ending byte is itself the root's closing brace,
                    // so near and far are the same text.
                    const std::string text = ender == "]"   ? "{\"v\":[" + token + "]" + tail
                                             : ender == "," ? "{\"v\":" + token + ",\"w\":0" + tail
                                             : ender == "}" ? "{\"v\":" + token + "}"
                                                            : "{\"v\":" + token + ender + tail;
                    auto root = Parse(text);
                    ASSERT_NE(root, nullptr);
                    // In the "]" cases "v" is an array, and the token has to be taken out of it as
                    // its first item before the cast to a number.
                    CJsonValue* value = root->FindItem("v");
                    if (value != nullptr && value->GetKind() == CJsonValue::kArray)
                        value = value->FindItem(nullptr);
                    const auto* number = dynamic_cast<const CJsonNumber*>(value);
                    ASSERT_NE(number, nullptr);
                    EXPECT_EQ(number->GetText(), token);
                }
            }
        }
    }
}

// One string, constant or container and what each kind of getter must return. Only some of the
// numeric types are listed here.
struct ScalarCase {
    const char* json;
    std::optional<std::string> asString;
    std::optional<std::wstring> asWide;
    bool hasPointer;  // const char* getter succeeds with asString's bytes
    std::optional<double> asDouble;
    std::optional<uint8_t> asU8;
    std::optional<int16_t> asI16;
    std::optional<bool> asBool;
};

TEST_F(JsonValueTest, StringsAndConstantsConvertByTheirOwnRules) {
    // A string converts to bool only if the whole text is true or false in any letter case, so
    // "true " with its space fails. Constants read as strings give their lower-case spelling
    // whatever the source used. null succeeds as an empty string, yet fails for numbers and bool.
    // The surrogate pair becomes four UTF-8 bytes in the narrow string and two UTF-16 units in the
    // wide one.
    const ScalarCase cases[] = {
        {R"("abc")", "abc", L"abc", true, no, no, no, no},
        {R"("")", "", L"", true, no, no, no, no},
        {R"("1")", "1", L"1", true, no, no, no, no},  // a quoted number is not converted
        {R"("TRUE")", "TRUE", L"TRUE", true, no, no, no, true},
        {R"("tRuE")", "tRuE", L"tRuE", true, no, no, no, true},
        {R"("False")", "False", L"False", true, no, no, no, false},
        {R"("true ")", "true ", L"true ", true, no, no, no, no},
        {R"("caf\u00e9")", "caf\xC3\xA9", L"caf\u00e9", true, no, no, no, no},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80", std::wstring{wchar_t(0xD83D), wchar_t(0xDE00)},
         true, no, no, no, no},
        {"true", "true", L"true", false, 1.0, 1, 1, true},
        {"TRUE", "true", L"true", false, 1.0, 1, 1, true},
        {"false", "false", L"false", false, 0.0, 0, 0, false},
        {"null", "", L"", false, no, no, no, no},
        {"{}", no, no, false, no, no, no, no},
        {"[1]", no, no, false, no, no, no, no},
    };
    for (const ScalarCase& c : cases) {
        SCOPED_TRACE(c.json);
        const std::string text = std::string("{\"v\":") + c.json + "}";
        auto root = Parse(text);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(ItemAs<std::string>(*root), c.asString);
        EXPECT_EQ(ItemAs<std::wstring>(*root), c.asWide);
        // Starts as a non-null pointer, so that the check for nullptr after a failed read shows
        // that the getter cleared it. Only quoted strings deliver a pointer; constants convert to
        // std::string but not to const char*.
        const char* pointer = "not cleared";
        EXPECT_EQ(root->GetItem("v", pointer), c.hasPointer);
        if (c.hasPointer) {
            EXPECT_EQ(std::string(pointer), *c.asString);
        } else {
            EXPECT_EQ(pointer, nullptr);
        }
        EXPECT_EQ(ItemAs<double>(*root), c.asDouble);
        EXPECT_EQ(ItemAs<uint8_t>(*root), c.asU8);
        EXPECT_EQ(ItemAs<int16_t>(*root), c.asI16);
        EXPECT_EQ(ItemAs<bool>(*root), c.asBool);
    }
}

TEST_F(JsonValueTest, VersionIsTakenOutOfEveryObject) {
    const std::string text =
        "{\"a\":{},\"b\":{\"Version\":3,\"x\":1},\"c\":{\"Version\"\r\n :\n\t 4294967295 \n}}";
    auto root = Parse(text);
    ASSERT_NE(root, nullptr);
    // An object without a Version member counts as version 1, the root as well as the empty object
    // "a".
    EXPECT_EQ(root->GetVersion(), 1u);
    EXPECT_EQ(root->FindItem("a")->GetVersion(), 1u);
    CJsonValue* b = root->FindItem("b");
    EXPECT_EQ(b->GetVersion(), 3u);
    // The Version member is used up while reading: it cannot be found afterwards and does not
    // count, so "b" is left with "x" alone.
    EXPECT_EQ(b->FindItem("Version"), nullptr);
    EXPECT_EQ(static_cast<CJsonObject*>(b)->GetMemberCount(), 1u);
    // This is the largest version that fits 32 bits, with whitespace and line breaks around the
    // colon and after the number.
    EXPECT_EQ(root->FindItem("c")->GetVersion(), 4294967295u);
    // Only the exact name is special, and scalars have no version.
    auto other = Parse(R"({"version":5,"n":7})");
    EXPECT_EQ(other->GetVersion(), 1u);
    EXPECT_NE(other->FindItem("version"), nullptr);
    // A scalar answers 0, which sets it apart from an object that has no version and answers 1.
    EXPECT_EQ(other->FindItem("n")->GetVersion(), 0u);
}

TEST_F(JsonValueTest, MembersAreFoundByTheirExactBytesAndTheLastDuplicateWins) {
    const std::string text = R"({"a":1,"A":2,"":3,"a":"again","caf\u00e9":4})";
    auto root = Parse(text);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetMemberCount(), 4u);
    EXPECT_EQ(ItemAs<std::string>(*root), std::nullopt);  // no member "v"
    std::string a;
    EXPECT_TRUE(root->GetItem("a", a));
    EXPECT_EQ(a, "again");
    uint32_t number = 0;
    EXPECT_TRUE(root->GetItem("A", number));
    EXPECT_EQ(number, 2u);
    EXPECT_TRUE(root->GetItem("caf\xC3\xA9", number));
    EXPECT_EQ(number, 4u);
    // The empty name is found, but never read.
    EXPECT_NE(root->FindItem(""), nullptr);
    number = 9;
    EXPECT_FALSE(root->GetItem("", number));
    EXPECT_EQ(number, 0u);
    EXPECT_EQ(root->FindItem(nullptr), nullptr);
    number = 9;
    EXPECT_FALSE(root->GetItem(nullptr, number));
    EXPECT_EQ(number, 0u);
}

TEST_F(JsonValueTest, ArraysHandOutItemsInOrderThroughTheReadIndex) {
    const std::string text = R"({"n":[10,20,30],"o":[{"a":1},[2],3]})";
    auto root = Parse(text);
    ASSERT_NE(root, nullptr);
    auto* numbers = static_cast<CJsonArray*>(root->FindItem("n"));
    ASSERT_EQ(numbers->GetKind(), CJsonValue::kArray);
    EXPECT_EQ(numbers->GetItemCount(), 3u);
    uint16_t value = 0;
    for (uint16_t expected : {10, 20, 30}) {
        EXPECT_TRUE(numbers->GetItem("ignored", value));
        EXPECT_EQ(value, expected);
    }
    value = 5;
    EXPECT_FALSE(numbers->GetItem(nullptr, value));
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(numbers->FindItem(nullptr), nullptr);
    numbers->ResetReadIndex();
    CJsonValue* first = numbers->FindItem("x");
    ASSERT_NE(first, nullptr);
    uint16_t firstValue = 0;
    EXPECT_TRUE(first->Get(firstValue));
    EXPECT_EQ(firstValue, 10u);

    // Containers never convert, yet each request uses up its item.
    auto* mixed = static_cast<CJsonArray*>(root->FindItem("o"));
    std::string text1 = "x";
    EXPECT_FALSE(mixed->GetItem(nullptr, text1));
    EXPECT_EQ(text1, "");
    bool flag = true;
    EXPECT_FALSE(mixed->GetItem(nullptr, flag));
    EXPECT_FALSE(flag);
    int64_t last = 0;
    EXPECT_TRUE(mixed->GetItem(nullptr, last));
    EXPECT_EQ(last, 3);
    // Arrays have no serialized data and no named members.
    bool called = false;
    EXPECT_FALSE(mixed->GetItemSerializedData("a", [&](const DataSpan&) { called = true; }));
    EXPECT_FALSE(called);
}

// Reads 5000 items back one by one, so an order that only holds for short arrays would be noticed.
// Assertions are used inside the loop to stop at the first wrong item instead of reporting
// thousands.
TEST_F(JsonValueTest, LargeArraysKeepDocumentOrder) {
    std::string text = "{\"n\":[";
    for (int i = 0; i < 5000; ++i) text += (i ? "," : "") + std::to_string(i);
    text += "]}";
    auto root = Parse(text);
    ASSERT_NE(root, nullptr);
    auto* numbers = static_cast<CJsonArray*>(root->FindItem("n"));
    ASSERT_EQ(numbers->GetItemCount(), 5000u);
    int32_t value = 0;
    for (int32_t i = 0; i < 5000; ++i) {
        ASSERT_TRUE(numbers->GetItem(nullptr, value));
        ASSERT_EQ(value, i);
    }
}

// Copies the bytes by their size, as a span into the middle of a text has no terminator of its
// own.
std::string SpanText(const DataSpan& span) {
    return std::string(reinterpret_cast<const char*>(span.data), span.size);
}

TEST_F(JsonValueTest, SerializedDataIsTheObjectsOwnSourceTextInPlace) {
    const std::string text = " \n{\"a\":{\"b\":1},\"s\":\"x\",\"e\":{ } } trailing";
    auto root = Parse(text);
    ASSERT_NE(root, nullptr);

    std::vector<DataSpan> spans;
    // Keeps the spans after the callback has returned. They stay readable because they point into
    // text, which lives until the end of the test.
    const auto collect = [&](const DataSpan& span) { spans.push_back(span); };
    EXPECT_TRUE(root->GetItemSerializedData("a", collect));
    EXPECT_TRUE(root->GetItemSerializedData("e", collect));
    EXPECT_TRUE(root->GetSerializedData(collect));
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_EQ(SpanText(spans[0]), "{\"b\":1}");
    EXPECT_EQ(reinterpret_cast<const char*>(spans[0].data),
              text.data() + text.find("{\"b\""));  // not a copy
    // The bytes come back as they were written, with the space between the braces, so the span is
    // source text and not something rebuilt from the members.
    EXPECT_EQ(SpanText(spans[1]), "{ }");
    // The root's span starts at the first byte of the text and ends at its closing brace.
    EXPECT_EQ(reinterpret_cast<const char*>(spans[2].data), text.data());
    // The root's span keeps the space and line break before its opening brace but leaves out what
    // follows the closing one. Nested objects, in contrast, start at their own brace.
    EXPECT_EQ(SpanText(spans[2]), text.substr(0, text.find(" trailing")));

    // Only members that are objects deliver, and only named ones.
    bool called = false;
    const auto mark = [&](const DataSpan&) { called = true; };
    // One flag serves all the refused requests: a string member, a missing name, an empty name and
    // a null name. It is checked once after them, since a single call to the callback would set it
    // for good.
    EXPECT_FALSE(root->GetItemSerializedData("s", mark));
    EXPECT_FALSE(root->GetItemSerializedData("missing", mark));
    EXPECT_FALSE(root->GetItemSerializedData("", mark));
    EXPECT_FALSE(root->GetItemSerializedData(nullptr, mark));
    EXPECT_FALSE(root->FindItem("s")->GetSerializedData(mark));
    EXPECT_FALSE(called);
    // An object that was never read has no span.
    EXPECT_FALSE(CJsonObject().GetSerializedData(mark));
    EXPECT_FALSE(called);
}

}  // namespace
