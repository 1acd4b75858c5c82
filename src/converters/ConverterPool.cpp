#include "converters/ConverterPool.h"

#include "converters/Converter.h"

namespace {

// More than a family has alive at once in the deepest nesting that the typed converters read.
constexpr size_t kKeptConverters = 16;

}  // namespace

CConverterPool::CConverterPool() {
    kept_.reserve(kKeptConverters);  // Keep then never allocates
}

CConverterPool::~CConverterPool() {
    // They no longer point to this pool, so the deletion frees them.
    for (const Kept& kept : kept_) delete kept.converter;
}

void CConverterPool::Keep(CConverter* converter, const void* type) noexcept {
    kept_.push_back({type, converter});
}

CConverter* CConverterPool::Take(const void* type) noexcept {
    for (size_t i = kept_.size(); i-- > 0;) {
        if (kept_[i].type == type) {
            CConverter* converter = kept_[i].converter;
            kept_[i] = kept_.back();
            kept_.pop_back();
            return converter;
        }
    }
    return nullptr;
}
