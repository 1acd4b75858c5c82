/*
 * Parses a JSON array and then hands out its elements one after another. ReadFrom gathers the
 * values on the scanner's shared item stack and takes them over when the closing bracket arrives;
 * excessive depth, a syntax error or a failed value ends it with false. Reading back goes through
 * the GetItem overloads, which ignore the name and advance one shared position, so callers must
 * ask in element order.
 */
#include "foundation/SerializerCodes.h"
#include "json/JsonReport.h"
#include "json/JsonScanner.h"
#include "json/JsonValue.h"
#include "json/JsonWideText.h"

namespace {

constexpr char kSourceFile[] = "CVAbstractionLayer/NativeTools/Serializer/Helpers/JsonArray";
constexpr char kFunction[] = "CJsonArray::ReadFrom";

}  // namespace

// Moves the position on before the caller tries to convert, so an item of the wrong type is used
// up and not offered again. At the end the position stays put and further calls keep returning
// null.
CJsonValue* CJsonArray::FindItem(const char*) {
    if (readIndex_ >= count_) return nullptr;
    return items_[readIndex_++];
}

bool CJsonArray::ReadFrom(CJsonScanner& scanner) {
    // Emptied first and filled only at the closing bracket, so a failed read leaves an array
    // without items.
    items_ = nullptr;
    count_ = 0;
    // GetValue can come back here for a nested array, so the depth is checked before anything is
    // read; without a limit, deep nesting could use up the call stack.
    const CJsonScanner::NestingLevel level(scanner);
    if (level.TooDeep()) {
        JsonReport::Report(kSourceFile, kFunction, __LINE__, SerializerCode::kNestingTooDeep,
                           CJsonScanner::kMaxNestingDepth);
        return false;
    }
    if (!scanner.GetCharacter('[')) return false;
    if (!scanner.SkipSpaces()) return false;
    if (scanner.Peek() == ']') {
        scanner.Pass();
        return true;
    }
    // Items gather on the scanner's stack above mark until the closing bracket.
    const size_t mark = scanner.ItemMark();
    for (;;) {
        CJsonValue* item = nullptr;
        if (!scanner.GetValue(item, this)) return false;
        scanner.AddItem(item);
        if (!scanner.SkipSpaces()) return false;
        const char byte = scanner.Peek();
        if (byte == ']') {
            scanner.Pass();
            // In [1,[2,3]] the inner array's mark lies above the 1, so it takes 2 and 3 and leaves
            // the 1 to the outer array.
            items_ = scanner.TakeItems(mark, count_);
            return true;
        }
        if (byte != ',') {
            JsonReport::Report(kSourceFile, kFunction, __LINE__, SerializerCode::kArrayBadCharacter,
                               JsonReport::Byte(byte));
            return false;
        }
        scanner.Pass();
        if (scanner.AtEnd()) {
            JsonReport::Report(kSourceFile, kFunction, __LINE__, SerializerCode::kArrayEnd);
            return false;
        }
    }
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
