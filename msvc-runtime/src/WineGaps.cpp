// What Wine 8's DLLs lack or get wrong and the Microsoft runtime has: type_info's vtable (its
// RTTI descriptors point at it; no DLL exports it), std::_Xbad_function_call (an aborting stub
// in Wine's msvcp140) and kernel32's CopyFile2 (which the library's filesystem code imports).
// The two imports are provided as import slots of their own; the import libraries made from
// Wine's DLLs leave these names out.
#include <vcruntime_typeinfo.h>
#include <windows.h>
#include <functional>

extern "C" __type_info_node __type_info_root_node = {};

namespace {
[[noreturn]] void __cdecl bad_function_call() {
    throw std::bad_function_call();
}

HRESULT WINAPI copy_file2(PCWSTR from, PCWSTR to, COPYFILE2_EXTENDED_PARAMETERS* parameters) {
    const DWORD flags = parameters != nullptr ? parameters->dwCopyFlags : 0;
    if (CopyFileExW(from, to, nullptr, nullptr, nullptr, flags & COPY_FILE_FAIL_IF_EXISTS))
        return S_OK;
    return HRESULT_FROM_WIN32(GetLastError());
}

// Static type_info objects are never deleted; the slot is there for the layout's sake.
void __cdecl type_info_deleting_destructor() {
    __fastfail(7); /* FAST_FAIL_FATAL_APP_EXIT */
}
}  // namespace

// extern: a const object has internal linkage otherwise.
extern "C" {
extern void(__cdecl* const portway_imp_xbad_function_call)() __asm__(
    "__imp_?_Xbad_function_call@std@@YAXXZ") = bad_function_call;
extern HRESULT(WINAPI* const portway_imp_copy_file2)(
    PCWSTR, PCWSTR, COPYFILE2_EXTENDED_PARAMETERS*) __asm__("__imp_CopyFile2") = copy_file2;
extern void(__cdecl* const portway_type_info_vftable[1])() __asm__("??_7type_info@@6B@") = {
    type_info_deleting_destructor};
}
