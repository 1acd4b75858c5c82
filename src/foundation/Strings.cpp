// UTF-16 <-> UTF-8 on the module's own codec. Ill-formed input becomes U+FFFD (one per unpaired
// surrogate, one per maximal subpart of a bad UTF-8 sequence); nothing fails but allocation.
#include <portway/Strings.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "foundation/DiagnosticChannel.h"
#include "foundation/Hex.h"
#include "foundation/Simd.h"
#include "foundation/TextEncoding.h"
#include "foundation/TextKernels.h"
#include "foundation/Utf8Encode.h"

namespace BM {

using text::kReplacement;
using text::Step;

namespace {

constexpr const char* kSourceFile = "BMSysLayer/WinOnly/StringsWin";
constexpr uint32_t kUtf16ToUtf8Failure = 4096;
constexpr uint32_t kUtf8ToUtf16Failure = 4097;
constexpr size_t kHexDumpLimit = 60;

// Input is converted in chunks of this many elements through a stack buffer. A short text
// becomes its string at the exact size; a longer one is appended into one reservation sized
// from its first chunk (ConvertAll).
constexpr size_t kChunk = 1024;

// A UTF-16 unit needs at most 3 bytes (a pair needs 4 for 2 units); an element above 0xFFFF,
// possible only where wchar_t is 32 bits wide, needs 4.
constexpr size_t kBytesPerElement = sizeof(wchar_t) == 2 ? 3 : 4;

ConversionFault g_fault = nullptr;

void CheckFault() {
    if (g_fault != nullptr) g_fault();
}

// Deliberately unsigned: where wchar_t is a signed 32-bit type a negative element compares as a
// value above 0x10FFFF and becomes U+FFFD.
inline uint32_t Unit(wchar_t c) {
    return static_cast<uint32_t>(c);
}

using Utf8::PutFour;
using Utf8::PutThree;
using Utf8::PutTwo;

// A basic-plane character that is not a surrogate and needs three bytes.
bool IsThreeByte(uint32_t cp) {
    return cp >= 0x800 && cp < 0x10000 && (cp < 0xD800 || cp > 0xDFFF);
}

bool StartsPair(const wchar_t* in, size_t i, size_t count) {
    return i + 1 < count && Unit(in[i]) >= 0xD800 && Unit(in[i]) <= 0xDBFF &&
           Unit(in[i + 1]) >= 0xDC00 && Unit(in[i + 1]) <= 0xDFFF;
}

}  // namespace

// Text comes in stretches of one kind (ASCII with accented Latin letters, CJK, emoji pairs), and
// each kind has its own tight loop; the full checks run only where a stretch ends.
Step text::EncodeUtf8Scalar(const wchar_t* in, size_t i, size_t stop, size_t count, char* out) {
    char* o = out;
    while (i < stop) {
        uint32_t cp = Unit(in[i]);
        if (cp < 0x800) {
            // Short stretches (the words between emoji or CJK) go one by one; blocks pay off
            // only once a stretch runs long.
            const size_t first = stop - i > 8 ? i + 8 : stop;
            while (i < first && (cp = Unit(in[i])) < 0x800) {
                if (cp < 0x80) {
                    *o++ = static_cast<char>(cp);
                } else {
                    PutTwo(o, cp);
                    o += 2;
                }
                ++i;
            }
            if (i < first) continue;
            // Sixteen at a time: all ASCII is narrowed as it is (the OR-reduction and the
            // narrowing vectorise); ASCII mixed with two-byte letters is encoded without a
            // branch per character, a 2-byte store each, advancing by 1 or 2.
            while (stop - i >= 16) {
                uint32_t any = 0;
                for (size_t k = 0; k < 16; ++k) any |= Unit(in[i + k]);
                if (any < 0x80) {
                    for (size_t k = 0; k < 16; ++k) o[k] = static_cast<char>(in[i + k]);
                    o += 16;
                    i += 16;
                    continue;
                }
                if (any >= 0x800) break;
                for (size_t k = 0; k < 16; ++k) {
                    const uint32_t c = Unit(in[i + k]);
                    const bool two = c >= 0x80;
                    const auto pair =
                        static_cast<uint16_t>(0x80C0u | (c >> 6) | ((c & 0x3Fu) << 8));
                    const uint16_t bytes = two ? pair : static_cast<uint16_t>(c);
                    if constexpr (std::endian::native == std::endian::little) {
                        std::memcpy(o, &bytes, 2);
                    } else {
                        o[0] = static_cast<char>(bytes & 0xFF);
                        o[1] = static_cast<char>(bytes >> 8);
                    }
                    o += two ? 2 : 1;
                }
                i += 16;
            }
            while (i < stop && (cp = Unit(in[i])) < 0x800) {
                if (cp < 0x80) {
                    *o++ = static_cast<char>(cp);
                } else {
                    PutTwo(o, cp);
                    o += 2;
                }
                ++i;
            }
            continue;
        }
        if (IsThreeByte(cp)) {
            do {
                PutThree(o, cp);
                o += 3;
                ++i;
                // A lone space or punctuation mark between CJK words stays in the run.
                if (stop - i >= 2 && Unit(in[i]) < 0x80 && IsThreeByte(Unit(in[i + 1]))) {
                    *o++ = static_cast<char>(in[i]);
                    ++i;
                }
            } while (i < stop && IsThreeByte(cp = Unit(in[i])));
            continue;
        }
        if (StartsPair(in, i, count)) {
            do {
                cp = 0x10000 + ((Unit(in[i]) - 0xD800) << 10) + (Unit(in[i + 1]) - 0xDC00);
                PutFour(o, cp);
                o += 4;
                i += 2;
            } while (i < stop && StartsPair(in, i, count));
            continue;
        }
        // An unpaired surrogate, or an element above 0xFFFF from a host that stored UTF-32.
        ++i;
        if (cp <= 0xFFFF || cp > 0x10FFFF) {
            PutThree(o, kReplacement);
            o += 3;
        } else {
            PutFour(o, cp);
            o += 4;
        }
    }
    return Step{i, static_cast<size_t>(o - out)};
}

namespace {

// Never more units than bytes: a four-byte sequence gives two units, and every ill-formed
// subpart (at least one byte) gives one U+FFFD.
#if PORTWAY_HAVE_SSE2
// Sixteen ASCII bytes widened to sixteen units with unpacks against zero.
inline void Widen16(__m128i block, wchar_t* o) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_unpacklo_epi8(block, zero);
    const __m128i high = _mm_unpackhi_epi8(block, zero);
    auto* target = reinterpret_cast<__m128i*>(o);
    if constexpr (sizeof(wchar_t) == 4) {
        _mm_storeu_si128(target, _mm_unpacklo_epi16(low, zero));
        _mm_storeu_si128(target + 1, _mm_unpackhi_epi16(low, zero));
        _mm_storeu_si128(target + 2, _mm_unpacklo_epi16(high, zero));
        _mm_storeu_si128(target + 3, _mm_unpackhi_epi16(high, zero));
    } else {
        _mm_storeu_si128(target, low);
        _mm_storeu_si128(target + 1, high);
    }
}
#endif

// Latin text: accented letters with the ASCII between them carried along. Each form starts
// before stop; the last one may end past it, as in the general walk.
inline void DecodeTwoByteRun(const unsigned char* in, size_t& i, size_t stop, size_t count,
                             wchar_t*& o) {
    while (i < stop && count - i >= 2) {
        const unsigned b0 = in[i];
        if (b0 < 0x80) {
            // The words between accented letters: up to eight ASCII bytes in one go. All eight
            // units are stored and only the ASCII ones kept; staying before stop keeps even
            // the discarded ones inside the chunk's buffer (never more units than bytes).
            if constexpr (std::endian::native == std::endian::little) {
                if (stop - i >= 8) {
                    uint64_t block;
                    std::memcpy(&block, in + i, sizeof block);
                    const uint64_t high = block & 0x8080808080808080ull;
                    const size_t ascii =
                        high == 0 ? 8 : static_cast<size_t>(std::countr_zero(high)) / 8;
                    for (size_t k = 0; k < 8; ++k) o[k] = static_cast<wchar_t>(in[i + k]);
                    o += ascii;
                    i += ascii;
                    continue;
                }
            }
            *o++ = static_cast<wchar_t>(b0);
            ++i;
            continue;
        }
        const unsigned b1 = in[i + 1];
        if (b0 < 0xC2 || b0 > 0xDF || (b1 & 0xC0) != 0x80) break;
        *o++ = static_cast<wchar_t>(((b0 & 0x1Fu) << 6) | (b1 & 0x3Fu));
        i += 2;
    }
}

// CJK text: three-byte forms with single ASCII spaces and punctuation carried along; a longer
// ASCII run goes back to the block loops, which take it faster.
inline void DecodeThreeByteRun(const unsigned char* in, size_t& i, size_t stop, size_t count,
                               wchar_t*& o) {
    // Four bytes are read at a time, so the last form of the text is left to the general walk.
    while (i < stop && count - i >= 4) {
        const unsigned b0 = in[i];
        if (b0 < 0x80) {
            *o++ = static_cast<wchar_t>(b0);
            ++i;
            if (in[i] < 0x80) break;
            continue;
        }
        uint32_t word;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&word, in + i, sizeof word);
        } else {
            word = b0 | (uint32_t{in[i + 1]} << 8) | (uint32_t{in[i + 2]} << 16);
        }
        if ((word & 0x00C0C0F0u) != 0x008080E0u) break;
        const uint32_t value =
            ((word & 0x0Fu) << 12) | ((word & 0x3F00u) >> 2) | ((word & 0x3F0000u) >> 16);
        // Overlong forms and surrogates are left to the general walk.
        if (value < 0x800 || (value & 0xF800u) == 0xD800u) break;
        *o++ = static_cast<wchar_t>(value);
        i += 3;
    }
}

// kSse2: with the sixteen-byte ASCII blocks (the SSE2 pair), else the portable scalar walk.
template <bool kSse2>
Step DecodeUtf8(const unsigned char* in, size_t i, size_t stop, size_t count, wchar_t* out) {
    wchar_t* o = out;
#if PORTWAY_HAVE_SSE2
    const size_t first = i;
#endif
    while (i < stop) {
#if PORTWAY_HAVE_SSE2
        while (kSse2 && stop - i >= 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            if (_mm_movemask_epi8(block) != 0) break;
            Widen16(block, o);
            o += 16;
            i += 16;
        }
        // Fewer than sixteen left: when the sixteen bytes that end at stop were all taken in
        // this call and are all ASCII, they are widened once more in one go. Those already
        // taken were ASCII, one unit each, so their units end at o and are written again as
        // they are.
        if (kSse2 && stop - i < 16 && stop - first >= 16) {
            const size_t back = stop - 16;
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + back));
            if (_mm_movemask_epi8(block) == 0) {
                Widen16(block, o - (i - back));
                o += stop - i;
                i = stop;
                break;
            }
        }
#endif
        while (stop - i >= 8) {
            uint64_t block;
            std::memcpy(&block, in + i, sizeof block);
            const uint64_t high = block & 0x8080808080808080ull;
            if (high != 0) {
                // Take the ASCII bytes in front of the first other one in the same go, so that
                // short ASCII runs between accented letters do not go byte by byte.
                if constexpr (std::endian::native == std::endian::little) {
                    const size_t ascii = static_cast<size_t>(std::countr_zero(high)) / 8;
                    for (size_t k = 0; k < ascii; ++k) o[k] = static_cast<wchar_t>(in[i + k]);
                    o += ascii;
                    i += ascii;
                }
                break;
            }
            for (size_t k = 0; k < 8; ++k) o[k] = static_cast<wchar_t>(in[i + k]);
            o += 8;
            i += 8;
        }
        if (i == stop) break;
        const unsigned lead = in[i];
        if (lead < 0x80) {
            *o++ = static_cast<wchar_t>(lead);
            ++i;
            continue;
        }
        // Runs of well-formed two- or three-byte forms, the bulk of non-ASCII text, stay in one
        // tight loop instead of going back through the ASCII blocks and the general walk for
        // every character. Anything else ends the run and is taken from the top.
        if (lead >= 0xC2 && lead <= 0xDF) {
            const size_t before = i;
            DecodeTwoByteRun(in, i, stop, count, o);
            if (i != before) continue;
        } else if ((lead & 0xF0) == 0xE0) {
            const size_t before = i;
            DecodeThreeByteRun(in, i, stop, count, o);
            if (i != before) continue;
        }
        ++i;
        // The lead byte fixes the length and the range of the first continuation byte, which
        // excludes overlong forms, surrogates and code points above U+10FFFF.
        size_t continuations;
        uint32_t cp;
        unsigned low = 0x80;
        unsigned high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuations = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuations = 2;
            cp = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuations = 3;
            cp = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            *o++ = static_cast<wchar_t>(kReplacement);
            continue;
        }
        bool complete = true;
        for (size_t k = 0; k < continuations; ++k) {
            // The byte that breaks the sequence is not consumed: it starts the next one.
            if (i == count || in[i] < low || in[i] > high) {
                complete = false;
                break;
            }
            cp = (cp << 6) | (in[i++] & 0x3Fu);
            low = 0x80;
            high = 0xBF;
        }
        if (!complete) {
            *o++ = static_cast<wchar_t>(kReplacement);
        } else if (cp >= 0x10000) {
            cp -= 0x10000;
            o[0] = static_cast<wchar_t>(0xD800 + (cp >> 10));
            o[1] = static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
            o += 2;
        } else {
            *o++ = static_cast<wchar_t>(cp);
        }
    }
    return Step{i, static_cast<size_t>(o - out)};
}

}  // namespace

Step text::DecodeUtf8Scalar(const unsigned char* in, size_t i, size_t stop, size_t count,
                            wchar_t* out) {
    return DecodeUtf8<false>(in, i, stop, count, out);
}

#if PORTWAY_HAVE_SSE2
Step text::DecodeUtf8Sse2(const unsigned char* in, size_t i, size_t stop, size_t count,
                          wchar_t* out) {
    return DecodeUtf8<true>(in, i, stop, count, out);
}
#endif

PORTWAY_VECTORIZE std::wstring text::WidenAscii(const unsigned char* in, size_t count) {
    return std::wstring(in, in + count);
}

namespace {

// How many bytes from the text's start are ASCII.
size_t AsciiPrefix(const unsigned char* in, size_t count) {
    size_t i = 0;
#if PORTWAY_HAVE_SSE2
    for (; count - i >= 64; i += 64) {
        const auto* p = reinterpret_cast<const __m128i*>(in + i);
        const __m128i any =
            _mm_or_si128(_mm_or_si128(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)),
                         _mm_or_si128(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3)));
        if (_mm_movemask_epi8(any) != 0) break;
    }
#endif
    while (i < count && in[i] < 0x80) ++i;
    return i;
}

// Converts [i, count) chunk by chunk through buffer onto the end of result.
template <typename Result, typename In, typename Convert>
void AppendFrom(Result& result, typename Result::value_type* buffer, const In* in, size_t i,
                size_t count, Convert convert) {
    while (i < count) {
        const size_t stop = count - i > kChunk ? i + kChunk : count;
        const Step step = convert(in, i, stop, count, buffer);
        result.append(buffer, step.written);
        i = step.next;
    }
}

// kChunkOutput bounds what one chunk writes, including a sequence that runs past its end.
template <typename Result, size_t kChunkOutput, typename In, typename Convert>
Result ConvertAll(const In* in, size_t count, size_t worstCase, Convert convert) {
    typename Result::value_type buffer[kChunkOutput];
    if (count <= kChunk) return Result(buffer, convert(in, 0, count, count, buffer).written);
    // The first chunk tells how large the result will be (text keeps its mix throughout):
    // reserving that, with an eighth to spare, instead of the worst case spares the copy that
    // shrinking a mostly empty reservation costs. A text that turns out larger grows the string
    // as appending does; the reservation never exceeds the worst case.
    Step step = convert(in, 0, kChunk, count, buffer);
    const double perElement = static_cast<double>(step.written) / static_cast<double>(step.next);
    const double estimate = perElement * static_cast<double>(count) * 1.125 + 64;
    Result result;
    result.reserve(estimate < static_cast<double>(worstCase) ? static_cast<size_t>(estimate)
                                                             : worstCase);
    result.append(buffer, step.written);
    AppendFrom(result, buffer, in, step.next, count, convert);
    if (result.size() < result.capacity() / 2) result.shrink_to_fit();
    return result;
}

}  // namespace

std::string text::EncodeUtf8With(const Kernels& kernels, const std::wstring& text) {
    // A chunk may end inside a surrogate pair: one more element, up to 4 bytes each.
    return ConvertAll<std::string, (kChunk + 1) * 4>(
        text.data(), text.size(), text.size() * kBytesPerElement, kernels.encode);
}

namespace {

// A chunk may end inside a sequence of up to 4 bytes, never more units than bytes.
constexpr size_t kDecodeChunkOutput = kChunk + 3;

// A long text that is all ASCII is widened in one go. One that is ASCII for more than half its
// length is widened whole too, and the rest decoded over the widened copy of it: what that
// costs for the rest is less than the prefix saves, and since the units never outnumber the
// bytes, the widened string already holds the room for all of them. Any other text pays only
// the scan of its ASCII prefix.
std::wstring DecodeAll(const text::Kernels& kernels, const unsigned char* in, size_t count) {
    if (count > kChunk) {
        const size_t ascii = AsciiPrefix(in, count);
        if (ascii == count) return kernels.widen(in, count);
        if (ascii > count / 2) {
            std::wstring result = kernels.widen(in, count);
            result.resize(ascii);
            wchar_t buffer[kDecodeChunkOutput];
            AppendFrom(result, buffer, in, ascii, count, kernels.decode);
            return result;
        }
    }
    return ConvertAll<std::wstring, kDecodeChunkOutput>(in, count, count, kernels.decode);
}

}  // namespace

std::wstring text::DecodeUtf8With(const Kernels& kernels, const std::string& text) {
    return DecodeAll(kernels, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

namespace {

std::string CauseOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "unknown";
}

size_t DumpLength(size_t units) {
    return units < kHexDumpLimit ? units : kHexDumpLimit;
}

}  // namespace

namespace {

// The report of a failed UTF-16 to UTF-8 conversion; reporting must not turn the fallback into
// a failure of its own.
void ReportUtf16Failure(const std::exception_ptr& failure, const std::wstring& text,
                        unsigned int line) {
    try {
        CDiagnostic& channel = TableAChannel();
        if (channel.IsEnabled()) {
            const std::string cause = CauseOf(failure);
            const std::wstring dump =
                HexDump(reinterpret_cast<const uint8_t*>(text.data()), DumpLength(text.size()));
            channel.Report(kSourceFile, "BM::UTF16StringToUTF8String", line, kUtf16ToUtf8Failure,
                           cause.c_str(), text.c_str(), dump.c_str());
        }
    } catch (...) {
    }
}

}  // namespace

std::wstring HexDump(const uint8_t* bytes, size_t count) {
    std::wstring text(2 * count, L'0');
    for (size_t i = 0; i < count; ++i) {
        text[2 * i] = static_cast<wchar_t>(Hex::kLower[bytes[i] >> 4]);
        text[2 * i + 1] = static_cast<wchar_t>(Hex::kLower[bytes[i] & 0x0F]);
    }
    return text;
}

void SetConversionFaultForTest(ConversionFault fault) {
    g_fault = fault;
}

size_t EncodeUtf8Text(const wchar_t* text, size_t count, char* out) {
    static_assert(kUtf8BytesPerElement == kBytesPerElement);
    if (g_fault != nullptr) {
        try {
            CheckFault();
        } catch (...) {
            // Each element becomes U+FFFD (three bytes, within the room), after the report the
            // whole-string conversion gives.
            ReportUtf16Failure(std::current_exception(), std::wstring(text, count), __LINE__);
            for (size_t i = 0; i < count; ++i) PutThree(out + 3 * i, kReplacement);
            return 3 * count;
        }
    }
    return text::ActiveKernels().encode(text, 0, count, count, out).written;
}

std::string UTF16StringToUTF8String(const std::wstring& text) {
    std::exception_ptr failure;
    try {
        CheckFault();
        if (text.size() > std::string().max_size() / kBytesPerElement) {
            throw std::length_error("UTF-8 result too long");
        }
        return text::EncodeUtf8With(text::ActiveKernels(), text);
    } catch (...) {
        failure = std::current_exception();
    }
    ReportUtf16Failure(failure, text, __LINE__);
    return "(?\?\?)";  // escaped: "??)" would read as a trigraph to older compilers
}

namespace {

// The report of a failed UTF-8 to UTF-16 conversion; reporting must not fail in its turn.
void ReportUtf8Failure(const std::exception_ptr& failure, const char* text, size_t size) {
    try {
        CDiagnostic& channel = TableAChannel();
        if (channel.IsEnabled()) {
            const std::string cause = CauseOf(failure);
            const std::string copy(text, size);  // the report shows it up to a NUL
            const std::wstring dump =
                HexDump(reinterpret_cast<const uint8_t*>(text), DumpLength(size));
            channel.Report(kSourceFile, "BM::UTF8StringToUTF16String", __LINE__,
                           kUtf8ToUtf16Failure, cause.c_str(), copy.c_str(), dump.c_str());
        }
    } catch (...) {
    }
}

}  // namespace

std::wstring UTF8ToUTF16(const char* text, size_t size) {
    std::exception_ptr failure;
    try {
        CheckFault();
        if (size > std::wstring().max_size()) {
            throw std::length_error("UTF-16 result too long");
        }
        return DecodeAll(text::ActiveKernels(), reinterpret_cast<const unsigned char*>(text),
                         size);
    } catch (...) {
        failure = std::current_exception();
    }
    ReportUtf8Failure(failure, text, size);
    return L"(?\?\?)";
}

void UTF8ToUTF16(const char* text, size_t size, std::wstring& out) {
    if (size > kChunk) {
        out = UTF8ToUTF16(text, size);
        return;
    }
    // A short text lands in out's own storage when it fits there: a reader that keeps one
    // string for many values allocates once.
    std::exception_ptr failure;
    try {
        CheckFault();
        wchar_t buffer[kChunk + 3];
        const Step step = text::ActiveKernels().decode(reinterpret_cast<const unsigned char*>(text),
                                                       0, size, size, buffer);
        out.assign(buffer, step.written);
        return;
    } catch (...) {
        failure = std::current_exception();
    }
    ReportUtf8Failure(failure, text, size);
    out = L"(?\?\?)";
}

std::wstring UTF8StringToUTF16String(const std::string& text) {
    return UTF8ToUTF16(text.data(), text.size());
}

}  // namespace BM
