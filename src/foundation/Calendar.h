// Proleptic Gregorian calendar arithmetic on days and seconds since 1970-01-01 (UTC, no leap
// seconds): the module's replacement for the C runtime's timegm and gmtime, free of TZ and locale.
#pragma once

#include <cstdint>

namespace BM::Calendar {

struct CivilTime {
    int64_t year;
    unsigned month;  // 1..12
    unsigned day;    // 1..31
    unsigned hour;
    unsigned minute;
    unsigned second;
};

// Days from 1970-01-01 to the given date. month is 1..12; a day past the month's end runs on
// into the following months (April 31 is May 1), as timegm normalises it.
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day);

// Seconds since the epoch of the given UTC time; hour, minute and second are added as they are.
int64_t SecondsFromCivil(const CivilTime& time);

// The UTC calendar fields of seconds since the epoch (negative seconds are before 1970).
CivilTime CivilFromSeconds(int64_t seconds);

}  // namespace BM::Calendar
