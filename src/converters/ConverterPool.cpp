#include "converters/ConverterPool.h"

#include <algorithm>

#include "converters/Converter.h"

#if defined(PORTWAY_POISON_KEPT)
#include <sanitizer/asan_interface.h>

// Pooled classes add no data to CConverter and derive from it alone, so it spans the whole
// object.
void CConverterPool::Hide(CConverter* converter) noexcept {
    ASAN_POISON_MEMORY_REGION(converter, sizeof(CConverter));
}

void CConverterPool::Show(CConverter* converter) noexcept {
    ASAN_UNPOISON_MEMORY_REGION(converter, sizeof(CConverter));
}
#endif

CConverterPool::CConverterPool() = default;

CConverterPool::~CConverterPool() {
    ReleaseKept();  // none left by then: each kept one shares the pool
}

void CConverterPool::ReleaseKept() noexcept {
    Kept kept[kMostKept];
    const size_t count = count_;
    std::copy(kept_, kept_ + count, kept);
    count_ = 0;  // so that none of these deletions sees a kept converter
    for (size_t i = 0; i < count; ++i) {
        Show(kept[i].converter);
        CConverter::Dismiss(kept[i].converter);
    }
}
