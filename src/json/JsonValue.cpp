#include "json/JsonValue.h"

#include <limits>

#include <portway/Strings.h>

#include "foundation/NumberText.h"
#include "foundation/SerializerCodes.h"
#include "json/JsonReport.h"
#include "json/JsonScanner.h"

namespace {

constexpr char kNumberSource[] = "CVAbstractionLayer/NativeTools/Serializer/Helpers/JsonNumber";
constexpr char kConstSource[] = "CVAbstractionLayer/NativeTools/Serializer/Helpers/JsonConst";

bool EqualsIgnoringCase(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

// Integer targets narrower than 64 bits go through the 64-bit conversion of their signedness.
template <typename T>
bool NarrowNumber(std::string_view text, T& value) {
    value = 0;
    if constexpr (std::numeric_limits<T>::is_signed) {
        int64_t wide = 0;
        if (!CJsonNumber::ToInt64(text, wide) || wide < std::numeric_limits<T>::min() ||
            wide > std::numeric_limits<T>::max())
            return false;
        value = static_cast<T>(wide);
    } else {
        uint64_t wide = 0;
        if (!CJsonNumber::ToUInt64(text, wide) || wide > std::numeric_limits<T>::max())
            return false;
        value = static_cast<T>(wide);
    }
    return true;
}

}  // namespace

// CJsonValue: nothing converts

CJsonValue::~CJsonValue() = default;

uint32_t CJsonValue::GetVersion() const {
    return 0;
}
CJsonValue* CJsonValue::FindItem(const char*) {
    return nullptr;
}
bool CJsonValue::GetSerializedData(SerializedDataConsumer) const {
    return false;
}

bool CJsonValue::Get(std::wstring& value) const {
    value.clear();
    return false;
}
bool CJsonValue::Get(std::string& value) const {
    value.clear();
    return false;
}
bool CJsonValue::Get(const char*& value) const {
    value = nullptr;
    return false;
}
bool CJsonValue::Get(double& value) const {
    value = 0.0;
    return false;
}
bool CJsonValue::Get(float& value) const {
    value = 0.0f;
    return false;
}
bool CJsonValue::Get(uint64_t& value) const {
    value = 0;
    return false;
}
bool CJsonValue::Get(int64_t& value) const {
    value = 0;
    return false;
}
bool CJsonValue::Get(uint32_t& value) const {
    value = 0;
    return false;
}
bool CJsonValue::Get(int32_t& value) const {
    value = 0;
    return false;
}
bool CJsonValue::Get(uint16_t& value) const {
    value = 0;
    return false;
}
bool CJsonValue::Get(int16_t& value) const {
    value = 0;
    return false;
}
bool CJsonValue::Get(uint8_t& value) const {
    value = 0;
    return false;
}
bool CJsonValue::Get(bool& value) const {
    value = false;
    return false;
}

bool CJsonValue::GetItemSerializedData(const char*, SerializedDataConsumer) {
    return false;
}

// The base answers every named read as a failed conversion; the base Get clears the output.
bool CJsonValue::GetItem(const char*, std::wstring& value) {
    return CJsonValue::Get(value);
}
bool CJsonValue::GetItem(const char*, std::string& value) {
    return CJsonValue::Get(value);
}
bool CJsonValue::GetItem(const char*, const char*& value) {
    return CJsonValue::Get(value);
}
bool CJsonValue::GetItem(const char*, double& value) {
    return CJsonValue::Get(value);
}
bool CJsonValue::GetItem(const char*, float& value) {
    return CJsonValue::Get(value);
}
bool CJsonValue::GetItem(const char*, uint64_t& value) {
    return CJsonValue::Get(value);
}
bool CJsonValue::GetItem(const char*, int64_t& value) {
    return CJsonValue::Get(value);
}
bool CJsonValue::GetItem(const char*, uint32_t& value) {
    return CJsonValue::Get(value);
}
bool CJsonValue::GetItem(const char*, int32_t& value) {
    return CJsonValue::Get(value);
}
bool CJsonValue::GetItem(const char*, uint16_t& value) {
    return CJsonValue::Get(value);
}
bool CJsonValue::GetItem(const char*, int16_t& value) {
    return CJsonValue::Get(value);
}
bool CJsonValue::GetItem(const char*, uint8_t& value) {
    return CJsonValue::Get(value);
}
bool CJsonValue::GetItem(const char*, bool& value) {
    return CJsonValue::Get(value);
}

// CJsonString

bool CJsonString::ReadFrom(CJsonScanner& scanner) {
    return scanner.GetString(text_);
}

bool CJsonString::Get(std::wstring& value) const {
    value = BM::UTF8StringToUTF16String(text_);
    return true;
}

bool CJsonString::Get(std::string& value) const {
    value = text_;
    return true;
}

bool CJsonString::Get(const char*& value) const {
    value = text_.c_str();
    return true;
}

bool CJsonString::Get(bool& value) const {
    value = false;
    if (EqualsIgnoringCase(text_, "true")) {
        value = true;
        return true;
    }
    return EqualsIgnoringCase(text_, "false");
}

const std::string& CJsonString::GetText() const {
    return text_;
}

// CJsonNumber

bool CJsonNumber::ReadToken(CJsonScanner& scanner, std::string_view& token) {
    const char* const begin = scanner.Position();
    if (!scanner.AtEnd()) {
        scanner.Advance();
        while (!scanner.AtEnd()) {
            const char byte = scanner.Peek();
            if (CJsonScanner::IsSpace(byte) || byte == ',' || byte == '}' || byte == ']') {
                token = std::string_view(begin, static_cast<size_t>(scanner.Position() - begin));
                return true;
            }
            scanner.Advance();
        }
    }
    JsonReport::Report(kNumberSource, "CJsonNumber::ReadFrom", __LINE__,
                       SerializerCode::kNumberEnd);
    return false;
}

bool CJsonNumber::ToDouble(std::string_view text, double& value) {
    size_t consumed = 0;
    const bool inRange =
        BM::Number::ParseDouble(text.data(), text.data() + text.size(), value, consumed);
    if (inRange && consumed == text.size()) return true;
    value = 0.0;
    return false;
}

bool CJsonNumber::ToUInt64(std::string_view text, uint64_t& value) {
    value = 0;
    // The C conversion would wrap a negative text around instead of failing.
    if (text.empty() || text.front() == '-') return false;
    size_t consumed = 0;
    const bool inRange =
        BM::Number::ParseUInt64(text.data(), text.data() + text.size(), value, consumed);
    if (inRange && consumed == text.size()) return true;
    value = 0;
    return false;
}

bool CJsonNumber::ToInt64(std::string_view text, int64_t& value) {
    value = 0;
    if (text.empty()) return false;
    size_t consumed = 0;
    const bool inRange =
        BM::Number::ParseInt64(text.data(), text.data() + text.size(), value, consumed);
    if (inRange && consumed == text.size()) return true;
    value = 0;
    return false;
}

bool CJsonNumber::ReadFrom(CJsonScanner& scanner) {
    std::string_view token;
    if (!ReadToken(scanner, token)) return false;
    text_.assign(token);
    return true;
}

bool CJsonNumber::Get(double& value) const {
    return ToDouble(text_, value);
}

bool CJsonNumber::Get(float& value) const {
    value = 0.0f;
    double wide = 0.0;
    constexpr double kLargest = std::numeric_limits<float>::max();
    // Written so that NaN, which is within no range, fails too.
    if (!ToDouble(text_, wide) || !(wide >= -kLargest && wide <= kLargest)) return false;
    value = static_cast<float>(wide);
    return true;
}

bool CJsonNumber::Get(uint64_t& value) const {
    return ToUInt64(text_, value);
}
bool CJsonNumber::Get(int64_t& value) const {
    return ToInt64(text_, value);
}
bool CJsonNumber::Get(uint32_t& value) const {
    return NarrowNumber(text_, value);
}
bool CJsonNumber::Get(int32_t& value) const {
    return NarrowNumber(text_, value);
}
bool CJsonNumber::Get(uint16_t& value) const {
    return NarrowNumber(text_, value);
}
bool CJsonNumber::Get(int16_t& value) const {
    return NarrowNumber(text_, value);
}
bool CJsonNumber::Get(uint8_t& value) const {
    return NarrowNumber(text_, value);
}

bool CJsonNumber::Get(bool& value) const {
    uint64_t wide = 0;
    const bool converted = ToUInt64(text_, wide);
    value = wide != 0;
    return converted;
}

// CJsonConst

bool CJsonConst::ReadFrom(CJsonScanner& scanner) {
    const char first = scanner.AtEnd() ? '\0' : scanner.Peek();
    uint32_t value = 0;
    std::string_view word;
    const wchar_t* wideWord = nullptr;
    switch (first) {
        case 't':
        case 'T':
            value = kTrue, word = "true", wideWord = L"true";
            break;
        case 'f':
        case 'F':
            value = kFalse, word = "false", wideWord = L"false";
            break;
        case 'n':
        case 'N':
            value = kNull, word = "null", wideWord = L"null";
            break;
        default:
            JsonReport::Report(kConstSource, "CJsonConst::ReadFrom", __LINE__,
                               SerializerCode::kConstUnrecognized);
            return false;
    }
    const auto available = static_cast<size_t>(scanner.End() - scanner.Position());
    if (available < word.size() ||
        !EqualsIgnoringCase(std::string_view(scanner.Position(), word.size()), word)) {
        JsonReport::Report(kConstSource, "CJsonConst::ReadFrom", __LINE__,
                           SerializerCode::kConstExpected, wideWord);
        return false;
    }
    scanner.Advance(word.size());
    if (scanner.AtEnd()) {
        JsonReport::Report(kConstSource, "CJsonConst::ReadFrom", __LINE__,
                           SerializerCode::kConstEnd);
        return false;
    }
    value_ = value;
    return true;
}

template <typename T>
bool CJsonConst::GetNumber(T& value) const {
    value = value_ == kTrue ? T(1) : T(0);
    return value_ == kTrue || value_ == kFalse;
}

bool CJsonConst::Get(std::wstring& value) const {
    value = value_ == kTrue ? L"true" : value_ == kFalse ? L"false" : L"";
    return value_ != 0;
}

bool CJsonConst::Get(std::string& value) const {
    value = value_ == kTrue ? "true" : value_ == kFalse ? "false" : "";
    return value_ != 0;
}

bool CJsonConst::Get(double& value) const {
    return GetNumber(value);
}
bool CJsonConst::Get(float& value) const {
    return GetNumber(value);
}
bool CJsonConst::Get(uint64_t& value) const {
    return GetNumber(value);
}
bool CJsonConst::Get(int64_t& value) const {
    return GetNumber(value);
}
bool CJsonConst::Get(uint32_t& value) const {
    return GetNumber(value);
}
bool CJsonConst::Get(int32_t& value) const {
    return GetNumber(value);
}
bool CJsonConst::Get(uint16_t& value) const {
    return GetNumber(value);
}
bool CJsonConst::Get(int16_t& value) const {
    return GetNumber(value);
}
bool CJsonConst::Get(uint8_t& value) const {
    return GetNumber(value);
}
bool CJsonConst::Get(bool& value) const {
    return GetNumber(value);
}
