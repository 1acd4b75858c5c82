// stdlib.h: Wine's, plus what the UCRT's adds: the quick_exit pair, _set_abort_behavior and the
// C++ abs overloads for long and long long.
#pragma once
// atexit and _onexit register with the module that calls them (a DLL runs its own at unload);
// Wine declares them imports from ucrtbase, so its declarations are set aside.
#define atexit __wine_atexit
#define _onexit __wine_onexit
#include_next <stdlib.h>
#undef atexit
#undef _onexit
#include <errno.h>

#ifdef __cplusplus
extern "C" {
#endif
int __cdecl atexit(void(__cdecl*)(void));
_onexit_t __cdecl _onexit(_onexit_t);
_ACRTIMP __declspec(noreturn) void __cdecl quick_exit(int);
#ifndef _CALL_REPORTFAULT
#define _CALL_REPORTFAULT 0x2
#endif
_ACRTIMP unsigned int __cdecl _set_abort_behavior(unsigned int flags, unsigned int mask);
_ACRTIMP int __cdecl _crt_at_quick_exit(void(__cdecl*)(void));
static __inline int __cdecl at_quick_exit(void(__cdecl* function)(void)) {
    return _crt_at_quick_exit(function);
}
#ifdef __cplusplus
}
extern "C++" {
inline long __cdecl abs(long const x) noexcept {
    return labs(x);
}
inline long long __cdecl abs(long long const x) noexcept {
    return llabs(x);
}
}
#endif
