/*
 * Parses text from a JSON description into UTF-16 units, GUID bytes and nanoseconds. The functions
 * share no state and call nothing that reports an error: the two parsers answer false and assign
 * their output only after every check has passed, while the UTF-8 conversion has no failure result
 * and relies on well-formed input. The date path checks the layout, then the digits, then the
 * calendar, and only then computes.
 */
#include "TextParse.h"

#include <limits>

namespace host {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Digits at text[at .. at + count) as a number; false when one is not a digit.
bool Digits(const std::string& text, size_t at, size_t count, int64_t& value) {
    // The callers check the text's length first, because the range is not checked here. On failure
    // value holds the digits read so far.
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// Days from 1970-01-01 to a proleptic Gregorian date (the inverse of the listing's conversion).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
    // Years are counted from March, so a leap day falls at the end. For 1970-01-01 the year
    // becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468 gives 0.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool IsLeap(int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

std::wstring FromUtf8(const std::string& utf8) {
    std::wstring out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        uint32_t cp = length == 1   ? lead
                      : length == 2 ? lead & 0x1F
                      : length == 3 ? lead & 0x0F
                                    : lead & 0x07;
        for (size_t k = 1; k < length && i + k < utf8.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += length;
        // U+1F600 leaves 0xF600 after the subtraction, which gives the pair D83D DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (cp >> 10));
            out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<wchar_t>(cp);
        }
    }
    return out;
}

bool ParseGuidText(const std::string& text, std::vector<uint8_t>& bytes) {
    std::string digits = text;
    if (digits.size() == 38 && digits.front() == '{' && digits.back() == '}') {
        digits = digits.substr(1, 36);
    }
    if (digits.size() != 36) return false;
    std::vector<uint8_t> plain;
    for (size_t i = 0; i < 36; i += 2) {
        // The hyphen offsets. Stepping over one makes i odd or even again, so the pairs stay
        // aligned and the last one is read at 34 and 35.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (digits[i] != '-') return false;
            ++i;
        }
        const int high = HexDigit(digits[i]);
        const int low = HexDigit(digits[i + 1]);
        if (high < 0 || low < 0) return false;
        plain.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    // The text shows the first three fields big-endian; the bytes hold them little-endian.
    bytes = {plain[3], plain[2], plain[1], plain[0], plain[5], plain[4], plain[7], plain[6]};
    bytes.insert(bytes.end(), plain.begin() + 8, plain.end());
    return true;
}

bool ParseDateTimeText(const std::string& text, int64_t& nanoseconds) {
    static const char kForm[] = "0000-00-00T00:00:00.0000000Z";
    if (text.size() != sizeof kForm - 1) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only separators are compared here; a '0' in the form marks a place that Digits checks.
        if (kForm[i] != '0' && text[i] != kForm[i]) return false;
    }
    int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, fraction = 0;
    if (!Digits(text, 0, 4, year) || !Digits(text, 5, 2, month) || !Digits(text, 8, 2, day) ||
        !Digits(text, 11, 2, hour) || !Digits(text, 14, 2, minute) ||
        !Digits(text, 17, 2, second) || !Digits(text, 20, 7, fraction)) {
        return false;
    }
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1970 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 ||
        second > 59) {
        return false;
    }
    // The month must already be known to be 1 to 12, since it indexes the table.
    if (day > kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0)) return false;
    const int64_t seconds =
        DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    // 64-bit nanoseconds end in the year 2262.
    if (seconds > (std::numeric_limits<int64_t>::max() - fraction * 100) / 1000000000LL) {
        return false;
    }
    nanoseconds = seconds * 1000000000LL + fraction * 100;
    return true;
}

}  // namespace host
