#include "converters/IdentityConverters.h"

#include <string>
#include <utility>

#include "converters/RecordFields.h"

namespace IDS {

namespace {

constexpr FieldSpec kAccountFields[] = {
    {"Name", FieldKind::WideString},
    {"Provider", FieldKind::WideString},
    {"OldPassword", FieldKind::WideString},
    {"NewPassword", FieldKind::WideString},
};

constexpr FieldSpec kUserInfoFields[] = {
    {"Account", FieldKind::WideString},        {"Provider", FieldKind::WideString},
    {"Name", FieldKind::WideString},           {"GROUPS", FieldKind::Hook},
    {"ResetPasswordOnLogin", FieldKind::Bool},
};

}  // namespace

CConvUserAccountData::CConvUserAccountData(uint32_t format, bool input)
    : CConverter(format, input) {}

CConvUserAccountData::CConvUserAccountData(const CConverter& parent) : CConverter(parent) {}

const char* CConvUserAccountData::GetPropertyName(uint32_t index) {
    return FieldName(kAccountFields, index);
}

void CConvUserAccountData::InitProperties() {
    InitRecord(record_, kAccountFields);
}

bool CConvUserAccountData::ReadProperties(PropertyList& record) {
    return ReadFields(input_.get(), kAccountFields, record);
}

bool CConvUserAccountData::WriteProperties(const PropertyList& record) {
    return WriteFields(output_.get(), kAccountFields, record);
}

CConvUserInfoData::CConvUserInfoData(uint32_t format, bool input) : CConverter(format, input) {}

CConvUserInfoData::CConvUserInfoData(const CConverter& parent) : CConverter(parent) {}

const char* CConvUserInfoData::GetPropertyName(uint32_t index) {
    return FieldName(kUserInfoFields, index);
}

void CConvUserInfoData::InitProperties() {
    InitRecord(record_, kUserInfoFields);
}

bool CConvUserInfoData::ReadProperties(PropertyList& record) {
    return ReadFields(input_.get(), kUserInfoFields, record);
}

bool CConvUserInfoData::WriteProperties(const PropertyList& record) {
    // "ResetPasswordOnLogin" follows the group list only when the list was written.
    return WriteFields(output_.get(), kUserInfoFields, record, /*stopAtFailedHook=*/true);
}

bool CConvUserInfoData::CanWriteElement(uint32_t, const ElementValue& element) {
    return std::holds_alternative<std::wstring>(element);
}

void CConvUserInfoData::WriteElement(uint32_t, const ElementValue& element) {
    const std::wstring& group = As<std::wstring>(element);
    if (output_) output_->Write(nullptr, group);
}

bool CConvUserInfoData::ReadElement(uint32_t, ElementValue& element) {
    if (!input_) return false;
    std::wstring group;
    if (!input_->Read(nullptr, group)) return false;
    element = std::move(group);
    return true;
}

}  // namespace IDS
