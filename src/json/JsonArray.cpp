// Arrays read in order; how arrays are read is in JsonContainers.cpp.
#include "json/JsonValue.h"
#include "json/JsonWideText.h"

// Moves the position on before the caller tries to convert, so an item of the wrong type is used
// up and not offered again. At the end the position stays put and further calls keep returning
// null.
CJsonValue* CJsonArray::FindItem(const char*) {
    if (readIndex_ >= count_) return nullptr;
    return items_[readIndex_++];
}

// Containers are not scalars: they use up their item but never convert.
template <typename T>
bool CJsonArray::GetNext(T& value) {
    const CJsonValue* item = FindItem(nullptr);
    if (item == nullptr || item->GetKind() == kObject || item->GetKind() == kArray)
        return CJsonValue::Get(value);  // clears the output
    return item->Get(value);
}

bool CJsonArray::GetItem(const char*, std::wstring& value) {
    const CJsonValue* item = FindItem(nullptr);
    if (item == nullptr || item->GetKind() == kObject || item->GetKind() == kArray)
        return CJsonValue::Get(value);  // clears the output
    // Other scalars convert through their own Get; only a string gets past this line, which the
    // cast below relies on.
    if (item->GetKind() != kString) return item->Get(value);
    // What CJsonString::Get does, without the virtual call and the decoder's staging copy.
    JsonWide::Assign(static_cast<const CJsonString*>(item)->Text(), value);
    return true;
}
bool CJsonArray::GetItem(const char*, std::string& value) {
    return GetNext(value);
}
bool CJsonArray::GetItem(const char*, const char*& value) {
    return GetNext(value);
}
bool CJsonArray::GetItem(const char*, double& value) {
    return GetNext(value);
}
bool CJsonArray::GetItem(const char*, float& value) {
    return GetNext(value);
}
bool CJsonArray::GetItem(const char*, uint64_t& value) {
    return GetNext(value);
}
bool CJsonArray::GetItem(const char*, int64_t& value) {
    return GetNext(value);
}
bool CJsonArray::GetItem(const char*, uint32_t& value) {
    return GetNext(value);
}
bool CJsonArray::GetItem(const char*, int32_t& value) {
    return GetNext(value);
}
bool CJsonArray::GetItem(const char*, uint16_t& value) {
    return GetNext(value);
}
bool CJsonArray::GetItem(const char*, int16_t& value) {
    return GetNext(value);
}
bool CJsonArray::GetItem(const char*, uint8_t& value) {
    return GetNext(value);
}
bool CJsonArray::GetItem(const char*, bool& value) {
    return GetNext(value);
}
