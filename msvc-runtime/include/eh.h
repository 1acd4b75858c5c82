// eh.h: Wine's, plus the handler getters the UCRT declares.
#pragma once
#include_next <eh.h>

#ifdef __cplusplus
extern "C" {
#endif
_ACRTIMP terminate_handler __cdecl _get_terminate(void);
_ACRTIMP unexpected_handler __cdecl _get_unexpected(void);
#ifdef __cplusplus
}
#endif
