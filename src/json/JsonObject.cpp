// Objects read by name, and the scanned document; how objects are read is in JsonContainers.cpp.
#include <cstring>

#include "json/JsonMemberIndex.h"
#include "json/JsonNames.h"
#include "json/JsonScanner.h"
#include "json/JsonValue.h"
#include "json/JsonWideText.h"

uint32_t CJsonObject::GetVersion() const {
    return version_;
}

CJsonValue* CJsonObject::Lookup(const char* name, size_t size) const {
    return CJsonMemberIndex(members_, count_).Find(name, size, nextLookup_);
}

// Unlike FindNamed, this lets an empty name through to the lookup, so a member written as "" can
// be found only here.
CJsonValue* CJsonObject::FindItem(const char* name) {
    if (name == nullptr) return nullptr;
    return Lookup(name, std::strlen(name));
}

const CJsonValue* CJsonObject::FindNamed(const char* name) const {
    if (name == nullptr) return nullptr;
    return FindSized(name, std::strlen(name));
}

// The span points into the scanned text itself, which the caller of Scan must therefore keep alive
// and unchanged.
bool CJsonObject::GetSerializedData(SerializedDataConsumer consumer) const {
    if (sourceStart_ == nullptr || SourceLength() == 0) return false;
    consumer(DataSpan{reinterpret_cast<const uint8_t*>(sourceStart_), SourceLength()});
    return true;
}

// The consumer is not called when the name is null, empty or unknown.
bool CJsonObject::GetItemSerializedData(const char* name, SerializedDataConsumer consumer) {
    const CJsonValue* member = FindNamed(name);
    return member != nullptr && member->GetSerializedData(std::move(consumer));
}

const CJsonValue* CJsonObject::FindSized(const char* name, size_t size) const {
    if (size == 0) return nullptr;
    return Lookup(name, size);
}

template <typename T>
bool CJsonObject::GetMember(const CJsonValue* member, T& value) {
    if (member == nullptr) return CJsonValue::Get(value);  // clears the output
    return member->Get(value);
}

// Being no template, this overload wins over the one above for wide strings.
bool CJsonObject::GetMember(const CJsonValue* member, std::wstring& value) {
    if (member == nullptr) return CJsonValue::Get(value);  // clears the output
    // This test is what makes the cast below valid; other kinds convert through their own Get.
    if (member->GetKind() != kString) return member->Get(value);
    // What CJsonString::Get does, without the virtual call and the decoder's staging copy.
    JsonWide::Assign(static_cast<const CJsonString*>(member)->Text(), value);
    return true;
}

bool CJsonObject::GetItem(const char* name, std::wstring& value) {
    return GetMember(FindNamed(name), value);
}
bool CJsonObject::GetItem(const char* name, std::string& value) {
    return GetMember(FindNamed(name), value);
}
bool CJsonObject::GetItem(const char* name, const char*& value) {
    return GetMember(FindNamed(name), value);
}
bool CJsonObject::GetItem(const char* name, double& value) {
    return GetMember(FindNamed(name), value);
}
bool CJsonObject::GetItem(const char* name, float& value) {
    return GetMember(FindNamed(name), value);
}
bool CJsonObject::GetItem(const char* name, uint64_t& value) {
    return GetMember(FindNamed(name), value);
}
bool CJsonObject::GetItem(const char* name, int64_t& value) {
    return GetMember(FindNamed(name), value);
}
bool CJsonObject::GetItem(const char* name, uint32_t& value) {
    return GetMember(FindNamed(name), value);
}
bool CJsonObject::GetItem(const char* name, int32_t& value) {
    return GetMember(FindNamed(name), value);
}
bool CJsonObject::GetItem(const char* name, uint16_t& value) {
    return GetMember(FindNamed(name), value);
}
bool CJsonObject::GetItem(const char* name, int16_t& value) {
    return GetMember(FindNamed(name), value);
}
bool CJsonObject::GetItem(const char* name, uint8_t& value) {
    return GetMember(FindNamed(name), value);
}
bool CJsonObject::GetItem(const char* name, bool& value) {
    return GetMember(FindNamed(name), value);
}

// The sized overloads take names that need no NUL behind them.
bool CJsonObject::GetItem(const char* name, size_t size, std::wstring& value) {
    return GetMember(FindSized(name, size), value);
}
bool CJsonObject::GetItem(const char* name, size_t size, std::string& value) {
    return GetMember(FindSized(name, size), value);
}
bool CJsonObject::GetItem(const char* name, size_t size, uint32_t& value) {
    return GetMember(FindSized(name, size), value);
}
bool CJsonObject::GetItem(const char* name, size_t size, bool& value) {
    return GetMember(FindSized(name, size), value);
}

CJsonDocument::~CJsonDocument() = default;

// Copies the text on the first request and returns the same entry afterwards. The reference points
// into texts_, so Clear ends it.
const std::string& CJsonDocument::TextOf(const CJsonString& value) const {
    const auto [entry, added] = texts_.try_emplace(&value);
    if (added) entry->second.assign(value.Text());
    return entry->second;
}

// texts_ is keyed by the addresses of values in the arena. Were it kept across the reset, a new
// value placed at an old address would be given the earlier text.
void CJsonDocument::Clear() {
    texts_.clear();
    arena_.Reset();
    names_.reset();
}

// Shares ownership of the store, so the names that members point to outlast the scanner.
void CJsonDocument::SetNames(std::shared_ptr<CJsonNameStore> names) {
    names_ = std::move(names);
}
