#include "foundation/WideScan.h"

namespace BM::Scan {
namespace {

// The C locale's white space; wider characters never count as space here.
bool IsSpace(wchar_t c) {
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

int DigitValue(wchar_t c, unsigned base) {
    int digit = -1;
    if (c >= L'0' && c <= L'9') {
        digit = static_cast<int>(c - L'0');
    } else if (base == 16 && c >= L'a' && c <= L'f') {
        digit = static_cast<int>(c - L'a') + 10;
    } else if (base == 16 && c >= L'A' && c <= L'F') {
        digit = static_cast<int>(c - L'A') + 10;
    }
    return digit;
}

bool Number(std::wstring_view& text, unsigned width, unsigned base, uint32_t& value) {
    size_t at = 0;
    while (at < text.size() && IsSpace(text[at])) ++at;
    // The width counts every character of the field after the white space: sign, prefix, digits.
    const size_t limit = at + width < text.size() ? at + width : text.size();
    bool negative = false;
    if (at < limit && (text[at] == L'+' || text[at] == L'-')) negative = text[at++] == L'-';
    bool anyDigit = false;
    if (base == 16 && at + 1 < limit && text[at] == L'0' && (text[at + 1] | 0x20) == L'x') {
        at += 2;
        anyDigit = true;  // the zero of the prefix is a digit of its own
    }
    uint32_t result = 0;
    for (; at < limit; ++at) {
        const int digit = DigitValue(text[at], base);
        if (digit < 0) break;
        result = result * base + static_cast<uint32_t>(digit);  // the width keeps it in range
        anyDigit = true;
    }
    if (!anyDigit) return false;
    value = negative ? 0u - result : result;
    text.remove_prefix(at);
    return true;
}

}  // namespace

bool Literal(std::wstring_view& text, wchar_t c) {
    if (text.empty() || text.front() != c) return false;
    text.remove_prefix(1);
    return true;
}

bool UnsignedDecimal(std::wstring_view& text, unsigned width, uint32_t& value) {
    return Number(text, width, 10, value);
}

bool Hex(std::wstring_view& text, unsigned width, uint32_t& value) {
    return Number(text, width, 16, value);
}

}  // namespace BM::Scan
