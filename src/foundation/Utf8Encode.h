// The UTF-8 bytes of one code point, for code that places them itself (the JSON reader's \u
// escapes, the UTF-16 to UTF-8 conversion). Callers have checked the code point's range.
#pragma once

#include <cstdint>

namespace BM::Utf8 {

inline void PutTwo(char* o, uint32_t cp) {
    o[0] = static_cast<char>(0xC0 | (cp >> 6));
    o[1] = static_cast<char>(0x80 | (cp & 0x3F));
}

inline void PutThree(char* o, uint32_t cp) {
    o[0] = static_cast<char>(0xE0 | (cp >> 12));
    o[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    o[2] = static_cast<char>(0x80 | (cp & 0x3F));
}

inline void PutFour(char* o, uint32_t cp) {
    o[0] = static_cast<char>(0xF0 | (cp >> 18));
    o[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    o[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    o[3] = static_cast<char>(0x80 | (cp & 0x3F));
}

// cp (at most 0x10FFFF) at out, in one to four bytes; returns the end.
inline char* Put(char* out, uint32_t cp) {
    if (cp <= 0x7F) {
        *out = static_cast<char>(cp);
        return out + 1;
    }
    if (cp <= 0x7FF) {
        PutTwo(out, cp);
        return out + 2;
    }
    if (cp <= 0xFFFF) {
        PutThree(out, cp);
        return out + 3;
    }
    PutFour(out, cp);
    return out + 4;
}

}  // namespace BM::Utf8
