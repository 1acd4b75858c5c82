/* The module's TLS directory: the bounds of its thread-local data, its slot index and its
   callbacks. Thread-local dynamic initializers (.CRT$XD) run on a thread's first use of one
   (__dyn_tls_on_demand_init); the destructors __tlregdtor registers run when the thread ends
   or the module is unloaded. */
#include <stdlib.h>
#include <windows.h>

#pragma section(".tls", long, read, write)
#pragma section(".tls$ZZZ", long, read, write)
#pragma section(".CRT$XDA", long, read)
#pragma section(".CRT$XDZ", long, read)
#pragma section(".CRT$XLA", long, read)
#pragma section(".CRT$XLD", long, read)
#pragma section(".CRT$XLZ", long, read)
#pragma section(".rdata$T", long, read)

typedef void(__cdecl* portway_tls_function)(void);

ULONG _tls_index = 0;
__declspec(allocate(".tls")) char _tls_start = 0;
__declspec(allocate(".tls$ZZZ")) char _tls_end = 0;
__declspec(allocate(".CRT$XLA")) PIMAGE_TLS_CALLBACK __xl_a = 0;
__declspec(allocate(".CRT$XLZ")) PIMAGE_TLS_CALLBACK __xl_z = 0;
__declspec(allocate(".CRT$XDA")) portway_tls_function __xd_a = 0;
__declspec(allocate(".CRT$XDZ")) portway_tls_function __xd_z = 0;

__declspec(allocate(".rdata$T")) const IMAGE_TLS_DIRECTORY64 _tls_used = {(ULONGLONG)&_tls_start,
                                                                          (ULONGLONG)&_tls_end,
                                                                          (ULONGLONG)&_tls_index,
                                                                          (ULONGLONG)(&__xl_a + 1),
                                                                          0,
                                                                          0};

__declspec(thread) unsigned char __tls_guard = 0;

void __cdecl __dyn_tls_on_demand_init(void) {
    if (__tls_guard) return;
    __tls_guard = 1;
    for (portway_tls_function* f = &__xd_a + 1; f < &__xd_z; ++f)
        if (*f) (*f)();
}

/* The calling thread's destructors, the latest registered first. */
struct portway_tls_destructor {
    struct portway_tls_destructor* next;
    portway_tls_function function;
};
static __declspec(thread) struct portway_tls_destructor* tls_destructors = 0;

int __cdecl __tlregdtor(portway_tls_function function) {
    struct portway_tls_destructor* entry = malloc(sizeof *entry);
    if (!entry) return -1;
    entry->next = tls_destructors;
    entry->function = function;
    tls_destructors = entry;
    return 0;
}

static void NTAPI run_tls_destructors(PVOID module, DWORD reason, PVOID reserved) {
    (void)module;
    (void)reserved;
    if (reason != DLL_THREAD_DETACH && reason != DLL_PROCESS_DETACH) return;
    while (tls_destructors) {
        struct portway_tls_destructor* entry = tls_destructors;
        tls_destructors = entry->next;
        entry->function();
        free(entry);
    }
}
__declspec(allocate(".CRT$XLD")) PIMAGE_TLS_CALLBACK __xl_d = run_tls_destructors;
