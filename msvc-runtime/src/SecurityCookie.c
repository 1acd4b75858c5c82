/* The /GS stack cookie, seeded at start-up; the processor feature level the Microsoft
   library's vector algorithms read; and _fltused, whose presence says floating point is used. */
#include <intrin.h>
#include <windows.h>

#define DEFAULT_SECURITY_COOKIE 0x00002B992DDFA232ull

uintptr_t __security_cookie = DEFAULT_SECURITY_COOKIE;
uintptr_t __security_cookie_complement = ~DEFAULT_SECURITY_COOKIE;
int _fltused = 0x9875;

/* The highest feature level (isa_availability.h) and the bit set of all levels found; SSE2 is
   the x64 baseline. */
int __isa_available = 1;
int __isa_enabled = (1 << 0) | (1 << 1);

void __cdecl __security_init_cookie(void) {
    if (__security_cookie != DEFAULT_SECURITY_COOKIE) return;
    LARGE_INTEGER counter;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    QueryPerformanceCounter(&counter);
    uintptr_t cookie = ((uintptr_t)now.dwHighDateTime << 32) ^ now.dwLowDateTime;
    cookie ^= (uintptr_t)GetCurrentThreadId() ^ ((uintptr_t)GetCurrentProcessId() << 16);
    cookie ^= ((uintptr_t)counter.QuadPart << 32) ^ (uintptr_t)counter.QuadPart;
    cookie ^= (uintptr_t)&cookie;
    cookie &= 0x0000FFFFFFFFFFFFull;
    if (cookie == DEFAULT_SECURITY_COOKIE) cookie = DEFAULT_SECURITY_COOKIE + 1;
    __security_cookie = cookie;
    __security_cookie_complement = ~cookie;

    int info[4];
    __cpuid(info, 0);
    if (info[0] >= 7) {
        int leaf1[4], leaf7[4];
        __cpuid(leaf1, 1);
        __cpuidex(leaf7, 7, 0);
        const int osxsave_avx = (1 << 27) | (1 << 28);
        if ((leaf1[2] & osxsave_avx) == osxsave_avx && (_xgetbv(0) & 6) == 6 &&
            (leaf7[1] & (1 << 5)))
            __isa_available = 5; /* AVX2 */
        else if (leaf1[2] & (1 << 20))
            __isa_available = 2; /* SSE4.2 */
        for (int level = 2; level <= __isa_available; ++level) __isa_enabled |= 1 << level;
    }
}

void __cdecl __security_check_cookie(uintptr_t cookie) {
    if (cookie != __security_cookie) __fastfail(2); /* FAST_FAIL_STACK_COOKIE_CHECK_FAILURE */
}
