// winnt.h: Wine's, whose inline _InterlockedCompareExchange128 would redefine the compiler's
// built-in; it is set aside and the name left to the built-in.
#pragma once
#define _InterlockedCompareExchange128 __wine_InterlockedCompareExchange128
#include_next <winnt.h>
#undef _InterlockedCompareExchange128
#undef InterlockedCompareExchange128
#define InterlockedCompareExchange128 _InterlockedCompareExchange128
