// Reading fields of the fixed date/time and GUID texts under the C runtime's wide scanf rules,
// without the C runtime: "%Nu", "%Nx" and literal characters.
#pragma once

#include <cstdint>
#include <string_view>

namespace BM::Scan {

// Each function reads at the front of text and, on success, drops what it read from text. A
// failed read leaves text as it was.

// A literal character of the format: the next character must be c.
bool Literal(std::wstring_view& text, wchar_t c);

// "%Nu": white space is skipped, then at most width characters are taken: an optional sign and
// decimal digits (at least one). A minus sign negates modulo 2^32, as scanf does. Widths up to 8
// keep every value in range.
bool UnsignedDecimal(std::wstring_view& text, unsigned width, uint32_t& value);

// "%Nx": as UnsignedDecimal, with hexadecimal digits of either case after an optional "0x" or
// "0X" (the prefix counts towards the width; "0x" without digits reads as 0).
bool Hex(std::wstring_view& text, unsigned width, uint32_t& value);

}  // namespace BM::Scan
