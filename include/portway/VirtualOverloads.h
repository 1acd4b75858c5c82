// Declares a run of virtual overloads so that both C++ ABIs lay them out in the order written.
// The Itanium ABI (GCC, Clang, MinGW-w64) gives them vtable entries in declaration order; the
// Microsoft ABI gathers all overloads of one name at the place of the first and in reverse
// declaration order. So the run is written once, each declaration in parentheses, and expanded
// forward on one ABI and backward on the other:
//
//     PORTWAY_VIRTUAL_OVERLOADS(
//         (virtual void Write(const char* name, double value) = 0;),
//         (virtual void Write(const char* name, bool value) = 0;))
//
// Up to 16 declarations per run.
#pragma once

// The Microsoft ABI is the one of every compiler for an MSVC target (cl, clang-cl, clang with
// --target=*-windows-msvc, all define _MSC_VER); MinGW-w64 targets use the Itanium ABI even when a
// compatibility version makes clang define _MSC_VER there too.
#if defined(_MSC_VER) && !defined(__MINGW32__)
#define PORTWAY_MICROSOFT_ABI 1
#else
#define PORTWAY_MICROSOFT_ABI 0
#endif

// The Microsoft preprocessor passes __VA_ARGS__ on as one argument unless it is rescanned.
#define PORTWAY_PP_EXPAND_(x) x
#define PORTWAY_PP_UNPAREN_(...) __VA_ARGS__
#define PORTWAY_PP_D_(d) PORTWAY_PP_UNPAREN_ d
#define PORTWAY_PP_PICK_(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, a11, a12, a13, a14, a15, a16, \
                         name, ...)                                                             \
    name
#define PORTWAY_PP_CAT_(a, b) a##b
#define PORTWAY_PP_JOIN_(a, b) PORTWAY_PP_CAT_(a, b)

#define PORTWAY_PP_FORWARD_1(a) PORTWAY_PP_D_(a)
#define PORTWAY_PP_FORWARD_2(a, ...) \
    PORTWAY_PP_D_(a) PORTWAY_PP_EXPAND_(PORTWAY_PP_FORWARD_1(__VA_ARGS__))
#define PORTWAY_PP_FORWARD_3(a, ...) \
    PORTWAY_PP_D_(a) PORTWAY_PP_EXPAND_(PORTWAY_PP_FORWARD_2(__VA_ARGS__))
#define PORTWAY_PP_FORWARD_4(a, ...) \
    PORTWAY_PP_D_(a) PORTWAY_PP_EXPAND_(PORTWAY_PP_FORWARD_3(__VA_ARGS__))
#define PORTWAY_PP_FORWARD_5(a, ...) \
    PORTWAY_PP_D_(a) PORTWAY_PP_EXPAND_(PORTWAY_PP_FORWARD_4(__VA_ARGS__))
#define PORTWAY_PP_FORWARD_6(a, ...) \
    PORTWAY_PP_D_(a) PORTWAY_PP_EXPAND_(PORTWAY_PP_FORWARD_5(__VA_ARGS__))
#define PORTWAY_PP_FORWARD_7(a, ...) \
    PORTWAY_PP_D_(a) PORTWAY_PP_EXPAND_(PORTWAY_PP_FORWARD_6(__VA_ARGS__))
#define PORTWAY_PP_FORWARD_8(a, ...) \
    PORTWAY_PP_D_(a) PORTWAY_PP_EXPAND_(PORTWAY_PP_FORWARD_7(__VA_ARGS__))
#define PORTWAY_PP_FORWARD_9(a, ...) \
    PORTWAY_PP_D_(a) PORTWAY_PP_EXPAND_(PORTWAY_PP_FORWARD_8(__VA_ARGS__))
#define PORTWAY_PP_FORWARD_10(a, ...) \
    PORTWAY_PP_D_(a) PORTWAY_PP_EXPAND_(PORTWAY_PP_FORWARD_9(__VA_ARGS__))
#define PORTWAY_PP_FORWARD_11(a, ...) \
    PORTWAY_PP_D_(a) PORTWAY_PP_EXPAND_(PORTWAY_PP_FORWARD_10(__VA_ARGS__))
#define PORTWAY_PP_FORWARD_12(a, ...) \
    PORTWAY_PP_D_(a) PORTWAY_PP_EXPAND_(PORTWAY_PP_FORWARD_11(__VA_ARGS__))
#define PORTWAY_PP_FORWARD_13(a, ...) \
    PORTWAY_PP_D_(a) PORTWAY_PP_EXPAND_(PORTWAY_PP_FORWARD_12(__VA_ARGS__))
#define PORTWAY_PP_FORWARD_14(a, ...) \
    PORTWAY_PP_D_(a) PORTWAY_PP_EXPAND_(PORTWAY_PP_FORWARD_13(__VA_ARGS__))
#define PORTWAY_PP_FORWARD_15(a, ...) \
    PORTWAY_PP_D_(a) PORTWAY_PP_EXPAND_(PORTWAY_PP_FORWARD_14(__VA_ARGS__))
#define PORTWAY_PP_FORWARD_16(a, ...) \
    PORTWAY_PP_D_(a) PORTWAY_PP_EXPAND_(PORTWAY_PP_FORWARD_15(__VA_ARGS__))

#define PORTWAY_PP_BACKWARD_1(a) PORTWAY_PP_D_(a)
#define PORTWAY_PP_BACKWARD_2(a, ...) \
    PORTWAY_PP_EXPAND_(PORTWAY_PP_BACKWARD_1(__VA_ARGS__)) PORTWAY_PP_D_(a)
#define PORTWAY_PP_BACKWARD_3(a, ...) \
    PORTWAY_PP_EXPAND_(PORTWAY_PP_BACKWARD_2(__VA_ARGS__)) PORTWAY_PP_D_(a)
#define PORTWAY_PP_BACKWARD_4(a, ...) \
    PORTWAY_PP_EXPAND_(PORTWAY_PP_BACKWARD_3(__VA_ARGS__)) PORTWAY_PP_D_(a)
#define PORTWAY_PP_BACKWARD_5(a, ...) \
    PORTWAY_PP_EXPAND_(PORTWAY_PP_BACKWARD_4(__VA_ARGS__)) PORTWAY_PP_D_(a)
#define PORTWAY_PP_BACKWARD_6(a, ...) \
    PORTWAY_PP_EXPAND_(PORTWAY_PP_BACKWARD_5(__VA_ARGS__)) PORTWAY_PP_D_(a)
#define PORTWAY_PP_BACKWARD_7(a, ...) \
    PORTWAY_PP_EXPAND_(PORTWAY_PP_BACKWARD_6(__VA_ARGS__)) PORTWAY_PP_D_(a)
#define PORTWAY_PP_BACKWARD_8(a, ...) \
    PORTWAY_PP_EXPAND_(PORTWAY_PP_BACKWARD_7(__VA_ARGS__)) PORTWAY_PP_D_(a)
#define PORTWAY_PP_BACKWARD_9(a, ...) \
    PORTWAY_PP_EXPAND_(PORTWAY_PP_BACKWARD_8(__VA_ARGS__)) PORTWAY_PP_D_(a)
#define PORTWAY_PP_BACKWARD_10(a, ...) \
    PORTWAY_PP_EXPAND_(PORTWAY_PP_BACKWARD_9(__VA_ARGS__)) PORTWAY_PP_D_(a)
#define PORTWAY_PP_BACKWARD_11(a, ...) \
    PORTWAY_PP_EXPAND_(PORTWAY_PP_BACKWARD_10(__VA_ARGS__)) PORTWAY_PP_D_(a)
#define PORTWAY_PP_BACKWARD_12(a, ...) \
    PORTWAY_PP_EXPAND_(PORTWAY_PP_BACKWARD_11(__VA_ARGS__)) PORTWAY_PP_D_(a)
#define PORTWAY_PP_BACKWARD_13(a, ...) \
    PORTWAY_PP_EXPAND_(PORTWAY_PP_BACKWARD_12(__VA_ARGS__)) PORTWAY_PP_D_(a)
#define PORTWAY_PP_BACKWARD_14(a, ...) \
    PORTWAY_PP_EXPAND_(PORTWAY_PP_BACKWARD_13(__VA_ARGS__)) PORTWAY_PP_D_(a)
#define PORTWAY_PP_BACKWARD_15(a, ...) \
    PORTWAY_PP_EXPAND_(PORTWAY_PP_BACKWARD_14(__VA_ARGS__)) PORTWAY_PP_D_(a)
#define PORTWAY_PP_BACKWARD_16(a, ...) \
    PORTWAY_PP_EXPAND_(PORTWAY_PP_BACKWARD_15(__VA_ARGS__)) PORTWAY_PP_D_(a)

#if PORTWAY_MICROSOFT_ABI
#define PORTWAY_PP_ORDER_ PORTWAY_PP_BACKWARD_
#else
#define PORTWAY_PP_ORDER_ PORTWAY_PP_FORWARD_
#endif
#define PORTWAY_PP_COUNT_(...) \
    PORTWAY_PP_EXPAND_(        \
        PORTWAY_PP_PICK_(__VA_ARGS__, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, ))

#define PORTWAY_VIRTUAL_OVERLOADS(...) \
    PORTWAY_PP_EXPAND_(                \
        PORTWAY_PP_JOIN_(PORTWAY_PP_ORDER_, PORTWAY_PP_COUNT_(__VA_ARGS__))(__VA_ARGS__))
