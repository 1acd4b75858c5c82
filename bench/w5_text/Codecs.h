// The text codecs of W5, one pair per contender: UTF-8 into the module's wide form (std::wstring
// of UTF-16 code units) and back. ICU and iconv work on 16-bit units, so their contenders narrow
// or widen between those and std::wstring: the same output, as a host would need it.
#pragma once

#include <string>

namespace bench {

using ToWide = std::wstring (*)(const std::string& text);
using ToNarrow = std::string (*)(const std::wstring& text);

std::wstring Utf8ToWideWithPortway(const std::string& text);
std::string WideToUtf8WithPortway(const std::wstring& text);
// The module's scalar loops only (informational: what the vector paths gain).
std::wstring Utf8ToWideWithPortwayScalar(const std::string& text);
std::string WideToUtf8WithPortwayScalar(const std::wstring& text);
std::wstring Utf8ToWideWithIcu(const std::string& text);
std::string WideToUtf8WithIcu(const std::wstring& text);
std::wstring Utf8ToWideWithIconv(const std::string& text);
std::string WideToUtf8WithIconv(const std::wstring& text);

// ICU on its own 16-bit strings, without the widening: what ICU costs where wchar_t is 16 bits.
std::u16string Utf8ToUtf16WithIcu(const std::string& text);
std::string Utf16ToUtf8WithIcu(const std::u16string& text);

struct TextContender {
    const char* name;
    ToWide toWide;
    ToNarrow toNarrow;
};
inline constexpr TextContender kTextContenders[] = {
    {"Portway", Utf8ToWideWithPortway, WideToUtf8WithPortway},
    {"Portway-scalar", Utf8ToWideWithPortwayScalar, WideToUtf8WithPortwayScalar},
    {"ICU", Utf8ToWideWithIcu, WideToUtf8WithIcu},
    {"iconv", Utf8ToWideWithIconv, WideToUtf8WithIconv},
};

}  // namespace bench
