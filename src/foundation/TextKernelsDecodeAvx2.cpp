// The UTF-8 decoder's AVX2 walk: blocks of one-, two- and three-byte forms in any mix decoded at
// once, and everything a block cannot take (four-byte forms, ill-formed bytes, the ends of the
// text) left to the scalar walk at the very position it would have reached, so that the units
// stay those of the scalar pair.
#include <array>
#include <bit>
#include <cstdint>
#include <string>

#include "foundation/TextKernels.h"

#if PORTWAY_HAVE_AVX2_DISPATCH
#include <immintrin.h>

namespace BM::text {
namespace {

constexpr size_t kShortText = 64;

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
        for (; at < 16; ++at) table[mask].shuffle[at] = 0x80;  // zero
    }
    return table;
}
constexpr std::array<CompressEntry, 256> kCompressTable = MakeCompressTable();

// Hides a constant from the compiler, which would otherwise rebuild each one inside the block
// loop (several instructions apiece) instead of keeping it in a register.
template <typename T>
PORTWAY_TARGET_AVX2 inline T Opaque(T value) {
#if defined(__GNUC__) || defined(__clang__)
    __asm__("" : "+x"(value));
#endif
    return value;
}

// The blocks' constants, set up once per walk. Unsigned byte comparisons go through the
// flipped sign bit.
struct Constants {
    __m256i signBit, continuationBelow, twoAbove, threeAbove, fourAbove, evenBits, c0, a0Above, e0,
        ed, markerBits, continuationMarker, twoMarkers, threeMarkers;
};

PORTWAY_TARGET_AVX2 inline Constants MakeConstants() {
    Constants k;
    k.signBit = Opaque(_mm256_set1_epi8(static_cast<char>(0x80)));
    k.continuationBelow = Opaque(_mm256_set1_epi8(static_cast<char>(0xC0)));  // signed: 80-BF
    // Flipped bytes above these: C0, E0 and F0 and up.
    k.twoAbove = Opaque(_mm256_set1_epi8(0x3F));
    k.threeAbove = Opaque(_mm256_set1_epi8(0x5F));
    k.fourAbove = Opaque(_mm256_set1_epi8(0x6F));
    k.evenBits = Opaque(_mm256_set1_epi8(static_cast<char>(0xFE)));
    k.c0 = k.continuationBelow;
    k.a0Above = Opaque(_mm256_set1_epi8(0x1F));  // flipped: A0 and up
    k.e0 = Opaque(_mm256_set1_epi8(static_cast<char>(0xE0)));
    k.ed = Opaque(_mm256_set1_epi8(static_cast<char>(0xED)));
    k.markerBits = Opaque(_mm256_set1_epi16(0xC0));
    k.continuationMarker = Opaque(_mm256_set1_epi16(0x80));
    k.twoMarkers = Opaque(_mm256_set1_epi16(0x3080));
    k.threeMarkers = Opaque(_mm256_set1_epi16(0x1000));
    return k;
}

// Where the forms of a block of bytes b (p[-1] before each in before) end and which of them the
// block takes: the forms from its start that are well-formed, of one to three bytes, and whole
// inside it, up to the first thing that is not. Bit k of the result: a taken form ends at p[k].
// all: one bit per byte of the block.
template <typename Vector>
PORTWAY_TARGET_AVX2 inline uint32_t TakenEnds(Vector b, Vector before, const Constants& k,
                                              uint32_t all) {
    Vector flip, cont, lead2, lead3, bad;
    uint64_t continuations, twoOrMore, threeOrMore, faults;
    if constexpr (sizeof(Vector) == 32) {
        flip = _mm256_xor_si256(b, k.signBit);
        cont = _mm256_cmpgt_epi8(k.continuationBelow, b);
        lead2 = _mm256_cmpgt_epi8(flip, k.twoAbove);
        lead3 = _mm256_cmpgt_epi8(flip, k.threeAbove);
        const Vector lead4 = _mm256_cmpgt_epi8(flip, k.fourAbove);
        const Vector overlong2 = _mm256_cmpeq_epi8(_mm256_and_si256(b, k.evenBits), k.c0);
        // The second byte of an E0 form is A0 or more (else overlong), that of ED less (else
        // a surrogate); checked where it stands, which cuts the block before the same lead.
        const Vector high = _mm256_cmpgt_epi8(flip, k.a0Above);
        const Vector e0 = _mm256_cmpeq_epi8(before, k.e0);
        const Vector ed = _mm256_cmpeq_epi8(before, k.ed);
        bad = _mm256_or_si256(_mm256_or_si256(lead4, overlong2), _mm256_blendv_epi8(e0, ed, high));
        continuations = static_cast<uint32_t>(_mm256_movemask_epi8(cont));
        twoOrMore = static_cast<uint32_t>(_mm256_movemask_epi8(lead2));
        threeOrMore = static_cast<uint32_t>(_mm256_movemask_epi8(lead3));
        faults = static_cast<uint32_t>(_mm256_movemask_epi8(bad));
    } else {
        flip = _mm_xor_si128(b, _mm256_castsi256_si128(k.signBit));
        cont = _mm_cmpgt_epi8(_mm256_castsi256_si128(k.continuationBelow), b);
        lead2 = _mm_cmpgt_epi8(flip, _mm256_castsi256_si128(k.twoAbove));
        lead3 = _mm_cmpgt_epi8(flip, _mm256_castsi256_si128(k.threeAbove));
        const Vector lead4 = _mm_cmpgt_epi8(flip, _mm256_castsi256_si128(k.fourAbove));
        const Vector overlong2 = _mm_cmpeq_epi8(
            _mm_and_si128(b, _mm256_castsi256_si128(k.evenBits)), _mm256_castsi256_si128(k.c0));
        const Vector high = _mm_cmpgt_epi8(flip, _mm256_castsi256_si128(k.a0Above));
        const Vector e0 = _mm_cmpeq_epi8(before, _mm256_castsi256_si128(k.e0));
        const Vector ed = _mm_cmpeq_epi8(before, _mm256_castsi256_si128(k.ed));
        bad = _mm_or_si128(_mm_or_si128(lead4, overlong2), _mm_blendv_epi8(e0, ed, high));
        continuations = static_cast<uint32_t>(_mm_movemask_epi8(cont));
        twoOrMore = static_cast<uint32_t>(_mm_movemask_epi8(lead2));
        threeOrMore = static_cast<uint32_t>(_mm_movemask_epi8(lead3));
        faults = static_cast<uint32_t>(_mm_movemask_epi8(bad));
    }
    // Where the leads say a continuation byte belongs and where there is one must agree (the
    // block's first byte must start a form).
    const uint64_t expected = ((twoOrMore << 1) | (threeOrMore << 2)) & all;
    const uint64_t problems = (expected ^ continuations) | faults | (uint64_t{all} + 1);
    // A form ends where the next byte is not one of its continuations; the leads say so for the
    // block's last byte too.
    const uint64_t ends = ~(twoOrMore | (threeOrMore << 1)) & all;
    return static_cast<uint32_t>(ends & ((uint64_t{1} << std::countr_zero(problems)) - 1));
}

PORTWAY_TARGET_AVX2 inline __m256i WidenBytes16(const unsigned char* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// For p[0..15], the value of the form that would end there (16-bit lanes): the byte's own bits,
// with those of the one or two bytes before it when it is a continuation. XOR takes the lead
// and marker bits out: (110aaaaa << 6) ^ 10bbbbbb ^ 0x3080 and, in 16 bits, (1110aaaa << 12) ^
// (10bbbbbb << 6) ^ 10cccccc ^ 0x2080.
PORTWAY_TARGET_AVX2 inline __m256i ValuesAt16(const unsigned char* p, const Constants& k) {
    const __m256i w0 = WidenBytes16(p);
    const __m256i w1 = WidenBytes16(p - 1);
    const __m256i w2 = WidenBytes16(p - 2);
    const __m256i t0 = _mm256_cmpeq_epi16(_mm256_and_si256(w0, k.markerBits), k.continuationMarker);
    const __m256i t1 = _mm256_and_si256(
        t0, _mm256_cmpeq_epi16(_mm256_and_si256(w1, k.markerBits), k.continuationMarker));
    const __m256i two = _mm256_xor_si256(_mm256_slli_epi16(w1, 6), k.twoMarkers);
    const __m256i three = _mm256_xor_si256(_mm256_slli_epi16(w2, 12), k.threeMarkers);
    return _mm256_xor_si256(
        w0, _mm256_xor_si256(_mm256_and_si256(t0, two), _mm256_and_si256(t1, three)));
}

// Eight 16-bit values as eight units; all eight are written whatever the caller keeps.
PORTWAY_TARGET_AVX2 inline void StoreUnits8(__m128i units, wchar_t* o) {
    if constexpr (sizeof(wchar_t) == 4) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), _mm256_cvtepu16_epi32(units));
    } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), units);
    }
}

// The values whose bit in taken is set (the low sixteen bits), packed to o; writes 16 units.
PORTWAY_TARGET_AVX2 inline void StoreTaken16(__m256i values, uint32_t taken, wchar_t*& o) {
    const CompressEntry& low = kCompressTable[taken & 0xFF];
    const CompressEntry& high = kCompressTable[(taken >> 8) & 0xFF];
    StoreUnits8(_mm_shuffle_epi8(_mm256_castsi256_si128(values),
                                 _mm_load_si128(reinterpret_cast<const __m128i*>(low.shuffle))),
                o);
    o += low.count;
    StoreUnits8(_mm_shuffle_epi8(_mm256_extracti128_si256(values, 1),
                                 _mm_load_si128(reinterpret_cast<const __m128i*>(high.shuffle))),
                o);
    o += high.count;
}

// The bit width of the taken ends, i.e. the bytes taken, with no branch for none.
inline size_t BytesTaken(uint32_t taken) {
    return static_cast<size_t>(63 - std::countl_zero((uint64_t{taken} << 1) | 1));
}

// One block of 32 or 16 bytes at p (p[-2] and p[-1] readable): returns the bytes taken and
// writes as many units as the block has bytes, of which one per form taken is kept.
PORTWAY_TARGET_AVX2 inline size_t DecodeBlock32(const unsigned char* p, const Constants& k,
                                                wchar_t*& o) {
    const uint32_t taken =
        TakenEnds(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                  _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1)), k, 0xFFFFFFFFu);
    StoreTaken16(ValuesAt16(p, k), taken, o);
    StoreTaken16(ValuesAt16(p + 16, k), taken >> 16, o);
    return BytesTaken(taken);
}

PORTWAY_TARGET_AVX2 inline size_t DecodeBlock16(const unsigned char* p, const Constants& k,
                                                wchar_t*& o) {
    const uint32_t taken =
        TakenEnds(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1)), k, 0xFFFF);
    StoreTaken16(ValuesAt16(p, k), taken, o);
    return BytesTaken(taken);
}

// Sixteen ASCII bytes as sixteen units.
PORTWAY_TARGET_AVX2 inline void WidenAscii16(__m128i b, wchar_t* o) {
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
    const uint32_t cp =
        ((lead & 0x07u) << 18) | ((in[1] & 0x3Fu) << 12) | ((in[2] & 0x3Fu) << 6) | (in[3] & 0x3Fu);
    o[0] = static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10));
    o[1] = static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    o += 2;
    return true;
}

// Blocks of 32 bytes, then of 16 before stop, while they take whole forms; they start from the
// text's third byte, reading the two before. A block never keeps more units than it takes bytes
// and writes as many as it has: its bytes ahead of stop leave room for the discarded ones.
// Whatever a block stops at is taken on its own before the blocks go on.
PORTWAY_TARGET_AVX2 Step DecodeWalk(const unsigned char* in, size_t i, size_t stop, size_t count,
                                    wchar_t* out) {
    wchar_t* o = out;
    if (i < 2 && i < stop) {
        const Step step = DecodeUtf8Scalar(in, i, stop < 2 ? stop : 2, count, o);
        i = step.next;
        o += step.written;
    }
    const Constants k = MakeConstants();
    for (;;) {
        // A form of up to three bytes cut by a block's end leaves at most two bytes untaken;
        // more means the block stopped at something it cannot take.
        bool stopped = false;
        while (i + 32 <= stop) {
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
            if (_mm256_movemask_epi8(b) == 0) {
                WidenAscii16(_mm256_castsi256_si128(b), o);
                WidenAscii16(_mm256_extracti128_si256(b, 1), o + 16);
                o += 32;
                i += 32;
                continue;
            }
            const size_t taken = DecodeBlock32(in + i, k, o);
            i += taken;
            if (taken < 30) {
                stopped = true;
                break;
            }
        }
        while (!stopped && i + 16 <= stop) {
            const size_t taken = DecodeBlock16(in + i, k, o);
            i += taken;
            stopped = taken < 14;
        }
        if (!stopped) break;
        // Emoji come in ones, twos and threes between words.
        if (DecodeFourByte(in + i, count - i, o)) {
            i += 4;
            while (i < stop && DecodeFourByte(in + i, count - i, o)) i += 4;
            continue;
        }
        // One sequence, or one ill-formed subpart.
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

}  // namespace

PORTWAY_TARGET_AVX2 PORTWAY_VECTORIZE std::wstring WidenAsciiAvx2(const unsigned char* in,
                                                                  size_t count) {
    return std::wstring(in, in + count);
}

Step DecodeUtf8Avx2(const unsigned char* in, size_t i, size_t stop, size_t count, wchar_t* out) {
    // Short texts (most of a document's strings) have no room for the blocks to pay off.
    if (stop - i < kShortText) return DecodeUtf8Sse2(in, i, stop, count, out);
    return DecodeWalk(in, i, stop, count, out);
}

}  // namespace BM::text

#endif  // PORTWAY_HAVE_AVX2_DISPATCH
