// The entry point of a DLL: the cookie, the module's initializers and exit table around the
// DllMain it defines (a DLL without one gets one that accepts every notification).
#include "Runtime.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID);
extern "C" BOOL WINAPI portway_default_dll_main(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
#pragma comment(linker, "/alternatename:DllMain=portway_default_dll_main")

extern "C" BOOL WINAPI _DllMainCRTStartup(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        __security_init_cookie();
        if (!portway_runtime_initialize(1)) return FALSE;
        if (!DllMain(instance, reason, reserved)) {
            portway_runtime_terminate();
            return FALSE;
        }
        return TRUE;
    }
    const BOOL result = DllMain(instance, reason, reserved);
    if (reason == DLL_PROCESS_DETACH) portway_runtime_terminate();
    return result;
}
