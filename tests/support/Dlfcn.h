// dlopen, dlsym and dlclose for code written for them, such as the host guide's: on Windows they
// go to LoadLibraryW, GetProcAddress and FreeLibrary, so that such code compiles and runs
// unchanged on both platforms.
#pragma once

#if defined(_WIN32)
#include "support/Platform.h"

inline constexpr int RTLD_NOW = 2;
inline constexpr int RTLD_LOCAL = 0;
inline constexpr int RTLD_NODELETE = 0x1000;  // a DLL stays loaded until it is freed anyway

inline void* dlopen(const char* path, int /*flags*/) {
    return testplatform::OpenLibrary(path);
}
inline void* dlsym(void* library, const char* name) {
    return testplatform::FindSymbol(library, name);
}
inline int dlclose(void* library) {
    testplatform::CloseLibrary(library);
    return 0;
}
#else
#include <dlfcn.h>
#endif
