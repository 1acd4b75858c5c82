// Which x86 vector instructions the module's loops may use, decided here once. SSE2 belongs to
// x86-64 itself: GCC and Clang say so with __SSE2__, the Microsoft compiler only by naming the
// architecture. AVX2 is never assumed; its functions are compiled for it one by one and run only
// where the processor reports it (TextKernels.h).
#pragma once

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define PORTWAY_HAVE_SSE2 1
#include <emmintrin.h>
#else
#define PORTWAY_HAVE_SSE2 0
#endif

// AVX2 functions beside the generic code, for x86-64 only. GCC and Clang (clang-cl as well)
// need the target attribute to compile AVX2 intrinsics into a function of a generic build; the
// Microsoft compiler takes them anywhere and knows no such attribute.
#if PORTWAY_HAVE_SSE2 && (defined(__x86_64__) || defined(_M_X64))
#define PORTWAY_HAVE_AVX2_DISPATCH 1
#else
#define PORTWAY_HAVE_AVX2_DISPATCH 0
#endif

#if defined(__GNUC__) || defined(__clang__)
#define PORTWAY_TARGET_AVX2 __attribute__((target("avx2")))
#define PORTWAY_FORCE_INLINE __attribute__((always_inline)) inline
#else
#define PORTWAY_TARGET_AVX2
#define PORTWAY_FORCE_INLINE __forceinline
#endif
