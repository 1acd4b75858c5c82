// simdjson DOM: one parser kept across payloads, parsing in place (the payload is padded), then
// a walk of the document into the host record.
#include <simdjson.h>

#include "common/DateText.h"
#include "common/GuidText.h"
#include "common/TextCodec.h"
#include "w1_poll/Readers.h"

namespace bench {
namespace {

using simdjson::dom::array;
using simdjson::dom::element;
using simdjson::dom::object;

// A lookup error travels through get_string to get, so a missing member and one of the wrong type
// both end as a nonzero code and a false here. The view points into the parser's buffer, so the
// text has to be converted before the next parse.
bool GetText(const object& parent, const char* name, std::wstring& out) {
    std::string_view text;
    if (parent[name].get_string().get(text)) return false;
    Utf8ToWide(text, out);
    return true;
}

// get_uint64 accepts the full 64-bit range, hence the bound: 4294967296 is refused, where the cast
// alone would turn it into 0. The comparison runs only after get has succeeded and set the value.
bool GetUint(const object& parent, const char* name, uint32_t& out) {
    uint64_t value = 0;
    if (parent[name].get_uint64().get(value) || value > 0xFFFFFFFFu) return false;
    out = static_cast<uint32_t>(value);
    return true;
}

bool ReadVariables(const object& parent, const char* name, const char* valueName,
                   std::vector<VariableRecord>& out) {
    array items;
    if (parent[name].get_array().get(items)) return false;
    // The DOM keeps an element count for each array, so reserving costs no extra walk.
    out.reserve(items.size());
    for (element item : items) {
        object fields;
        if (item.get_object().get(fields)) return false;
        VariableRecord& variable = out.emplace_back();
        if (!GetText(fields, "VariableName", variable.name) ||
            !GetUint(fields, valueName, variable.value)) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Every parse reuses the parser's buffers and invalidates the document before it, so nothing in
// the record may refer to them, and calls must not overlap.
bool ReadWithSimdjsonDom(const PaddedPayload& payload, RuntimeInfoRecord& record) {
    static simdjson::dom::parser parser;
    object document;
    // The false turns off simdjson's padded copy of the input. It then reads past the end of the
    // text, so the payload must own readable padding bytes after its size.
    if (parser.parse(payload.data(), payload.size(), false).get_object().get(document)) {
        return false;
    }

    PayloadHeader& header = record.header;
    std::string_view timestamp;
    if (!GetUint(document, "PackageVersion", header.packageVersion) ||
        document["CreationTimestamp"].get_string().get(timestamp) ||
        !GetText(document, "ConversationId", header.conversationId) ||
        !GetText(document, "ClientId", header.clientId) ||
        !GetUint(document, "Flags", header.flags)) {
        return false;
    }
    // The view is still valid here although other strings were read since: the DOM holds them all
    // until the next parse.
    ParseDateTime(timestamp, header.creationTimestamp);

    object content;
    if (document["Content"].get_object().get(content)) return false;
    if (!GetText(content, "Name", record.name)) return false;
    array instances;
    if (content["RuntimeInstances"].get_array().get(instances)) return false;
    record.instances.reserve(instances.size());
    for (element item : instances) {
        std::string_view text;
        if (item.get_string().get(text)) return false;
        ParseGuid(text, record.instances.emplace_back());
    }
    // From here on a failure leaves the name and instances already in the record; false means the
    // whole record is unusable, not that it is empty.
    if (!GetText(content, "Rsa", record.rsa) ||
        !ReadVariables(content, "VariablePermissions", "PermissionLevel", record.permissions)) {
        return false;
    }
    array archives;
    if (content["Archives"].get_array().get(archives)) return false;
    record.archives.reserve(archives.size());
    for (element item : archives) {
        object fields;
        if (item.get_object().get(fields)) return false;
        ArchiveRecord& archive = record.archives.emplace_back();
        if (!GetText(fields, "Name", archive.name) ||
            !GetText(fields, "Identifier", archive.identifier) ||
            !ReadVariables(fields, "Variables", "AggregationType", archive.variables) ||
            !GetText(fields, "BaseArchiveIdentifier", archive.baseArchiveIdentifier)) {
            return false;
        }
    }
    return true;
}

}  // namespace bench
