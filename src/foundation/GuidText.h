// The text layout of a GUID, shared by CGuid::ToString and the JSON writer: 36 characters, the
// first three fields little-endian as the structure stores them, the last eight bytes in order,
// hyphens after the 4th, 6th, 8th and 10th byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/Hex.h"

namespace BM {

inline constexpr size_t kGuidTextSize = 36;

// The text of the 16 bytes at b, at out (room for kGuidTextSize characters); returns the end.
template <typename Char>
Char* PutGuidText(const uint8_t* b, bool uppercase, Char* out) {
    const char* digits = uppercase ? Hex::kUpper : Hex::kLower;
    auto hex = [&out, digits](uint8_t byte) {
        out[0] = static_cast<Char>(digits[byte >> 4]);
        out[1] = static_cast<Char>(digits[byte & 0x0F]);
        out += 2;
    };
    for (int i = 3; i >= 0; --i) hex(b[i]);
    *out++ = static_cast<Char>('-');
    hex(b[5]);
    hex(b[4]);
    *out++ = static_cast<Char>('-');
    hex(b[7]);
    hex(b[6]);
    *out++ = static_cast<Char>('-');
    for (int i = 8; i < 16; ++i) {
        if (i == 10) *out++ = static_cast<Char>('-');
        hex(b[i]);
    }
    return out;
}

}  // namespace BM
