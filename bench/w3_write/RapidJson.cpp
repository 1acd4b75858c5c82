// RapidJSON Writer fed from the same std::wstring records: source encoding UTF-16 (wchar_t code
// units), target UTF-8, transcoded by the writer itself.
#include <rapidjson/encodings.h>
#include <rapidjson/writer.h>

#include "common/GuidText.h"
#include "w3_write/Writers.h"

namespace bench {
namespace {

// RapidJSON has no option to escape the solidus, which the module's text carries as \/. A '/'
// can only occur inside a string, so escaping it here gives exactly the module's text.
class SolidusEscapingStream {
public:
    using Ch = char;
    void Bind(std::vector<uint8_t>& out) { out_ = &out; }
    void Put(char c) {
        if (c == '/') out_->push_back('\\');
        out_->push_back(static_cast<uint8_t>(c));
    }
    void Flush() {}

private:
    std::vector<uint8_t>* out_ = nullptr;
};

// Found by argument-dependent lookup: RapidJSON's transcoder calls PutUnsafe before its own
// generic one is declared.
inline void PutUnsafe(SolidusEscapingStream& stream, char c) {
    stream.Put(c);
}

using Writer =
    rapidjson::Writer<SolidusEscapingStream, rapidjson::UTF16<wchar_t>, rapidjson::UTF8<>>;

void Text(Writer& writer, const std::wstring& text) {
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

void Variables(Writer& writer, const wchar_t* name, const wchar_t* valueName,
               const std::vector<VariableRecord>& variables) {
    writer.Key(name);
    writer.StartArray();
    for (const VariableRecord& variable : variables) {
        writer.StartObject();
        writer.Key(L"VariableName");
        Text(writer, variable.name);
        writer.Key(valueName);
        writer.Uint(variable.value);
        writer.EndObject();
    }
    writer.EndArray();
}

}  // namespace

void WriteWithRapidJson(const RuntimeInfoRecord& record, std::vector<uint8_t>& out) {
    static SolidusEscapingStream stream;
    static Writer writer;
    out.clear();
    stream.Bind(out);
    writer.Reset(stream);

    writer.StartObject();
    writer.Key(L"PackageVersion");
    writer.Uint(1);
    writer.Key(L"ConversationId");
    writer.String(L"", 0);
    writer.Key(L"ClientId");
    writer.String(L"", 0);
    writer.Key(L"Flags");
    writer.Uint(0);
    writer.Key(L"Content");
    writer.StartObject();
    writer.Key(L"Version");
    writer.Uint(1);
    writer.Key(L"Name");
    Text(writer, record.name);
    writer.Key(L"RuntimeInstances");
    writer.StartArray();
    for (const BM::CGuid& guid : record.instances) {
        wchar_t text[36];
        FormatGuid(guid, text);
        writer.String(text, 36);
    }
    writer.EndArray();
    writer.Key(L"Rsa");
    Text(writer, record.rsa);
    Variables(writer, L"VariablePermissions", L"PermissionLevel", record.permissions);
    writer.Key(L"Archives");
    writer.StartArray();
    for (const ArchiveRecord& archive : record.archives) {
        writer.StartObject();
        writer.Key(L"Name");
        Text(writer, archive.name);
        writer.Key(L"Identifier");
        Text(writer, archive.identifier);
        Variables(writer, L"Variables", L"AggregationType", archive.variables);
        writer.Key(L"BaseArchiveIdentifier");
        Text(writer, archive.baseArchiveIdentifier);
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    writer.EndObject();
}

}  // namespace bench
