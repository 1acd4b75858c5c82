// Fuzzes the JSON reader: Scan over arbitrary bytes, then every getter of what it built. Beyond
// "no crash": every object's source span lies inside the input, and scanning that span on its
// own gives an object again with the same span length; and the tree holds what a second,
// independent reading of the same text (ReferenceJson.h) finds, value by value, name by name,
// with the scanner accepting exactly the texts that reading accepts. Large inputs matter: from
// 64 KiB a document shares its short numbers, and many names fill the name store and the
// member index.
#include <cerrno>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "ReferenceJson.h"
#include "json/JsonScanner.h"
#include "json/JsonValue.h"

namespace {

using fuzz::ReferenceJson;
using fuzz::ReferenceValue;
using fuzz::Require;

// Names every object is asked for with every getter, found or not: short ones a mutator finds
// quickly. The comparison asks each member by its own name.
constexpr const char* kNames[] = {"", "a", "b", "c", "x", "Version", "Content", "Flags", "0", "A"};

const uint8_t* gBegin = nullptr;
const uint8_t* gEnd = nullptr;
// Bytes the span checks may scan again: nested objects would make them quadratic in the depth.
// The root's span is the input, scanned already; the budget is for the objects inside it.
size_t gRescanBudget = 0;
const CJsonValue* gRoot = nullptr;

void CheckSpan(const CJsonValue& value) {
    const bool root = &value == gRoot;
    value.GetSerializedData([root](const DataSpan& span) {
        if (span.data < gBegin || span.size > static_cast<size_t>(gEnd - span.data)) std::abort();
        if (root || span.size > gRescanBudget) return;
        gRescanBudget -= span.size;
        CJsonScanner scanner;
        auto again = scanner.Scan(reinterpret_cast<const char*>(span.data), span.size);
        if (again == nullptr) std::abort();
        size_t length = 0;
        again->GetSerializedData([&length](const DataSpan& inner) { length = inner.size; });
        if (length != span.size) std::abort();
    });
}

template <typename Reader>
void AllTypes(Reader&& read) {
    std::wstring wide;
    std::string narrow;
    const char* pointer = nullptr;
    double d = 0;
    float f = 0;
    uint64_t u64 = 0;
    int64_t i64 = 0;
    uint32_t u32 = 0;
    int32_t i32 = 0;
    uint16_t u16 = 0;
    int16_t i16 = 0;
    uint8_t u8 = 0;
    bool b = false;
    read(wide), read(narrow), read(pointer), read(d), read(f), read(u64), read(i64);
    read(u32), read(i32), read(u16), read(i16), read(u8), read(b);
}

// Objects and arrays know the container that holds them (the input stream climbs by it).
void CheckParent(CJsonValue& child, CJsonValue& container) {
    const uint32_t kind = child.GetKind();
    if ((kind == CJsonValue::kObject || kind == CJsonValue::kArray) &&
        ParentOf(&child) != &container)
        std::abort();
}

void Walk(CJsonValue& value) {
    value.GetVersion();
    AllTypes([&value](auto& out) { value.Get(out); });
    CheckSpan(value);
    if (value.GetKind() == CJsonValue::kString) {
        // The document's copy, found through the arena: the same bytes, kept once.
        const auto& string = static_cast<const CJsonString&>(value);
        if (string.GetText() != string.Text() || &string.GetText() != &string.GetText())
            std::abort();
    }
    if (value.GetKind() == CJsonValue::kObject) {
        for (const char* name : kNames) {
            AllTypes([&value, name](auto& out) { value.GetItem(name, out); });
            value.GetItemSerializedData(name, [](const DataSpan&) {});
            if (CJsonValue* member = value.FindItem(name)) {
                CheckParent(*member, value);
                Walk(*member);
            }
        }
    } else if (value.GetKind() == CJsonValue::kArray) {
        auto& array = static_cast<CJsonArray&>(value);
        while (CJsonValue* item = array.FindItem(nullptr)) {
            CheckParent(*item, array);
            Walk(*item);
        }
        // Every item as every type, and one request past the end.
        AllTypes([&array](auto& out) {
            array.ResetReadIndex();
            for (size_t i = 0; i <= array.GetItemCount(); ++i) array.GetItem(nullptr, out);
        });
    }
}

// The oracle: every value of the tree against the second reading.

// A strict UTF-8 text as UTF-16 units; false for any ill-formed byte, whose replacement is the
// decoder's own business (the text kernels' tests hold it).
FUZZ_UNTRACED bool Utf16Of(std::string_view text, std::wstring& out) {
    out.clear();
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        uint32_t cp = 0;
        size_t length = 0;
        if (lead < 0x80) {
            cp = lead, length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            cp = lead & 0x1Fu, length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            cp = lead & 0x0Fu, length = 3;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            cp = lead & 0x07u, length = 4;
        } else {
            return false;
        }
        if (text.size() - i < length) return false;
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            cp = cp << 6 | (next & 0x3Fu);
        }
        if ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        if (cp >= 0x10000) {
            out.push_back(static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<wchar_t>(cp));
        }
        i += length;
    }
    return true;
}

FUZZ_UNTRACED bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// A token of decimal digits, perhaps after a minus sign: what the integer getters must give.
struct Integer {
    bool negative = false;
    bool fits = true;  // the magnitude fits 64 bits
    uint64_t magnitude = 0;
};

FUZZ_UNTRACED bool IntegerOf(std::string_view token, Integer& integer) {
    integer.negative = !token.empty() && token.front() == '-';
    if (integer.negative) token.remove_prefix(1);
    if (!AllDigits(token)) return false;
    for (const char c : token) {
        const auto digit = static_cast<uint64_t>(c - '0');
        if (integer.magnitude > (UINT64_MAX - digit) / 10) integer.fits = false;
        integer.magnitude = integer.magnitude * 10 + digit;
    }
    return true;
}

// The signed and unsigned results the token's integer must give, checked through every width.
template <typename T>
FUZZ_UNTRACED void CheckInteger(const CJsonNumber& number, bool converts, int64_t value) {
    T out{};
    const bool inRange = converts && value >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
                         (value < 0 || static_cast<uint64_t>(value) <=
                                           static_cast<uint64_t>(std::numeric_limits<T>::max()));
    Require(number.Get(out) == inRange, "an integer converts exactly where it is in range");
    if (inRange) Require(static_cast<int64_t>(out) == value, "an integer's value");
}

FUZZ_UNTRACED void CheckNumber(const CJsonNumber& number, const std::string& token) {
    Require(number.GetText() == token, "a number keeps its token");
    Integer integer;
    if (IntegerOf(token, integer)) {
        const bool fitsSigned =
            integer.fits &&
            integer.magnitude <= (integer.negative ? uint64_t{1} << 63 : uint64_t{INT64_MAX});
        const int64_t signedValue = !fitsSigned        ? 0
                                    : integer.negative ? static_cast<int64_t>(0 - integer.magnitude)
                                                       : static_cast<int64_t>(integer.magnitude);
        int64_t i64 = 0;
        Require(number.Get(i64) == fitsSigned, "int64 converts exactly where it is in range");
        if (fitsSigned) Require(i64 == signedValue, "an int64 value");
        const bool fitsUnsigned = integer.fits && !integer.negative;
        uint64_t u64 = 0;
        Require(number.Get(u64) == fitsUnsigned, "uint64 converts exactly where it is in range");
        if (fitsUnsigned) Require(u64 == integer.magnitude, "a uint64 value");
        bool b = false;
        Require(number.Get(b) == fitsUnsigned && b == (fitsUnsigned && integer.magnitude != 0),
                "a number as bool");
        CheckInteger<int32_t>(number, fitsSigned, signedValue);
        CheckInteger<int16_t>(number, fitsSigned, signedValue);
        const bool smallUnsigned = fitsUnsigned && integer.magnitude <= UINT32_MAX;
        CheckInteger<uint32_t>(number, smallUnsigned, static_cast<int64_t>(integer.magnitude));
        CheckInteger<uint16_t>(number, smallUnsigned, static_cast<int64_t>(integer.magnitude));
        CheckInteger<uint8_t>(number, smallUnsigned, static_cast<int64_t>(integer.magnitude));
    }
    // Digits, a fraction and an exponent, as JSON writes them: the C library's reading, bit for
    // bit, unless it reports a range error (the module fails those, and may differ on which).
    std::string_view rest = token;
    if (!rest.empty() && rest.front() == '-') rest.remove_prefix(1);
    size_t digits = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
    if (digits == 0) return;
    rest.remove_prefix(digits);
    if (!rest.empty() && rest.front() == '.') {
        rest.remove_prefix(1);
        size_t fraction = 0;
        while (fraction < rest.size() && rest[fraction] >= '0' && rest[fraction] <= '9') ++fraction;
        if (fraction == 0) return;
        rest.remove_prefix(fraction);
    }
    if (!rest.empty() && (rest.front() == 'e' || rest.front() == 'E')) {
        rest.remove_prefix(1);
        if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) rest.remove_prefix(1);
        if (!AllDigits(rest)) return;
        rest = {};
    }
    if (!rest.empty()) return;
    errno = 0;
    const double expected = std::strtod(token.c_str(), nullptr);
    if (errno == ERANGE) return;
    double d = 0;
    Require(number.Get(d), "a JSON number converts to double");
    Require(std::memcmp(&d, &expected, sizeof d) == 0, "a double's value, bit for bit");
    float f = 0;
    const bool fits = expected >= -FLT_MAX && expected <= FLT_MAX;
    Require(number.Get(f) == fits, "float converts exactly where it is in range");
    if (fits) Require(f == static_cast<float>(expected), "a float's value");
}

FUZZ_UNTRACED void CheckString(const CJsonString& string, const std::string& text) {
    Require(string.Text() == text, "a string's text");
    std::string narrow;
    Require(string.Get(narrow) && narrow == text, "a string read as std::string");
    const char* pointer = nullptr;
    Require(string.Get(pointer) && pointer != nullptr &&
                std::memcmp(pointer, text.c_str(), text.size() + 1) == 0,
            "a string's NUL-terminated text");
    Require(string.GetText() == text, "a string's kept copy");
    std::wstring wide;
    std::wstring expected;
    if (Utf16Of(text, expected)) {
        Require(string.Get(wide) && wide == expected, "a well-formed string read as UTF-16");
    }
    const auto spells = [&text](std::string_view word) {
        if (text.size() != word.size()) return false;
        for (size_t i = 0; i < word.size(); ++i) {
            if ((text[i] | 0x20) != word[i]) return false;
        }
        return true;
    };
    bool b = true;
    const bool isTrue = spells("true");
    const bool isFalse = spells("false");
    Require(string.Get(b) == (isTrue || isFalse) && b == isTrue, "a string as bool");
}

void Compare(CJsonValue& value, const ReferenceValue& expected);

FUZZ_UNTRACED void CompareObject(CJsonObject& object, const ReferenceValue& expected) {
    Require(object.GetVersion() == expected.version, "an object's version");
    Require(object.GetMemberCount() == expected.members.size(), "an object's member count");
    const CJsonObject::Member* members = object.GetMembers();
    for (size_t i = 0; i < expected.members.size(); ++i) {
        const std::string& name = expected.members[i].name;
        const CJsonObject::Name& held = *members[i].name;
        Require(std::string_view(held.Bytes(), held.size) == name && held.Bytes()[held.size] == 0,
                "a member's name, in the order names first appear");
        Require(held.plain == (name.find_first_of("\"\\") == std::string::npos),
                "a name says whether it is plain");
        CJsonValue* member = members[i].value;
        Require(member != nullptr, "a member has a value");
        // Found by its name through the index, the last of repeated names.
        if (name.find('\0') == std::string::npos) {
            Require(object.FindItem(name.c_str()) == member, "a member found by its name");
        }
        if (!name.empty() && member->GetKind() == CJsonValue::kString) {
            std::string text;
            Require(object.GetItem(name.c_str(), name.size(), text) &&
                        text == expected.members[i].value.text,
                    "a named read of a string member");
        }
        const uint32_t kind = member->GetKind();
        if (kind == CJsonValue::kObject || kind == CJsonValue::kArray) {
            Require(ParentOf(member) == &object, "a member's parent");
        }
        Compare(*member, expected.members[i].value);
    }
}

FUZZ_UNTRACED void CompareArray(CJsonArray& array, const ReferenceValue& expected) {
    Require(array.GetItemCount() == expected.items.size(), "an array's item count");
    array.ResetReadIndex();
    for (const ReferenceValue& item : expected.items) {
        Require(array.PeekItem() != nullptr, "an item to peek at");
        CJsonValue* taken = array.TakeItem();
        Require(taken != nullptr, "an item in document order");
        const uint32_t kind = taken->GetKind();
        if (kind == CJsonValue::kObject || kind == CJsonValue::kArray) {
            Require(ParentOf(taken) == &array, "an item's parent");
        }
        // The item's own walk moves only its own read index.
        Compare(*taken, item);
    }
    Require(array.TakeItem() == nullptr && array.PeekItem() == nullptr, "no item past the last");
    array.ResetReadIndex();
}

FUZZ_UNTRACED void Compare(CJsonValue& value, const ReferenceValue& expected) {
    switch (expected.kind) {
        case ReferenceValue::Kind::kString:
            Require(value.GetKind() == CJsonValue::kString, "a string's kind");
            CheckString(static_cast<const CJsonString&>(value), expected.text);
            break;
        case ReferenceValue::Kind::kNumber:
            Require(value.GetKind() == CJsonValue::kNumber, "a number's kind");
            CheckNumber(static_cast<const CJsonNumber&>(value), expected.text);
            break;
        case ReferenceValue::Kind::kConst: {
            Require(value.GetKind() == CJsonValue::kConst, "a constant's kind");
            const auto& constant = static_cast<const CJsonConst&>(value);
            Require(constant.GetValue() == expected.constant, "a constant's value");
            bool b = false;
            Require(constant.Get(b) == (expected.constant != CJsonConst::kNull) &&
                        b == (expected.constant == CJsonConst::kTrue),
                    "a constant as bool");
            break;
        }
        case ReferenceValue::Kind::kObject:
            Require(value.GetKind() == CJsonValue::kObject, "an object's kind");
            CompareObject(static_cast<CJsonObject&>(value), expected);
            break;
        case ReferenceValue::Kind::kArray:
            Require(value.GetKind() == CJsonValue::kArray, "an array's kind");
            CompareArray(static_cast<CJsonArray&>(value), expected);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InstallDiagnosticsOnce();
    gBegin = data;
    gEnd = data + size;
    gRescanBudget = 2 * size + 4096;
    ReferenceValue expected;
    const ReferenceJson::Verdict verdict = ReferenceJson(data, size).Read(expected);
    CJsonScanner scanner;
    auto root = scanner.Scan(reinterpret_cast<const char*>(data), size);
    if (verdict != ReferenceJson::Verdict::kUnsure) {
        Require((root != nullptr) == (verdict == ReferenceJson::Verdict::kValid),
                "the scanner accepts what the second reading accepts");
    }
    if (root == nullptr) return 0;
    gRoot = root.get();
    if (verdict == ReferenceJson::Verdict::kValid) Compare(*root, expected);
    Walk(*root);
    return 0;
}
