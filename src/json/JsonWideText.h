// JsonWide::Assign: a string value's text into a wide string, the way CJsonString::Get does it,
// for the named and ordered reads of the busiest path. Most texts of a payload are ASCII; those
// are widened straight into the string's own storage, without the decoder's staging buffer and
// the copy out of it. Any other text goes through the UTF-8 decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "foundation/Simd.h"
#include "foundation/TextEncoding.h"

namespace JsonWide {

static_assert(sizeof(wchar_t) == 2 || sizeof(wchar_t) == 4);

// True when no byte of text has its high bit set.
inline bool IsAscii(const char* text, size_t size) {
#if PORTWAY_HAVE_SSE2
    if (size >= 16) {
        // Whole blocks, the last one overlapping what was looked at already.
        __m128i any = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + size - 16));
        for (size_t i = 0; i + 16 < size; i += 16)
            any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)));
        return _mm_movemask_epi8(any) == 0;
    }
#endif
    uint64_t any = 0;
    if (size >= 8) {
        uint64_t first;
        uint64_t last;
        std::memcpy(&first, text, 8);
        std::memcpy(&last, text + size - 8, 8);
        any = first | last;
        for (size_t i = 8; i + 8 < size; i += 8) {
            std::memcpy(&first, text + i, 8);
            any |= first;
        }
    } else if (size >= 4) {
        uint32_t first;
        uint32_t last;
        std::memcpy(&first, text, 4);
        std::memcpy(&last, text + size - 4, 4);
        any = first | last;
    } else {
        for (size_t i = 0; i < size; ++i) any |= static_cast<unsigned char>(text[i]);
    }
    return (any & 0x8080808080808080u) == 0;
}

#if PORTWAY_HAVE_SSE2
// Eight ASCII bytes, in the low half of bytes, as wide units at out.
inline void WidenEight(__m128i bytes, wchar_t* out) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i units = _mm_unpacklo_epi8(bytes, zero);
    auto* at = reinterpret_cast<__m128i*>(out);
    if constexpr (sizeof(wchar_t) == 2) {
        _mm_storeu_si128(at, units);
    } else {
        _mm_storeu_si128(at, _mm_unpacklo_epi16(units, zero));
        _mm_storeu_si128(at + 1, _mm_unpackhi_epi16(units, zero));
    }
}
#endif

// The ASCII bytes [text, text + size) as wide units at out.
inline void Widen(const char* text, size_t size, wchar_t* out) {
#if PORTWAY_HAVE_SSE2
    if (size >= 8) {
        // Eight at a time, the last eight overlapping what was written already.
        for (size_t i = 0; i + 8 < size; i += 8)
            WidenEight(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + i)), out + i);
        WidenEight(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + size - 8)),
                   out + size - 8);
        return;
    }
#endif
    for (size_t i = 0; i < size; ++i)
        out[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
}

// out receives the UTF-16 (or UTF-32, where wchar_t is 32 bits) form of text.
[[gnu::always_inline]] inline void Assign(std::string_view text, std::wstring& out) {
    if (IsAscii(text.data(), text.size())) {
        out.resize(text.size());
        Widen(text.data(), text.size(), out.data());
        return;
    }
    BM::UTF8ToUTF16(text.data(), text.size(), out);
}

}  // namespace JsonWide
