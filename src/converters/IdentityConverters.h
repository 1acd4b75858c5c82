// The identity service payloads: IDS::CConvUserAccountData (kind 7), a user's account data with
// the old and the new password, and IDS::CConvUserInfoData (kind 8), a user with its groups.
#pragma once

#include <cstdint>

#include "converters/Converter.h"

namespace IDS {

// Fields: "Name", "Provider", "OldPassword", "NewPassword", all wide strings.
class CConvUserAccountData : public CConverter {
public:
    CConvUserAccountData(uint32_t format, bool input);
    explicit CConvUserAccountData(const CConverter& parent);

    const char* GetPropertyName(uint32_t index) override;
    void InitProperties() override;
    bool ReadProperties(PropertyList& record) override;         // false at the first failed read
    bool WriteProperties(const PropertyList& record) override;  // true
};

// Fields: "Account", "Provider", "Name" (wide), "GROUPS" (hook, in capitals: wide-string
// elements), "ResetPasswordOnLogin" (bool). Writing stops at a failing or empty "GROUPS" hook.
class CConvUserInfoData : public CConverter {
public:
    CConvUserInfoData(uint32_t format, bool input);
    explicit CConvUserInfoData(const CConverter& parent);

    const char* GetPropertyName(uint32_t index) override;
    void InitProperties() override;
    bool ReadProperties(PropertyList& record) override;
    bool WriteProperties(const PropertyList& record) override;

    // The group list, one nameless wide string per element, whatever the index.
    bool CanWriteElement(uint32_t index, const ElementValue& element) override;
    void WriteElement(uint32_t index, const ElementValue& element) override;
    // A failed read leaves the element as it was.
    bool ReadElement(uint32_t index, ElementValue& element) override;
};

}  // namespace IDS
