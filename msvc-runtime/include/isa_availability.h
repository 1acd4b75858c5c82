// isa_availability.h: the processor feature levels of __isa_available and the bits of
// __isa_enabled (set at start-up, SecurityCookie.c), as the compiler runtime numbers them.
#pragma once

enum __ISA_AVAILABILITY {
    __ISA_AVAILABLE_X86 = 0,
    __ISA_AVAILABLE_SSE2 = 1,
    __ISA_AVAILABLE_SSE42 = 2,
    __ISA_AVAILABLE_AVX = 3,
    __ISA_AVAILABLE_ENFSTRG = 4,
    __ISA_AVAILABLE_AVX2 = 5,
    __ISA_AVAILABLE_AVX512 = 6,
};

#ifdef __cplusplus
extern "C" {
#endif
extern int __isa_available;
extern int __isa_enabled;
#ifdef __cplusplus
}
#endif

// The Microsoft compiler's compile-time feature test; clang has none, so the run-time bits
// above decide.
#ifndef __IA_SUPPORT_VECTOR256
#define __IA_SUPPORT_VECTOR256 0
#define __IA_SUPPORT_SSE42 0
#endif
#if !defined(__check_arch_support) && !__has_builtin(__check_arch_support)
#define __check_arch_support(feature, flags) false
#endif
