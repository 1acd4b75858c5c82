#include <portway/DateTime.h>

#include <chrono>
#include <limits>
#include <string_view>

#include "foundation/Calendar.h"
#include "foundation/WideScan.h"

namespace BM {
namespace {

constexpr int64_t kUndefined = -1;
constexpr int64_t kNanosecondsPerSecond = 1000000000;

// Writes value in exactly width decimal digits; callers pass values that fit.
wchar_t* PutDigits(wchar_t* out, uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = static_cast<wchar_t>(L'0' + value % 10);
        value /= 10;
    }
    return out + width;
}

// The fields of the plain form, every digit in its place ("2024-02-29T12:34:56.1234567"), read
// straight from the text: what the field-by-field scan gives for such a text. False for any
// other text, which then takes the scan.
bool ParsePlain(const wchar_t* text, uint32_t (&fields)[7]) {
    struct Field {
        uint8_t at;
        uint8_t width;
    };
    static constexpr Field kFields[7] = {{0, 4},  {5, 2},  {8, 2}, {11, 2},
                                         {14, 2}, {17, 2}, {20, 7}};
    if (text[4] != L'-' || text[7] != L'-' || text[10] != L'T' || text[13] != L':' ||
        text[16] != L':' || text[19] != L'.')
        return false;
    for (size_t i = 0; i < 7; ++i) {
        uint32_t value = 0;
        for (size_t k = 0; k < kFields[i].width; ++k) {
            const auto digit = static_cast<uint32_t>(text[kFields[i].at + k]) - L'0';
            if (digit > 9) return false;
            value = value * 10 + digit;
        }
        fields[i] = value;
    }
    return true;
}

}  // namespace

CDateTime::CDateTime(bool now) : nanoseconds_(kUndefined) {
    if (!now) return;
    using namespace std::chrono;
    const int64_t microseconds =
        duration_cast<std::chrono::microseconds>(system_clock::now().time_since_epoch()).count();
    // The system clock counts in nanoseconds of int64, so the product cannot overflow.
    nanoseconds_ = microseconds < 0 ? 0 : microseconds * 1000;
}

CDateTime::CDateTime(const CDateTime& other) = default;
CDateTime& CDateTime::operator=(const CDateTime& other) = default;
CDateTime::~CDateTime() = default;

bool CDateTime::IsNull() const {
    return nanoseconds_ < 0;
}

void CDateTime::SetNull() {
    nanoseconds_ = kUndefined;
}

void CDateTime::SetComponents(uint32_t year, uint32_t month, uint32_t day, uint32_t hour,
                              uint32_t minute, uint32_t second, uint32_t nanoseconds) {
    nanoseconds_ = kUndefined;
    if (year < 1970 || year > 2845 || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 ||
        minute > 59 || second > 59 || nanoseconds > 1000000000) {
        return;
    }
    const int64_t seconds = Calendar::SecondsFromCivil({year, month, day, hour, minute, second});
    // Years up to 2845 pass the check above, but the count ends in 2262: such an instant stays
    // undefined rather than wrapping.
    if (seconds > (std::numeric_limits<int64_t>::max() - nanoseconds) / kNanosecondsPerSecond) {
        return;
    }
    nanoseconds_ = seconds * kNanosecondsPerSecond + nanoseconds;
}

void CDateTime::Parse(const std::wstring& text) {
    nanoseconds_ = kUndefined;
    std::wstring_view rest(text);
    if (text.size() == 30) {
        if (!Scan::Literal(rest, L'"')) return;
    } else if (text.size() != 28) {
        return;
    }
    uint32_t plain[7];
    if (ParsePlain(text.data() + (text.size() == 30 ? 1 : 0), plain)) {
        SetComponents(plain[0], plain[1], plain[2], plain[3], plain[4], plain[5], plain[6] * 100);
        return;
    }
    uint32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, fraction = 0;
    // The trailing "Z" (and closing quote) are never compared, as scanf stops after the last
    // conversion.
    const bool scanned = Scan::UnsignedDecimal(rest, 4, year) && Scan::Literal(rest, L'-') &&
                         Scan::UnsignedDecimal(rest, 2, month) && Scan::Literal(rest, L'-') &&
                         Scan::UnsignedDecimal(rest, 2, day) && Scan::Literal(rest, L'T') &&
                         Scan::UnsignedDecimal(rest, 2, hour) && Scan::Literal(rest, L':') &&
                         Scan::UnsignedDecimal(rest, 2, minute) && Scan::Literal(rest, L':') &&
                         Scan::UnsignedDecimal(rest, 2, second) && Scan::Literal(rest, L'.') &&
                         Scan::UnsignedDecimal(rest, 7, fraction);
    if (!scanned) return;
    // The fraction counts 100 ns units; a negated one must not wrap into range.
    const uint64_t nanoseconds = uint64_t{fraction} * 100;
    if (nanoseconds > std::numeric_limits<uint32_t>::max()) return;
    SetComponents(year, month, day, hour, minute, second, static_cast<uint32_t>(nanoseconds));
}

std::wstring CDateTime::ToString() const {
    // Every undefined value, not only -1, prints as the epoch: a negative count has no text form.
    const int64_t value = nanoseconds_ < 0 ? 0 : nanoseconds_;
    const Calendar::CivilTime time = Calendar::CivilFromSeconds(value / kNanosecondsPerSecond);
    const auto units = static_cast<uint64_t>(value % kNanosecondsPerSecond / 100);
    wchar_t buffer[28];
    wchar_t* out = PutDigits(buffer, static_cast<uint64_t>(time.year), 4);  // at most 2262
    *out++ = L'-';
    out = PutDigits(out, time.month, 2);
    *out++ = L'-';
    out = PutDigits(out, time.day, 2);
    *out++ = L'T';
    out = PutDigits(out, time.hour, 2);
    *out++ = L':';
    out = PutDigits(out, time.minute, 2);
    *out++ = L':';
    out = PutDigits(out, time.second, 2);
    *out++ = L'.';
    out = PutDigits(out, units, 7);
    *out++ = L'Z';
    return std::wstring(buffer, out);
}

}  // namespace BM
