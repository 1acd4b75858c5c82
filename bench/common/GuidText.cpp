/*
 * Converts between GUID text and its 16 bytes, with one offset table serving both directions, so
 * that parsing and formatting cannot disagree on the byte order.
 */
#include "common/GuidText.h"

#include <cstdint>
#include <vector>

namespace bench {
namespace {

// Text position of the two hex digits of each byte, in byte order.
constexpr int kDigitOffset[16] = {6, 4, 2, 0, 11, 9, 16, 14, 19, 21, 24, 26, 28, 30, 32, 34};

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

template <typename Char>
void Format(const BM::CGuid& guid, Char* out) {
    static const char kDigits[] = "0123456789abcdef";
    const std::vector<uint8_t>& bytes = guid.GetBytes();
    for (int i : {8, 13, 18, 23}) out[i] = '-';
    for (int i = 0; i < 16; ++i) {
        // A GUID that does not hold exactly 16 bytes is printed as zeros instead of being indexed.
        const uint8_t byte = bytes.size() == 16 ? bytes[i] : 0;
        out[kDigitOffset[i]] = static_cast<Char>(kDigits[byte >> 4]);
        out[kDigitOffset[i] + 1] = static_cast<Char>(kDigits[byte & 15]);
    }
}

}  // namespace

bool ParseGuid(std::string_view text, BM::CGuid& guid) {
    // One scratch vector per thread keeps the parse to the GUID's own single allocation.
    thread_local std::vector<uint8_t> bytes(16);
    // Cleared before any test, so each early return leaves the GUID null.
    guid.SetNull();
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' ||
        text[23] != '-') {
        return false;
    }
    for (int i = 0; i < 16; ++i) {
        // For text starting "00112233-", byte 0 comes from offsets 6 and 7 and is 0x33, and byte 3
        // from offsets 0 and 1 and is 0x00.
        const int high = HexValue(text[kDigitOffset[i]]);
        const int low = HexValue(text[kDigitOffset[i] + 1]);
        // Leaving halfway keeps stale bytes in the scratch vector, which is harmless: SetBytes is
        // reached only after all 16 have been rewritten.
        if (high < 0 || low < 0) return false;
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    guid.SetBytes(bytes);
    return true;
}

void FormatGuid(const BM::CGuid& guid, char* out) {
    Format(guid, out);
}
// The buffer needs room for 36 characters, and a caller that wants a terminator adds it.
void FormatGuid(const BM::CGuid& guid, wchar_t* out) {
    Format(guid, out);
}

}  // namespace bench
