#include "AllocationCounter.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

namespace {

// Each block carries its size in a header of the strictest fundamental alignment, so that the
// unsized delete knows what it gives back.
constexpr size_t kHeader = alignof(std::max_align_t);

std::atomic<size_t> gLive{0};
std::atomic<size_t> gPeak{0};
std::atomic<size_t> gCount{0};
std::atomic<size_t> gLimit{SIZE_MAX};

void* Allocate(size_t size) {
    if (size >= gLimit.load(std::memory_order_relaxed)) throw std::bad_alloc();
    void* block = std::malloc(size + kHeader);
    if (block == nullptr) throw std::bad_alloc();
    *static_cast<size_t*>(block) = size;
    gCount.fetch_add(1, std::memory_order_relaxed);
    const size_t live = gLive.fetch_add(size) + size;
    size_t peak = gPeak.load();
    while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
    }
    return static_cast<char*>(block) + kHeader;
}

void Release(void* pointer) noexcept {
    if (pointer == nullptr) return;
    void* block = static_cast<char*>(pointer) - kHeader;
    gLive.fetch_sub(*static_cast<size_t*>(block));
    std::free(block);
}

}  // namespace

void* operator new(size_t size) {
    return Allocate(size);
}
void* operator new[](size_t size) {
    return Allocate(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* pointer) noexcept {
    Release(pointer);
}
void operator delete[](void* pointer) noexcept {
    Release(pointer);
}
void operator delete(void* pointer, size_t) noexcept {
    Release(pointer);
}
void operator delete[](void* pointer, size_t) noexcept {
    Release(pointer);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
    Release(pointer);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
    Release(pointer);
}

namespace hostile {

AllocationScope::AllocationScope()
    : baseline_(gLive.load()), count_(gCount.load()), outerPeak_(gPeak.load()) {
    // If 200 bytes are live and the mark stood at 500, it restarts at 200 and the destructor lifts
    // it back to 500.
    gPeak.store(baseline_);
}

AllocationScope::~AllocationScope() {
    // An enclosing scope still sees the highest mark reached inside this one.
    size_t peak = gPeak.load();
    while (outerPeak_ > peak && !gPeak.compare_exchange_weak(peak, outerPeak_)) {
    }
}

size_t AllocationScope::Peak() const {
    const size_t peak = gPeak.load();
    // An inner scope opened with fewer live bytes can lower the mark below this baseline, where
    // the unsigned difference would wrap.
    return peak > baseline_ ? peak - baseline_ : 0;
}

bool ShrinkBigInputs() {
#ifdef RUNNING_ON_VALGRIND
    if (RUNNING_ON_VALGRIND) return true;
#endif
    // Only the presence of the variable counts, so a value of 0 shrinks the inputs too.
    return std::getenv("PORTWAY_HOSTILE_SMALL") != nullptr;
}

size_t AllocationScope::Count() const {
    return gCount.load() - count_;
}

AllocationLimit::AllocationLimit(size_t limit) : outer_(gLimit.exchange(limit)) {}

AllocationLimit::~AllocationLimit() {
    gLimit.store(outer_);
}

}  // namespace hostile
