#include "converters/DHConfigurationConverter.h"

#include "converters/RecordFields.h"

namespace {

constexpr FieldSpec kFields[] = {
    {"Typename", FieldKind::NarrowString},
    {"ClientID", FieldKind::NarrowString},
    {"Appname", FieldKind::WideString},
    {"Version", FieldKind::WideString},
};

}  // namespace

CDHConfigurationConverter::CDHConfigurationConverter(uint32_t format, bool input)
    : CConverter(format, input) {}

CDHConfigurationConverter::CDHConfigurationConverter(const CConverter& parent)
    : CConverter(parent) {}

const char* CDHConfigurationConverter::GetPropertyName(uint32_t index) {
    return FieldName(kFields, index);
}

void CDHConfigurationConverter::InitProperties() {
    InitRecord(record_, kFields);
}

bool CDHConfigurationConverter::ReadProperties(PropertyList& record) {
    return ReadFields(input_.get(), kFields, record);
}

bool CDHConfigurationConverter::WriteProperties(const PropertyList& record) {
    return WriteFields(output_.get(), kFields, record);
}
