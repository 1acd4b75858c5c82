// Text helpers of the stand-in: UTF-16 code units (one per wchar_t) to and from UTF-8, for the
// call log and the scenario folder's text files. Ill-formed input becomes U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace stratum {

std::string Utf16ToUtf8(std::wstring_view units);
std::wstring Utf8ToUtf16(std::string_view bytes);
std::wstring FromUtf16(std::u16string_view units);
std::string Hex(const uint8_t* bytes, size_t count);

}  // namespace stratum
