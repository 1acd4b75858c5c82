#include "converters/RecordFields.h"

const std::string kEmptyNarrowString;
const std::wstring kEmptyWideString;
const std::function<bool()> kEmptyHook;
const BM::CGuid kEmptyGuid;

namespace {

using Hook = std::function<bool()>;

// Throws std::bad_variant_access when the field holds another alternative; never calls an
// empty hook.
bool CallHook(const PropertyValue& field) {
    const Hook& hook = As<Hook>(field);
    return hook ? hook() : false;
}

bool ReadScalar(CV::IInputStream& stream, const FieldSpec& spec, PropertyValue& field) {
    switch (spec.kind) {
        case FieldKind::Bool:
            return stream.Read(spec.name, As<bool>(field));
        case FieldKind::UInt32:
            return stream.Read(spec.name, As<uint32_t>(field));
        case FieldKind::NarrowString:
            return stream.Read(spec.name, As<std::string>(field));
        case FieldKind::WideString:
            return stream.Read(spec.name, As<std::wstring>(field));
        case FieldKind::Hook:
            break;
    }
    return false;
}

void WriteScalar(CV::IOutputStream& stream, const FieldSpec& spec, const PropertyValue& field) {
    switch (spec.kind) {
        case FieldKind::Bool:
            stream.Write(spec.name, As<bool>(field));
            break;
        case FieldKind::UInt32:
            stream.Write(spec.name, As<uint32_t>(field));
            break;
        case FieldKind::NarrowString:
            stream.Write(spec.name, As<std::string>(field));
            break;
        case FieldKind::WideString:
            stream.Write(spec.name, As<std::wstring>(field));
            break;
        case FieldKind::Hook:
            break;
    }
}

}  // namespace

const char* FieldName(FieldTable fields, uint32_t index) {
    return index < fields.size() ? fields[index].name : nullptr;
}

void InitRecord(PropertyList& record, FieldTable fields) {
    record.resize(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        PropertyValue& field = record[i];
        switch (fields[i].kind) {
            case FieldKind::Bool:
                field = false;
                break;
            case FieldKind::UInt32:
                field = uint32_t{0};
                break;
            case FieldKind::NarrowString:
                field = kEmptyNarrowString;
                break;
            case FieldKind::WideString:
                field = kEmptyWideString;
                break;
            case FieldKind::Hook:
                field = kEmptyHook;
                break;
        }
    }
}

bool ReadFields(CV::IInputStream* stream, FieldTable fields, PropertyList& record) {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i >= record.size()) return false;
        const FieldSpec& spec = fields[i];
        if (spec.kind == FieldKind::Hook) {
            if (!CallHook(record[i])) return false;
        } else if (stream == nullptr || !ReadScalar(*stream, spec, record[i])) {
            return false;
        }
    }
    return true;
}

bool WriteFields(CV::IOutputStream* stream, FieldTable fields, const PropertyList& record,
                 bool stopAtFailedHook) {
    bool result = true;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i >= record.size()) return false;
        const FieldSpec& spec = fields[i];
        if (spec.kind == FieldKind::Hook) {
            if (!CallHook(record[i])) {
                result = false;
                if (stopAtFailedHook) return false;
            }
        } else if (stream == nullptr) {
            return false;
        } else {
            WriteScalar(*stream, spec, record[i]);
        }
    }
    return result;
}
