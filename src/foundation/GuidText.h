// The text layout of a GUID, shared by CGuid::ToString and the JSON writer: 36 characters, the
// first three fields little-endian as the structure stores them, the last eight bytes in order,
// hyphens after the 4th, 6th, 8th and 10th byte.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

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

// The plain form at text: 32 hexadecimal digits of either case with hyphens at 8, 13, 18 and 23,
// read from text[0, 36) straight into the 16 bytes in the structure's order. False for any other
// text of that size, with bytes then unspecified. Only ASCII characters pass, so the UTF-8
// bytes of a text read here give what its wide form gives.
template <typename Char>
bool ParsePlainGuidText(const Char* text, uint8_t (&bytes)[16]) {
    if (text[8] != static_cast<Char>('-') || text[13] != static_cast<Char>('-') ||
        text[18] != static_cast<Char>('-') || text[23] != static_cast<Char>('-'))
        return false;
    // Where each byte's two digits stand, in the byte order of the structure.
    static constexpr uint8_t kDigitsAt[16] = {6,  4,  2,  0,  11, 9,  16, 14,
                                              19, 21, 24, 26, 28, 30, 32, 34};
    // Any digit that is none shows as a bit above the low four; one test at the end.
    uint32_t all = 0;
    for (size_t i = 0; i < 16; ++i) {
        const auto high = static_cast<uint32_t>(Hex::Value(text[kDigitsAt[i]]));
        const auto low = static_cast<uint32_t>(Hex::Value(text[kDigitsAt[i] + 1]));
        all |= high | low;
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return all < 16;
}

namespace Detail {

// The eight ASCII hexadecimal digits of word (text order, little-endian) as four bytes in text
// order, the first two digits in the low byte; bad gains the top bit of every byte that is no
// such digit.
inline uint32_t PackHexDigits(uint64_t word, uint64_t& bad) {
    constexpr uint64_t kOnes = 0x0101010101010101;
    constexpr uint64_t kTops = kOnes * 0x80;
    // Adding 0x80 - c to a byte's low seven bits sets its top bit exactly when they are at least
    // c, and carries nothing into the next byte.
    const uint64_t low = word & ~kTops;
    const uint64_t digit = (low + kOnes * (0x80 - '0')) & ~(low + kOnes * (0x80 - '9' - 1));
    const uint64_t lower = low | kOnes * 0x20;  // letters of either case as lower case
    const uint64_t letter = (lower + kOnes * (0x80 - 'a')) & ~(lower + kOnes * (0x80 - 'f' - 1));
    bad |= (word | ~(digit | letter)) & kTops;
    // A digit's value is its low four bits, a letter's those plus nine.
    const uint64_t values = (word & kOnes * 0x0F) + ((letter & kTops) >> 7) * 9;
    constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FF;
    uint64_t packed = (values & kEvenBytes) << 4 | (values >> 8 & kEvenBytes);
    packed = (packed | packed >> 8) & 0x0000FFFF0000FFFF;
    return static_cast<uint32_t>(packed | packed >> 16);
}

inline uint64_t Load(const char* text, size_t size) {
    uint64_t word = 0;
    std::memcpy(&word, text, size);
    return word;
}

}  // namespace Detail

// The same for a byte text, eight digits at a time where the machine is little-endian; it gives
// what the template gives for the text's bytes as wide units.
inline bool ParsePlainGuidText(const char* text, uint8_t (&bytes)[16]) {
    if constexpr (std::endian::native != std::endian::little) {
        return ParsePlainGuidText<char>(text, bytes);
    } else {
        if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') return false;
        using Detail::Load;
        uint64_t bad = 0;
        const uint32_t first = Detail::PackHexDigits(Load(text, 8), bad);
        const uint32_t middle =
            Detail::PackHexDigits(Load(text + 9, 4) | Load(text + 14, 4) << 32, bad);
        const uint32_t fourth =
            Detail::PackHexDigits(Load(text + 19, 4) | Load(text + 24, 4) << 32, bad);
        const uint32_t last = Detail::PackHexDigits(Load(text + 28, 8), bad);
        if (bad != 0) return false;
        // The first field is stored little-endian, the second and third too: reversed bytes.
        const uint32_t reversed = (first >> 24) | (first >> 8 & 0xFF00) |
                                  (first << 8 & 0xFF0000) | (first << 24);
        const uint32_t swapped = (middle >> 8 & 0x00FF00FF) | (middle << 8 & 0xFF00FF00);
        std::memcpy(bytes, &reversed, 4);
        std::memcpy(bytes + 4, &swapped, 4);
        std::memcpy(bytes + 8, &fourth, 4);
        std::memcpy(bytes + 12, &last, 4);
        return true;
    }
}

}  // namespace BM
