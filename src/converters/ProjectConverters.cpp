/*
 * Connects four nested converters to their field tables: loops compiled from each table initialise
 * and reset the record and read it from JSON or through the stream interface, while binary input
 * and all output use the table-driven functions of RecordFields. Runtime information makes
 * permission and archive converters on its own stream, and an archive makes those for its
 * variables. A field's place in its table is also its slot in the record and the index that the
 * element and sub-converter methods test, so reordering a table means changing those tests too.
 */
#include "converters/ProjectConverters.h"

#include "converters/CompiledFields.h"
#include "converters/RecordFields.h"

namespace DH {

namespace {

constexpr uint32_t kRuntimeInstancesIndex = 1;

constexpr FieldSpec kRuntimeInfoFields[] = {
    {"Name", FieldKind::WideString}, {"RuntimeInstances", FieldKind::Hook},
    {"Rsa", FieldKind::WideString},  {"VariablePermissions", FieldKind::Hook},
    {"Archives", FieldKind::Hook},
};

// Scalars only, so binary output can size the record first and grow once: a name of 10 characters
// asks for 8 + 10 * BinaryUnits::kUnitRoom, the level for 4.
constexpr FieldSpec kVariablePermissionFields[] = {
    {"VariableName", FieldKind::WideString},
    {"PermissionLevel", FieldKind::UInt32},
};

// BinaryRoom gives 0 for the hook at index 2, so binary output does not size this record
// beforehand and goes field by field.
constexpr FieldSpec kArchiveFields[] = {
    {"Name", FieldKind::WideString},
    {"Identifier", FieldKind::WideString},
    {"Variables", FieldKind::Hook},
    {"BaseArchiveIdentifier", FieldKind::WideString},
};

constexpr FieldSpec kArchiveVariableFields[] = {
    {"VariableName", FieldKind::WideString},
    {"AggregationType", FieldKind::UInt32},
};

// Passes true for a record already at its defaults, unlike CreateSibling, whose false leaves the
// record empty.
template <typename Converter>
std::unique_ptr<CV::IConverter> MakeInitialised(const CConverter& parent) {
    return parent.MakeOnSameStream<Converter>(true);
}

}  // namespace

namespace Project {

FieldTable CRuntimeInfoPayloadConverter::Fields() {
    return kRuntimeInfoFields;
}

std::unique_ptr<CConverter> CRuntimeInfoPayloadConverter::Make(uint32_t format, bool input) {
    return std::make_unique<CRuntimeInfoPayloadConverter>(format, input);
}

// CFieldConverter finds this by a requires test on the call: if the signature no longer fits, the
// code still compiles and InitRecord does the work from the same table.
void CRuntimeInfoPayloadConverter::InitFields(PropertyList& record) {
    CompiledFields::Init<kRuntimeInfoFields>(record);
}

// NOLINTNEXTLINE(bugprone-exception-escape): as ResetRecord
bool CRuntimeInfoPayloadConverter::ResetFields(PropertyList& record) noexcept {
    // Under noexcept an exception from here would end the program, so a new field kind must reset
    // without throwing.
    return CompiledFields::Reset<kRuntimeInfoFields>(record);
}

bool CRuntimeInfoPayloadConverter::ReadStream(CV::IInputStream* stream, PropertyList& record) {
    return CompiledFields::Read<kRuntimeInfoFields>(stream, record);
}

bool CRuntimeInfoPayloadConverter::ReadStream(CJsonInputStream& stream, PropertyList& record) {
    return CompiledFields::Read<kRuntimeInfoFields>(stream, record);
}

std::unique_ptr<CV::IConverter> CRuntimeInfoPayloadConverter::CreateSubConverter(uint32_t index) {
    // Index 1 has no sub-converter: runtime instances are elements, not objects.
    switch (index) {
        // These are places in kRuntimeInfoFields: 3 is "VariablePermissions", 4 is "Archives".
        case 3:
            return MakeInitialised<CVariablePermissionConverter>(*this);
        case 4:
            return MakeInitialised<CArchiveConverter>(*this);
        default:
            return nullptr;
    }
}

bool CRuntimeInfoPayloadConverter::CanWriteElement(uint32_t index, const ElementValue& element) {
    return index == kRuntimeInstancesIndex && std::holds_alternative<BM::CGuid>(element);
}

void CRuntimeInfoPayloadConverter::WriteElement(uint32_t index, const ElementValue& element) {
    if (index != kRuntimeInstancesIndex) return;
    const BM::CGuid& guid = As<BM::CGuid>(element);
    if (output_) output_->Write(nullptr, guid);
}

bool CRuntimeInfoPayloadConverter::ReadElement(uint32_t index, ElementValue& element) {
    if (index != kRuntimeInstancesIndex) return false;
    // Gives the element the GUID alternative, so that As has one to hand to Read; an element still
    // holding a string would make As throw.
    element = kEmptyGuid;
    return input_ && input_->Read(nullptr, As<BM::CGuid>(element));
}

FieldTable CVariablePermissionConverter::Fields() {
    return kVariablePermissionFields;
}

std::unique_ptr<CConverter> CVariablePermissionConverter::Make(uint32_t format, bool input) {
    return std::make_unique<CVariablePermissionConverter>(format, input);
}

void CVariablePermissionConverter::InitFields(PropertyList& record) {
    CompiledFields::Init<kVariablePermissionFields>(record);
}

// NOLINTNEXTLINE(bugprone-exception-escape): as ResetRecord
bool CVariablePermissionConverter::ResetFields(PropertyList& record) noexcept {
    return CompiledFields::Reset<kVariablePermissionFields>(record);
}

bool CVariablePermissionConverter::ReadStream(CV::IInputStream* stream, PropertyList& record) {
    return CompiledFields::Read<kVariablePermissionFields>(stream, record);
}

// ReadProperties tries this overload before the interface one, and takes it whenever the input is
// not the binary vector and JsonInput() gives a stream.
bool CVariablePermissionConverter::ReadStream(CJsonInputStream& stream, PropertyList& record) {
    return CompiledFields::Read<kVariablePermissionFields>(stream, record);
}

FieldTable CArchiveConverter::Fields() {
    return kArchiveFields;
}

std::unique_ptr<CConverter> CArchiveConverter::Make(uint32_t format, bool input) {
    return std::make_unique<CArchiveConverter>(format, input);
}

void CArchiveConverter::InitFields(PropertyList& record) {
    CompiledFields::Init<kArchiveFields>(record);
}

// NOLINTNEXTLINE(bugprone-exception-escape): as ResetRecord
bool CArchiveConverter::ResetFields(PropertyList& record) noexcept {
    return CompiledFields::Reset<kArchiveFields>(record);
}

bool CArchiveConverter::ReadStream(CV::IInputStream* stream, PropertyList& record) {
    return CompiledFields::Read<kArchiveFields>(stream, record);
}

bool CArchiveConverter::ReadStream(CJsonInputStream& stream, PropertyList& record) {
    return CompiledFields::Read<kArchiveFields>(stream, record);
}

std::unique_ptr<CV::IConverter> CArchiveConverter::CreateSubConverter(uint32_t index) {
    // "Variables" is field 2; fields 0, 1 and 3 are text and hold no nested objects.
    if (index != 2) return nullptr;
    return MakeInitialised<CommonArchive::CArchiveVariableConverter>(*this);
}

}  // namespace Project

namespace CommonArchive {

FieldTable CArchiveVariableConverter::Fields() {
    return kArchiveVariableFields;
}

std::unique_ptr<CConverter> CArchiveVariableConverter::Make(uint32_t format, bool input) {
    return std::make_unique<CArchiveVariableConverter>(format, input);
}

void CArchiveVariableConverter::InitFields(PropertyList& record) {
    // The table is a template argument, so it has to stay constexpr with static storage.
    CompiledFields::Init<kArchiveVariableFields>(record);
}

// NOLINTNEXTLINE(bugprone-exception-escape): as ResetRecord
bool CArchiveVariableConverter::ResetFields(PropertyList& record) noexcept {
    return CompiledFields::Reset<kArchiveVariableFields>(record);
}

bool CArchiveVariableConverter::ReadStream(CV::IInputStream* stream, PropertyList& record) {
    return CompiledFields::Read<kArchiveVariableFields>(stream, record);
}

bool CArchiveVariableConverter::ReadStream(CJsonInputStream& stream, PropertyList& record) {
    return CompiledFields::Read<kArchiveVariableFields>(stream, record);
}

}  // namespace CommonArchive
}  // namespace DH
