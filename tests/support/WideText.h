// A character beyond the basic plane in a wide text, written the way the platform's own wide
// literals write it: one element where wchar_t is 32 bits wide, a surrogate pair where it is 16
// bits (Windows). A test that uses it runs unchanged on both.
#pragma once

#include <string>

namespace testsupport {

inline std::wstring Astral(char32_t character) {
    if constexpr (sizeof(wchar_t) == 4) {
        return std::wstring(1, static_cast<wchar_t>(character));
    } else {
        const char32_t offset = character - 0x10000;
        return {static_cast<wchar_t>(0xD800 + (offset >> 10)),
                static_cast<wchar_t>(0xDC00 + (offset & 0x3FF))};
    }
}

}  // namespace testsupport
