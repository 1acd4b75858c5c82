// The binary vector's encoding of numbers and wide texts, shared by its streams' out-of-line
// code and the paths inlined into the field loops: little-endian integers, and UTF-16 units
// narrowed from or widened to wchar_t, eight elements at a time where SSE2 is there.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>
#include <utility>

#include "foundation/Simd.h"
#include "foundation/WideUnit.h"

namespace BinaryUnits {

inline constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// The value's little-endian bytes, whatever the host's byte order.
template <typename T>
inline void EncodeLittle(T value, uint8_t* out) {
    using U = std::make_unsigned_t<T>;
    auto bits = static_cast<U>(value);
    if constexpr (kLittleEndian) {
        std::memcpy(out, &bits, sizeof bits);
    } else {
        for (size_t i = 0; i < sizeof(T); ++i) {
            out[i] = static_cast<uint8_t>(bits & 0xFF);
            bits = static_cast<U>(bits >> 8);
        }
    }
}

template <typename T>
inline T DecodeLittle(const uint8_t* in) {
    using U = std::make_unsigned_t<T>;
    U bits = 0;
    if constexpr (kLittleEndian) {
        std::memcpy(&bits, in, sizeof bits);
    } else {
        for (size_t i = sizeof(T); i-- > 0;) bits = static_cast<U>((bits << 8) | in[i]);
    }
    return static_cast<T>(bits);
}

// Deliberately unsigned: a negative element of a signed 32-bit wchar_t is above 0x10FFFF.
inline uint32_t CodeOf(wchar_t element) {
    return static_cast<uint32_t>(static_cast<BM::WideUnit>(element));
}

// The little-endian 16-bit units of a byte range, seen as wide characters, so that a string can
// be built from them in one pass with no value-initialised storage first. It has as much of a
// random-access iterator as building a string takes: the distance in one step, then a walk.
class UnitIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = wchar_t;
    using difference_type = std::ptrdiff_t;
    using pointer = const wchar_t*;
    using reference = wchar_t;

    UnitIterator() = default;
    explicit UnitIterator(const uint8_t* at) : at_(at) {}

    wchar_t operator*() const { return static_cast<wchar_t>(DecodeLittle<uint16_t>(at_)); }
    wchar_t operator[](difference_type n) const { return *(*this + n); }
    UnitIterator& operator++() {
        at_ += 2;
        return *this;
    }
    UnitIterator operator++(int) {
        UnitIterator before = *this;
        at_ += 2;
        return before;
    }
    UnitIterator& operator--() {
        at_ -= 2;
        return *this;
    }
    UnitIterator operator--(int) {
        UnitIterator before = *this;
        at_ -= 2;
        return before;
    }
    UnitIterator& operator+=(difference_type n) {
        at_ += 2 * n;
        return *this;
    }
    UnitIterator& operator-=(difference_type n) {
        at_ -= 2 * n;
        return *this;
    }
    friend UnitIterator operator+(UnitIterator it, difference_type n) { return it += n; }
    friend difference_type operator-(UnitIterator a, UnitIterator b) { return (a.at_ - b.at_) / 2; }
    friend bool operator==(UnitIterator a, UnitIterator b) { return a.at_ == b.at_; }

private:
    const uint8_t* at_ = nullptr;
};

// Eight units or elements at a time pay off from this length on; the last eight of a text are
// taken as one block too, overlapping the one before, which writes the same values again.
inline constexpr size_t kBlock = 8;
inline constexpr size_t kHalfBlock = kBlock / 2;

// Widens units little-endian 16-bit units from bytes into out.
inline void WidenUnits(const uint8_t* bytes, size_t units, wchar_t* out) {
    if constexpr (sizeof(wchar_t) == 2 && kLittleEndian) {
        std::memcpy(out, bytes, 2 * units);
        return;
    }
#if PORTWAY_HAVE_SSE2
    if (sizeof(wchar_t) == 4 && kLittleEndian && units >= kBlock) {
        const __m128i zero = _mm_setzero_si128();
        const auto widen = [&](size_t at) {
            const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * at));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), _mm_unpacklo_epi16(eight, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 4),
                             _mm_unpackhi_epi16(eight, zero));
        };
        size_t i = 0;
        for (; i + kBlock <= units; i += kBlock) widen(i);
        if (i < units) widen(units - kBlock);
        return;
    }
#endif
    for (size_t i = 0; i < units; ++i) {
        out[i] = static_cast<wchar_t>(DecodeLittle<uint16_t>(bytes + 2 * i));
    }
}

// Fills value with units little-endian 16-bit units from bytes. Storage the string already has
// is reused; otherwise the string is built straight from the bytes.
inline void AssignUnits(std::wstring& value, const uint8_t* bytes, size_t units) {
    if (value.capacity() < units) {
        if (sizeof(wchar_t) == 4 && units >= kBlock) {
            // Filled first, then widened a block at a time. An empty string grows in place to
            // exactly units elements, as a new one would be; else a new one replaces it.
            if (value.empty() && units / 2 >= value.capacity()) {
                value.resize(units);
                WidenUnits(bytes, units, value.data());
                return;
            }
            std::wstring fresh(units, L'\0');
            WidenUnits(bytes, units, fresh.data());
            value = std::move(fresh);
            return;
        }
        value = std::wstring(UnitIterator(bytes), UnitIterator(bytes + 2 * units));
        return;
    }
    value.resize(units);
    WidenUnits(bytes, units, value.data());
}

inline void PutUnit(uint8_t* out, uint32_t unit) {
    EncodeLittle(static_cast<uint16_t>(unit), out);
}

// Bytes per element that EncodeUnits needs at most: an element above 0xFFFF, possible only
// where wchar_t is 32 bits wide, takes a surrogate pair.
inline constexpr size_t kUnitRoom = sizeof(wchar_t) == 2 ? 2 : 4;

// The UTF-16 units of count elements, little-endian at out, one per element; false when an
// element needs more (an element above 0xFFFF from a host that stored UTF-32), which leaves
// the bytes to EncodePairs. Nearly every text is done here, in one branch-free pass.
inline bool EncodeSingleUnits(const wchar_t* in, size_t count, uint8_t* out) {
    if constexpr (sizeof(wchar_t) == 2 && kLittleEndian) {
        std::memcpy(out, in, 2 * count);  // every element is one unit already
        return true;
    }
#if PORTWAY_HAVE_SSE2
    if (sizeof(wchar_t) == 4 && kLittleEndian && count >= kBlock) {
        __m128i any = _mm_setzero_si128();
        const auto narrow = [&](size_t at) {
            __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
            __m128i upper = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at + 4));
            any = _mm_or_si128(any, _mm_or_si128(low, upper));
            // The low 16 bits of each element, sign-extended so that the saturating pack keeps
            // them as they are.
            low = _mm_srai_epi32(_mm_slli_epi32(low, 16), 16);
            upper = _mm_srai_epi32(_mm_slli_epi32(upper, 16), 16);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * at), _mm_packs_epi32(low, upper));
        };
        size_t i = 0;
        for (; i + kBlock <= count; i += kBlock) narrow(i);
        if (i < count) narrow(count - kBlock);
        const __m128i above = _mm_srli_epi32(any, 16);
        return _mm_movemask_epi8(_mm_cmpeq_epi32(above, _mm_setzero_si128())) == 0xFFFF;
    }
    if (sizeof(wchar_t) == 4 && kLittleEndian && count >= kHalfBlock) {
        // Four to seven elements: the first four and the last four, overlapping.
        const auto narrow = [&](size_t at) {
            const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
            const __m128i low = _mm_srai_epi32(_mm_slli_epi32(four, 16), 16);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 2 * at), _mm_packs_epi32(low, low));
            return four;
        };
        const __m128i any = _mm_or_si128(narrow(0), narrow(count - kHalfBlock));
        const __m128i above = _mm_srli_epi32(any, 16);
        return _mm_movemask_epi8(_mm_cmpeq_epi32(above, _mm_setzero_si128())) == 0xFFFF;
    }
#endif
    uint32_t any = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t code = CodeOf(in[i]);
        any |= code;
        PutUnit(out + 2 * i, code);
    }
    return any <= 0xFFFF;
}

}  // namespace BinaryUnits
