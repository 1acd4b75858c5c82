#include "serializer/JsonInputStream.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

#include <portway/Strings.h>

#include "foundation/Diagnostics.h"
#include "foundation/GuidText.h"
#include "foundation/SerializerCodes.h"
#include "json/JsonScanner.h"

namespace {

constexpr char kSourceFile[] = "CVAbstractionLayer/NativeTools/Serializer/JSonInputStream";

bool Wanted() {
    return BM::Diag::IsMessageEnabled(BM::Diag::kErrorLevel);
}

DiagLocation At(const char* function, unsigned int line) {
    return DiagLocation{kSourceFile, function, line};
}

// Item names reach the messages in wide form; a null name shows as the empty one.
std::wstring WideName(const char* name) {
    return name == nullptr ? std::wstring() : BM::UTF8StringToUTF16String(name);
}

void ReportCannotGet(unsigned int line, const wchar_t* typeName, const char* name) {
    if (!Wanted()) return;
    BM::Diag::ReportMessageArgs(At("CJsonInputStream::Read", line), BM::Diag::kErrorLevel,
                                SerializerCode::kCannotGetValue, typeName, WideName(name).c_str());
}

void ReportNoContainer(unsigned int line) {
    if (!Wanted()) return;
    BM::Diag::ReportMessage(At("CJsonInputStream::Read", line), BM::Diag::kErrorLevel,
                            SerializerCode::kNoContainer);
}

bool DateTimeDigits(std::string_view text, uint32_t (&fields)[7]);

// The plain date/time form's fields from a 28-byte UTF-8 text as CDateTime::Parse takes them from
// its wide form (28 units too, whatever the unchecked last byte is); false for any other text.
bool PlainDateTime(std::string_view text, uint32_t (&fields)[7]) {
    if (text.size() != 28 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != '.')
        return false;
    if constexpr (std::endian::native == std::endian::little) return DateTimeDigits(text, fields);
    static constexpr uint8_t kAt[7] = {0, 5, 8, 11, 14, 17, 20}, kDigits[7] = {4, 2, 2, 2, 2, 2, 7};
    for (size_t i = 0; i < 7; ++i) {
        uint32_t value = 0;
        for (size_t k = 0; k < kDigits[i]; ++k) {
            const auto digit =
                static_cast<uint32_t>(static_cast<unsigned char>(text[kAt[i] + k])) - '0';
            if (digit > 9) return false;
            value = value * 10 + digit;
        }
        fields[i] = value;
    }
    return true;
}

}  // namespace

CJsonInputStream::CJsonInputStream() = default;

CJsonInputStream::~CJsonInputStream() = default;

CJsonValue* CJsonInputStream::FindValue(const char* name) {
    if (Open() != nullptr) return current_->FindItem(name);
    // Nothing open: a new document (or the same, read again) goes where the last one was.
    NoteBytes();
    root_ = scanner_.Scan(reinterpret_cast<const char*>(buffer_->GetBegin()), buffer_->GetSize(),
                          std::move(root_));
    return root_.get();
}

bool CJsonInputStream::BeginObject(const char* name, uint32_t& version) {
    CJsonValue* found = FindObjectValue(name);
    if (found != nullptr && found->GetKind() == CJsonValue::kObject) {
        current_ = found;
        version = static_cast<const CJsonObject*>(found)->Version();
        return true;
    }
    version = 0;
    if (Wanted()) {
        BM::Diag::ReportMessageArgs(At("CJsonInputStream::BeginObject", __LINE__),
                                    BM::Diag::kErrorLevel, SerializerCode::kUnknownObject,
                                    WideName(name).c_str());
    }
    return false;
}

bool CJsonInputStream::BeginCollection(const char* name, size_t& count) {
    CJsonValue* found = FindValue(name);
    if (found != nullptr && found->GetKind() == CJsonValue::kArray) {
        auto* array = static_cast<CJsonArray*>(found);
        array->ResetReadIndex();
        current_ = array;
        count = array->GetItemCount();
        return true;
    }
    count = 0;
    if (Wanted()) {
        BM::Diag::ReportMessageArgs(At("CJsonInputStream::BeginCollection", __LINE__),
                                    BM::Diag::kErrorLevel, SerializerCode::kUnknownArray,
                                    WideName(name).c_str());
    }
    return false;
}

// End is inline (JsonInputStream.h), so that the envelope's End, which climbs out of
// "Content" and the envelope at once, takes no call for it. The functions below keep the
// lines they had when End was defined here: their reports carry those lines, and logs that
// hosts already hold are compared with the new ones.

bool CJsonInputStream::Read(const char* name, std::function<void(const DataSpan&)> consumer) {
    // The consumer is released before returning on every path.
    auto owned = std::move(consumer);
    if (Open() == nullptr) {
        ReportNoContainer(__LINE__);
        return false;
    }
    if (current_->GetItemSerializedData(name, std::move(owned))) return true;
    ReportCannotGet(__LINE__, L"serialized data", name);
    return false;
}

template <typename T>
bool CJsonInputStream::ReadText(const char* name, T& value, const wchar_t* typeName) {
    value.SetNull();
    if (Open() == nullptr) {
        ReportNoContainer(__LINE__);
        return false;
    }
    // The text goes through one string kept for all such reads, which then allocates no more.
    std::wstring& text = textScratch_;
    if (!current_->GetItem(name, text)) {
        ReportCannotGet(__LINE__, typeName, name);
        return false;
    }
    // A text that does not parse leaves the empty value: finding the member is what counts.
    if (!text.empty()) value.Parse(text);
    return true;
}

bool CJsonInputStream::Read(const char* name, BM::CDateTime& value) {
    // The plain form of a member, which is what writers send, is taken from its bytes: that
    // spares the wide copy of the text and the parse of it. Anything else goes the long way.
    if (Open() != nullptr && current_->GetKind() == CJsonValue::kObject && name != nullptr &&
        name[0] != '\0') {
        const CJsonValue* member = current_->FindItem(name);
        uint32_t fields[7];
        if (member != nullptr && member->GetKind() == CJsonValue::kString &&
            PlainDateTime(static_cast<const CJsonString*>(member)->Text(), fields)) {
            value.SetComponents(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5],
                                fields[6] * 100);
            return true;
        }
    }
    return ReadText(name, value, kDateTimeTypeName);
}

bool CJsonInputStream::Read(const char* name, BM::CGuid& value) {
    return ReadPlainGuid(name, value) || ReadText(name, value, L"GUID");
}

template <bool Sized, typename T>
bool CJsonInputStream::ReadPlain(const char* name, size_t size, T& value, const wchar_t* typeName) {
    if (Open() == nullptr) {
        value = T();
        ReportNoContainer(__LINE__);
        return false;
    }
    if (GetCurrentItem<Sized>(name, size, value)) return true;
    ReportCannotGet(__LINE__, typeName, name);
    return false;
}

bool CJsonInputStream::Read(const char* name, std::wstring& value) {
    return ReadPlain<false>(name, 0, value, L"string");
}
bool CJsonInputStream::Read(const char* name, std::string& value) {
    return ReadPlain<false>(name, 0, value, L"string");
}
bool CJsonInputStream::Read(const char* name, double& value) {
    return ReadPlain<false>(name, 0, value, L"double");
}
bool CJsonInputStream::Read(const char* name, float& value) {
    return ReadPlain<false>(name, 0, value, L"float");
}
bool CJsonInputStream::Read(const char* name, uint64_t& value) {
    return ReadPlain<false>(name, 0, value, L"std::uint64_t");
}
bool CJsonInputStream::Read(const char* name, int64_t& value) {
    return ReadPlain<false>(name, 0, value, L"std::int64_t");
}
bool CJsonInputStream::Read(const char* name, uint32_t& value) {
    return ReadPlain<false>(name, 0, value, L"std::uint32_t");
}
bool CJsonInputStream::Read(const char* name, int32_t& value) {
    return ReadPlain<false>(name, 0, value, L"std::int32_t");
}
bool CJsonInputStream::Read(const char* name, uint16_t& value) {
    return ReadPlain<false>(name, 0, value, L"std::uint16_t");
}
bool CJsonInputStream::Read(const char* name, int16_t& value) {
    return ReadPlain<false>(name, 0, value, L"std::int16_t");
}
bool CJsonInputStream::Read(const char* name, uint8_t& value) {
    return ReadPlain<false>(name, 0, value, L"std::uint8_t");
}
bool CJsonInputStream::Read(const char* name, bool& value) {
    return ReadPlain<false>(name, 0, value, L"boolean");
}

void CJsonInputStream::AssignText(std::string_view text, std::wstring& value) {
    JsonWide::Assign(text, value);
}

bool CJsonInputStream::ReadField(const char* name, size_t size, std::wstring& value) {
    return ReadPlain<true>(name, size, value, L"string");
}
bool CJsonInputStream::ReadField(const char* name, size_t size, std::string& value) {
    return ReadPlain<true>(name, size, value, L"string");
}
bool CJsonInputStream::ReadField(const char* name, size_t size, uint32_t& value) {
    return ReadPlain<true>(name, size, value, L"std::uint32_t");
}
bool CJsonInputStream::ReadField(const char* name, size_t size, bool& value) {
    return ReadPlain<true>(name, size, value, L"boolean");
}

namespace {

// The plain GUID forms, 36 characters or 38 in braces, read from the UTF-8 bytes of a text:
// what CGuid::Parse takes from the wide form of such a text, which is ASCII and so has as many
// units as bytes. False for any other text.
bool PlainGuid(std::string_view text, uint8_t (&bytes)[16]) {
    if (text.size() == BM::kGuidTextSize) return BM::ParsePlainGuidText(text.data(), bytes);
    return text.size() == BM::kGuidTextSize + 2 && text.front() == '{' && text.back() == '}' &&
           BM::ParsePlainGuidText(text.data() + 1, bytes);
}

}  // namespace

bool CJsonInputStream::ReadPlainGuid(const char* name, BM::CGuid& value) {
    // The plain form is what writers send: taken from its bytes, it needs neither the wide copy
    // of the text nor the wide parse. The member or item is the one the long way would read.
    if (Open() == nullptr) return false;
    const CJsonValue* text = nullptr;
    const uint32_t kind = current_->GetKind();
    if (kind == CJsonValue::kObject) {
        if (name != nullptr && name[0] != '\0') text = current_->FindItem(name);
    } else if (kind == CJsonValue::kArray) {
        text = static_cast<const CJsonArray*>(current_)->PeekItem();
    }
    uint8_t bytes[16];
    if (text == nullptr || text->GetKind() != CJsonValue::kString ||
        !PlainGuid(static_cast<const CJsonString*>(text)->Text(), bytes))
        return false;
    // An item is used up as the long way uses it up.
    if (kind == CJsonValue::kArray) static_cast<CJsonArray*>(current_)->FindItem(nullptr);
    guidScratch_.assign(bytes, bytes + sizeof bytes);
    value.SetBytes(guidScratch_);
    return true;
}

namespace {

// True when every byte of word where mask has 0xFF is a digit. A byte from 0xFA, whose carry
// upsets the next byte's test, is no digit itself.
bool AreDigits(uint64_t word, uint64_t mask) {
    constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0;
    constexpr uint64_t kZeros = 0x3030303030303030;
    return (word & kHigh & mask) == (kZeros & mask) &&
           ((word + 0x0606060606060606) & kHigh & mask) == (kZeros & mask);
}

// Each byte k of the result is 10 * digit k + digit k + 1 of word's digits' values.
uint64_t DigitPairs(uint64_t word) {
    const uint64_t values = word & 0x0F0F0F0F0F0F0F0F;
    return values * 10 + (values >> 8);  // at most 165 a byte: nothing carries
}

uint32_t ByteAt(uint64_t word, unsigned k) {
    return static_cast<uint32_t>(word >> (8 * k) & 0xFF);
}

bool DateTimeDigits(std::string_view text, uint32_t (&fields)[7]) {
    // Bytes 0 to 27 in four words, the last one of four bytes (its fourth unchecked).
    uint64_t words[4] = {};
    std::memcpy(&words[0], text.data(), 8);
    std::memcpy(&words[1], text.data() + 8, 8);
    std::memcpy(&words[2], text.data() + 16, 8);
    std::memcpy(&words[3], text.data() + 24, 4);
    // "YYYY-MM-", "DDTHH:MM", ":SS.FFFF", "FFFZ": the digits' bytes.
    if (!AreDigits(words[0], 0x00FFFF00FFFFFFFF) || !AreDigits(words[1], 0xFFFF00FFFF00FFFF) ||
        !AreDigits(words[2], 0xFFFFFFFF00FFFF00) || !AreDigits(words[3], 0x0000000000FFFFFF))
        return false;
    const uint64_t first = DigitPairs(words[0]);
    const uint64_t second = DigitPairs(words[1]);
    const uint64_t third = DigitPairs(words[2]);
    const uint64_t fourth = DigitPairs(words[3]);
    fields[0] = ByteAt(first, 0) * 100 + ByteAt(first, 2);
    fields[1] = ByteAt(first, 5);
    fields[2] = ByteAt(second, 0);
    fields[3] = ByteAt(second, 3);
    fields[4] = ByteAt(second, 6);
    fields[5] = ByteAt(third, 1);
    fields[6] = ByteAt(third, 4) * 100000 + ByteAt(third, 6) * 1000 + ByteAt(fourth, 0) * 10 +
                static_cast<uint32_t>(words[3] >> 16 & 0x0F);
    return true;
}

}  // namespace
