// The codec's vector loops for x86-64 and the choice of the pair the conversions use. The module
// is built for generic x86-64, so SSE2 is always there; the AVX2 functions carry their own target
// and run only where the processor reports AVX2. Each vector loop takes only blocks it can
// convert whole and leaves everything else (surrogates, elements above 0xFFFF, ill-formed
// UTF-8, the ends of the text) to the scalar walk, so the bytes stay those of the scalar pair.
#include <array>
#include <cstring>
#include <type_traits>

#include "foundation/TextKernels.h"

#if PORTWAY_HAVE_AVX2_DISPATCH
#include <immintrin.h>
#if defined(_MSC_VER)
#include <intrin.h>
#endif
#endif

namespace BM::text {
namespace {

#if PORTWAY_HAVE_AVX2_DISPATCH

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

// The bytes of words' two 128-bit halves, packed by the shuffles of first and second, stored
// one after the other at o, which moves past them. Writes 32 bytes.
PORTWAY_TARGET_AVX2 PORTWAY_FORCE_INLINE void PackAndStore(__m256i words, const PackEntry& first,
                                                           const PackEntry& second, char*& o) {
    const __m256i shuffle = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(first.shuffle))),
        _mm_load_si128(reinterpret_cast<const __m128i*>(second.shuffle)), 1);
    const __m256i packed = _mm256_shuffle_epi8(words, shuffle);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(packed));
    o += first.length;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_extracti128_si256(packed, 1));
    o += second.length;
}

// For eight elements of one or two bytes, each in a 16-bit lane (its byte, or the two-byte
// form's lead in the low byte and its trail in the high one): the shuffle that packs their bytes
// and how many that gives. Indexed by the lanes of two bytes.
constexpr std::array<PackEntry, 256> MakeTwoPackTable() {
    std::array<PackEntry, 256> table{};
    for (unsigned index = 0; index < 256; ++index) {
        unsigned at = 0;
        for (unsigned lane = 0; lane < 8; ++lane) {
            table[index].shuffle[at++] = static_cast<uint8_t>(2 * lane);
            if ((index >> lane) & 1)
                table[index].shuffle[at++] = static_cast<uint8_t>(2 * lane + 1);
        }
        table[index].length = at;
        for (; at < 16; ++at) table[index].shuffle[at] = 0x80;  // zero
    }
    return table;
}
constexpr std::array<PackEntry, 256> kTwoPackTable = MakeTwoPackTable();

// Sixteen elements below 0x800, of one or two bytes each (ASCII, and accented Latin, Greek,
// Cyrillic, Hebrew or Arabic text), encoded at once; false (nothing written) when any is 0x800
// or above. Writes up to 32 bytes.
PORTWAY_TARGET_AVX2 inline bool EncodeLow16Avx2(const wchar_t* in, char*& o) {
    __m256i v;  // the sixteen elements in 16-bit lanes, in text order
    if constexpr (sizeof(wchar_t) == 4) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 8));
        const __m256i any = _mm256_or_si256(a, b);
        if (_mm256_testz_si256(any, _mm256_set1_epi32(static_cast<int>(0xFFFFFF80u)))) {
            // ASCII: narrowed within 128-bit halves, with no move across them.
            const auto* p = reinterpret_cast<const __m128i*>(in);
            const __m128i first = _mm_packs_epi32(_mm_loadu_si128(p), _mm_loadu_si128(p + 1));
            const __m128i second = _mm_packs_epi32(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(first, second));
            o += 16;
            return true;
        }
        if (!_mm256_testz_si256(any, _mm256_set1_epi32(static_cast<int>(0xFFFFF800u)))) {
            return false;
        }
        v = _mm256_permute4x64_epi64(_mm256_packus_epi32(a, b), 0xD8);
    } else {
        v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        if (_mm256_testz_si256(v, _mm256_set1_epi16(static_cast<short>(0xFF80)))) {
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(o),
                _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1)));
            o += 16;
            return true;
        }
        if (!_mm256_testz_si256(v, _mm256_set1_epi16(static_cast<short>(0xF800)))) return false;
    }
    const __m256i two = _mm256_cmpgt_epi16(v, _mm256_set1_epi16(0x7F));
    const __m256i lead = _mm256_or_si256(_mm256_srli_epi16(v, 6), _mm256_set1_epi16(0xC0));
    const __m256i trail =
        _mm256_or_si256(_mm256_and_si256(v, _mm256_set1_epi16(0x3F)), _mm256_set1_epi16(0x80));
    const __m256i words =
        _mm256_blendv_epi8(v, _mm256_or_si256(lead, _mm256_slli_epi16(trail, 8)), two);
    // A byte per lane (0 or 0xFF), lanes 0-7 in bits 0-7 and lanes 8-15 in bits 16-23.
    const auto lanes = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_packs_epi16(two, _mm256_setzero_si256())));
    const PackEntry& first = kTwoPackTable[lanes & 0xFF];
    const PackEntry& second = kTwoPackTable[(lanes >> 16) & 0xFF];
    PackAndStore(words, first, second, o);
    return true;
}

// The block of EncodeBmp8Avx2 once it holds a surrogate or an element above 0xFFFF. Pairs are
// encoded in the block: the high lane gives the four-byte form's first two bytes, the low lane
// the last two, so both count as two-byte lanes in the pack table. Takes 8 elements or 4 when
// all of them are basic-plane elements or whole pairs, one fewer when a pair is cut by that end
// (it waits for the next block), or none (nothing written) when the first four are not (an
// unpaired surrogate, an element above 0xFFFF): the caller's walk takes those. Returns the bytes
// written << 8 | the elements taken: with o by reference GCC laid out the basic-plane loop
// differently and Latin ran about 1.4 times as long at the same instruction count.
PORTWAY_TARGET_AVX2 inline size_t EncodePairs8Avx2(__m256i u, char* o) {
    const __m256i top = _mm256_and_si256(u, _mm256_set1_epi32(static_cast<int>(0xFFFFFC00u)));
    const __m256i high = _mm256_cmpeq_epi32(top, _mm256_set1_epi32(0xD800));
    const __m256i low = _mm256_cmpeq_epi32(top, _mm256_set1_epi32(0xDC00));
    const __m256i inPlane =
        _mm256_cmpeq_epi32(_mm256_and_si256(u, _mm256_set1_epi32(static_cast<int>(0xFFFF0000u))),
                           _mm256_setzero_si256());
    const auto highs = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(high)));
    const auto lows = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(low)));
    const auto outside =
        static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(inPlane))) ^ 0xFFu;
    // A high surrogate in the last lane is not judged here: the block stops before it.
    const unsigned unpaired = outside | (lows & ~(highs << 1)) | (highs & ~(lows >> 1) & 0x7Fu);
    size_t taken = 8;
    if (unpaired != 0) {
        if ((unpaired & 0xF) != 0) return 0;
        taken = 4;
    }
    const size_t cut = (highs >> (taken - 1)) & 1;

    const __m256i six = _mm256_set1_epi32(0x3F);
    const __m256i mark = _mm256_set1_epi32(0x80);
    const __m256i last = _mm256_slli_epi32(_mm256_or_si256(_mm256_and_si256(u, six), mark), 8);
    const __m256i middle = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(u, 6), six), mark);
    const __m256i two =
        _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi32(u, 6), _mm256_set1_epi32(0xC0)), last);
    const __m256i three =
        _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi32(u, 12), _mm256_set1_epi32(0xE0)),
                        _mm256_or_si256(_mm256_slli_epi32(middle, 8), _mm256_slli_epi32(last, 8)));
    // High lane: the code point's bits 12 and up are (high - 0xD800 + 0x40) >> 2.
    const __m256i plane = _mm256_sub_epi32(u, _mm256_set1_epi32(0xD7C0));
    const __m256i first2 = _mm256_or_si256(
        _mm256_or_si256(_mm256_srli_epi32(plane, 8), _mm256_set1_epi32(0xF0)),
        _mm256_slli_epi32(_mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(plane, 2), six), mark),
                          8));
    // Low lane: bits 6-11 take the high surrogate's last two bits from the lane before.
    const __m256i before =
        _mm256_permutevar8x32_epi32(u, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6));
    const __m256i last2 = _mm256_or_si256(
        _mm256_or_si256(_mm256_and_si256(middle, _mm256_set1_epi32(0x8F)),
                        _mm256_slli_epi32(_mm256_and_si256(before, _mm256_set1_epi32(3)), 4)),
        last);
    const __m256i twoOrMore = _mm256_cmpgt_epi32(u, _mm256_set1_epi32(0x7F));
    const __m256i threeBytes = _mm256_cmpgt_epi32(u, _mm256_set1_epi32(0x7FF));
    const __m256i words = _mm256_blendv_epi8(
        _mm256_blendv_epi8(
            _mm256_blendv_epi8(_mm256_blendv_epi8(u, two, twoOrMore), three, threeBytes), last2,
            low),
        first2, high);
    const auto many = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(twoOrMore)));
    const auto most = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(threeBytes))) &
                      ~(highs | lows);
    // The cut high lane's two bytes are written but not counted.
    const PackEntry& first = kPackTable[(many & 0xF) | (most & 0xF) << 4];
    if (taken == 4) {
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(o),
            _mm_shuffle_epi8(_mm256_castsi256_si128(words),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(first.shuffle))));
        return (first.length - 2 * cut) << 8 | (taken - cut);
    }
    const PackEntry& second = kPackTable[(many >> 4) | (most >> 4) << 4];
    const __m256i shuffle = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(first.shuffle))),
        _mm_load_si128(reinterpret_cast<const __m128i*>(second.shuffle)), 1);
    const __m256i packed = _mm256_shuffle_epi8(words, shuffle);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(packed));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o + first.length),
                     _mm256_extracti128_si256(packed, 1));
    return (first.length + second.length - 2 * cut) << 8 | (taken - cut);
}

// Eight basic-plane elements that are not surrogates, of one to three bytes each, encoded at
// once; blocks with surrogates or elements above 0xFFFF go to EncodePairs8Avx2. Returns the
// elements taken (0: nothing written). Writes up to 32 bytes: the caller leaves room for 12 past
// what is taken.
PORTWAY_TARGET_AVX2 inline size_t EncodeBmp8Avx2(const wchar_t* in, char*& o) {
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
    const auto bad = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(
        _mm256_or_si256(_mm256_xor_si256(inPlane, _mm256_set1_epi32(-1)), surrogate))));
    if (bad != 0) {
        const size_t done = EncodePairs8Avx2(u, o);
        o += done >> 8;
        return done & 0xFF;
    }
    const __m256i six = _mm256_set1_epi32(0x3F);
    const __m256i mark = _mm256_set1_epi32(0x80);
    const __m256i last = _mm256_or_si256(_mm256_and_si256(u, six), mark);
    const __m256i middle = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi32(u, 6), six), mark);
    const __m256i two =
        _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi32(u, 6), _mm256_set1_epi32(0xC0)),
                        _mm256_slli_epi32(last, 8));
    const __m256i three =
        _mm256_or_si256(_mm256_or_si256(_mm256_srli_epi32(u, 12), _mm256_set1_epi32(0xE0)),
                        _mm256_or_si256(_mm256_slli_epi32(middle, 8), _mm256_slli_epi32(last, 16)));
    const __m256i twoOrMore = _mm256_cmpgt_epi32(u, _mm256_set1_epi32(0x7F));
    const __m256i threeBytes = _mm256_cmpgt_epi32(u, _mm256_set1_epi32(0x7FF));
    const __m256i words =
        _mm256_blendv_epi8(_mm256_blendv_epi8(u, two, twoOrMore), three, threeBytes);
    const auto many = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(twoOrMore)));
    const auto most = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(threeBytes)));
    const PackEntry& first = kPackTable[(many & 0xF) | (most & 0xF) << 4];
    const PackEntry& second = kPackTable[(many >> 4) | (most >> 4) << 4];
    PackAndStore(words, first, second, o);
    return 8;
}

// A high surrogate followed by a low one.
inline bool IsPair(const wchar_t* in) {
    using Unit = std::make_unsigned_t<wchar_t>;
    const auto high = static_cast<uint32_t>(static_cast<Unit>(in[0]));
    const auto low = static_cast<uint32_t>(static_cast<Unit>(in[1]));
    return (high & 0xFFFFFC00u) == 0xD800u && (low & 0xFFFFFC00u) == 0xDC00u;
}

PORTWAY_TARGET_AVX2 Step EncodeUtf8Avx2(const wchar_t* in, size_t i, size_t stop, size_t count,
                                        char* out) {
    char* o = out;
    while (i < stop) {
        // Sixteen elements ahead: room for what the last block writes past its own bytes.
        while (stop - i >= 16) {
            if (EncodeLow16Avx2(in + i, o)) {
                i += 16;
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

#if defined(_MSC_VER)
// GCC's and Clang's check reads a processor model that their own runtime library fills in, which
// an MSVC-ABI link lacks; there the processor is asked itself: AVX2, and the system saving the
// 256-bit registers (OSXSAVE, then XCR0's SSE and AVX state). Clang compiles xgetbv only for a
// target with XSAVE.
#if defined(__clang__)
__attribute__((target("xsave")))
#endif
bool HasAvx2() {
    int info[4];
    __cpuid(info, 0);
    if (info[0] < 7) return false;
    __cpuid(info, 1);
    constexpr int kOsXsave = 1 << 27, kAvx = 1 << 28;
    if ((info[2] & (kOsXsave | kAvx)) != (kOsXsave | kAvx)) return false;
    if ((_xgetbv(0) & 6) != 6) return false;
    __cpuidex(info, 7, 0);
    return (info[1] & (1 << 5)) != 0;
}
#else
bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif

#endif  // PORTWAY_HAVE_AVX2_DISPATCH

constexpr Kernels kScalar{"scalar", EncodeUtf8Scalar, DecodeUtf8Scalar, WidenAscii};
#if PORTWAY_HAVE_AVX2_DISPATCH
constexpr Kernels kSse2{"sse2", EncodeUtf8Sse2, DecodeUtf8Sse2, WidenAscii};
constexpr Kernels kAvx2{"avx2", EncodeUtf8Avx2, DecodeUtf8Avx2, WidenAsciiAvx2};
#endif

}  // namespace

const Kernels& ActiveKernels() {
#if PORTWAY_HAVE_AVX2_DISPATCH
    static const Kernels& active = HasAvx2() ? kAvx2 : kSse2;
    return active;
#else
    return kScalar;
#endif
}

std::vector<Kernels> AvailableKernels() {
    std::vector<Kernels> kernels{kScalar};
#if PORTWAY_HAVE_AVX2_DISPATCH
    kernels.push_back(kSse2);
    if (HasAvx2()) kernels.push_back(kAvx2);
#endif
    return kernels;
}

}  // namespace BM::text
