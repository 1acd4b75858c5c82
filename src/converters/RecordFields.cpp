#include "converters/RecordFields.h"

#include <variant>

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

namespace {

// ResetAs (RecordFields.h) for a field whose kind is known only at run time; the same rule
// (kLongestKeptText), kept here in the form that these loops inline well.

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

// Empties, clears and default alternatives neither allocate nor throw; clang-tidy cannot
// see that through std::variant::emplace.
// NOLINTNEXTLINE(bugprone-exception-escape)
bool ResetRecord(PropertyList& record, FieldTable fields) noexcept {
    if (record.size() != fields.size()) return false;
    // Emptying or emplacing a default of these alternatives neither allocates nor throws.
    PropertyValue* field = record.data();
    for (size_t i = 0; i < fields.size(); ++i) ResetField(field[i], fields[i].kind);
    return true;
}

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

namespace {

// The bytes a scalar field takes at most on the binary vector, or 0 when the field does not
// hold its alternative (or is a hook): such a record takes the field-by-field path, which
// writes the fields before it and then throws as it always did.
size_t BinaryRoom(FieldKind kind, const PropertyValue& field) {
    switch (kind) {
        case FieldKind::Bool:
            return std::holds_alternative<bool>(field) ? 1 : 0;
        case FieldKind::UInt32:
            return std::holds_alternative<uint32_t>(field) ? 4 : 0;
        case FieldKind::NarrowString: {
            const auto* text = std::get_if<std::string>(&field);
            return text != nullptr && text->size() < CBinaryVectorOutput::kLargestFieldsRoom
                       ? 8 + text->size()
                       : 0;
        }
        case FieldKind::WideString: {
            const auto* text = std::get_if<std::wstring>(&field);
            return text != nullptr && text->size() < CBinaryVectorOutput::kLargestFieldsRoom
                       ? 8 + BinaryUnits::kUnitRoom * text->size()
                       : 0;
        }
        case FieldKind::Hook:
            break;
    }
    return 0;
}

// A record of scalars only, written with one growth of the vector; false with nothing written
// when the record does not qualify.
bool WriteScalarsAtOnce(CBinaryVectorOutput& stream, FieldTable fields,
                        const PropertyList& record) {
    if (record.size() < fields.size()) return false;
    size_t room = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        const size_t field = BinaryRoom(fields[i].kind, record[i]);
        if (field == 0) return false;
        room += field;  // each below the largest room, so no wrap for any table we have
    }
    if (!stream.OpenFields(room)) return false;
    for (size_t i = 0; i < fields.size(); ++i) {
        const PropertyValue& field = record[i];
        switch (fields[i].kind) {
            case FieldKind::Bool:
                stream.PutField(*std::get_if<bool>(&field));
                break;
            case FieldKind::UInt32:
                stream.PutField(*std::get_if<uint32_t>(&field));
                break;
            case FieldKind::NarrowString:
                stream.PutField(*std::get_if<std::string>(&field));
                break;
            case FieldKind::WideString:
                stream.PutField(*std::get_if<std::wstring>(&field));
                break;
            case FieldKind::Hook:
                break;
        }
    }
    stream.CloseFields();
    return true;
}

}  // namespace

bool WriteFields(CBinaryVectorOutput& stream, FieldTable fields, const PropertyList& record,
                 bool stopAtFailedHook) {
    if (WriteScalarsAtOnce(stream, fields, record)) return true;
    return WriteEachField(stream, fields, record, stopAtFailedHook);
}

bool WriteEachField(CBinaryVectorOutput& stream, FieldTable fields, const PropertyList& record,
                    bool stopAtFailedHook) {
    return WriteFieldsTo(&stream, fields, record, stopAtFailedHook);
}
