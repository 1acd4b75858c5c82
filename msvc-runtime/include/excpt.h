// excpt.h: Wine's, plus the structured-exception intrinsics under their SDK names (Wine gives
// them only with USE_COMPILER_EXCEPTIONS, which changes more).
#pragma once
#include_next <excpt.h>
#ifndef GetExceptionCode
#ifdef __cplusplus
extern "C" {
#endif
unsigned long __cdecl _exception_code(void);
void* __cdecl _exception_info(void);
int __cdecl _abnormal_termination(void);
#ifdef __cplusplus
}
#endif
#define GetExceptionCode _exception_code
#define GetExceptionInformation (struct _EXCEPTION_POINTERS*)_exception_info
#define AbnormalTermination _abnormal_termination
#endif
