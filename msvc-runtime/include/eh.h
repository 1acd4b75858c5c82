// eh.h: Wine's, with C linkage as the UCRT declares (and ucrtbase exports) terminate and its
// handlers, plus the handler getters the UCRT declares.
#pragma once
extern "C" {
#include_next <eh.h>
_ACRTIMP terminate_handler __cdecl _get_terminate(void);
_ACRTIMP unexpected_handler __cdecl _get_unexpected(void);
}
