#include "Text.h"

#include <cinttypes>
#include <cstdio>
#include <type_traits>
#include <variant>

namespace host {
namespace {

void AppendCodePoint(std::string& out, uint32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Days since 1970-01-01 to a proleptic Gregorian date.
void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
}

template <typename Value>
std::string AlternativeText(const Value& value) {
    using T = std::decay_t<Value>;
    char text[64];
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "true" : "false";
    } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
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
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size()) {
            const uint32_t low = static_cast<uint32_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendCodePoint(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendCodePoint(out, unit);
    }
    return out;
}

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
    if (nanoseconds < 0) return "(undefined)";
    constexpr int64_t kPerDay = 86400LL * 1000000000LL;
    int64_t year = 0;
    unsigned month = 0, day = 0;
    CivilFromDays(nanoseconds / kPerDay, year, month, day);
    const int64_t inDay = nanoseconds % kPerDay;
    const int64_t seconds = inDay / 1000000000LL;
    char text[64];
    std::snprintf(text, sizeof text, "%04" PRId64 "-%02u-%02uT%02d:%02d:%02d.%07dZ", year, month,
                  day, static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                  static_cast<int>(seconds % 60), static_cast<int>(inDay % 1000000000LL / 100));
    return text;
}

std::string ValueText(const PropertyValue& value) {
    return std::visit([](const auto& alternative) { return AlternativeText(alternative); }, value);
}

std::string ValueText(const ElementValue& value) {
    return std::visit([](const auto& alternative) { return AlternativeText(alternative); }, value);
}

}  // namespace host
