/* What the start-up pieces of this layer share (C and C++). */
#pragma once
#include <corecrt_startup.h>
#include <stdlib.h>
#include <vcruntime.h>

#ifdef __cplusplus
extern "C" {
#endif
_ACRTIMP void __cdecl _initterm(_PVFV* first, _PVFV* last);
_ACRTIMP int __cdecl _initterm_e(_PIFV* first, _PIFV* last);

/* Runs the module's initializers; nonzero on success. */
int portway_runtime_initialize(int is_dll);
/* A program's start before its arguments: the cookie, the application type, the initializers. */
void portway_program_start(void);
/* Runs a DLL's exit table. */
void portway_runtime_terminate(void);
#ifdef __cplusplus
}
#endif
