// The bounds of the initializer tables the compiler fills (.CRT$XI: C, .CRT$XC: C++ dynamic
// initialization), and the module's own exit table behind atexit and _onexit.
#include "Runtime.h"

#include <stdio.h>
#include <vcruntime_typeinfo.h>

extern "C" _VCRTIMP void __cdecl __std_type_info_destroy_list(__type_info_node* root);

#pragma section(".CRT$XIA", long, read)
#pragma section(".CRT$XIZ", long, read)
#pragma section(".CRT$XCA", long, read)
#pragma section(".CRT$XCZ", long, read)

extern "C" {
__declspec(allocate(".CRT$XIA")) _PIFV __xi_a[] = {nullptr};
__declspec(allocate(".CRT$XIZ")) _PIFV __xi_z[] = {nullptr};
__declspec(allocate(".CRT$XCA")) _PVFV __xc_a[] = {nullptr};
__declspec(allocate(".CRT$XCZ")) _PVFV __xc_z[] = {nullptr};
}
#pragma comment(linker, "/merge:.CRT=.rdata")

namespace {
_onexit_table_t module_exit_table;
bool module_is_dll = false;
}  // namespace

extern "C" int portway_runtime_initialize(int is_dll) {
    module_is_dll = is_dll != 0;
    if (is_dll && _initialize_onexit_table(&module_exit_table) != 0) return 0;
    if (_initterm_e(__xi_a, __xi_z) != 0) return 0;
    _initterm(__xc_a, __xc_z);
    return 1;
}

extern "C" void portway_runtime_terminate() {
    if (!module_is_dll) return;
    _execute_onexit_table(&module_exit_table);
    // The names type_info::name() decorated and cached for this module.
    __std_type_info_destroy_list(&__type_info_root_node);
}

extern "C" _onexit_t __cdecl _onexit(_onexit_t function) {
    // A program's functions run at exit(); a DLL's when it is unloaded, while its code is
    // still mapped.
    if (!module_is_dll)
        return _crt_atexit(reinterpret_cast<_PVFV>(function)) == 0 ? function : nullptr;
    return _register_onexit_function(&module_exit_table, function) == 0 ? function : nullptr;
}

extern "C" int __cdecl atexit(_PVFV function) {
    return _onexit(reinterpret_cast<_onexit_t>(function)) != nullptr ? 0 : -1;
}

namespace {
void __cdecl flush_streams() {
    _flushall();
}
}  // namespace

extern "C" void portway_program_start() {
    __security_init_cookie();
    _set_app_type(_crt_console_app);
    // The UCRT's exit() flushes the streams before the process ends; Wine's ucrtbase only when
    // it is itself unloaded, after the DLLs that may still write at their unload. Registered
    // first, it runs after every other exit function.
    _crt_atexit(flush_streams);
    if (!portway_runtime_initialize(0)) _exit(255);
}
