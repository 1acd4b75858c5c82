// Turning the module's values into printable UTF-8: wide text (UTF-16 units), GUID bytes,
// date/time nanoseconds and record values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <portway/Property.h>

namespace host {

std::string ToUtf8(const std::wstring& text);  // unpaired surrogates become U+FFFD
std::string Quoted(const std::string& utf8);   // in double quotes, control characters escaped
// Terminal columns of a UTF-8 text: East Asian wide and fullwidth characters and emoji take two,
// combining marks, joiners and variation selectors none, everything else one.
size_t DisplayWidth(const std::string& utf8);
// 8-4-4-4-12 from the 16 bytes (first three fields little-endian). Otherwise the GUID is empty,
// which is how the module reads a text that is no valid GUID: it says so.
std::string GuidText(const std::vector<uint8_t>& bytes);
// 2024-02-29T12:34:56.1234567Z; "(undefined)" for a negative value.
std::string DateTimeText(int64_t nanoseconds);

// The value of a field or element as one line of text. A hook prints as "(hook)".
std::string ValueText(const PropertyValue& value);
std::string ValueText(const ElementValue& value);

}  // namespace host
