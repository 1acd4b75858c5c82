// time.h: Wine's, plus the C11 timespec that the UCRT has.
#pragma once
#include_next <time.h>

#ifndef _PORTWAY_TIMESPEC_DEFINED
#define _PORTWAY_TIMESPEC_DEFINED
#ifdef __cplusplus
extern "C" {
#endif
struct timespec {
    time_t tv_sec;
    long tv_nsec;
};
#ifndef TIME_UTC
#define TIME_UTC 1
#endif
_ACRTIMP int __cdecl _timespec64_get(struct timespec*, int);
static __inline int __cdecl timespec_get(struct timespec* when, int base) {
    return _timespec64_get(when, base);
}
#ifdef __cplusplus
}
#endif
#endif
