// nlohmann/json: parse the envelope into a json value, then walk it into the host record.
#include <nlohmann/json.hpp>

#include <string>

#include "common/DateText.h"
#include "common/GuidText.h"
#include "common/TextCodec.h"
#include "w1_poll/Readers.h"

namespace bench {
namespace {

using json = nlohmann::json;

// The pointer leads into the parsed tree, so it is good only while the document lives. Null means
// the member is absent.
const json* Member(const json& object, const char* name) {
    auto found = object.find(name);
    return found == object.end() ? nullptr : &*found;
}

// A missing member and one of another type fail alike, and both leave out untouched.
bool GetText(const json& object, const char* name, std::wstring& out) {
    const json* value = Member(object, name);
    if (value == nullptr || !value->is_string()) return false;
    Utf8ToWide(value->get_ref<const std::string&>(), out);
    return true;
}

// The parser stores non-negative integers as unsigned, so -1 and 1.0 are refused. Reading 64 bits
// before the range check makes 4294967296 fail instead of wrapping to 0.
bool GetUint(const json& object, const char* name, uint32_t& out) {
    const json* value = Member(object, name);
    if (value == nullptr || !value->is_number_unsigned()) return false;
    const auto number = value->get<uint64_t>();
    if (number > 0xFFFFFFFFu) return false;
    out = static_cast<uint32_t>(number);
    return true;
}

// An empty array still gives a pointer, so callers can tell it from a missing one.
const json* GetArray(const json& object, const char* name) {
    const json* value = Member(object, name);
    return value != nullptr && value->is_array() ? value : nullptr;
}

// Serves both the permission lists and the archive variables, which differ only in the name of
// their number. On failure, out keeps the elements read so far, the last perhaps half filled.
bool ReadVariables(const json& object, const char* name, const char* valueName,
                   std::vector<VariableRecord>& out) {
    const json* items = GetArray(object, name);
    if (items == nullptr) return false;
    out.reserve(items->size());
    for (const json& item : *items) {
        if (!item.is_object()) return false;
        VariableRecord& variable = out.emplace_back();
        if (!GetText(item, "VariableName", variable.name) ||
            !GetUint(item, valueName, variable.value)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Looks members up by name, so their order in the text doesn't matter and extra ones are ignored.
// Lists are appended to, so the record must come in fresh; after a false return it may be partly
// filled.
bool ReadWithNlohmann(const PaddedPayload& payload, RuntimeInfoRecord& record) {
    const json document = json::parse(payload.data(), payload.data() + payload.size(), nullptr,
                                      /*allow_exceptions=*/false);
    // With exceptions off, a parse error yields a discarded value, which is not an object either,
    // so this one test covers both cases.
    if (!document.is_object()) return false;

    PayloadHeader& header = record.header;
    const json* timestamp = Member(document, "CreationTimestamp");
    if (!GetUint(document, "PackageVersion", header.packageVersion) || timestamp == nullptr ||
        !timestamp->is_string() || !GetText(document, "ConversationId", header.conversationId) ||
        !GetText(document, "ClientId", header.clientId) ||
        !GetUint(document, "Flags", header.flags)) {
        return false;
    }
    // Must follow the check above, because get_ref throws when the value is not a string.
    ParseDateTime(timestamp->get_ref<const std::string&>(), header.creationTimestamp);

    const json* content = Member(document, "Content");
    if (content == nullptr || !content->is_object()) return false;
    if (!GetText(*content, "Name", record.name)) return false;
    const json* instances = GetArray(*content, "RuntimeInstances");
    if (instances == nullptr) return false;
    record.instances.reserve(instances->size());
    for (const json& item : *instances) {
        if (!item.is_string()) return false;
        // The element is added first and parsed in place; the reserve above spares the vector from
        // regrowing.
        ParseGuid(item.get_ref<const std::string&>(), record.instances.emplace_back());
    }
    if (!GetText(*content, "Rsa", record.rsa) ||
        !ReadVariables(*content, "VariablePermissions", "PermissionLevel", record.permissions)) {
        return false;
    }
    const json* archives = GetArray(*content, "Archives");
    if (archives == nullptr) return false;
    record.archives.reserve(archives->size());
    for (const json& item : *archives) {
        if (!item.is_object()) return false;
        ArchiveRecord& archive = record.archives.emplace_back();
        // The chain stops at the first member that is missing or of the wrong type, so an archive
        // needs all four.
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
