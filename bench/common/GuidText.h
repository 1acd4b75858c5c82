// GUID text for the peers' contenders: the 8-4-4-4-12 form to and from BM::CGuid's byte layout
// (first three fields little-endian), as the module's own GUID type reads and prints it.
#pragma once

#include <string_view>

#include <portway/Guid.h>

namespace bench {

// 36 characters, either case; anything else leaves the GUID empty and returns false.
bool ParseGuid(std::string_view text, BM::CGuid& guid);

// 36 lower-case characters, no terminator. The empty GUID prints as all zeros.
void FormatGuid(const BM::CGuid& guid, char* out);
void FormatGuid(const BM::CGuid& guid, wchar_t* out);

}  // namespace bench
