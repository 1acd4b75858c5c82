#include "converters/RecordFields.h"

#include "serializer/BinaryVector.h"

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

// Stream is the interface, or a final stream class whose calls are then direct and inlined.
template <typename Stream>
bool ReadScalar(Stream& stream, const FieldSpec& entry, PropertyValue& field) {
    switch (entry.kind) {
        case FieldKind::Bool:
            return stream.Read(entry.name, As<bool>(field));
        case FieldKind::UInt32:
            return stream.Read(entry.name, As<uint32_t>(field));
        case FieldKind::NarrowString:
            return stream.Read(entry.name, As<std::string>(field));
        case FieldKind::WideString:
            return stream.Read(entry.name, As<std::wstring>(field));
        case FieldKind::Hook:
            break;
    }
    return false;
}

template <typename Stream>
void WriteScalar(Stream& stream, const FieldSpec& entry, const PropertyValue& field) {
    switch (entry.kind) {
        case FieldKind::Bool:
            stream.Write(entry.name, As<bool>(field));
            break;
        case FieldKind::UInt32:
            stream.Write(entry.name, As<uint32_t>(field));
            break;
        case FieldKind::NarrowString:
            stream.Write(entry.name, As<std::string>(field));
            break;
        case FieldKind::WideString:
            stream.Write(entry.name, As<std::wstring>(field));
            break;
        case FieldKind::Hook:
            break;
    }
}

}  // namespace

const char* FieldName(FieldTable fields, uint32_t index) {
    return index < fields.size() ? fields[index].name : nullptr;
}

namespace {

// A field that already holds its alternative is emptied in place (as assigning the empty value
// would), any other is rebuilt as that alternative; nothing is copied from the constants. A
// short text keeps its storage for the next value, which spares a converter reused for element
// after element an allocation per text field; a long one is freed.
constexpr size_t kLongestKeptText = 256;

template <typename T>
void Empty(T& held) {
    if constexpr (requires { held.capacity(); }) {
        if (held.capacity() <= kLongestKeptText) {
            held.clear();
            return;
        }
    }
    held = T();
}

template <typename T>
void Reset(PropertyValue& field) {
    if (T* held = std::get_if<T>(&field)) {
        Empty(*held);
    } else {
        field.emplace<T>();
    }
}

void ResetField(PropertyValue& field, FieldKind kind) {
    switch (kind) {
        case FieldKind::Bool:
            Reset<bool>(field);
            break;
        case FieldKind::UInt32:
            Reset<uint32_t>(field);
            break;
        case FieldKind::NarrowString:
            Reset<std::string>(field);
            break;
        case FieldKind::WideString:
            Reset<std::wstring>(field);
            break;
        case FieldKind::Hook:
            Reset<Hook>(field);
            break;
    }
}

void AppendField(PropertyList& record, FieldKind kind) {
    switch (kind) {
        case FieldKind::Bool:
            record.emplace_back(std::in_place_type<bool>, false);
            break;
        case FieldKind::UInt32:
            record.emplace_back(std::in_place_type<uint32_t>, 0u);
            break;
        case FieldKind::NarrowString:
            record.emplace_back(std::in_place_type<std::string>);
            break;
        case FieldKind::WideString:
            record.emplace_back(std::in_place_type<std::wstring>);
            break;
        case FieldKind::Hook:
            record.emplace_back(std::in_place_type<Hook>);
            break;
    }
}

}  // namespace

void InitRecord(PropertyList& record, FieldTable fields) {
    // The same end as resizing and then assigning each default: exactly the table's fields,
    // each at its default, in one allocation of exactly that size when the record must grow.
    // Fields appended are at their defaults already; those kept from before (all of them for
    // a converter used again) are reset in place.
    const size_t kept = record.size() < fields.size() ? record.size() : fields.size();
    if (record.size() != fields.size()) {
        if (record.size() > fields.size()) record.resize(fields.size());
        record.reserve(fields.size());
        for (size_t i = kept; i < fields.size(); ++i) AppendField(record, fields[i].kind);
    }
    PropertyValue* field = record.data();
    for (size_t i = 0; i < kept; ++i) ResetField(field[i], fields[i].kind);
}

namespace {

template <typename Stream>
bool ReadFieldsFrom(Stream* stream, FieldTable fields, PropertyList& record) {
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i >= record.size()) return false;
        const FieldSpec& entry = fields[i];
        if (entry.kind == FieldKind::Hook) {
            if (!CallHook(record[i])) return false;
        } else if (stream == nullptr || !ReadScalar(*stream, entry, record[i])) {
            return false;
        }
    }
    return true;
}

template <typename Stream>
bool WriteFieldsTo(Stream* stream, FieldTable fields, const PropertyList& record,
                   bool stopAtFailedHook) {
    bool result = true;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i >= record.size()) return false;
        const FieldSpec& entry = fields[i];
        if (entry.kind == FieldKind::Hook) {
            if (!CallHook(record[i])) {
                result = false;
                if (stopAtFailedHook) return false;
            }
        } else if (stream == nullptr) {
            return false;
        } else {
            WriteScalar(*stream, entry, record[i]);
        }
    }
    return result;
}

}  // namespace

bool ReadFields(CV::IInputStream* stream, FieldTable fields, PropertyList& record) {
    return ReadFieldsFrom(stream, fields, record);
}

bool ReadFields(CBinaryVectorInput& stream, FieldTable fields, PropertyList& record) {
    return ReadFieldsFrom(&stream, fields, record);
}

bool WriteFields(CV::IOutputStream* stream, FieldTable fields, const PropertyList& record,
                 bool stopAtFailedHook) {
    return WriteFieldsTo(stream, fields, record, stopAtFailedHook);
}

bool WriteFields(CBinaryVectorOutput& stream, FieldTable fields, const PropertyList& record,
                 bool stopAtFailedHook) {
    return WriteFieldsTo(&stream, fields, record, stopAtFailedHook);
}
