// fenv.h: Wine's, plus the two functions Wine 8's ucrtbase does not export. Setting the
// status flags raises the exceptions, since every exception is masked unless a program unmasks
// it.
#pragma once
#include_next <fenv.h>

#ifdef __cplusplus
extern "C" {
#endif
static __inline int __cdecl feraiseexcept(int excepts) {
    fexcept_t flags = (fexcept_t)excepts;
    return fesetexceptflag(&flags, excepts & FE_ALL_EXCEPT);
}
static __inline int __cdecl feupdateenv(const fenv_t* env) {
    const int raised = fetestexcept(FE_ALL_EXCEPT);
    if (fesetenv(env) != 0) return 1;
    return feraiseexcept(raised);
}
#ifdef __cplusplus
}
#endif
