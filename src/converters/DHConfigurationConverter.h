// CDHConfigurationConverter (kind 0): the configuration record of a data hub client.
#pragma once

#include <cstdint>

#include "converters/Converter.h"

// Fields: "Typename", "ClientID" (the only narrow strings of all converters), "Appname",
// "Version" (wide strings; "Version" is a text field, not the object version).
class CDHConfigurationConverter : public CConverter {
public:
    CDHConfigurationConverter(uint32_t format, bool input);
    explicit CDHConfigurationConverter(const CConverter& parent);

    const char* GetPropertyName(uint32_t index) override;
    void InitProperties() override;
    bool ReadProperties(PropertyList& record) override;         // false at the first failed read
    bool WriteProperties(const PropertyList& record) override;  // true once all are written
};
