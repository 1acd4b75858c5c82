// The C library's wide scanf for the directives of the date/time and GUID texts, written out from
// the C rules so that the tests' reference is the same on every C runtime (glibc's, Microsoft's
// and Wine's swscanf disagree at the edges). Directives: ordinary characters and "%N[h|hh](u|x)".
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Scans text by format and returns how many conversions were assigned, as swscanf does: the
// scan stops at the first directive that fails, and what follows the last conversion is not
// looked at. values gets each converted value, cut to the size its modifier names.
// A conversion skips white space, then takes at most N characters: a sign, for %x an optional
// "0x" or "0X", and digits. A minus sign negates in the unsigned type; a "0x" without digits
// is the number 0 (glibc's reading of the rule).
inline int ScanLikeWideScanf(const std::wstring& text, const wchar_t* format,
                             std::vector<uint32_t>& values) {
    values.clear();
    size_t at = 0;
    int assigned = 0;
    for (const wchar_t* f = format; *f != L'\0'; ++f) {
        if (*f != L'%') {
            if (at == text.size() || text[at] != *f) return assigned;
            ++at;
            continue;
        }
        size_t width = 0;
        while (f[1] >= L'0' && f[1] <= L'9') width = width * 10 + static_cast<size_t>(*++f - L'0');
        uint32_t mask = 0xFFFFFFFFu;
        if (f[1] == L'h') {
            ++f;
            mask = 0xFFFFu;
            if (f[1] == L'h') {
                ++f;
                mask = 0xFFu;
            }
        }
        const uint32_t base = *++f == L'x' ? 16 : 10;
        while (at < text.size() && (text[at] == L' ' || (text[at] >= L'\t' && text[at] <= L'\r'))) {
            ++at;
        }
        const size_t end = text.size() - at < width ? text.size() : at + width;
        size_t p = at;
        const bool negative = p < end && text[p] == L'-';
        if (p < end && (text[p] == L'-' || text[p] == L'+')) ++p;
        bool anyDigit = false;
        if (base == 16 && end - p >= 2 && text[p] == L'0' &&
            (text[p + 1] == L'x' || text[p + 1] == L'X')) {
            p += 2;
            anyDigit = true;
        }
        uint64_t value = 0;
        for (; p < end; ++p) {
            const wchar_t c = text[p];
            uint32_t digit = 99;
            if (c >= L'0' && c <= L'9') digit = static_cast<uint32_t>(c - L'0');
            if (c >= L'a' && c <= L'f') digit = static_cast<uint32_t>(c - L'a') + 10;
            if (c >= L'A' && c <= L'F') digit = static_cast<uint32_t>(c - L'A') + 10;
            if (digit >= base) break;
            value = value * base + digit;  // at most 8 digits here: no overflow
            anyDigit = true;
        }
        if (!anyDigit) return assigned;
        values.push_back(static_cast<uint32_t>(negative ? 0 - value : value) & mask);
        ++assigned;
        at = p;
    }
    return assigned;
}

}  // namespace testsupport
