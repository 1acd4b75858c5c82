// vcruntime.h: the compiler runtime's base definitions that the Microsoft standard library
// expects; Wine's corecrt.h carries most of the C runtime's, the rest is added here.
#pragma once
#include <corecrt.h>
#include <vadefs.h>
#include "sal_gaps.h"

#ifndef _VCRTIMP
// Supplies the macros, stack-cookie declarations and language-level switches that library headers
// test or expand. The macros sit behind #ifndef, so a definition made earlier, by corecrt.h or on
// the command line, stays in force. Order matters among the _HAS_CXX switches, since each level
// after the first tests the one before it.
#define _VCRTIMP __declspec(dllimport)
#endif
#ifndef _VCRT_COMPILER_PREPROCESSOR
#define _VCRT_COMPILER_PREPROCESSOR 1
#endif
#ifndef _CRT_PACKING
#define _CRT_PACKING 8
#endif
#ifndef _VCRUNTIME_DISABLED_WARNINGS
#define _VCRUNTIME_DISABLED_WARNINGS 4339 4412 4514 4820
#endif
#ifndef _HAS_EXCEPTIONS
#define _HAS_EXCEPTIONS 1
#endif
#ifndef _CRT_STRINGIZE
#define _CRT_STRINGIZE_(x) #x
// The extra step lets the argument expand before # is applied: with _CRT_PACKING as 8,
// _CRT_STRINGIZE(_CRT_PACKING) gives "8", while the inner macro used directly would give
// "_CRT_PACKING".
#define _CRT_STRINGIZE(x) _CRT_STRINGIZE_(x)
#endif
#ifndef _CRT_WIDE
#define _CRT_WIDE_(s) L##s
#define _CRT_WIDE(s) _CRT_WIDE_(s)
#endif
#ifndef _CRT_CONCATENATE
#define _CRT_CONCATENATE_(a, b) a##b
#define _CRT_CONCATENATE(a, b) _CRT_CONCATENATE_(a, b)
#endif
#ifndef _CRT_UNPARENTHESIZE
#define _CRT_UNPARENTHESIZE_(...) __VA_ARGS__
// The argument must bring its own parentheses, which become the inner macro's call:
// _CRT_UNPARENTHESIZE((a, b)) turns into _CRT_UNPARENTHESIZE_ (a, b) and then a, b.
#define _CRT_UNPARENTHESIZE(...) _CRT_UNPARENTHESIZE_ __VA_ARGS__
#endif
#ifndef _VCRT_NOALIAS
#define _VCRT_NOALIAS __declspec(noalias)
#endif
#ifndef _VCRT_RESTRICT
#define _VCRT_RESTRICT __declspec(restrict)
#endif
#ifndef _VCRT_ALLOCATOR
#define _VCRT_ALLOCATOR __declspec(allocator)
#endif
#ifndef _CRTALLOCATOR
#define _CRTALLOCATOR __declspec(allocator)
#endif
#ifndef _CRTRESTRICT
#define _CRTRESTRICT __declspec(restrict)
#endif
#ifndef _CRT_NOEXCEPT
#define _CRT_NOEXCEPT noexcept
#endif
#ifndef __CLRCALL_PURE_OR_CDECL
#define __CLRCALL_PURE_OR_CDECL __cdecl
#endif
#ifndef __CLR_OR_THIS_CALL
#define __CLR_OR_THIS_CALL
#endif
#ifndef __CRTDECL
#define __CRTDECL __cdecl
#endif
#ifndef _CRT_DEPRECATE_TEXT
#define _CRT_DEPRECATE_TEXT(text) __declspec(deprecated(text))
#endif
#ifndef _CRT_INSECURE_DEPRECATE
// Expands to nothing, so functions marked with it compile without a deprecation warning.
#define _CRT_INSECURE_DEPRECATE(replacement)
#endif
#ifndef _VCRT_EXPORT_STD
#define _VCRT_EXPORT_STD
#endif
#ifndef _CRT_BEGIN_C_HEADER
// Opens both a packing level and a linkage block, so each use needs a matching _CRT_END_C_HEADER;
// otherwise the packing and C linkage leak into whatever follows.
#define _CRT_BEGIN_C_HEADER __pragma(pack(push, _CRT_PACKING)) extern "C" {
#define _CRT_END_C_HEADER \
    }                     \
    __pragma(pack(pop))
#endif
#ifndef _UCRT_DISABLE_CLANG_WARNINGS
#define _UCRT_DISABLE_CLANG_WARNINGS
#define _UCRT_RESTORE_CLANG_WARNINGS
#endif

#ifdef __cplusplus
extern "C" {
#endif
// Protected functions save a value derived from this on entry and check it on return, so it must
// not change while such a function is still running.
extern uintptr_t __security_cookie;
void __cdecl __security_init_cookie(void);
void __cdecl __security_check_cookie(uintptr_t cookie);
__declspec(noreturn) void __cdecl __report_gsfailure(uintptr_t cookie);
#ifdef __cplusplus
}
#endif

#ifndef _NODISCARD
#define _NODISCARD [[nodiscard]]
#endif
#ifndef _CRT_GUARDOVERFLOW
#define _CRT_GUARDOVERFLOW
#endif

// The language levels the library switches on, from the standard clang-cl was asked for.
#ifndef _HAS_CXX17
#if defined(_MSVC_LANG) && _MSVC_LANG > 201402L
#define _HAS_CXX17 1
#else
// Also reached when _MSVC_LANG is undefined; the 0 then makes every later level 0 as well.
#define _HAS_CXX17 0
#endif
#endif
#ifndef _HAS_CXX20
#if _HAS_CXX17 && _MSVC_LANG > 201703L
// The comparison is strict, against the previous standard's value: _MSVC_LANG at 202002L passes
// here but fails the next test, giving _HAS_CXX20 1 and _HAS_CXX23 0.
#define _HAS_CXX20 1
#else
#define _HAS_CXX20 0
#endif
#endif
#ifndef _HAS_CXX23
#if _HAS_CXX20 && _MSVC_LANG > 202002L
#define _HAS_CXX23 1
#else
#define _HAS_CXX23 0
#endif
#endif
#ifndef _HAS_CXX26
#if _HAS_CXX23 && _MSVC_LANG > 202302L
#define _HAS_CXX26 1
#else
#define _HAS_CXX26 0
#endif
#endif
#ifndef _HAS_NODISCARD
#define _HAS_NODISCARD 1
#endif
#ifndef _MSVC_CONSTEXPR
#define _MSVC_CONSTEXPR
#endif
// What msvcp140_1.dll exports (the memory resources).
#ifndef _CRT_SATELLITE_1
#define _CRT_SATELLITE_1 __declspec(dllimport)
#endif
#ifndef _CRT_SATELLITE_2
#define _CRT_SATELLITE_2 __declspec(dllimport)
#endif
#ifndef __CLRCALL_OR_CDECL
#define __CLRCALL_OR_CDECL __cdecl
#endif
// The ids of the codecvt facets that msvcp140.dll defines, and those (char8_t) that each
// module defines for itself.
#ifndef _CRT_SATELLITE_CODECVT_IDS
#define _CRT_SATELLITE_CODECVT_IDS __declspec(dllimport)
#endif
#ifndef _CRT_SATELLITE_CODECVT_IDS_NOIMPORT
#define _CRT_SATELLITE_CODECVT_IDS_NOIMPORT
#endif
#ifndef _PGLOBAL
#define _PGLOBAL
#endif
