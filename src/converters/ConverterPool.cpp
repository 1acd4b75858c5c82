#include "converters/ConverterPool.h"

#include "converters/Converter.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PORTWAY_POISON_KEPT 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PORTWAY_POISON_KEPT 1
#endif
#if defined(PORTWAY_POISON_KEPT)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// More than a family has alive at once in the deepest nesting that the typed converters read.
constexpr size_t kKeptConverters = 16;

// A kept converter is a deleted one as far as the host knows: under AddressSanitizer its object
// is poisoned while kept, so that a host's use after delete is still reported. Pooled classes
// add no data to CConverter and derive from it alone, so it spans the whole object.
void Hide([[maybe_unused]] CConverter* converter) noexcept {
#if defined(PORTWAY_POISON_KEPT)
    ASAN_POISON_MEMORY_REGION(converter, sizeof(CConverter));
#endif
}

void Show([[maybe_unused]] CConverter* converter) noexcept {
#if defined(PORTWAY_POISON_KEPT)
    ASAN_UNPOISON_MEMORY_REGION(converter, sizeof(CConverter));
#endif
}

}  // namespace

CConverterPool::CConverterPool() {
    kept_.reserve(kKeptConverters);  // Keep then never allocates
}

CConverterPool::~CConverterPool() {
    ReleaseKept();  // none left by then: each kept one shares the pool
}

void CConverterPool::ReleaseKept() noexcept {
    std::vector<Kept> kept;
    kept.swap(kept_);  // so that none of these deletions sees a kept converter
    for (const Kept& one : kept) {
        Show(one.converter);
        CConverter::Dismiss(one.converter);
    }
    kept.clear();
    kept.swap(kept_);  // the storage again, so that Keep never allocates
}

void CConverterPool::Keep(CConverter* converter, const void* type) noexcept {
    kept_.push_back({type, converter});
    Hide(converter);
}

CConverter* CConverterPool::Take(const void* type) noexcept {
    for (size_t i = kept_.size(); i-- > 0;) {
        if (kept_[i].type == type) {
            CConverter* converter = kept_[i].converter;
            kept_[i] = kept_.back();
            kept_.pop_back();
            Show(converter);
            return converter;
        }
    }
    return nullptr;
}
