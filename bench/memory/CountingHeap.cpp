/*
 * Puts the program's operator new and delete on top of malloc, aligned_alloc and free while
 * keeping running totals. The operators pass through Allocate and Free, which store the requested
 * size just before the caller's pointer and read it back on release. Count raises the shared
 * atomics, Free lowers the live bytes, and Heap and ResetPeak give the benchmarks access to them.
 * A block must be freed with the alignment it was allocated with, since that decides how far back
 * its start lies.
 */
#include "memory/CountingHeap.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {
namespace {

// Each block starts with a header holding its size, so delete knows what to subtract. The header
// is as large as the block's alignment, so the caller's pointer stays aligned.
constexpr size_t kHeader = alignof(std::max_align_t);

// Constant-initialised, so allocations made by other static initialisers are already counted
// correctly.
std::atomic<size_t> live{0};
std::atomic<size_t> peak{0};
std::atomic<size_t> allocations{0};

void Count(size_t size) {
    const size_t now = live.fetch_add(size, std::memory_order_relaxed) + size;
    size_t highest = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads highest. If now is 500 and another thread has just stored 600, the
    // loop ends and leaves the higher peak.
    while (now > highest && !peak.compare_exchange_weak(highest, now)) {
    }
    allocations.fetch_add(1, std::memory_order_relaxed);
}

void* Allocate(size_t size, size_t alignment) {
    // An alignment of 0, from the plain operators, selects the default header and malloc.
    // Otherwise the total is rounded up to a multiple of the alignment: 100 bytes at alignment 64
    // take a 64-byte header and a block of 192.
    const size_t header = alignment > kHeader ? alignment : kHeader;
    void* block =
        alignment > kHeader
            ? std::aligned_alloc(alignment, (header + size + alignment - 1) / alignment * alignment)
            : std::malloc(header + size);
    if (block == nullptr) return nullptr;
    auto* bytes = static_cast<unsigned char*>(block) + header;
    reinterpret_cast<size_t*>(bytes)[-1] = size;
    // Only the requested size is counted, not the header or padding, and a failed allocation
    // changes nothing.
    Count(size);
    return bytes;
}

void Free(void* pointer, size_t alignment) {
    if (pointer == nullptr) return;
    const size_t header = alignment > kHeader ? alignment : kHeader;
    auto* bytes = static_cast<unsigned char*>(pointer);
    // The size must be read before the block that holds it is freed.
    live.fetch_sub(reinterpret_cast<size_t*>(bytes)[-1], std::memory_order_relaxed);
    std::free(bytes - header);
}

void* AllocateOrThrow(size_t size, size_t alignment) {
    void* pointer = Allocate(size, alignment);
    if (pointer == nullptr) throw std::bad_alloc();
    return pointer;
}

}  // namespace

// The three loads are separate, so the values belong together only while no other thread
// allocates.
HeapSnapshot Heap() {
    return {live.load(), peak.load(), allocations.load()};
}

void ResetPeak() {
    peak.store(live.load());
}

}  // namespace bench

void* operator new(size_t size) {
    return bench::AllocateOrThrow(size, 0);
}
void* operator new[](size_t size) {
    return bench::AllocateOrThrow(size, 0);
}
// The nothrow forms hand back the null pointer instead of throwing.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return bench::Allocate(size, 0);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
    return bench::Allocate(size, 0);
}
void* operator new(size_t size, std::align_val_t alignment) {
    return bench::AllocateOrThrow(size, static_cast<size_t>(alignment));
}
void* operator new[](size_t size, std::align_val_t alignment) {
    return bench::AllocateOrThrow(size, static_cast<size_t>(alignment));
}
void operator delete(void* pointer) noexcept {
    bench::Free(pointer, 0);
}
void operator delete[](void* pointer) noexcept {
    bench::Free(pointer, 0);
}
// The sized forms ignore the size they are given, as the header already holds it.
void operator delete(void* pointer, size_t) noexcept {
    bench::Free(pointer, 0);
}
void operator delete[](void* pointer, size_t) noexcept {
    bench::Free(pointer, 0);
}
void operator delete(void* pointer, const std::nothrow_t&) noexcept {
    bench::Free(pointer, 0);
}
void operator delete[](void* pointer, const std::nothrow_t&) noexcept {
    bench::Free(pointer, 0);
}
// The alignment is needed to find the block: at 64 it starts 64 bytes before the pointer, not at
// the default header's distance.
void operator delete(void* pointer, std::align_val_t alignment) noexcept {
    bench::Free(pointer, static_cast<size_t>(alignment));
}
void operator delete[](void* pointer, std::align_val_t alignment) noexcept {
    bench::Free(pointer, static_cast<size_t>(alignment));
}
void operator delete(void* pointer, size_t, std::align_val_t alignment) noexcept {
    bench::Free(pointer, static_cast<size_t>(alignment));
}
void operator delete[](void* pointer, size_t, std::align_val_t alignment) noexcept {
    bench::Free(pointer, static_cast<size_t>(alignment));
}
