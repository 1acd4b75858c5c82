// CDHConfigurationConverter (kind 0): the configuration record of a data hub client.
#pragma once

#include <cstdint>

#include "converters/FieldConverter.h"

// Fields: "Typename", "ClientID" (the only narrow strings of all converters), "Appname",
// "Version" (wide strings; "Version" is a text field, not the object version).
class CDHConfigurationConverter : public CFieldConverter<CDHConfigurationConverter> {
public:
    using CFieldConverter::CFieldConverter;
    static FieldTable Fields();
};
