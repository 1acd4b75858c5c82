// Thread-safe initialization of local statics: the guard protocol the compiler emits calls
// for. A guard is 0 before, -1 during, and afterwards the epoch at which it was completed; a
// thread whose epoch is older than a guard takes the lock to see the initialization finished.
#include <limits.h>
#include <windows.h>

extern "C" {
int _Init_global_epoch = INT_MIN;
__declspec(thread) int _Init_thread_epoch = INT_MIN;
}

namespace {
SRWLOCK guard_lock = SRWLOCK_INIT;
CONDITION_VARIABLE guard_done = CONDITION_VARIABLE_INIT;
constexpr int being_initialized = -1;
}  // namespace

extern "C" void __cdecl _Init_thread_header(int* guard) noexcept {
    AcquireSRWLockExclusive(&guard_lock);
    for (;;) {
        if (*guard == 0) {
            *guard = being_initialized;
            break;
        }
        if (*guard != being_initialized) {
            _Init_thread_epoch = _Init_global_epoch;
            break;
        }
        SleepConditionVariableSRW(&guard_done, &guard_lock, INFINITE, 0);
    }
    ReleaseSRWLockExclusive(&guard_lock);
}

extern "C" void __cdecl _Init_thread_footer(int* guard) noexcept {
    AcquireSRWLockExclusive(&guard_lock);
    ++_Init_global_epoch;
    *guard = _Init_global_epoch;
    _Init_thread_epoch = _Init_global_epoch;
    ReleaseSRWLockExclusive(&guard_lock);
    WakeAllConditionVariable(&guard_done);
}

// The initializer threw: the next caller tries again.
extern "C" void __cdecl _Init_thread_abort(int* guard) noexcept {
    AcquireSRWLockExclusive(&guard_lock);
    *guard = 0;
    ReleaseSRWLockExclusive(&guard_lock);
    WakeAllConditionVariable(&guard_done);
}
