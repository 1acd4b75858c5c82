// Module-internal companions of the UTF-8/UTF-16 conversions declared in <portway/Strings.h>:
// the hexadecimal dump used in their failure reports, and a fault hook for tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace BM {

// Two lower-case hexadecimal digits per byte ("%02.2x"), no separator: 2 * count characters.
std::wstring HexDump(const uint8_t* bytes, size_t count);

// Called inside both conversions where they size their result; whatever it throws is handled
// as an internal failure of the conversion. Null (the default) disables it.
using ConversionFault = void (*)();
void SetConversionFaultForTest(ConversionFault fault);

}  // namespace BM
