// Heap accounting for the memory workload: this executable replaces the global operator new and
// delete, so every allocation through them is counted (bytes live now, their peak, and calls).
#pragma once

#include <cstddef>

namespace bench {

struct HeapSnapshot {
    size_t live = 0;         // bytes allocated and not yet freed
    size_t peak = 0;         // the largest live since the last ResetPeak
    size_t allocations = 0;  // calls of operator new since start
};

HeapSnapshot Heap();
void ResetPeak();  // peak := live

}  // namespace bench
