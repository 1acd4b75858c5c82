// Turning the texts of a JSON description back into the module's values: UTF-8 into wide text
// (UTF-16 units), a GUID text into its 16 bytes, a date/time text into nanoseconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Well-formed UTF-8 (as the JSON parser hands it over) into UTF-16 units; a character outside
// the basic plane becomes a surrogate pair whatever the width of wchar_t.
std::wstring FromUtf8(const std::string& utf8);

// 8-4-4-4-12 hexadecimal digits in either case, optionally in braces, into the module's byte
// layout (first three fields little-endian). False for anything else.
bool ParseGuidText(const std::string& text, std::vector<uint8_t>& bytes);

// The 28-character form 2024-02-29T12:34:56.1234567Z, a real calendar day from 1970 on, into
// nanoseconds since 1970. False for anything else.
bool ParseDateTimeText(const std::string& text, int64_t& nanoseconds);

}  // namespace host
