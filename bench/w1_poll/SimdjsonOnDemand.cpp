// simdjson on-demand: one parser kept across payloads, iterating the padded payload in place.
// Members are found by name in any order (operator[]), as the module finds them.
#include <simdjson.h>

#include "common/DateText.h"
#include "common/GuidText.h"
#include "common/TextCodec.h"
#include "w1_poll/Readers.h"

namespace bench {
namespace {

using simdjson::ondemand::array;
using simdjson::ondemand::object;
using simdjson::ondemand::value;

// The parent is taken by non-const reference because a lookup moves the document's single cursor.
// The search goes on from the current position and wraps around once, so asking for members in
// document order is the cheap case, and other orders still work.
bool GetText(object& parent, const char* name, std::wstring& out) {
    std::string_view text;
    if (parent[name].get_string().get(text)) return false;
    Utf8ToWide(text, out);
    return true;
}

// The number is parsed from the text at this point, so a malformed one shows up here and not in
// iterate. Values above 4294967295 are refused instead of being cut to 32 bits.
bool GetUint(object& parent, const char* name, uint32_t& out) {
    uint64_t number = 0;
    if (parent[name].get_uint64().get(number) || number > 0xFFFFFFFFu) return false;
    out = static_cast<uint32_t>(number);
    return true;
}

// Nothing is reserved: an on-demand array does not know its length, and counting would take a
// further pass over it. Each element has to be finished before the loop advances, because they
// share the cursor.
bool ReadVariables(object& parent, const char* name, const char* valueName,
                   std::vector<VariableRecord>& out) {
    array items;
    if (parent[name].get_array().get(items)) return false;
    for (auto item : items) {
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

// The parser owns the buffers behind the document and its strings, so only one document can be in
// use at a time, and the record must hold converted values by the time this returns.
bool ReadWithSimdjsonOnDemand(const PaddedPayload& payload, RuntimeInfoRecord& record) {
    static simdjson::ondemand::parser parser;
    simdjson::ondemand::document document;
    // The third argument is the buffer's full capacity. iterate returns an error when it does not
    // exceed the length by at least simdjson's required padding, so kPadding must not be smaller
    // than that.
    if (parser.iterate(payload.data(), payload.size(), payload.size() + PaddedPayload::kPadding)
            .get(document)) {
        return false;
    }
    object root;
    if (document.get_object().get(root)) return false;

    PayloadHeader& header = record.header;
    std::string_view timestamp;
    if (!GetUint(root, "PackageVersion", header.packageVersion) ||
        root["CreationTimestamp"].get_string().get(timestamp)) {
        return false;
    }
    // The view points into the parser's string buffer, which later strings do not overwrite.
    ParseDateTime(timestamp, header.creationTimestamp);
    if (!GetText(root, "ConversationId", header.conversationId) ||
        !GetText(root, "ClientId", header.clientId) || !GetUint(root, "Flags", header.flags)) {
        return false;
    }

    // The header is finished before Content is opened. While this child object is being walked, a
    // lookup in root would move the shared cursor away and leave content unusable.
    object content;
    if (root["Content"].get_object().get(content)) return false;
    if (!GetText(content, "Name", record.name)) return false;
    array instances;
    if (content["RuntimeInstances"].get_array().get(instances)) return false;
    for (auto item : instances) {
        std::string_view text;
        if (item.get_string().get(text)) return false;
        ParseGuid(text, record.instances.emplace_back());
    }
    if (!GetText(content, "Rsa", record.rsa) ||
        !ReadVariables(content, "VariablePermissions", "PermissionLevel", record.permissions)) {
        return false;
    }
    array archives;
    if (content["Archives"].get_array().get(archives)) return false;
    for (auto item : archives) {
        object fields;
        if (item.get_object().get(fields)) return false;
        // The reference holds for the whole turn, because nothing else is appended to
        // record.archives until the next archive; growth then moves the finished ones.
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
