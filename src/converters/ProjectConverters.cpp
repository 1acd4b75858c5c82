#include "converters/ProjectConverters.h"

#include "converters/RecordFields.h"

namespace DH {

namespace {

constexpr uint32_t kRuntimeInstancesIndex = 1;

constexpr FieldSpec kRuntimeInfoFields[] = {
    {"Name", FieldKind::WideString}, {"RuntimeInstances", FieldKind::Hook},
    {"Rsa", FieldKind::WideString},  {"VariablePermissions", FieldKind::Hook},
    {"Archives", FieldKind::Hook},
};

constexpr FieldSpec kVariablePermissionFields[] = {
    {"VariableName", FieldKind::WideString},
    {"PermissionLevel", FieldKind::UInt32},
};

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

template <typename Converter>
std::unique_ptr<CV::IConverter> MakeInitialised(const CConverter& parent) {
    auto converter = std::make_unique<Converter>(parent);
    converter->InitProperties();
    return converter;
}

}  // namespace

namespace Project {

CRuntimeInfoPayloadConverter::CRuntimeInfoPayloadConverter(uint32_t format, bool input)
    : CPayloadConverter(format, input) {}

CRuntimeInfoPayloadConverter::CRuntimeInfoPayloadConverter(const CConverter& parent)
    : CPayloadConverter(parent) {}

const char* CRuntimeInfoPayloadConverter::GetPropertyName(uint32_t index) {
    return FieldName(kRuntimeInfoFields, index);
}

std::unique_ptr<CV::IConverter> CRuntimeInfoPayloadConverter::CreateSubConverter(uint32_t index) {
    // Index 1 has no sub-converter: runtime instances are elements, not objects.
    switch (index) {
        case 3:
            return MakeInitialised<CVariablePermissionConverter>(*this);
        case 4:
            return MakeInitialised<CArchiveConverter>(*this);
        default:
            return nullptr;
    }
}

std::unique_ptr<CV::IConverter> CRuntimeInfoPayloadConverter::CreateSibling() {
    return std::make_unique<CRuntimeInfoPayloadConverter>(static_cast<const CConverter&>(*this));
}

void CRuntimeInfoPayloadConverter::InitProperties() {
    InitRecord(record_, kRuntimeInfoFields);
}

bool CRuntimeInfoPayloadConverter::ReadProperties(PropertyList& record) {
    return ReadFields(input_.get(), kRuntimeInfoFields, record);
}

bool CRuntimeInfoPayloadConverter::WriteProperties(const PropertyList& record) {
    return WriteFields(output_.get(), kRuntimeInfoFields, record);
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
    element = kEmptyGuid;
    return input_ && input_->Read(nullptr, As<BM::CGuid>(element));
}

CVariablePermissionConverter::CVariablePermissionConverter(uint32_t format, bool input)
    : CPayloadConverter(format, input) {}

CVariablePermissionConverter::CVariablePermissionConverter(const CConverter& parent)
    : CPayloadConverter(parent) {}

const char* CVariablePermissionConverter::GetPropertyName(uint32_t index) {
    return FieldName(kVariablePermissionFields, index);
}

std::unique_ptr<CV::IConverter> CVariablePermissionConverter::CreateSibling() {
    return std::make_unique<CVariablePermissionConverter>(static_cast<const CConverter&>(*this));
}

void CVariablePermissionConverter::InitProperties() {
    InitRecord(record_, kVariablePermissionFields);
}

bool CVariablePermissionConverter::ReadProperties(PropertyList& record) {
    return ReadFields(input_.get(), kVariablePermissionFields, record);
}

bool CVariablePermissionConverter::WriteProperties(const PropertyList& record) {
    return WriteFields(output_.get(), kVariablePermissionFields, record);
}

CArchiveConverter::CArchiveConverter(uint32_t format, bool input)
    : CPayloadConverter(format, input) {}

CArchiveConverter::CArchiveConverter(const CConverter& parent) : CPayloadConverter(parent) {}

const char* CArchiveConverter::GetPropertyName(uint32_t index) {
    return FieldName(kArchiveFields, index);
}

std::unique_ptr<CV::IConverter> CArchiveConverter::CreateSubConverter(uint32_t index) {
    if (index != 2) return nullptr;
    return MakeInitialised<CommonArchive::CArchiveVariableConverter>(*this);
}

std::unique_ptr<CV::IConverter> CArchiveConverter::CreateSibling() {
    return std::make_unique<CArchiveConverter>(static_cast<const CConverter&>(*this));
}

void CArchiveConverter::InitProperties() {
    InitRecord(record_, kArchiveFields);
}

bool CArchiveConverter::ReadProperties(PropertyList& record) {
    return ReadFields(input_.get(), kArchiveFields, record);
}

bool CArchiveConverter::WriteProperties(const PropertyList& record) {
    return WriteFields(output_.get(), kArchiveFields, record);
}

}  // namespace Project

namespace CommonArchive {

CArchiveVariableConverter::CArchiveVariableConverter(uint32_t format, bool input)
    : CPayloadConverter(format, input) {}

CArchiveVariableConverter::CArchiveVariableConverter(const CConverter& parent)
    : CPayloadConverter(parent) {}

const char* CArchiveVariableConverter::GetPropertyName(uint32_t index) {
    return FieldName(kArchiveVariableFields, index);
}

std::unique_ptr<CV::IConverter> CArchiveVariableConverter::CreateSibling() {
    return std::make_unique<CArchiveVariableConverter>(static_cast<const CConverter&>(*this));
}

void CArchiveVariableConverter::InitProperties() {
    InitRecord(record_, kArchiveVariableFields);
}

bool CArchiveVariableConverter::ReadProperties(PropertyList& record) {
    return ReadFields(input_.get(), kArchiveVariableFields, record);
}

bool CArchiveVariableConverter::WriteProperties(const PropertyList& record) {
    return WriteFields(output_.get(), kArchiveVariableFields, record);
}

}  // namespace CommonArchive
}  // namespace DH
