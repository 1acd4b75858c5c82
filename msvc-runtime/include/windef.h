// windef.h: Wine's, which makes `inline` a macro for the Microsoft compiler; C++ has the
// keyword (and the standard library refuses the macro).
#pragma once
#include_next <windef.h>
#ifdef __cplusplus
#undef inline
#endif
