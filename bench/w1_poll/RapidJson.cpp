// RapidJSON DOM: parse the envelope into a fresh Document, then walk it into the host record.
#include <rapidjson/document.h>

#include <string_view>

#include "common/DateText.h"
#include "common/GuidText.h"
#include "common/TextCodec.h"
#include "w1_poll/Readers.h"

namespace bench {
namespace {

using Value = rapidjson::Value;

// Folds "not found" into a null pointer. The pointer leads into the document's own storage and is
// good only while the Document lives. The argument must really be a JSON object, since FindMember
// asserts on other types, which is why elements and Content are tested with IsObject before they
// get here.
const Value* Member(const Value& object, const char* name) {
    auto found = object.FindMember(name);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

bool GetText(const Value& object, const char* name, std::wstring& out) {
    const Value* value = Member(object, name);
    if (value == nullptr || !value->IsString()) return false;
    Utf8ToWide(value->GetString(), value->GetStringLength(), out);
    return true;
}

// IsUint refuses negatives, values above 4294967295 and numbers written with a fraction: 3 is
// taken, 3.0 is not, since it parses to a double.
bool GetUint(const Value& object, const char* name, uint32_t& out) {
    const Value* value = Member(object, name);
    if (value == nullptr || !value->IsUint()) return false;
    out = value->GetUint();
    return true;
}

const Value* GetArray(const Value& object, const char* name) {
    const Value* value = Member(object, name);
    return value != nullptr && value->IsArray() ? value : nullptr;
}

// Serves both variable lists, with valueName choosing the number's key. Entries are appended
// without clearing out, and a failure midway leaves those read so far, the half-filled last one
// included.
bool ReadVariables(const Value& object, const char* name, const char* valueName,
                   std::vector<VariableRecord>& out) {
    const Value* items = GetArray(object, name);
    if (items == nullptr) return false;
    out.reserve(items->Size());
    for (const Value& item : items->GetArray()) {
        if (!item.IsObject()) return false;
        VariableRecord& variable = out.emplace_back();
        if (!GetText(item, "VariableName", variable.name) ||
            !GetUint(item, valueName, variable.value)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Expects an empty record: the vectors are appended to, and false may come after part of it has
// been filled, so the caller has to discard it then.
bool ReadWithRapidJson(const PaddedPayload& payload, RuntimeInfoRecord& record) {
    rapidjson::Document document;
    document.Parse(payload.data(), payload.size());
    if (document.HasParseError() || !document.IsObject()) return false;

    PayloadHeader& header = record.header;
    // Fetched ahead so that the chain below can test it for null before calling IsString; the
    // left-to-right order of the || operands is what makes that dereference valid.
    const Value* timestamp = Member(document, "CreationTimestamp");
    if (!GetUint(document, "PackageVersion", header.packageVersion) || timestamp == nullptr ||
        !timestamp->IsString() || !GetText(document, "ConversationId", header.conversationId) ||
        !GetText(document, "ClientId", header.clientId) ||
        !GetUint(document, "Flags", header.flags)) {
        return false;
    }
    ParseDateTime({timestamp->GetString(), timestamp->GetStringLength()}, header.creationTimestamp);

    const Value* content = Member(document, "Content");
    if (content == nullptr || !content->IsObject()) return false;
    if (!GetText(*content, "Name", record.name)) return false;
    const Value* instances = GetArray(*content, "RuntimeInstances");
    if (instances == nullptr) return false;
    record.instances.reserve(instances->Size());
    for (const Value& item : instances->GetArray()) {
        if (!item.IsString()) return false;
        // The slot is appended first and parsed into directly, so entries keep the array's order,
        // one per element.
        ParseGuid({item.GetString(), item.GetStringLength()}, record.instances.emplace_back());
    }
    if (!GetText(*content, "Rsa", record.rsa) ||
        !ReadVariables(*content, "VariablePermissions", "PermissionLevel", record.permissions)) {
        return false;
    }
    const Value* archives = GetArray(*content, "Archives");
    if (archives == nullptr) return false;
    record.archives.reserve(archives->Size());
    for (const Value& item : archives->GetArray()) {
        if (!item.IsObject()) return false;
        ArchiveRecord& archive = record.archives.emplace_back();
        if (!GetText(item, "Name", archive.name) ||
            !GetText(item, "Identifier", archive.identifier) ||
            !ReadVariables(item, "Variables", "AggregationType", archive.variables) ||
            !GetText(item, "BaseArchiveIdentifier", archive.baseArchiveIdentifier)) {
            return false;
        }
    }
    return true;
}

}  // namespace bench
