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
    return parent.MakeOnSameStream<Converter>(true);
}

}  // namespace

namespace Project {

FieldTable CRuntimeInfoPayloadConverter::Fields() {
    return kRuntimeInfoFields;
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

FieldTable CVariablePermissionConverter::Fields() {
    return kVariablePermissionFields;
}

FieldTable CArchiveConverter::Fields() {
    return kArchiveFields;
}

std::unique_ptr<CV::IConverter> CArchiveConverter::CreateSubConverter(uint32_t index) {
    if (index != 2) return nullptr;
    return MakeInitialised<CommonArchive::CArchiveVariableConverter>(*this);
}

}  // namespace Project

namespace CommonArchive {

FieldTable CArchiveVariableConverter::Fields() {
    return kArchiveVariableFields;
}

}  // namespace CommonArchive
}  // namespace DH
