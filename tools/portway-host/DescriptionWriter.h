// Writes a record described in JSON through a writer converter of the module, the way a host
// does: scalar fields set in place, and hooks that write each collection through
// WriteCollection with sub-converters or through WritePropertyCollection element by element.
// The first member that does not fit stops it with its JSON path, for example
// "$.VariablePermissions[2].PermissionLevel: expected an unsigned 32-bit number, got "high"".
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include <portway/Converter.h>

namespace host {

class DescriptionWriter {
public:
    // envelope: the writer is one of the envelope kinds, whose description may also hold the
    // "envelope" header and the content's "version".
    DescriptionWriter(unsigned kind, bool envelope) : kind_(kind), envelope_(envelope) {}

    // Fills the writer's record from the description and writes one object (the description's
    // member order does not matter: the record's field order is the one written). False with
    // GetError() set when the description does not fit or the writer refuses the record.
    bool Write(CV::IConverter& writer, const nlohmann::json& description);
    const std::string& GetError() const { return error_; }

    // The description's "envelope" "CreationTimestamp", when it gives one.
    const std::optional<std::string>& GetCreationTimestamp() const { return timestamp_; }

private:
    using Json = nlohmann::json;

    bool CheckMeta(const Json& description, uint32_t& version);
    bool CheckEnvelope(const Json& envelope);
    // Sets the scalar fields and the hooks of converter's record from object; `meta` members
    // are allowed beside the fields (the top level only).
    bool FillRecord(CV::IConverter& converter, const Json& object, const std::string& path,
                    bool meta);
    bool SetHook(CV::IConverter& converter, uint32_t index, const Json& items,
                 const std::string& path);
    bool WriteObjects(CV::IConverter& converter, uint32_t index, const Json& items,
                      const std::string& path);
    bool WriteElements(CV::IConverter& converter, uint32_t index, const Json& items,
                       const std::string& path);
    template <typename Value>
    bool SetValue(Value& value, const Json& given, const std::string& path, bool password);

    // secret: the value is told by its kind only, never shown.
    bool Fail(const std::string& path, const std::string& expected, const Json* got,
              bool secret = false);
    bool Fail(const std::string& message);

    unsigned kind_;
    bool envelope_;
    std::string error_;
    std::optional<std::string> timestamp_;
};

}  // namespace host
