// The process-wide empty defaults of record fields, and the field tables through which every
// typed converter names, initialises, reads and writes its record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <variant>

#include <portway/Guid.h>
#include <portway/Property.h>
#include <portway/Stream.h>

class CBinaryVectorInput;
class CBinaryVectorOutput;

// Built at load, destroyed at unload, only read in between.
extern const std::string kEmptyNarrowString;
extern const std::wstring kEmptyWideString;
extern const std::function<bool()> kEmptyHook;
extern const BM::CGuid kEmptyGuid;

// A field or element as alternative T. The wrong alternative throws std::bad_variant_access
// with the plain "bad variant access" text that hosts know, not the library's std::get text.
template <typename T, typename Variant>
auto& As(Variant& value) {
    auto* held = std::get_if<T>(&value);
    if (held == nullptr) throw std::bad_variant_access();
    return *held;
}

// The alternatives that typed converters use for their fields.
enum class FieldKind : uint8_t { Bool, UInt32, NarrowString, WideString, Hook };

struct FieldSpec {
    const char* name;
    FieldKind kind;
};

using FieldTable = std::span<const FieldSpec>;

// A field that already holds alternative T is emptied in place (as assigning the empty value
// would), any other is rebuilt as T; nothing is copied from the constants. A short text keeps
// its storage for the next value, which spares a converter reused for element after element an
// allocation per text field; a long one is freed. What InitRecord and ResetRecord do to each
// field, for a loop compiled for its table (CompiledFields.h).
constexpr size_t kLongestKeptText = 256;

template <typename T>
[[gnu::always_inline]] inline void ResetAs(PropertyValue& field) {
    if (T* held = std::get_if<T>(&field)) {
        if constexpr (requires { held->capacity(); }) {
            if (held->capacity() <= kLongestKeptText) {
                held->clear();
                return;
            }
        }
        *held = T();
    } else {
        field.emplace<T>();
    }
}

// The name of field index, or null past the last field.
inline const char* FieldName(FieldTable fields, uint32_t index) {
    return index < fields.size() ? fields[index].name : nullptr;
}

// Leaves exactly the table's fields in the record, each at its default; old values are gone.
void InitRecord(PropertyList& record, FieldTable fields);
// InitRecord for a record that has as many fields as the table, which allocates nothing then;
// false, with the record untouched, for any other.
// NOLINTNEXTLINE(bugprone-exception-escape): see the definition
bool ResetRecord(PropertyList& record, FieldTable fields) noexcept;

// Reads the fields in order and stops at the first failed read or hook (an empty hook fails).
// Fields read before a failure keep their new values. A record shorter than the table, or a
// scalar field with no stream to read it from, fails at that field.
bool ReadFields(CV::IInputStream* stream, FieldTable fields, PropertyList& record);
// The same on the binary vector, whose reads are then inlined into the loop.
bool ReadFields(CBinaryVectorInput& stream, FieldTable fields, PropertyList& record);

// Writes the fields in order; only hooks decide the result (an empty hook counts as false).
// With stopAtFailedHook, the first failing hook ends the writing; otherwise every field is
// handled. A record shorter than the table, or a scalar field with no stream, fails there.
bool WriteFields(CV::IOutputStream* stream, FieldTable fields, const PropertyList& record,
                 bool stopAtFailedHook = false);
// The same on the binary vector, whose writes are then inlined into the loop.
bool WriteFields(CBinaryVectorOutput& stream, FieldTable fields, const PropertyList& record,
                 bool stopAtFailedHook = false);
// WriteFields on the binary vector one field at a time, for a caller that has already found
// that the record cannot be written at once (CompiledFields.h).
bool WriteEachField(CBinaryVectorOutput& stream, FieldTable fields, const PropertyList& record,
                    bool stopAtFailedHook);
