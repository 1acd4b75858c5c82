// corecrt.h: Wine's, plus the UCRT's 8-byte conversion state (Wine declares mbstate_t an int,
// which wchar.h here hides).
#pragma once
#include_next <corecrt.h>

#ifndef _PORTWAY_MBSTATET_DEFINED
#define _PORTWAY_MBSTATET_DEFINED
#ifdef __cplusplus
extern "C" {
#endif
typedef struct _Mbstatet {
    unsigned long _Wchar;
    unsigned short _Byte, _State;
} _Mbstatet;
#ifdef __cplusplus
}
#endif
#endif
