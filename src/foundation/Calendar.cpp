#include "foundation/Calendar.h"

namespace BM::Calendar {
namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kDaysPerEra = 146097;  // 400 Gregorian years

// Floor division, so that dates before 1970 land in the right day and era.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

// Years run from March, so that February's leap day is the last day of the shifted year and the
// month lengths before it follow a fixed pattern (153 days per five months).
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
    const int64_t y = month <= 2 ? year - 1 : year;
    const int64_t era = FloorDiv(y, 400);
    const int64_t yearOfEra = y - era * 400;
    const int64_t shiftedMonth = month > 2 ? month - 3 : month + 9;
    const int64_t firstOfMonth = (153 * shiftedMonth + 2) / 5;
    const int64_t dayOfYear = firstOfMonth + static_cast<int64_t>(day) - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * kDaysPerEra + dayOfEra - 719468;  // 719468: days from 0000-03-01 to 1970-01-01
}

int64_t SecondsFromCivil(const CivilTime& time) {
    return DaysFromCivil(time.year, time.month, time.day) * kSecondsPerDay +
           static_cast<int64_t>(time.hour) * 3600 + static_cast<int64_t>(time.minute) * 60 +
           static_cast<int64_t>(time.second);
}

CivilTime CivilFromSeconds(int64_t seconds) {
    const int64_t days = FloorDiv(seconds, kSecondsPerDay);
    const int64_t secondOfDay = seconds - days * kSecondsPerDay;
    const int64_t z = days + 719468;
    const int64_t era = FloorDiv(z, kDaysPerEra);
    const int64_t dayOfEra = z - era * kDaysPerEra;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    CivilTime time{};
    time.day = static_cast<unsigned>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    time.month = static_cast<unsigned>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    time.year = yearOfEra + era * 400 + (time.month <= 2 ? 1 : 0);
    time.hour = static_cast<unsigned>(secondOfDay / 3600);
    time.minute = static_cast<unsigned>(secondOfDay / 60 % 60);
    time.second = static_cast<unsigned>(secondOfDay % 60);
    return time;
}

}  // namespace BM::Calendar
