/*
 * Supplies the four text fields, two narrow and then two wide, that the base class's loops name
 * and process.
 */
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

FieldTable CDHConfigurationConverter::Fields() {
    return kFields;
}

