#include <limits>

#include "foundation/SerializerCodes.h"
#include "json/JsonReport.h"
#include "json/JsonScanner.h"
#include "json/JsonValue.h"

namespace {

constexpr char kSourceFile[] = "CVAbstractionLayer/NativeTools/Serializer/Helpers/JsonObject";
constexpr char kFunction[] = "CJsonObject::ReadFrom";

}  // namespace

uint32_t CJsonObject::GetVersion() const {
    return version_;
}

CJsonValue* CJsonObject::FindItem(const char* name) {
    if (name == nullptr) return nullptr;
    const auto found = members_.find(std::string_view(name));
    return found == members_.end() ? nullptr : found->second.get();
}

const CJsonValue* CJsonObject::FindNamed(const char* name) const {
    if (name == nullptr || name[0] == '\0') return nullptr;
    const auto found = members_.find(std::string_view(name));
    return found == members_.end() ? nullptr : found->second.get();
}

bool CJsonObject::ReadFrom(CJsonScanner& scanner) {
    members_.clear();
    version_ = 1;
    sourceStart_ = scanner.Position();
    sourceLength_ = 0;
    const CJsonScanner::NestingLevel level(scanner);
    if (level.TooDeep()) {
        JsonReport::Report(kSourceFile, kFunction, __LINE__, SerializerCode::kNestingTooDeep,
                           CJsonScanner::kMaxNestingDepth);
        return false;
    }
    if (!scanner.GetCharacter('{')) return false;
    if (!scanner.SkipSpaces()) return false;
    if (scanner.Peek() == '}') {
        scanner.Advance();
        sourceLength_ = static_cast<size_t>(scanner.Position() - sourceStart_);
        return true;
    }
    std::string name;
    if (!scanner.GetString(name)) return false;
    for (;;) {
        if (!scanner.GetCharacter(':')) return false;
        if (name == "Version") {
            if (!ReadVersion(scanner)) return false;
        } else {
            // A duplicate name lands on the existing slot, whose value GetValue replaces.
            auto& slot = members_.try_emplace(std::move(name)).first->second;
            if (!scanner.GetValue(slot)) return false;
            slot->SetParent(this);
        }
        if (!scanner.SkipSpaces()) return false;
        const char byte = scanner.Peek();
        if (byte == '}') {
            scanner.Advance();
            sourceLength_ = static_cast<size_t>(scanner.Position() - sourceStart_);
            return true;
        }
        if (byte != ',') {
            JsonReport::Report(kSourceFile, kFunction, __LINE__,
                               SerializerCode::kObjectBadCharacter, JsonReport::Byte(byte));
            return false;
        }
        scanner.Advance();
        if (scanner.AtEnd()) {
            JsonReport::Report(kSourceFile, kFunction, __LINE__, SerializerCode::kObjectEnd);
            return false;
        }
        if (!scanner.GetString(name)) return false;
    }
}

// "Version" is the object's version, not a member: an unsigned 32-bit number token.
bool CJsonObject::ReadVersion(CJsonScanner& scanner) {
    while (!scanner.AtEnd() && CJsonScanner::IsSpace(scanner.Peek())) scanner.Advance();
    std::string_view token;
    uint64_t value = 0;
    if (!CJsonNumber::ReadToken(scanner, token)) {
        JsonReport::Report(kSourceFile, kFunction, __LINE__, SerializerCode::kVersion);
        return false;
    }
    if (!CJsonNumber::ToUInt64(token, value) || value > std::numeric_limits<uint32_t>::max()) {
        version_ = 0;
        JsonReport::Report(kSourceFile, kFunction, __LINE__, SerializerCode::kVersion);
        return false;
    }
    version_ = static_cast<uint32_t>(value);
    return true;
}

bool CJsonObject::GetSerializedData(SerializedDataConsumer consumer) const {
    if (sourceStart_ == nullptr || sourceLength_ == 0) return false;
    consumer(DataSpan{reinterpret_cast<const uint8_t*>(sourceStart_), sourceLength_});
    return true;
}

bool CJsonObject::GetItemSerializedData(const char* name, SerializedDataConsumer consumer) {
    const CJsonValue* member = FindNamed(name);
    return member != nullptr && member->GetSerializedData(std::move(consumer));
}

template <typename T>
bool CJsonObject::GetNamed(const char* name, T& value) {
    const CJsonValue* member = FindNamed(name);
    if (member == nullptr) return CJsonValue::Get(value);  // clears the output
    return member->Get(value);
}

bool CJsonObject::GetItem(const char* name, std::wstring& value) {
    return GetNamed(name, value);
}
bool CJsonObject::GetItem(const char* name, std::string& value) {
    return GetNamed(name, value);
}
bool CJsonObject::GetItem(const char* name, const char*& value) {
    return GetNamed(name, value);
}
bool CJsonObject::GetItem(const char* name, double& value) {
    return GetNamed(name, value);
}
bool CJsonObject::GetItem(const char* name, float& value) {
    return GetNamed(name, value);
}
bool CJsonObject::GetItem(const char* name, uint64_t& value) {
    return GetNamed(name, value);
}
bool CJsonObject::GetItem(const char* name, int64_t& value) {
    return GetNamed(name, value);
}
bool CJsonObject::GetItem(const char* name, uint32_t& value) {
    return GetNamed(name, value);
}
bool CJsonObject::GetItem(const char* name, int32_t& value) {
    return GetNamed(name, value);
}
bool CJsonObject::GetItem(const char* name, uint16_t& value) {
    return GetNamed(name, value);
}
bool CJsonObject::GetItem(const char* name, int16_t& value) {
    return GetNamed(name, value);
}
bool CJsonObject::GetItem(const char* name, uint8_t& value) {
    return GetNamed(name, value);
}
bool CJsonObject::GetItem(const char* name, bool& value) {
    return GetNamed(name, value);
}
