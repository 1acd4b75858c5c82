// The unsigned type of a wchar_t element. wchar_t is signed where it is 32 bits wide (Linux)
// and unsigned where it is 16 (Windows): code compares elements against code point ranges
// through this, so that a negative element reads as a value above 0x10FFFF, never below 0x80.
#pragma once

#include <type_traits>

namespace BM {

using WideUnit = std::make_unsigned_t<wchar_t>;

}  // namespace BM
