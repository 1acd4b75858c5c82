// time.h: Wine's, plus the C11 timespec and the secure localtime_s/gmtime_s inlines the UCRT
// has.
#pragma once
#include_next <time.h>

#ifndef _PORTWAY_TIMESPEC_DEFINED
#define _PORTWAY_TIMESPEC_DEFINED
#ifdef __cplusplus
extern "C" {
#endif
// The inline functions here hand their arguments straight to a 64-bit-time import of the C runtime
// and return its result unchanged. They pass a time_t pointer where __time64_t* is declared, so
// they rely on time_t being the 64-bit type.
struct timespec {
    time_t tv_sec;
    long tv_nsec;
};
#ifndef TIME_UTC
#define TIME_UTC 1
#endif
_ACRTIMP int __cdecl _timespec64_get(struct timespec*, int);
_ACRTIMP errno_t __cdecl _localtime64_s(struct tm*, const __time64_t*);
_ACRTIMP errno_t __cdecl _gmtime64_s(struct tm*, const __time64_t*);
// The result comes first and the time second, the reverse of the order in C11's own localtime_s.
static __inline errno_t __cdecl localtime_s(struct tm* result, const time_t* when) {
    return _localtime64_s(result, when);
}
static __inline errno_t __cdecl gmtime_s(struct tm* result, const time_t* when) {
    return _gmtime64_s(result, when);
}
static __inline int __cdecl timespec_get(struct timespec* when, int base) {
    return _timespec64_get(when, base);
}
#ifdef __cplusplus
}
#endif
#endif
