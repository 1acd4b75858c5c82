// The field loops compiled for one field table: each field's alternative (and on the binary
// vector its stream call) is fixed at compile time, so an element costs no switch per field. A
// converter opts in by naming its table (a constexpr array) in InitFields, ResetFields,
// ReadBinary, ReadStream and WriteBinary (see FieldConverter.h); the records, the bytes and the
// failure points are those of InitRecord, ResetRecord, ReadFields and WriteFields, to which the
// binary reads and writes of any record but one of plain scalars go.
#pragma once

#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "converters/RecordFields.h"
#include "serializer/BinaryUnits.h"
#include "serializer/BinaryVector.h"
#include "serializer/JsonInputStream.h"

namespace CompiledFields {

template <FieldKind Kind>
struct Alternative;
template <>
struct Alternative<FieldKind::Bool> {
    using Type = bool;
};
template <>
struct Alternative<FieldKind::UInt32> {
    using Type = uint32_t;
};
template <>
struct Alternative<FieldKind::NarrowString> {
    using Type = std::string;
};
template <>
struct Alternative<FieldKind::WideString> {
    using Type = std::wstring;
};

template <>
struct Alternative<FieldKind::Hook> {
    using Type = std::function<bool()>;
};

template <const auto& Table>
constexpr bool kScalarsOnly = [] {
    for (const FieldSpec& entry : Table) {
        if (entry.kind == FieldKind::Hook) return false;
    }
    return true;
}();

template <const auto& Table, size_t I>
using FieldType = typename Alternative<Table[I].kind>::Type;

// Resetting neither allocates nor throws (see ResetRecord); clang-tidy cannot see that through
// std::variant::emplace.
template <const auto& Table, size_t... I>
// NOLINTNEXTLINE(bugprone-exception-escape)
[[gnu::always_inline]] inline void ResetEach(PropertyValue* field,
                                             std::index_sequence<I...>) noexcept {
    (ResetAs<FieldType<Table, I>>(field[I]), ...);
}

// ResetRecord: false, with the record untouched, unless it has as many fields as the table.
template <const auto& Table>
// NOLINTNEXTLINE(bugprone-exception-escape): as ResetEach
bool Reset(PropertyList& record) noexcept {
    constexpr size_t kCount = std::size(Table);
    if (record.size() != kCount) return false;
    ResetEach<Table>(record.data(), std::make_index_sequence<kCount>());
    return true;
}

// InitRecord: a record of the table's size is reset in place and an empty one gets the fields
// appended (one allocation of exactly the table's size when it has less room); any other takes
// the table loop.
template <const auto& Table, size_t... I>
[[gnu::always_inline]] inline void AppendEach(PropertyList& record, std::index_sequence<I...>) {
    (record.emplace_back(std::in_place_type<FieldType<Table, I>>), ...);
}

template <const auto& Table>
void Init(PropertyList& record) {
    constexpr size_t kCount = std::size(Table);
    if (record.size() == kCount) {
        ResetEach<Table>(record.data(), std::make_index_sequence<kCount>());
    } else if (record.empty()) {
        record.reserve(kCount);
        AppendEach<Table>(record, std::make_index_sequence<kCount>());
    } else {
        InitRecord(record, Table);
    }
}

// ReadFields through the stream interface (the JSON streams): field I fails when the record
// has no field I (a hook may have shrunk it), an empty hook or a missing stream fails, a field
// holding another alternative throws. The module's JSON stream is read without a virtual call,
// and the names' lengths are known here, so no lookup measures a name.
template <const auto& Table, size_t I, typename T>
[[gnu::always_inline]] inline bool ReadNamed(CV::IInputStream* stream, T& value) {
    return stream != nullptr && stream->Read(Table[I].name, value);
}
template <const auto& Table, size_t I, typename T>
[[gnu::always_inline]] inline bool ReadNamed(CJsonInputStream* stream, T& value) {
    constexpr std::string_view kName = Table[I].name;
    return stream->template ReadField<kName.size()>(kName.data(), value);
}

template <const auto& Table, size_t I, typename Stream>
[[gnu::always_inline]] inline bool ReadField(Stream* stream, PropertyList& record) {
    if (I >= record.size()) return false;
    if constexpr (Table[I].kind == FieldKind::Hook) {
        const auto& hook = As<FieldType<Table, I>>(record[I]);
        return hook ? hook() : false;
    } else {
        return ReadNamed<Table, I>(stream, As<FieldType<Table, I>>(record[I]));
    }
}

template <const auto& Table, typename Stream, size_t... I>
[[gnu::always_inline]] inline bool ReadEach(Stream* stream, PropertyList& record,
                                            std::index_sequence<I...>) {
    return (ReadField<Table, I>(stream, record) && ...);
}

template <const auto& Table>
bool Read(CV::IInputStream* stream, PropertyList& record) {
    return ReadEach<Table>(stream, record, std::make_index_sequence<std::size(Table)>());
}

// The same on the module's JSON stream (never null).
template <const auto& Table>
bool Read(CJsonInputStream& stream, PropertyList& record) {
    return ReadEach<Table>(&stream, record, std::make_index_sequence<std::size(Table)>());
}

// Field by field in order, stopping at the first failed read; a field holding another
// alternative throws there, as in ReadFields.
template <const auto& Table, size_t... I>
[[gnu::always_inline]] inline bool ReadEach(CBinaryVectorInput& stream, PropertyValue* field,
                                            std::index_sequence<I...>) {
    return (stream.Read(Table[I].name, As<FieldType<Table, I>>(field[I])) && ...);
}

template <const auto& Table>
bool Read(CBinaryVectorInput& stream, PropertyList& record) {
    constexpr size_t kCount = std::size(Table);
    if constexpr (kScalarsOnly<Table>) {
        // Reading a scalar runs no host code, so the record keeps its size throughout.
        if (record.size() >= kCount) {
            return ReadEach<Table>(stream, record.data(), std::make_index_sequence<kCount>());
        }
    }
    return ReadFields(stream, Table, record);
}

// The bytes that WriteScalarsAtOnce gives a field at most (added to room), or false when the
// field holds another alternative or is too long for the one growth.
inline bool AddRoom(const bool* held, size_t& room) {
    room += 1;
    return held != nullptr;
}
inline bool AddRoom(const uint32_t* held, size_t& room) {
    room += 4;
    return held != nullptr;
}
inline bool AddRoom(const std::string* held, size_t& room) {
    if (held == nullptr || held->size() >= CBinaryVectorOutput::kLargestFieldsRoom) return false;
    room += 8 + held->size();
    return true;
}
inline bool AddRoom(const std::wstring* held, size_t& room) {
    if (held == nullptr || held->size() >= CBinaryVectorOutput::kLargestFieldsRoom) return false;
    room += 8 + BinaryUnits::kUnitRoom * held->size();
    return true;
}

// One pass finds each field's value and the room, the second writes them: false, with nothing
// written, when a field does not qualify or the room is too large.
template <const auto& Table, size_t... I>
bool WriteAtOnce(CBinaryVectorOutput& stream, const PropertyValue* field,
                 std::index_sequence<I...>) {
    const std::tuple held{std::get_if<FieldType<Table, I>>(&field[I])...};
    size_t room = 0;
    if (!(AddRoom(std::get<I>(held), room) && ...)) return false;
    if (!stream.OpenFields(room)) return false;
    (stream.PutField(*std::get<I>(held)), ...);
    stream.CloseFields();
    return true;
}

template <const auto& Table>
bool Write(CBinaryVectorOutput& stream, const PropertyList& record, bool stopAtFailedHook) {
    constexpr size_t kCount = std::size(Table);
    if constexpr (kScalarsOnly<Table>) {
        if (record.size() >= kCount &&
            WriteAtOnce<Table>(stream, record.data(), std::make_index_sequence<kCount>())) {
            return true;
        }
    }
    // Where the record could not be written at once, the table loop could not either.
    return WriteEachField(stream, Table, record, stopAtFailedHook);
}

}  // namespace CompiledFields
