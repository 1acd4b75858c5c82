// wchar.h: Wine's, with the UCRT's 8-byte mbstate_t (Wine has an int) and the functions that
// take it declared on that type, plus the wide functions the UCRT has and Wine leaves out.
#pragma once
#include <corecrt.h>
#define mbstate_t __wine_mbstate_t
#define mbrlen __wine_mbrlen
#define mbrtowc __wine_mbrtowc
#define mbsrtowcs __wine_mbsrtowcs
#define wcrtomb __wine_wcrtomb
#define wcsrtombs __wine_wcsrtombs
#define mbsrtowcs_s __wine_mbsrtowcs_s
#define wcrtomb_s __wine_wcrtomb_s
#define wcsrtombs_s __wine_wcsrtombs_s
#include_next <wchar.h>
#undef mbstate_t
#undef mbrlen
#undef mbrtowc
#undef mbsrtowcs
#undef wcrtomb
#undef wcsrtombs
#undef mbsrtowcs_s
#undef wcrtomb_s
#undef wcsrtombs_s

#ifdef __cplusplus
extern "C" {
#endif
typedef _Mbstatet mbstate_t;

_ACRTIMP size_t __cdecl mbrlen(const char*, size_t, mbstate_t*);
_ACRTIMP size_t __cdecl mbrtowc(wchar_t*, const char*, size_t, mbstate_t*);
_ACRTIMP size_t __cdecl mbsrtowcs(wchar_t*, const char**, size_t, mbstate_t*);
_ACRTIMP size_t __cdecl wcrtomb(char*, wchar_t, mbstate_t*);
_ACRTIMP size_t __cdecl wcsrtombs(char*, const wchar_t**, size_t, mbstate_t*);
_ACRTIMP errno_t __cdecl mbsrtowcs_s(size_t*, wchar_t*, size_t, const char**, size_t, mbstate_t*);
_ACRTIMP errno_t __cdecl wcrtomb_s(size_t*, char*, size_t, wchar_t, mbstate_t*);
_ACRTIMP errno_t __cdecl wcsrtombs_s(size_t*, char*, size_t, const wchar_t**, size_t, mbstate_t*);
// Neither is exported by Wine 8's ucrtbase; the UCRT's fwide, too, only returns the mode.
static __inline int __cdecl mbsinit(const mbstate_t* state) {
    return state == NULL || (state->_Wchar == 0 && state->_Byte == 0 && state->_State == 0);
}
static __inline int __cdecl fwide(FILE* file, int mode) {
    (void)file;
    return mode;
}
_ACRTIMP long double __cdecl wcstold(const wchar_t*, wchar_t**);

static __inline int __cdecl vfwscanf(FILE* file, const wchar_t* format, va_list args) {
    return __stdio_common_vfwscanf(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, file, format, NULL, args);
}
static __inline int __cdecl vwscanf(const wchar_t* format, va_list args) {
    return __stdio_common_vfwscanf(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, stdin, format, NULL, args);
}
static __inline int __cdecl vswscanf(const wchar_t* buffer, const wchar_t* format, va_list args) {
    return __stdio_common_vswscanf(_CRT_INTERNAL_LOCAL_SCANF_OPTIONS, buffer, (size_t)-1, format,
                                   NULL, args);
}
#ifdef __cplusplus
}
#endif
