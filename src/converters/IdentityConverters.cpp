/*
 * Gives the base class the field tables of a user's account data and of a user with groups, and
 * moves the groups one wide string at a time for the "GROUPS" hook.
 */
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

// "GROUPS" is field 3: when it fails in writing, fields 0 to 2 are out already and field 4 is not
// written.
constexpr FieldSpec kUserInfoFields[] = {
    {"Account", FieldKind::WideString},        {"Provider", FieldKind::WideString},
    {"Name", FieldKind::WideString},           {"GROUPS", FieldKind::Hook},
    {"ResetPasswordOnLogin", FieldKind::Bool},
};

}  // namespace

FieldTable CConvUserAccountData::Fields() {
    return kAccountFields;
}

FieldTable CConvUserInfoData::Fields() {
    return kUserInfoFields;
}

bool CConvUserInfoData::CanWriteElement(uint32_t, const ElementValue& element) {
    return std::holds_alternative<std::wstring>(element);
}

void CConvUserInfoData::WriteElement(uint32_t, const ElementValue& element) {
    // As throws on any other alternative, stream or no stream, so CanWriteElement comes first.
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
