/*
 * Writes a runtime-information record as compact JSON by plain string appending, without a JSON
 * library. Every helper appends to the same string, and callers place the commas and brackets
 * between the pieces, so the order of the calls is the order of the members in the text.
 */
#include "common/ReferenceWriter.h"

#include "common/GuidText.h"
#include "common/TextCodec.h"

namespace bench {
namespace {

// Works on UTF-8 bytes one at a time. That cannot split a character, because the bytes of a
// multi-byte sequence are all 0x80 or above and fall through to the default case unchanged.
void Text(std::string& out, const std::wstring& text) {
    out += '"';
    for (char c : WideToUtf8(text)) {
        switch (c) {
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\r':
                out += "\\r";
                break;
            case '"':
                out += "\\\"";
                break;
            case '/':
                // JSON allows a slash with or without the backslash; this writer uses the escaped
                // form, so a/b comes out as a\/b.
                out += "\\/";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    out += '"';
}

// The name is written without escaping, so it must not contain quotes or backslashes.
void Name(std::string& out, const char* name) {
    out += '"';
    out += name;
    out += "\":";
}

// Serves both lists of name and number pairs, whose number member differs: with valueName
// "PermissionLevel", a variable x of value 2 gives {"VariableName":"x","PermissionLevel":2}.
void Variables(std::string& out, const char* name, const char* valueName,
               const std::vector<VariableRecord>& variables) {
    Name(out, name);
    out += '[';
    for (size_t i = 0; i < variables.size(); ++i) {
        if (i != 0) out += ',';
        out += '{';
        Name(out, "VariableName");
        Text(out, variables[i].name);
        out += ',';
        Name(out, valueName);
        out += std::to_string(variables[i].value);
        out += '}';
    }
    out += ']';
}

}  // namespace

std::string ReferenceEnvelopeText(const RuntimeInfoRecord& record) {
    // The envelope members are fixed text and record.header is not read, so a header set by the
    // caller does not show up in the output.
    std::string out = R"({"PackageVersion":1,"ConversationId":"","ClientId":"","Flags":0,)";
    out += R"("Content":{"Version":1,)";
    Name(out, "Name");
    Text(out, record.name);
    out += ',';
    Name(out, "RuntimeInstances");
    out += '[';
    for (size_t i = 0; i < record.instances.size(); ++i) {
        if (i != 0) out += ',';
        char guid[36];
        FormatGuid(record.instances[i], guid);
        out += '"';
        // FormatGuid writes no terminator, so the length has to be passed; sizeof guid is exactly
        // the 36 characters.
        out.append(guid, sizeof guid);
        out += '"';
    }
    out += "],";
    Name(out, "Rsa");
    Text(out, record.rsa);
    out += ',';
    Variables(out, "VariablePermissions", "PermissionLevel", record.permissions);
    out += ',';
    Name(out, "Archives");
    out += '[';
    for (size_t i = 0; i < record.archives.size(); ++i) {
        const ArchiveRecord& archive = record.archives[i];
        // The comma goes before every element but the first, so an empty list comes out as [].
        if (i != 0) out += ',';
        out += '{';
        Name(out, "Name");
        Text(out, archive.name);
        out += ',';
        Name(out, "Identifier");
        Text(out, archive.identifier);
        out += ',';
        Variables(out, "Variables", "AggregationType", archive.variables);
        out += ',';
        Name(out, "BaseArchiveIdentifier");
        Text(out, archive.baseArchiveIdentifier);
        out += '}';
    }
    // Closes the Archives list, then the Content object and the envelope opened in the fixed text
    // at the top.
    out += "]}}";
    return out;
}

}  // namespace bench
