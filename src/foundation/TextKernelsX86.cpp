// The codec's vector loops for x86-64 and the choice of the pair the conversions use. The module
// is built for generic x86-64, so SSE2 is always there; the AVX2 functions carry their own target
// and run only where the processor reports AVX2. Each vector loop takes only blocks it can
// convert whole and leaves everything else (surrogates, elements above 0xFFFF, ill-formed
// UTF-8, the ends of the text) to the scalar walk, so the bytes stay those of the scalar pair.
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#include "foundation/TextKernels.h"

// GCC, Clang and MinGW-w64 share the target attribute and the processor check.
#if (defined(__x86_64__) || defined(_M_X64)) && defined(__GNUC__) && defined(__SSE2__)
#define PORTWAY_TEXT_X86 1
#include <immintrin.h>
#else
#define PORTWAY_TEXT_X86 0
#endif

namespace BM::text {
namespace {

#if PORTWAY_TEXT_X86

#define PORTWAY_AVX2 __attribute__((target("avx2")))

// Elements the scalar walk takes after a block the vector loop cannot, before it tries again:
// short, because text switches kind every few characters.
constexpr size_t kEncodeStretch = 4;

// ---- SSE2 -------------------------------------------------------------------------------

// Sixteen elements below 0x80 narrowed to sixteen bytes; false (nothing written) otherwise.
inline bool NarrowAscii16(const wchar_t* in, char* o) {
    const auto* p = reinterpret_cast<const __m128i*>(in);
    __m128i bytes;
    if constexpr (sizeof(wchar_t) == 4) {
        const __m128i a = _mm_loadu_si128(p);
        const __m128i b = _mm_loadu_si128(p + 1);
        const __m128i c = _mm_loadu_si128(p + 2);
        const __m128i d = _mm_loadu_si128(p + 3);
        const __m128i any = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
        const __m128i above = _mm_and_si128(any, _mm_set1_epi32(static_cast<int>(0xFFFFFF80u)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(above, _mm_setzero_si128())) != 0xFFFF) {
            return false;
        }
        bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
    } else {
        const __m128i a = _mm_loadu_si128(p);
        const __m128i b = _mm_loadu_si128(p + 1);
        const __m128i above =
            _mm_and_si128(_mm_or_si128(a, b), _mm_set1_epi16(static_cast<short>(0xFF80)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(above, _mm_setzero_si128())) != 0xFFFF) {
            return false;
        }
        bytes = _mm_packus_epi16(a, b);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), bytes);
    return true;
}

Step EncodeUtf8Sse2(const wchar_t* in, size_t i, size_t stop, size_t count, char* out) {
    char* o = out;
    while (i < stop) {
        while (stop - i >= 16 && NarrowAscii16(in + i, o)) {
            i += 16;
            o += 16;
        }
        if (i == stop) break;
        // The scalar walk has its own loops for Latin and CJK stretches: give it a longer run.
        const size_t window = stop - i > 32 * kEncodeStretch ? i + 32 * kEncodeStretch : stop;
        const Step step = EncodeUtf8Scalar(in, i, window, count, o);
        i = step.next;
        o += step.written;
    }
    return Step{i, static_cast<size_t>(o - out)};
}

// ---- AVX2 -------------------------------------------------------------------------------

// For four elements of one, two or three bytes: the shuffle that packs their bytes (each element
// spread over a 32-bit lane, first byte lowest) and how many bytes that gives. Indexed by the
// lanes of two bytes or more (bits 0-3) and of three bytes (bits 4-7).
struct PackEntry {
    alignas(16) uint8_t shuffle[16];
    uint32_t length;
};

constexpr std::array<PackEntry, 256> MakePackTable() {
    std::array<PackEntry, 256> table{};
    for (unsigned index = 0; index < 256; ++index) {
        unsigned at = 0;
        for (unsigned lane = 0; lane < 4; ++lane) {
            const unsigned length = 1 + ((index >> lane) & 1) + ((index >> (lane + 4)) & 1);
            for (unsigned b = 0; b < length; ++b) {
                table[index].shuffle[at++] = static_cast<uint8_t>(4 * lane + b);
            }
        }
        table[index].length = at;
        for (; at < 16; ++at) table[index].shuffle[at] = 0x80;  // zero
    }
    return table;
}
constexpr std::array<PackEntry, 256> kPackTable = MakePackTable();

// Eight basic-plane elements that are not surrogates, of one to three bytes each, encoded at
// once. Returns the elements taken: 8, or 4 when only the first four are such elements, or 0
// (nothing written). Writes up to 32 bytes: the caller leaves room for 12 past what is taken.
PORTWAY_AVX2 inline size_t EncodeBmp8Avx2(const wchar_t* in, char*& o) {
    __m256i u;
    if constexpr (sizeof(wchar_t) == 4) {
        u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    } else {
        u = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in)));
    }
    const __m256i outside = _mm256_and_si256(u, _mm256_set1_epi32(static_cast<int>(0xFFFF0000u)));
    const __m256i surrogate = _mm256_cmpeq_epi32(_mm256_and_si256(u, _mm256_set1_epi32(0xF800)),
                                                 _mm256_set1_epi32(0xD800));
    const __m256i inPlane = _mm256_cmpeq_epi32(outside, _mm256_setzero_si256());
    const auto bad = static_cast<unsigned>(_mm256_movemask_ps(
        _mm256_castsi256_ps(_mm256_or_si256(_mm256_xor_si256(inPlane, _mm256_set1_epi32(-1)),
                                            surrogate))));
    if ((bad & 0xF) != 0) return 0;
    const __m256i six = _mm256_set1_epi32(0x3F);
    const __m256i mark = _mm256_set1_epi32(0x80);
    const __m256i last = _mm256_or_si256(_mm256_and_si256(u, six), mark);
    const __m256i middle = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(u, 6), six), mark);
    const __m256i two = _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi32(u, 6),
                                                        _mm256_set1_epi32(0xC0)),
                                        _mm256_slli_epi32(last, 8));
    const __m256i three = _mm256_or_si256(
        _mm256_or_si256(_mm256_srli_epi32(u, 12), _mm256_set1_epi32(0xE0)),
        _mm256_or_si256(_mm256_slli_epi32(middle, 8), _mm256_slli_epi32(last, 16)));
    const __m256i twoOrMore = _mm256_cmpgt_epi32(u, _mm256_set1_epi32(0x7F));
    const __m256i threeBytes = _mm256_cmpgt_epi32(u, _mm256_set1_epi32(0x7FF));
    const __m256i words =
        _mm256_blendv_epi8(_mm256_blendv_epi8(u, two, twoOrMore), three, threeBytes);
    const auto many = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(twoOrMore)));
    const auto most = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(threeBytes)));
    const PackEntry& first = kPackTable[(many & 0xF) | (most & 0xF) << 4];
    if (bad != 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                         _mm_shuffle_epi8(_mm256_castsi256_si128(words),
                                          _mm_load_si128(reinterpret_cast<const __m128i*>(
                                              first.shuffle))));
        o += first.length;
        return 4;
    }
    const PackEntry& second = kPackTable[(many >> 4) | (most >> 4) << 4];
    const __m256i shuffle = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(first.shuffle))),
        _mm_load_si128(reinterpret_cast<const __m128i*>(second.shuffle)), 1);
    const __m256i packed = _mm256_shuffle_epi8(words, shuffle);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(packed));
    o += first.length;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_extracti128_si256(packed, 1));
    o += second.length;
    return 8;
}

// A high surrogate followed by a low one.
inline bool IsPair(const wchar_t* in) {
    using Unit = std::make_unsigned_t<wchar_t>;
    const auto high = static_cast<uint32_t>(static_cast<Unit>(in[0]));
    const auto low = static_cast<uint32_t>(static_cast<Unit>(in[1]));
    return (high & 0xFFFFFC00u) == 0xD800u && (low & 0xFFFFFC00u) == 0xDC00u;
}

PORTWAY_AVX2 Step EncodeUtf8Avx2(const wchar_t* in, size_t i, size_t stop, size_t count,
                                 char* out) {
    char* o = out;
    while (i < stop) {
        // Sixteen elements ahead: room for what the last block writes past its own bytes.
        while (stop - i >= 16) {
            if (NarrowAscii16(in + i, o)) {
                i += 16;
                o += 16;
            } else if (const size_t taken = EncodeBmp8Avx2(in + i, o)) {
                i += taken;
            } else {
                break;
            }
        }
        if (i == stop) break;
        // Emoji come in ones and twos between words: their pairs are taken here rather than
        // in a trip through the scalar walk.
        if (stop - i >= 2 && IsPair(in + i)) {
            const uint32_t code = 0x10000 + ((static_cast<uint32_t>(in[i]) - 0xD800) << 10) +
                                  (static_cast<uint32_t>(in[i + 1]) - 0xDC00);
            o[0] = static_cast<char>(0xF0 | (code >> 18));
            o[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            o[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            o[3] = static_cast<char>(0x80 | (code & 0x3F));
            o += 4;
            i += 2;
            continue;
        }
        const size_t window = stop - i > kEncodeStretch ? i + kEncodeStretch : stop;
        const Step step = EncodeUtf8Scalar(in, i, window, count, o);
        i = step.next;
        o += step.written;
    }
    return Step{i, static_cast<size_t>(o - out)};
}

// ---- AVX2 decoding -------------------------------------------------------------------------

// For eight 16-bit lanes, the shuffle that packs the lanes whose bit is set to the front, in
// order, and how many there are.
struct CompressEntry {
    alignas(16) uint8_t shuffle[16];
    uint32_t count;
};

constexpr std::array<CompressEntry, 256> MakeCompressTable() {
    std::array<CompressEntry, 256> table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned at = 0;
        for (unsigned lane = 0; lane < 8; ++lane) {
            if (((mask >> lane) & 1) == 0) continue;
            table[mask].shuffle[at++] = static_cast<uint8_t>(2 * lane);
            table[mask].shuffle[at++] = static_cast<uint8_t>(2 * lane + 1);
        }
        table[mask].count = at / 2;
        for (; at < 16; ++at) table[mask].shuffle[at] = 0x80;
    }
    return table;
}
constexpr std::array<CompressEntry, 256> kCompressTable = MakeCompressTable();

// Eight 16-bit values as eight output units; writes all eight whatever the caller keeps.
PORTWAY_AVX2 inline void StoreUnits8(__m128i units, wchar_t* o) {
    if constexpr (sizeof(wchar_t) == 4) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_cvtepu16_epi32(units));
    } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), units);
    }
}

// Sixteen bytes of one-, two- and three-byte forms in any mix. Every byte is classed at once;
// the forms that start at the front and are well-formed and whole inside the block are decoded
// and packed by a shuffle keyed on where they end. The first thing the block cannot take (a
// four-byte form, any ill-formed byte, a form cut by the block's end) ends what is taken, so the
// scalar walk sees it exactly where it would have. Returns the bytes taken (0 when the first
// form is such a thing) and writes sixteen units, of which as many as forms taken are kept.
PORTWAY_AVX2 inline size_t DecodeMixed16(__m128i b, wchar_t*& o) {
    const __m128i flip = _mm_xor_si128(b, _mm_set1_epi8(static_cast<char>(0x80)));
    // Unsigned byte comparisons through the flipped sign bit.
    const __m128i cont = _mm_cmplt_epi8(b, _mm_set1_epi8(static_cast<char>(0xC0)));
    const __m128i lead2 = _mm_cmpgt_epi8(flip, _mm_set1_epi8(0x3F));  // C0 and above
    const __m128i lead3 = _mm_cmpgt_epi8(flip, _mm_set1_epi8(0x5F));  // E0 and above
    const __m128i lead4 = _mm_cmpgt_epi8(flip, _mm_set1_epi8(0x6F));  // F0 and above
    const __m128i overlong2 =
        _mm_cmpeq_epi8(_mm_and_si128(b, _mm_set1_epi8(static_cast<char>(0xFE))),
                       _mm_set1_epi8(static_cast<char>(0xC0)));
    // E0 needs A0 or more next (else overlong), ED less (else a surrogate).
    const __m128i nextHigh = _mm_cmpgt_epi8(_mm_srli_si128(flip, 1), _mm_set1_epi8(0x1F));
    const __m128i e0 = _mm_cmpeq_epi8(b, _mm_set1_epi8(static_cast<char>(0xE0)));
    const __m128i ed = _mm_cmpeq_epi8(b, _mm_set1_epi8(static_cast<char>(0xED)));
    const __m128i bad = _mm_or_si128(
        _mm_or_si128(lead4, overlong2),
        _mm_or_si128(_mm_andnot_si128(nextHigh, e0), _mm_and_si128(nextHigh, ed)));

    const auto continuations = static_cast<uint32_t>(_mm_movemask_epi8(cont));
    const auto twoOrMore = static_cast<uint32_t>(_mm_movemask_epi8(lead2));
    const auto threeOrMore = static_cast<uint32_t>(_mm_movemask_epi8(lead3));
    // Where the leads say a continuation byte belongs and where there is one must agree.
    const uint32_t expected = ((twoOrMore << 1) | (threeOrMore << 2)) & 0xFFFF;
    const uint32_t problems =
        (expected ^ continuations) | static_cast<uint32_t>(_mm_movemask_epi8(bad)) | 0x10000;
    // A form ends where the next byte is not one of its continuations (the leads say so for
    // the last byte too).
    const uint32_t ends = ~(twoOrMore | (threeOrMore << 1)) & 0xFFFF;
    const uint32_t before = (1u << std::countr_zero(problems)) - 1;
    const uint32_t taken = ends & before;

    // Each byte's value as the last of a form: its own bits, with those of the one or two bytes
    // before it when it is a continuation (the lead and marker bits cancel out by XOR).
    const __m256i w0 = _mm256_cvtepu8_epi16(b);
    const __m256i w1 = _mm256_cvtepu8_epi16(_mm_slli_si128(b, 1));
    const __m256i w2 = _mm256_cvtepu8_epi16(_mm_slli_si128(b, 2));
    const __m256i t0 = _mm256_cvtepi8_epi16(cont);
    const __m256i t1 = _mm256_and_si256(t0, _mm256_cvtepi8_epi16(_mm_slli_si128(cont, 1)));
    const __m256i two = _mm256_xor_si256(_mm256_slli_epi16(w1, 6), _mm256_set1_epi16(0x3080));
    const __m256i three = _mm256_xor_si256(_mm256_slli_epi16(w2, 12), _mm256_set1_epi16(0x1000));
    const __m256i values = _mm256_xor_si256(
        w0, _mm256_xor_si256(_mm256_and_si256(t0, two), _mm256_and_si256(t1, three)));

    const CompressEntry& low = kCompressTable[taken & 0xFF];
    const CompressEntry& high = kCompressTable[taken >> 8];
    StoreUnits8(_mm_shuffle_epi8(_mm256_castsi256_si128(values),
                                 _mm_load_si128(reinterpret_cast<const __m128i*>(low.shuffle))),
                o);
    o += low.count;
    StoreUnits8(_mm_shuffle_epi8(_mm256_extracti128_si256(values, 1),
                                 _mm_load_si128(reinterpret_cast<const __m128i*>(high.shuffle))),
                o);
    o += high.count;
    return static_cast<size_t>(std::bit_width(taken));
}

// Sixteen ASCII bytes as sixteen units.
PORTWAY_AVX2 inline void WidenAscii16(__m128i b, wchar_t* o) {
    if constexpr (sizeof(wchar_t) == 4) {
        auto* target = reinterpret_cast<__m256i*>(o);
        _mm256_storeu_si256(target, _mm256_cvtepu8_epi32(b));
        _mm256_storeu_si256(target + 1, _mm256_cvtepu8_epi32(_mm_srli_si128(b, 8)));
    } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_cvtepu8_epi16(b));
    }
}

// A well-formed four-byte form at in (count bytes readable) as its surrogate pair.
inline bool DecodeFourByte(const unsigned char* in, size_t count, wchar_t*& o) {
    if (count < 4) return false;
    const unsigned lead = in[0];
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
    if (lead < 0xF0 || lead > 0xF4 || in[1] < low || in[1] > high || (in[2] & 0xC0) != 0x80 ||
        (in[3] & 0xC0) != 0x80) {
        return false;
    }
    const uint32_t cp = ((lead & 0x07u) << 18) | ((in[1] & 0x3Fu) << 12) |
                        ((in[2] & 0x3Fu) << 6) | (in[3] & 0x3Fu);
    o[0] = static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
    o[1] = static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    o += 2;
    return true;
}

PORTWAY_AVX2 Step DecodeUtf8Avx2(const unsigned char* in, size_t i, size_t stop, size_t count,
                                 wchar_t* out) {
    wchar_t* o = out;
    // Each block writes at most sixteen units and takes at most sixteen bytes, and never more
    // units than bytes are kept: sixteen bytes ahead of stop leave room for the discarded ones.
    while (i + 16 <= stop) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        if (_mm_movemask_epi8(b) == 0) {
            WidenAscii16(b, o);
            o += 16;
            i += 16;
            continue;
        }
        const size_t taken = DecodeMixed16(b, o);
        i += taken;
        // A form of up to three bytes cut by the block's end leaves at least 14 taken; fewer
        // means the block stopped at something it cannot take.
        if (taken >= 14) continue;
        if (DecodeFourByte(in + i, count - i, o)) {
            i += 4;
            continue;
        }
        // One sequence (or one ill-formed subpart) through the scalar walk.
        const Step step = DecodeUtf8Scalar(in, i, i + 1, count, o);
        i = step.next;
        o += step.written;
    }
    if (i < stop) {
        const Step step = DecodeUtf8Scalar(in, i, stop, count, o);
        i = step.next;
        o += step.written;
    }
    return Step{i, static_cast<size_t>(o - out)};
}

bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

#endif  // PORTWAY_TEXT_X86

constexpr Kernels kScalar{"scalar", EncodeUtf8Scalar, DecodeUtf8Scalar};
#if PORTWAY_TEXT_X86
constexpr Kernels kSse2{"sse2", EncodeUtf8Sse2, DecodeUtf8Sse2};
constexpr Kernels kAvx2{"avx2", EncodeUtf8Avx2, DecodeUtf8Avx2};
#endif

}  // namespace

const Kernels& ActiveKernels() {
#if PORTWAY_TEXT_X86
    static const Kernels& active = HasAvx2() ? kAvx2 : kSse2;
    return active;
#else
    return kScalar;
#endif
}

std::vector<Kernels> AvailableKernels() {
    std::vector<Kernels> kernels{kScalar};
#if PORTWAY_TEXT_X86
    kernels.push_back(kSse2);
    if (HasAvx2()) kernels.push_back(kAvx2);
#endif
    return kernels;
}

}  // namespace BM::text
