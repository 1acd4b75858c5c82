// The replaceable allocation functions, over the C runtime's heap and its new handler.
#include <malloc.h>
#include <stdlib.h>
#include <new>

// Two helpers do the allocating and report failure as null; the throwing operators turn that null
// into an exception through fail, while the nothrow ones return it. Plain blocks pair malloc with
// free, aligned ones _aligned_malloc with _aligned_free, and the two must not be mixed.
extern "C" _ACRTIMP int __cdecl _callnewh(size_t size);

namespace {
void* allocate(size_t size) noexcept {
    for (;;) {
        // A zero-byte request becomes one byte, because malloc(0) may return null, which would
        // look like failure here, and operator new must return a non-null pointer.
        if (void* block = malloc(size != 0 ? size : 1)) return block;
        // A nonzero result means a new handler ran and may have released memory, so the allocation
        // is tried again; zero ends the loop.
        if (_callnewh(size) == 0) return nullptr;
    }
}

void* allocate_aligned(size_t size, std::align_val_t align) noexcept {
    for (;;) {
        // The alignment must be a power of two, as _aligned_malloc requires.
        if (void* block = _aligned_malloc(size != 0 ? size : 1, static_cast<size_t>(align)))
            return block;
        if (_callnewh(size) == 0) return nullptr;
    }
}

[[noreturn]] void fail(size_t size) {
    // An array size that overflows arrives as SIZE_MAX: 2^62 four-byte elements need 2^64 bytes,
    // one more than size_t can hold. The exception derives from std::bad_alloc, so handlers for
    // that type catch both.
    if (size == SIZE_MAX) throw std::bad_array_new_length();
    throw std::bad_alloc();
}
}  // namespace

void* __cdecl operator new(size_t size) {
    if (void* block = allocate(size)) return block;
    fail(size);
}
void* __cdecl operator new[](size_t size) {
    return operator new(size);
}
void* __cdecl operator new(size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void* __cdecl operator new[](size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
void __cdecl operator delete(void* block) noexcept {
    // Deleting a null pointer needs no test, since free ignores null.
    free(block);
}
void __cdecl operator delete[](void* block) noexcept {
    free(block);
}
void __cdecl operator delete(void* block, const std::nothrow_t&) noexcept {
    free(block);
}
void __cdecl operator delete[](void* block, const std::nothrow_t&) noexcept {
    free(block);
}
void __cdecl operator delete(void* block, size_t) noexcept {
    // The size goes unused because the heap keeps track of each block's extent itself.
    free(block);
}
void __cdecl operator delete[](void* block, size_t) noexcept {
    free(block);
}

void* __cdecl operator new(size_t size, std::align_val_t align) {
    if (void* block = allocate_aligned(size, align)) return block;
    fail(size);
}
void* __cdecl operator new[](size_t size, std::align_val_t align) {
    return operator new(size, align);
}
void* __cdecl operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return allocate_aligned(size, align);
}
void* __cdecl operator new[](size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return allocate_aligned(size, align);
}
void __cdecl operator delete(void* block, std::align_val_t) noexcept {
    // The pointer from _aligned_malloc may lie inside a larger heap block, so free could not
    // accept it.
    _aligned_free(block);
}
void __cdecl operator delete[](void* block, std::align_val_t) noexcept {
    _aligned_free(block);
}
void __cdecl operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    _aligned_free(block);
}
void __cdecl operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
    _aligned_free(block);
}
void __cdecl operator delete(void* block, size_t, std::align_val_t) noexcept {
    _aligned_free(block);
}
void __cdecl operator delete[](void* block, size_t, std::align_val_t) noexcept {
    _aligned_free(block);
}

namespace std {
// The object carries no data; its type alone selects the nothrow overloads. The earlier extern
// declaration gives this const external linkage.
const nothrow_t nothrow{};
}
