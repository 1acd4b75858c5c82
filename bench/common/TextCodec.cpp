/*
 * Converts text between UTF-8 and UTF-16 code units held in wchar_t, one function for each
 * direction. Both make a single pass: they size the output for the worst case, write through a raw
 * pointer and cut the string back to what was written. Bad input doesn't stop either of them, as
 * it turns into a replacement character and the pass goes on.
 */
#include "common/TextCodec.h"

#include <cstdint>

namespace bench {

void Utf8ToWide(const char* text, size_t size, std::wstring& out) {
    out.resize(size);  // never more units than bytes
    const auto* in = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* const end = in + size;
    wchar_t* write = out.data();
    while (in < end) {
        const unsigned byte = *in;
        if (byte < 0x80) {
            *write++ = static_cast<wchar_t>(byte);
            ++in;
            continue;
        }
        // These defaults stand unless a branch below accepts a whole sequence, so a bad byte costs
        // one U+FFFD and one byte of input. E2 82 at the end of the text gives two of them.
        uint32_t code = 0xFFFD;
        size_t length = 1;
        // The bound is tested before the byte is read, so a sequence cut off by the end is not
        // read past it.
        auto continuation = [&](size_t i) { return in + i < end && (in[i] & 0xC0) == 0x80; };
        // C0 and C1 are left out because they could only start overlong forms of ASCII.
        if (byte >= 0xC2 && byte <= 0xDF && continuation(1)) {
            code = (byte & 0x1F) << 6 | (in[1] & 0x3F);
            length = 2;
        } else if (byte >= 0xE0 && byte <= 0xEF && continuation(1) && continuation(2)) {
            code = (byte & 0x0F) << 12 | (in[1] & 0x3F) << 6 | (in[2] & 0x3F);
            // Refuses overlong forms and encoded surrogates. E2 82 AC gives 0x20AC and passes; ED
            // A0 80 gives 0xD800, so length stays 1 and its three bytes become three U+FFFD.
            if (code >= 0x800 && (code < 0xD800 || code > 0xDFFF)) {
                length = 3;
            } else {
                code = 0xFFFD;
            }
        } else if (byte >= 0xF0 && byte <= 0xF4 && continuation(1) && continuation(2) &&
                   continuation(3)) {
            code =
                (byte & 0x07) << 18 | (in[1] & 0x3F) << 12 | (in[2] & 0x3F) << 6 | (in[3] & 0x3F);
            if (code >= 0x10000 && code <= 0x10FFFF) {
                length = 4;
            } else {
                code = 0xFFFD;
            }
        }
        in += length;
        // Splits into a surrogate pair: U+1F600 leaves 0xF600, giving D83D and DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            *write++ = static_cast<wchar_t>(0xD800 + (code >> 10));
            *write++ = static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
        } else {
            *write++ = static_cast<wchar_t>(code);
        }
    }
    out.resize(static_cast<size_t>(write - out.data()));
}

void AppendUtf8(const wchar_t* text, size_t size, std::string& out) {
    const size_t start = out.size();
    out.resize(start + 3 * size);  // a unit never takes more than 3 bytes; a pair takes 4 for 2
    char* write = out.data() + start;
    for (size_t i = 0; i < size; ++i) {
        uint32_t code = static_cast<uint32_t>(text[i]);
        if (code < 0x80) {
            *write++ = static_cast<char>(code);
            continue;
        }
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < size &&
            static_cast<uint32_t>(text[i + 1]) >= 0xDC00 &&
            static_cast<uint32_t>(text[i + 1]) <= 0xDFFF) {
            // The increment consumes the low surrogate, so the loop doesn't meet it again as an
            // unpaired one.
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<uint32_t>(text[++i]) - 0xDC00);
        } else if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            // The upper bound matters only where wchar_t is wider than 16 bits.
            code = 0xFFFD;
        }
        if (code < 0x800) {
            *write++ = static_cast<char>(0xC0 | code >> 6);
            *write++ = static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            *write++ = static_cast<char>(0xE0 | code >> 12);
            *write++ = static_cast<char>(0x80 | (code >> 6 & 0x3F));
            *write++ = static_cast<char>(0x80 | (code & 0x3F));
        } else {
            *write++ = static_cast<char>(0xF0 | code >> 18);
            *write++ = static_cast<char>(0x80 | (code >> 12 & 0x3F));
            *write++ = static_cast<char>(0x80 | (code >> 6 & 0x3F));
            *write++ = static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    out.resize(static_cast<size_t>(write - out.data()));
}

}  // namespace bench
