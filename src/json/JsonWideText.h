// JsonWide::Assign: a string value's text into a wide string, the way CJsonString::Get does it,
// for the named and ordered reads of the busiest path. Most texts of a payload are ASCII; those
// are widened straight into the string's own storage, without the decoder's staging buffer and
// the copy out of it. Any other text goes through the UTF-8 decoder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/TextEncoding.h"

namespace JsonWide {

static_assert(sizeof(wchar_t) == 2 || sizeof(wchar_t) == 4);

// True when no byte of text has its high bit set.
inline bool IsAscii(const char* text, size_t size) {
    size_t i = 0;
#if defined(__SSE2__)
    __m128i any = _mm_setzero_si128();
    for (; size - i >= 16; i += 16)
        any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)));
    if (_mm_movemask_epi8(any) != 0) return false;
#endif
    unsigned char rest = 0;
    for (; i < size; ++i) rest |= static_cast<unsigned char>(text[i]);
    return rest < 0x80;
}

// The ASCII bytes [text, text + size) as wide units at out.
inline void Widen(const char* text, size_t size, wchar_t* out) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; size - i >= 16; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i low = _mm_unpacklo_epi8(bytes, zero);
        const __m128i high = _mm_unpackhi_epi8(bytes, zero);
        auto* at = reinterpret_cast<__m128i*>(out + i);
        if constexpr (sizeof(wchar_t) == 2) {
            _mm_storeu_si128(at, low);
            _mm_storeu_si128(at + 1, high);
        } else {
            _mm_storeu_si128(at, _mm_unpacklo_epi16(low, zero));
            _mm_storeu_si128(at + 1, _mm_unpackhi_epi16(low, zero));
            _mm_storeu_si128(at + 2, _mm_unpacklo_epi16(high, zero));
            _mm_storeu_si128(at + 3, _mm_unpackhi_epi16(high, zero));
        }
    }
#endif
    for (; i < size; ++i) out[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
}

// out receives the UTF-16 (or UTF-32, where wchar_t is 32 bits) form of text.
inline void Assign(std::string_view text, std::wstring& out) {
    if (IsAscii(text.data(), text.size())) {
        out.resize(text.size());
        Widen(text.data(), text.size(), out.data());
        return;
    }
    BM::UTF8ToUTF16(text.data(), text.size(), out);
}

}  // namespace JsonWide
