// crtdefs.h: Wine's, plus the import markers of the C++ library DLL that the UCRT's defines.
#pragma once
#include_next <crtdefs.h>
#include <vcruntime.h>

#ifndef _CRTIMP2
#define _CRTIMP2 __declspec(dllimport)
#endif
#ifndef _MRTIMP2
#define _MRTIMP2
#endif
#ifndef _CRTDATA2
#define _CRTDATA2 __declspec(dllimport)
#endif
