/*
 * Parses fixed-width date text: length and separators first, then the digit groups, then the date
 * type's own verdict on the numbers.
 */
#include "common/DateText.h"

#include <cstdint>

namespace bench {
namespace {

// Does no bounds check; the caller must have made sure that text reaches at + count.
bool Digits(std::string_view text, size_t at, size_t count, uint32_t& value) {
    value = 0;
    for (size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + static_cast<uint32_t>(text[i] - '0');
    }
    return true;
}

}  // namespace

bool ParseDateTime(std::string_view text, BM::CDateTime& value) {
    value.SetNull();
    if (text.size() != 28 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != '.' || text[27] != 'Z') {
        return false;
    }
    uint32_t year, month, day, hour, minute, second, ticks;
    if (!Digits(text, 0, 4, year) || !Digits(text, 5, 2, month) || !Digits(text, 8, 2, day) ||
        !Digits(text, 11, 2, hour) || !Digits(text, 14, 2, minute) ||
        !Digits(text, 17, 2, second) || !Digits(text, 20, 7, ticks)) {
        return false;
    }
    // The seven fraction digits count steps of 100 ns, so .1234567 becomes 1234567 * 100 =
    // 123456700 ns.
    value.SetComponents(year, month, day, hour, minute, second, ticks * 100);
    // Digits lets a month of 13 through, so success depends on what IsNull reports once the
    // components are set.
    return !value.IsNull();
}

}  // namespace bench
