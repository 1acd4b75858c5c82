// nlohmann/json: the record built into an ordered_json (member order kept) and dumped compact.
#include <nlohmann/json.hpp>

#include "common/GuidText.h"
#include "common/TextCodec.h"
#include "w3_write/Writers.h"

namespace bench {
namespace {

using json = nlohmann::ordered_json;

// Starting from json::array() matters for an empty list: it dumps as [], while a
// default-constructed value would dump as null. The members come out in the order they are
// assigned here.
json Variables(const std::vector<VariableRecord>& variables, const char* valueName) {
    json items = json::array();
    for (const VariableRecord& variable : variables) {
        json item = json::object();
        item["VariableName"] = WideToUtf8(variable.name);
        item[valueName] = variable.value;
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace

void WriteWithNlohmann(const RuntimeInfoRecord& record, std::vector<uint8_t>& out) {
    json content = json::object();
    content["Version"] = 1;
    content["Name"] = WideToUtf8(record.name);
    json instances = json::array();
    for (const BM::CGuid& guid : record.instances) {
        // Exactly 36 characters with no room for a terminator, so the string below is built from
        // an explicit length.
        char text[36];
        FormatGuid(guid, text);
        instances.push_back(std::string(text, sizeof text));
    }
    // Moved, as are the other finished subtrees, since assigning a named json value would copy the
    // whole tree.
    content["RuntimeInstances"] = std::move(instances);
    content["Rsa"] = WideToUtf8(record.rsa);
    content["VariablePermissions"] = Variables(record.permissions, "PermissionLevel");
    json archives = json::array();
    for (const ArchiveRecord& archive : record.archives) {
        json item = json::object();
        item["Name"] = WideToUtf8(archive.name);
        item["Identifier"] = WideToUtf8(archive.identifier);
        item["Variables"] = Variables(archive.variables, "AggregationType");
        item["BaseArchiveIdentifier"] = WideToUtf8(archive.baseArchiveIdentifier);
        archives.push_back(std::move(item));
    }
    content["Archives"] = std::move(archives);

    json envelope = json::object();
    envelope["PackageVersion"] = 1;
    envelope["ConversationId"] = "";
    envelope["ClientId"] = "";
    envelope["Flags"] = 0;
    envelope["Content"] = std::move(content);
    // Without an indent argument dump puts no whitespace between tokens. It throws on invalid
    // UTF-8, so the strings must have been converted properly before this point.
    const std::string text = envelope.dump();

    // nlohmann cannot escape the solidus, which the module's text carries as \/; a '/' only
    // occurs inside strings, so one pass over the dump gives the same text.
    out.clear();
    // start marks the first character not yet copied. For a/b/c the loop copies a and b, each
    // followed by the escaped slash, start goes to 2 and then 4, and the insert after the loop
    // adds c. Text without a slash is copied whole by that last insert.
    size_t start = 0;
    for (size_t slash = text.find('/'); slash != std::string::npos; slash = text.find('/', start)) {
        out.insert(out.end(), text.begin() + start, text.begin() + slash);
        out.push_back('\\');
        out.push_back('/');
        start = slash + 1;
    }
    out.insert(out.end(), text.begin() + start, text.end());
}

}  // namespace bench
