#include "Text.h"

#include <cinttypes>
#include <cstdio>
#include <type_traits>
#include <variant>

#include "CodePoint.h"

namespace host {
namespace {

// Both ends belong to the range; a single code point has first equal to last.
struct CodeRange {
    uint32_t first;
    uint32_t last;
};

// Unicode's East Asian Width classes W and F, with the emoji of default emoji presentation.
constexpr CodeRange kWide[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4},
    {0x17000, 0x18AFF}, {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F251}, {0x1F300, 0x1F320},
    {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA},
    {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F3FA},
    {0x1F400, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D},
    {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596},
    {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC},
    {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC},
    {0x1F7E0, 0x1F7EB}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF},
    {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Marks drawn on the character before them, joiners, variation selectors and the emoji skin
// tones, which change the emoji before them.
constexpr CodeRange kZeroWidth[] = {
    {0x0300, 0x036F},   {0x0483, 0x0489},   {0x0591, 0x05BD}, {0x0610, 0x061A}, {0x064B, 0x065F},
    {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},   {0x200B, 0x200F}, {0x2060, 0x2064}, {0x20D0, 0x20FF},
    {0x302A, 0x302D},   {0x3099, 0x309A},   {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF},
    {0x1F3FB, 0x1F3FF}, {0xE0000, 0xE0FFF},
};

// A linear scan, so the tables need not be sorted.
template <size_t N>
bool InRanges(const CodeRange (&ranges)[N], uint32_t cp) {
    for (const CodeRange& range : ranges) {
        if (cp >= range.first && cp <= range.last) return true;
    }
    return false;
}

// Control characters take no column. The zero-width table must be asked first, since some of its
// marks also lie in a wide range: U+3099 is within 0x3041 to 0x33FF and would count as 2.
size_t CodePointWidth(uint32_t cp) {
    if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return 0;
    if (InRanges(kZeroWidth, cp)) return 0;
    return InRanges(kWide, cp) ? 2 : 1;
}

// Days since 1970-01-01 to a proleptic Gregorian date.
void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
    // Moves day 0 to 1 March of year 0. With years that begin in March the leap day comes last and
    // does not disturb the month arithmetic.
    days += 719468;
    // An era is 400 years, or 146097 days. The subtraction makes the division round down for
    // negative days, where C++ rounds towards zero.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    // Takes the leap days out before dividing by 365. For 1970-01-01 the shifted days are 719468,
    // which gives era 4, doe 135080, yoe 369, doy 306 and mp 10, and so day 1, month 1 and year
    // 369 + 1600 + 1.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March as 0, and five of them take 153 days. January and February come out
    // as 10 and 11 and belong to the next calendar year, hence the 1 added to the year.
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

// The order of the branches matters: bool is an integral type too and would print as a number if
// it were not tested first. Integers are widened to 64 bits, so a uint8_t prints as a number and
// not as a character.
template <typename Value>
std::string AlternativeText(const Value& value) {
    using T = std::decay_t<Value>;
    char text[64];
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
        // 17 significant digits are enough to restore a double exactly. A float is widened first,
        // so 0.1f prints as 0.10000000149011612.
        std::snprintf(text, sizeof text, "%.17g", static_cast<double>(value));
        return text;
    } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
        std::snprintf(text, sizeof text, "%" PRId64, static_cast<int64_t>(value));
        return text;
    } else if constexpr (std::is_integral_v<T>) {
        std::snprintf(text, sizeof text, "%" PRIu64, static_cast<uint64_t>(value));
        return text;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return Quoted(value);
    } else if constexpr (std::is_same_v<T, std::wstring>) {
        return Quoted(ToUtf8(value));
    } else if constexpr (std::is_same_v<T, BM::CDateTime>) {
        return DateTimeText(value.GetNanoseconds());
    } else if constexpr (std::is_same_v<T, BM::CGuid>) {
        return GuidText(value.GetBytes());
    } else {
        return "(hook)";
    }
}

}  // namespace

std::string ToUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const uint32_t unit = static_cast<uint32_t>(text[i]);
        // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200, or
        // U+1F600. The bounds check keeps a high surrogate at the very end from reading past the
        // text.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size()) {
            const uint32_t low = static_cast<uint32_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendCodePoint(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // A surrogate without its partner also comes here and is replaced. Where wchar_t has 32
        // bits, a code point above 0xFFFF arrives as a single unit.
        AppendCodePoint(out, unit);
    }
    return out;
}

// Works on bytes: those from 0x80 up pass unchanged, so UTF-8 text stays readable, while a line
// break becomes \x0a and the result keeps to one line.
std::string Quoted(const std::string& utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

size_t DisplayWidth(const std::string& utf8) {
    size_t width = 0;
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const size_t length = lead < 0x80    ? 1
                              : lead >= 0xF0 ? 4
                              : lead >= 0xE0 ? 3
                              : lead >= 0xC0 ? 2
                                             : 1;
        // The mask drops the length bits of the lead byte. For length 3 it is 0x0F, so E4 B8 AD
        // gives U+4E2D, which takes 2 columns.
        uint32_t cp = length == 1 ? lead : lead & (0x7Fu >> length);
        size_t k = 1;
        for (; k < length && i + k < utf8.size(); ++k) {
            const auto unit = static_cast<unsigned char>(utf8[i + k]);
            // A byte that does not continue the sequence is left for the next round: E2 followed
            // by the letter A counts 1 for the broken part and 1 for the letter.
            if ((unit & 0xC0) != 0x80) break;
            cp = (cp << 6) | (unit & 0x3Fu);
        }
        // A broken sequence shows as one replacement character.
        width += k == length ? CodePointWidth(cp) : 1;
        i += k;
    }
    return width;
}

// The first three groups are stored little-endian and are printed in reverse, the rest in order:
// bytes 00 to 0f give 03020100-0504-0706-0809-0a0b0c0d0e0f.
std::string GuidText(const std::vector<uint8_t>& b) {
    if (b.size() != 16) return "(empty: the payload's text is no valid GUID)";
    char text[40];
    std::snprintf(text, sizeof text,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[3],
                  b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return text;
}

std::string DateTimeText(int64_t nanoseconds) {
    // With negative values gone, the divisions and remainders below cannot turn negative.
    if (nanoseconds < 0) return "(undefined)";
    constexpr int64_t kPerDay = 86400LL * 1000000000LL;
    int64_t year = 0;
    unsigned month = 0, day = 0;
    CivilFromDays(nanoseconds / kPerDay, year, month, day);
    const int64_t inDay = nanoseconds % kPerDay;
    const int64_t seconds = inDay / 1000000000LL;
    char text[64];
    // The fraction has seven digits, in steps of 100 ns, and what is finer is cut off, not
    // rounded: 1500000000 gives 1970-01-01T00:00:01.5000000Z.
    std::snprintf(text, sizeof text, "%04" PRId64 "-%02u-%02uT%02d:%02d:%02d.%07dZ", year, month,
                  day, static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                  static_cast<int>(seconds % 60), static_cast<int>(inDay % 1000000000LL / 100));
    return text;
}

// std::visit instantiates AlternativeText for the variant's alternatives, so a new non-numeric
// type without a branch of its own would compile and print as (hook).
std::string ValueText(const PropertyValue& value) {
    return std::visit([](const auto& alternative) { return AlternativeText(alternative); }, value);
}

std::string ValueText(const ElementValue& value) {
    return std::visit([](const auto& alternative) { return AlternativeText(alternative); }, value);
}

}  // namespace host
