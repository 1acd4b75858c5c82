// The UTF-8 / UTF-16 conversion that the peers' contenders use to fill and read the same
// std::wstring records as the module (wide text holds UTF-16 code units on every platform).
// A plain, reasonably quick codec: an ASCII run loop, then one code point at a time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bench {

// Replaces out with the text; ill-formed sequences become U+FFFD.
void Utf8ToWide(const char* text, size_t size, std::wstring& out);
inline void Utf8ToWide(std::string_view text, std::wstring& out) {
    Utf8ToWide(text.data(), text.size(), out);
}
inline std::wstring Utf8ToWide(std::string_view text) {
    std::wstring out;
    Utf8ToWide(text, out);
    return out;
}

// Appends the UTF-8 form; unpaired surrogates become U+FFFD.
void AppendUtf8(const wchar_t* text, size_t size, std::string& out);
inline std::string WideToUtf8(const std::wstring& text) {
    std::string out;
    AppendUtf8(text.data(), text.size(), out);
    return out;
}

}  // namespace bench
