// vcruntime_new.h: the allocation functions' declarations and their tags; the replaceable
// ones are defined in this layer's static part, as the compiler runtime's static library does.
#pragma once
#include <vcruntime.h>

#pragma pack(push, _CRT_PACKING)
extern "C++" {
namespace std {
// Declares the ordinary and over-aligned operator families and defines the placement forms inline.
// The first two differ in their heap calls, so a block must be released by the family that
// allocated it. The distinct type align_val_t keeps an alignment from being taken for a size when
// an overload is chosen.
enum class align_val_t : size_t {};
struct nothrow_t {
    // Being explicit, it stops a bare {} argument from converting to nothrow_t and selecting a
    // non-throwing overload.
    explicit nothrow_t() = default;
};
extern const nothrow_t nothrow;
}  // namespace std

[[nodiscard]] _VCRT_ALLOCATOR void* __cdecl operator new(size_t size);
// Reports failure as null; noexcept tells the compiler to test for null before running the
// constructor.
[[nodiscard]] _VCRT_ALLOCATOR void* __cdecl operator new(size_t size,
                                                         const std::nothrow_t&) noexcept;
[[nodiscard]] _VCRT_ALLOCATOR void* __cdecl operator new[](size_t size);
[[nodiscard]] _VCRT_ALLOCATOR void* __cdecl operator new[](size_t size,
                                                           const std::nothrow_t&) noexcept;
void __cdecl operator delete(void* block) noexcept;
// A new expression using std::nothrow calls this if the constructor throws; an ordinary delete
// expression does not select it.
void __cdecl operator delete(void* block, const std::nothrow_t&) noexcept;
void __cdecl operator delete[](void* block) noexcept;
void __cdecl operator delete[](void* block, const std::nothrow_t&) noexcept;
void __cdecl operator delete(void* block, size_t size) noexcept;
void __cdecl operator delete[](void* block, size_t size) noexcept;

// Chosen by new expressions for types whose alignment exceeds the default that plain operator new
// guarantees.
[[nodiscard]] _VCRT_ALLOCATOR void* __cdecl operator new(size_t size, std::align_val_t align);
[[nodiscard]] _VCRT_ALLOCATOR void* __cdecl operator new(size_t size, std::align_val_t align,
                                                         const std::nothrow_t&) noexcept;
[[nodiscard]] _VCRT_ALLOCATOR void* __cdecl operator new[](size_t size, std::align_val_t align);
[[nodiscard]] _VCRT_ALLOCATOR void* __cdecl operator new[](size_t size, std::align_val_t align,
                                                           const std::nothrow_t&) noexcept;
void __cdecl operator delete(void* block, std::align_val_t align) noexcept;
void __cdecl operator delete(void* block, std::align_val_t align, const std::nothrow_t&) noexcept;
void __cdecl operator delete[](void* block, std::align_val_t align) noexcept;
void __cdecl operator delete[](void* block, std::align_val_t align, const std::nothrow_t&) noexcept;
void __cdecl operator delete(void* block, size_t size, std::align_val_t align) noexcept;
void __cdecl operator delete[](void* block, size_t size, std::align_val_t align) noexcept;

#ifndef __PLACEMENT_NEW_INLINE
#define __PLACEMENT_NEW_INLINE
// The size is ignored, so the caller must supply storage that is large enough and suitably
// aligned.
[[nodiscard]] inline void* __cdecl operator new(size_t, void* where) noexcept {
    return where;
}
// Runs if a constructor throws during placement new; the storage still belongs to the caller, so
// nothing is released.
inline void __cdecl operator delete(void*, void*) noexcept {}
#endif
#ifndef __PLACEMENT_VEC_NEW_INLINE
#define __PLACEMENT_VEC_NEW_INLINE
[[nodiscard]] inline void* __cdecl operator new[](size_t, void* where) noexcept {
    return where;
}
inline void __cdecl operator delete[](void*, void*) noexcept {}
#endif
}
#pragma pack(pop)
