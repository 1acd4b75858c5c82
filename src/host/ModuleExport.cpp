// Compiled only into the shared module: the entry point, and on Linux the load/unload hooks that
// stand in for the Windows entry notification (on Windows DllMain itself is the DLL's entry).
#include <portway/BaseObject.h>

#include "host/BaseObject.h"
#include "host/EntryPoint.h"

extern "C" PORTWAY_API IBaseObject* GetBaseObject() {
    return &BaseObjectInstance();
}

#if !defined(_WIN32)
namespace {

__attribute__((constructor)) void OnModuleLoad() {
    DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
}

__attribute__((destructor)) void OnModuleUnload() {
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
}

}  // namespace
#endif
