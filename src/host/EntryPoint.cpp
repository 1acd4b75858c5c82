/*
 * Turns each load notification of the operating system into a fixed trace text and hands it to the
 * observer, if one is set. The observer pointer is the only state, and it is neither locked nor
 * atomic.
 */
#include "host/EntryPoint.h"

namespace {

DebugTraceObserver traceObserver = nullptr;

}  // namespace

void DebugTrace(const wchar_t* format, ...) {
    // Only the format itself is passed on; the variadic arguments are not read, so an observer
    // sees the unformatted text.
    if (traceObserver != nullptr && format != nullptr) traceObserver(format);
}

void SetDebugTraceObserverForTest(DebugTraceObserver observer) {
    traceObserver = observer;
}

#if defined(_WIN32)
extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD reason, LPVOID /*reserved*/)
#else
int DllMain(void* /*module*/, uint32_t reason, void* /*reserved*/)
#endif
{
    // Static objects are built and destroyed around this by the runtime; nothing else belongs here.
    switch (reason) {
        case DLL_PROCESS_ATTACH:
            DebugTrace(
                L"called DllMain for Portway DLL with ul_reason_for_call is DLL_PROCESS_ATTACH!\n");
            break;
        case DLL_THREAD_ATTACH:
            DebugTrace(
                L"called DllMain for Portway DLL with ul_reason_for_call is DLL_THREAD_ATTACH!\n");
            break;
        case DLL_THREAD_DETACH:
            DebugTrace(
                L"called DllMain for Portway DLL with ul_reason_for_call is DLL_THREAD_DETACH!\n");
            break;
        case DLL_PROCESS_DETACH:
            DebugTrace(
                L"called DllMain for Portway DLL with ul_reason_for_call is DLL_PROCESS_DETACH!\n");
            break;
        default:
            break;
    }
    // Windows looks at this result only for a process attach, where zero would make the load fail.
    return 1;
}
