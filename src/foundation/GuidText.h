// The text layout of a GUID, shared by CGuid::ToString and the JSON writer: 36 characters, the
// first three fields little-endian as the structure stores them, the last eight bytes in order,
// hyphens after the 4th, 6th, 8th and 10th byte.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/Hex.h"
#include "foundation/Simd.h"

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

// ParsePlainGuidText for a byte text whose hyphens are in place, eight digits to a 64-bit word
// (little-endian machines only).
inline bool GuidDigitsWords(const char* text, uint8_t (&bytes)[16]) {
    uint64_t bad = 0;
    const uint32_t first = PackHexDigits(Load(text, 8), bad);
    const uint32_t middle = PackHexDigits(Load(text + 9, 4) | Load(text + 14, 4) << 32, bad);
    const uint32_t fourth = PackHexDigits(Load(text + 19, 4) | Load(text + 24, 4) << 32, bad);
    const uint32_t last = PackHexDigits(Load(text + 28, 8), bad);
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

#if PORTWAY_HAVE_SSE2
// The digits' values of the sixteen bytes, and in hex a bit for each byte that is a digit.
inline __m128i HexValues(__m128i text, unsigned& hex) {
    const __m128i digit = _mm_sub_epi8(text, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digit, _mm_set1_epi8(9)), digit);
    const __m128i letter =
        _mm_sub_epi8(_mm_or_si128(text, _mm_set1_epi8(0x20)), _mm_set1_epi8('a'));
    const __m128i isLetter = _mm_cmpeq_epi8(_mm_min_epu8(letter, _mm_set1_epi8(5)), letter);
    hex = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(isDigit, isLetter)));
    return _mm_or_si128(_mm_and_si128(isDigit, digit),
                        _mm_and_si128(isLetter, _mm_add_epi8(letter, _mm_set1_epi8(10))));
}

// Byte k of the result is value 2k << 4 | value 2k + 1, for k below eight.
inline uint64_t EvenPairs(__m128i values) {
    const __m128i lanes = _mm_or_si128(_mm_slli_epi16(values, 4), _mm_srli_epi16(values, 8));
    const __m128i packed =
        _mm_packus_epi16(_mm_and_si128(lanes, _mm_set1_epi16(0x00FF)), _mm_setzero_si128());
    uint64_t pairs = 0;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(&pairs), packed);
    return pairs;
}

// ParsePlainGuidText for a byte text whose hyphens are in place: 36 bytes in three blocks.
inline bool GuidDigitsSse2(const char* text, uint8_t (&bytes)[16]) {
    unsigned first = 0;
    unsigned second = 0;
    unsigned third = 0;
    const __m128i a = HexValues(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text)), first);
    const __m128i b =
        HexValues(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 16)), second);
    const __m128i c =
        HexValues(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 20)), third);
    // Every byte but the hyphens at 8, 13, 18 and 23 (the third block is bytes 20 to 35).
    if ((first | 0x2100) != 0xFFFF || (second | 0x0084) != 0xFFFF || (third | 0x0008) != 0xFFFF)
        return false;
    const uint64_t evenA = EvenPairs(a);                     // digits 0, 2, ... 14
    const uint64_t oddA = EvenPairs(_mm_srli_si128(a, 1));   // 1, 3, ... 13
    const uint64_t evenB = EvenPairs(b);                     // 16, 18, ... 30
    const uint64_t oddB = EvenPairs(_mm_srli_si128(b, 1));   // 17, 19, ... 29
    const uint64_t evenC = EvenPairs(c);                     // 20, 22, ... 34
    // The structure's order: kDigitsAt of the template.
    const auto low = static_cast<uint32_t>(evenA);
    const uint64_t front = (low >> 24) | (low >> 8 & 0xFF00) | (low << 8 & 0xFF0000) |
                           (uint64_t{low} << 24 & 0xFF000000) | (oddA >> 40 & 0xFF) << 32 |
                           (oddA >> 32 & 0xFF) << 40 | (evenB & 0xFF) << 48 |
                           (evenA >> 56) << 56;
    const uint64_t back = (oddB >> 8 & 0xFFFF) | (evenB >> 32) << 16 | (evenC >> 48) << 48;
    std::memcpy(bytes, &front, 8);
    std::memcpy(bytes + 8, &back, 8);
    return true;
}
#endif

}  // namespace Detail

// The same for a byte text: sixteen digits at a time with SSE2, else eight where the machine is
// little-endian; it gives what the template gives for the text's bytes as wide units.
inline bool ParsePlainGuidText(const char* text, uint8_t (&bytes)[16]) {
    if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') return false;
#if PORTWAY_HAVE_SSE2
    return Detail::GuidDigitsSse2(text, bytes);
#else
    if constexpr (std::endian::native == std::endian::little) {
        return Detail::GuidDigitsWords(text, bytes);
    } else {
        return ParsePlainGuidText<char>(text, bytes);
    }
#endif
}

}  // namespace BM
