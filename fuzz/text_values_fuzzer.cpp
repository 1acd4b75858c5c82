// Fuzzes the text forms of the value types and the UTF conversions. Properties: valid UTF-8
// survives a round trip through UTF-16 unchanged; whatever goes in, UTF-8 comes out valid and
// UTF-16 comes out well-formed; a date/time or GUID that parsed prints a text that parses back
// to the same value; every vector path of the codec that this processor runs gives the bytes of
// the scalar one, on the input and on mixed text made from it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <portway/DateTime.h>
#include <portway/Guid.h>
#include <portway/Strings.h>

#include "FuzzSupport.h"
#include "foundation/TextEncoding.h"
#include "foundation/TextKernels.h"

namespace {

// Well-formed UTF-8 by the Unicode rules: shortest form, no surrogates, at most U+10FFFF.
bool IsValidUtf8(const std::string& text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        const unsigned char lead = *p++;
        if (lead < 0x80) continue;
        int more = 0;
        uint32_t code = 0, least = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1, code = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2, code = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3, code = lead & 0x07, least = 0x10000;
        } else {
            return false;
        }
        if (end - p < more) return false;
        for (int i = 0; i < more; ++i) {
            if ((p[i] & 0xC0) != 0x80) return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        p += more;
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    }
    return true;
}

// Every high surrogate followed by a low one, no low one alone, every unit below 0x10000.
bool IsWellFormedUtf16(const std::wstring& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto unit = static_cast<uint32_t>(text[i]);
        if (unit > 0xFFFF) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 == text.size()) return false;
            const auto next = static_cast<uint32_t>(text[i + 1]);
            if (next < 0xDC00 || next > 0xDFFF) return false;
            ++i;
        }
    }
    return true;
}

// The whole input in one call of each pair, as the short-text conversions make it.
void CheckPaths(const uint8_t* data, size_t size, const std::wstring& units) {
    static const std::vector<BM::text::Kernels> kernels = BM::text::AvailableKernels();
    std::vector<wchar_t> wide(size + 3);
    std::vector<char> narrow(units.size() * BM::kUtf8BytesPerElement + 1);
    std::wstring expectedWide;
    std::string expectedNarrow;
    for (const BM::text::Kernels& pair : kernels) {
        const BM::text::Step decoded = pair.decode(data, 0, size, size, wide.data());
        const BM::text::Step encoded =
            pair.encode(units.data(), 0, units.size(), units.size(), narrow.data());
        const std::wstring gotWide(wide.data(), decoded.written);
        const std::string gotNarrow(narrow.data(), encoded.written);
        if (&pair == &kernels.front()) {
            expectedWide = gotWide;
            expectedNarrow = gotNarrow;
        }
        fuzz::Require(decoded.next == size && encoded.next == units.size());
        fuzz::Require(gotWide == expectedWide && gotNarrow == expectedNarrow);
    }
}

void CheckUtf(const uint8_t* data, size_t size) {
    const std::string narrow(reinterpret_cast<const char*>(data), size);
    const std::wstring wide = BM::UTF8StringToUTF16String(narrow);
    fuzz::Require(IsWellFormedUtf16(wide));
    const std::string back = BM::UTF16StringToUTF8String(wide);
    fuzz::Require(IsValidUtf8(back));
    if (IsValidUtf8(narrow)) fuzz::Require(back == narrow);
    // Well-formed UTF-16 survives the other way round.
    fuzz::Require(BM::UTF8StringToUTF16String(back) == wide);

    // The same bytes as UTF-16 code units (lone surrogates included) and as 32-bit elements,
    // as a host that stored UTF-32 would hand them over.
    std::wstring units, elements;
    for (size_t i = 0; i + 1 < size; i += 2) {
        units.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
    }
    if constexpr (sizeof(wchar_t) == 4) {
        for (size_t i = 0; i + 3 < size; i += 4) {
            const uint32_t element = data[i] | (data[i + 1] << 8) | (data[i + 2] << 16) |
                                     (static_cast<uint32_t>(data[i + 3] & 0x7F) << 24);
            elements.push_back(static_cast<wchar_t>(element));
        }
    }
    CheckPaths(data, size, units);
    CheckPaths(data, size, elements);
    for (const std::wstring* text : {&units, &elements}) {
        const std::string utf8 = BM::UTF16StringToUTF8String(*text);
        fuzz::Require(IsValidUtf8(utf8));
        const std::wstring again = BM::UTF8StringToUTF16String(utf8);
        fuzz::Require(IsWellFormedUtf16(again));
        if (IsWellFormedUtf16(*text)) fuzz::Require(again == *text);
    }
}

// The input read as a recipe for mixed one- to three-byte text, mostly well-formed, so that
// the decoders' blocks meet long stretches they take with faults in between. Each step takes
// one to three input bytes: 0xxxxxxx ASCII, 10xxxxxx a two-byte form, 110xxxxx a three-byte
// form (with bit 4 clear, the bits as given: overlong forms and encoded surrogates too),
// 1110xxxx a four-byte pattern (F5 to F7 leads too), 1111xxxx the next byte as it is.
std::string MixedForms(const uint8_t* data, size_t size) {
    std::string text;
    const auto at = [&](size_t k) { return k < size ? unsigned{data[k]} : 0u; };
    const auto put = [&](unsigned byte) { text += static_cast<char>(byte); };
    for (size_t i = 0; i < size;) {
        const unsigned step = data[i];
        if (step < 0x80) {
            put(step);
            i += 1;
        } else if (step < 0xC0) {
            const unsigned cp = 0x80 + (((step & 0x3F) << 8) | at(i + 1)) % 0x780;
            put(0xC0 | (cp >> 6));
            put(0x80 | (cp & 0x3F));
            i += 2;
        } else if (step < 0xE0) {
            unsigned cp = ((step & 0x0F) << 12) | ((at(i + 1) & 0x3F) << 6) | (at(i + 2) & 0x3F);
            if ((step & 0x10) != 0 && cp < 0x800) cp += 0x800;
            if ((step & 0x10) != 0 && cp >= 0xD800 && cp <= 0xDFFF) cp += 0x800;
            put(0xE0 | (cp >> 12));
            put(0x80 | ((cp >> 6) & 0x3F));
            put(0x80 | (cp & 0x3F));
            i += 3;
        } else if (step < 0xF0) {
            put(0xF0 | (step & 0x07));
            put(0x80 | (at(i + 1) & 0x3F));
            put(0x80 | (at(i + 2) & 0x3F));
            put(0x80 | ((at(i + 1) ^ at(i + 2)) & 0x3F));
            i += 3;
        } else {
            put(at(i + 1));
            i += 2;
        }
    }
    return text;
}

// Every pair on the mixed text, in one call and chunk by chunk as the conversions walk it.
void CheckMixedForms(const uint8_t* data, size_t size) {
    static const std::vector<BM::text::Kernels> kernels = BM::text::AvailableKernels();
    const std::string text = MixedForms(data, size);
    // Exactly sized, so that a read past the end is one the sanitizer sees.
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    CheckPaths(bytes.data(), bytes.size(), std::wstring());
    const std::wstring expected = BM::text::DecodeUtf8With(kernels.front(), text);
    for (const BM::text::Kernels& pair : kernels) {
        fuzz::Require(BM::text::DecodeUtf8With(pair, text) == expected);
    }
    fuzz::Require(IsWellFormedUtf16(expected));
    if (IsValidUtf8(text)) fuzz::Require(BM::UTF16StringToUTF8String(expected) == text);
}

// The input read as a recipe for wide text of mostly well-formed pairs between basic-plane
// elements, so that the encoders' blocks meet pairs at every position, with unpaired halves and
// (where wchar_t holds them) elements above 0xFFFF in between. Each step takes one to three
// input bytes: 0xxxxxxx ASCII, 10xxxxxx a two-byte element, 110xxxxx a three-byte one (not a
// surrogate), 1110xxxx a pair, 11110xxx a lone surrogate, 11111xxx an element above 0xFFFF
// (past U+10FFFF too).
std::wstring MixedElements(const uint8_t* data, size_t size) {
    std::wstring text;
    const auto at = [&](size_t k) { return k < size ? uint32_t{data[k]} : 0u; };
    const auto put = [&](uint32_t element) { text += static_cast<wchar_t>(element); };
    for (size_t i = 0; i < size;) {
        const uint32_t step = data[i];
        if (step < 0x80) {
            put(step);
            i += 1;
        } else if (step < 0xC0) {
            put(0x80 + (((step & 0x3F) << 8) | at(i + 1)) % 0x780);
            i += 2;
        } else if (step < 0xE0) {
            const uint32_t bits = ((step & 0x1F) << 16) | (at(i + 1) << 8) | at(i + 2);
            const uint32_t element = 0x800 + bits % (0x10000 - 0x800 - 0x800);
            put(element < 0xD800 ? element : element + 0x800);
            i += 3;
        } else if (step < 0xF0) {
            put(0xD800 | ((step & 0x3) << 8) | at(i + 1));
            put(0xDC00 | ((step & 0xC) << 6) | at(i + 2));
            i += 3;
        } else if (step < 0xF8) {
            put(0xD800 | ((step & 0x7) << 8) | at(i + 1));
            i += 2;
        } else {
            put(sizeof(wchar_t) == 4
                    ? 0x10000 + (((step & 0x7) << 18) | (at(i + 1) << 10) | at(i + 2))
                    : 0xFFFF);
            i += 3;
        }
    }
    return text;
}

// Every pair on the mixed elements, in one call and in chunks whose ends cut pairs, each chunk
// with exactly the room the conversions give it so that the sanitizer sees a write past it.
void CheckMixedElements(const uint8_t* data, size_t size) {
    static const std::vector<BM::text::Kernels> kernels = BM::text::AvailableKernels();
    const std::wstring text = MixedElements(data, size);
    CheckPaths(data, 0, text);
    const size_t chunk = size == 0 ? 1 : 1 + data[0] % 40;
    std::string expected;
    for (const BM::text::Kernels& pair : kernels) {
        std::string got;
        for (size_t i = 0; i < text.size();) {
            const size_t stop = text.size() - i > chunk ? i + chunk : text.size();
            std::vector<char> out((stop - i + (stop < text.size() ? 1 : 0)) *
                                  BM::kUtf8BytesPerElement);
            const BM::text::Step step = pair.encode(text.data(), i, stop, text.size(), out.data());
            fuzz::Require(step.next >= stop && step.written <= out.size());
            got.append(out.data(), step.written);
            i = step.next;
        }
        if (&pair == &kernels.front()) expected = got;
        fuzz::Require(got == expected);
    }
    fuzz::Require(IsValidUtf8(expected));
}

void CheckDateTime(const std::wstring& text) {
    BM::CDateTime value;
    value.Parse(text);
    if (value.IsNull()) return;
    const std::wstring printed = value.ToString();
    fuzz::Require(printed.size() == 28);
    BM::CDateTime again;
    again.Parse(printed);
    fuzz::Require(again == value);
    again.Parse(L"\"" + printed + L"\"");
    fuzz::Require(again == value);
}

void CheckGuid(const std::wstring& text) {
    BM::CGuid value;
    value.Parse(text);
    if (value.IsNull()) return;
    for (const bool braces : {false, true}) {
        for (const bool upper : {false, true}) {
            BM::CGuid again;
            again.Parse(value.ToString(braces, upper));
            fuzz::Require(again == value);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::InstallDiagnosticsOnce();
    CheckUtf(data, size);
    CheckMixedForms(data, size);
    CheckMixedElements(data, size);
    // The bytes as wide text one unit each, so that short inputs reach the fixed text forms.
    const std::wstring latin(data, data + size);
    const std::wstring decoded =
        BM::UTF8StringToUTF16String(std::string(reinterpret_cast<const char*>(data), size));
    for (const std::wstring* text : {&latin, &decoded}) {
        CheckDateTime(*text);
        CheckGuid(*text);
    }
    return 0;
}
