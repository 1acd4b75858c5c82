// The identity service payloads: IDS::CConvUserAccountData (kind 7), a user's account data with
// the old and the new password, and IDS::CConvUserInfoData (kind 8), a user with its groups.
#pragma once

#include <cstdint>

#include "converters/FieldConverter.h"

namespace IDS {

// Fields: "Name", "Provider", "OldPassword", "NewPassword", all wide strings.
class CConvUserAccountData : public CFieldConverter<CConvUserAccountData> {
public:
    using CFieldConverter::CFieldConverter;
    static FieldTable Fields();
};

// Fields: "Account", "Provider", "Name" (wide), "GROUPS" (hook, in capitals: wide-string
// elements), "ResetPasswordOnLogin" (bool). Writing stops at a failing or empty "GROUPS" hook.
class CConvUserInfoData : public CFieldConverter<CConvUserInfoData> {
public:
    using CFieldConverter::CFieldConverter;
    static FieldTable Fields();
    // "ResetPasswordOnLogin" follows the group list only when the list was written.
    static constexpr bool kStopAtFailedHook = true;

    // The group list, one nameless wide string per element, whatever the index.
    bool CanWriteElement(uint32_t index, const ElementValue& element) override;
    void WriteElement(uint32_t index, const ElementValue& element) override;
    // A failed read leaves the element as it was.
    bool ReadElement(uint32_t index, ElementValue& element) override;
};

}  // namespace IDS
