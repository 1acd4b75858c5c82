// The operating system's load notification for the module (DllMain) and the debug trace routine
// it reports to. On Windows it is the DLL's real entry; on Linux the shared module's load and
// unload hooks call it.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#include <windows.h>

// The DLL's entry, called by the C runtime's start-up code of the DLL (hence C linkage).
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);
#else
// The reasons Windows passes; the same numbers on every platform.
inline constexpr uint32_t DLL_PROCESS_DETACH = 0;
inline constexpr uint32_t DLL_PROCESS_ATTACH = 1;
inline constexpr uint32_t DLL_THREAD_ATTACH = 2;
inline constexpr uint32_t DLL_THREAD_DETACH = 3;

// Never fails: 1 (TRUE) for every reason.
int DllMain(void* module, uint32_t reason, void* reserved);
#endif

// Takes a wide printf-style text; in this module it writes nothing. A test may watch the texts it
// is handed; a plain function pointer, because the unload hook may run after static destruction.
void DebugTrace(const wchar_t* format, ...);
using DebugTraceObserver = void (*)(const wchar_t* format);
void SetDebugTraceObserverForTest(DebugTraceObserver observer);  // null stops watching
